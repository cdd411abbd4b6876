/*
 * Turns the UTF-8 bytes a TextMaker's writer has written into its buffer into a GS::UniString.
 */
#include "Json/Serialization.hpp"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>

namespace Mirlec::Json::detail {

GS::UniString TextMaker::Text() const {
    // The buffer's text is taken by its byte count, not up to a NUL byte.
    return GS::UniString(std::string(buffer_.GetString(), buffer_.GetSize()), CC_UTF8);
}

}  // namespace Mirlec::Json::detail
