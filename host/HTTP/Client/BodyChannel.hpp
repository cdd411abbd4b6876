#pragma once

#include <string>

#include "GSRoot/Definitions.hpp"
#include "GSRoot/UniString.hpp"

namespace HTTP::Client {

// The body of a received answer, read front to back.
class BodyChannel {
public:
    // Copies up to `count` bytes; answers how many (0 at the end of the body).
    USize Read(char* destination, USize count);
    UInt64 GetRemaining() const { return body_.size() - position_; }

    // The rest of the body as UTF-8 text (bytes are kept as they are).
    GS::UniString ReadUniStringAsUTF8();

private:
    friend class ClientConnection;

    std::string body_;
    std::size_t position_ = 0;
};

}  // namespace HTTP::Client
