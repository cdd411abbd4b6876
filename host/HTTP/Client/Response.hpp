#pragma once

#include "GSRoot/Definitions.hpp"
#include "HTTP/MessageHeader/HeaderField.hpp"

namespace HTTP::Client {

class ClientConnection;

// The status line and header fields of an answer; its body comes through the connection's
// body channel.
class Response {
public:
    Int32 GetStatusCode() const { return status_; }
    const GS::UniString& GetReasonPhrase() const { return reason_; }
    const MessageHeader::ResponseHeaderFieldCollection& GetResponseHeaderFieldCollection() const {
        return fields_;
    }

private:
    friend class ClientConnection;

    Int32 status_ = 0;
    GS::UniString reason_;
    MessageHeader::ResponseHeaderFieldCollection fields_;
};

}  // namespace HTTP::Client
