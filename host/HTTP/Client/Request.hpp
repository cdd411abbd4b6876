#pragma once

#include "HTTP/MessageHeader/HeaderField.hpp"
#include "HTTP/MessageHeader/Method.hpp"
#include "InputOutput/URI.hpp"

namespace HTTP::Client {

// One request: method, address, version and the header fields to send in the order added.
// Host and Content-Length are written by the connection itself.
class Request {
public:
    Request(MessageHeader::Method::Id method, const IO::URI::URI& uri,
            MessageHeader::HTTPVersion::Version version)
        : method_(method), uri_(uri), version_(version) {}

    MessageHeader::Method::Id GetMethod() const { return method_; }
    const IO::URI::URI& GetURI() const { return uri_; }
    MessageHeader::HTTPVersion::Version GetVersion() const { return version_; }

    MessageHeader::RequestHeaderFieldCollection& GetRequestHeaderFieldCollection() {
        return fields_;
    }
    const MessageHeader::RequestHeaderFieldCollection& GetRequestHeaderFieldCollection() const {
        return fields_;
    }

private:
    MessageHeader::Method::Id method_;
    IO::URI::URI uri_;
    MessageHeader::HTTPVersion::Version version_;
    MessageHeader::RequestHeaderFieldCollection fields_;
};

}  // namespace HTTP::Client
