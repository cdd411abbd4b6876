#include "Json/Serialization.hpp"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>

#include "GSRoot/GSException.hpp"

namespace Mirlec::Json::detail {

GS::UniString TextMaker::Text() const {
    return GS::UniString(std::string(buffer_.GetString(), buffer_.GetSize()), CC_UTF8);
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

}  // namespace Mirlec::Json::detail
