/*
 * Concrete request handed to the route callback: plain storage for each field, getters that return
 * copies and setters that take values by move. SetBody is defined in the matching source file.
 */
#pragma once

#include <map>
#include <string>

#include "ztEngine/IRoutedHttpRequest.hpp"

namespace mirlec::ztEngine {

class RoutedHttpRequest final : public IRoutedHttpRequest {
public:
    std::string GetMethod() const override { return method; }
    std::string GetBody() const override { return body; }
    std::map<std::string, std::string> GetQuery() const override { return query; }
    void SetMethod(std::string newMethod) override { method = std::move(newMethod); }
    void SetQuery(std::map<std::string, std::string> newQuery) override {
        query = std::move(newQuery);
    }
    void SetBody(const char* data, unsigned int length) override;
    std::string GetPath() const override { return path; }
    void SetPath(std::string newPath) override { path = std::move(newPath); }
    std::string GetAnswerPage() const override { return answerPage; }
    void SetAnswerPage(std::string page) override { answerPage = std::move(page); }

private:
    std::string method;
    // Empty when the request had no Content-Length, or when SetBody gets null data or length 0.
    std::string body;
    std::map<std::string, std::string> query;
    std::string path;
    // Empty means the server's fixed page is sent.
    std::string answerPage;
};

}  // namespace mirlec::ztEngine
