#pragma once

#include <rapidjson/document.h>

#include <string>

#include "GSRoot/UniString.hpp"
#include "Json/Serialization.hpp"
#include "Json/ValueWriter.hpp"

namespace jsontest {

// A parsed JSON object for feeding member reads; the text must parse.
inline rapidjson::Document Parse(const std::string& text) {
    rapidjson::Document document;
    document.Parse(text.c_str());
    return document;
}

// The document's text as the record layer writes records (compact, at most 10 decimals).
inline std::string DocumentText(const rapidjson::Document& document) {
    Mirlec::Json::detail::TextMaker maker;
    Mirlec::Json::detail::ValueWriter values(maker.Writer());
    document.Accept(values);
    return maker.Text().ToUtf8();
}

// The text one member adds to an empty object.
template <typename Member>
std::string WriteOne(const Member& member, bool writeUnset) {
    rapidjson::Document document(rapidjson::kObjectType);
    member.Write(document, document.GetAllocator(), writeUnset);
    return DocumentText(document);
}

}  // namespace jsontest
