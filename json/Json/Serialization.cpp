#include "Json/Serialization.hpp"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>

#include "GSRoot/GSException.hpp"
#include "Json/Utf8Repair.hpp"

namespace Mirlec::Json::detail {

GS::UniString TextMaker::Text() const {
    return GS::UniString(std::string(buffer_.GetString(), buffer_.GetSize()));
}

GS::UniString WriteText(const rapidjson::Document& document) {
    TextMaker maker;
    // The member rules never put a value the writer refuses into a document (non-finite doubles
    // count as unset); a hand-written Write that does gets an error, not half a JSON text.
    if (!document.Accept(maker.Writer())) {
        throw GS::GeneralException("a record holds a value that JSON cannot express");
    }
    return maker.Text();
}

bool ParseText(rapidjson::Document& document, const char* text) {
    if (text == nullptr) return false;
    // A lone surrogate escape would make the whole text fail to parse; it reads as U+FFFD.
    std::string copy(text);
    RepairSurrogateEscapes(copy.data(), copy.size());
    // Iterative parsing keeps deeply nested input off the call stack; the result is the same.
    document.Parse<rapidjson::kParseDefaultFlags | rapidjson::kParseIterativeFlag>(copy.c_str());
    return !document.HasParseError();
}

}  // namespace Mirlec::Json::detail
