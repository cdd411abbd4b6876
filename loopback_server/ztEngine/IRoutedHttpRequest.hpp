#pragma once

#include <map>
#include <string>

namespace mirlec::ztEngine {

// One received request as the route callback sees it: method, path (the target without its
// leading character, query included, nothing decoded), decoded query parameters and body; and
// the page it is answered with, which the route may choose.
class IRoutedHttpRequest {
public:
    virtual std::string GetMethod() const = 0;
    virtual std::string GetBody() const = 0;
    virtual std::map<std::string, std::string> GetQuery() const = 0;
    virtual void SetMethod(std::string method) = 0;
    virtual void SetQuery(std::map<std::string, std::string> query) = 0;
    virtual void SetBody(const char* data, unsigned int length) = 0;
    virtual std::string GetPath() const = 0;
    virtual void SetPath(std::string path) = 0;
    // The page the browser gets for this request in place of the server's fixed one, for a route
    // whose outcome is its own to tell (a failed sign-in); empty: the fixed page.
    virtual std::string GetAnswerPage() const = 0;
    virtual void SetAnswerPage(std::string page) = 0;

protected:
    // Owners hold the concrete type; deleting through this interface is not allowed.
    ~IRoutedHttpRequest() = default;
};

}  // namespace mirlec::ztEngine
