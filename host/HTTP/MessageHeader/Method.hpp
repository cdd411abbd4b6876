#pragma once

#include "GSRoot/Definitions.hpp"

namespace HTTP::MessageHeader {

namespace Method {

enum Id : Int32 {
    // Assumed: the method of a page's fetch request.
    Delete = 0,
    Get = 1,
    Head = 2,
    Post = 3,
    Put = 4,
    Connect = 5,
    Options = 6,
    Trace = 7,
    Copy = 8,
    Lock = 9,
    Mkcol = 10,
    Move = 11,
    Propfind = 12,
    Proppatch = 13,
    Unlock = 14,
    Unknown = 15,
};

// The method's name on the wire ("DELETE", "GET"...); "UNKNOWN" for any other value.
const char* ToString(Id id);

}  // namespace Method

namespace HTTPVersion {
enum Version : Int32 { Version10 = 10, Version11 = 11 };
}

}  // namespace HTTP::MessageHeader
