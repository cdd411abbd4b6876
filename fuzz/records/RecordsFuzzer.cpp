// Feeds arbitrary bytes to the reading of every record, as an object and as an array, then
// writes the result back and checks that what was written reads back and writes the same text.

#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Json/Serialization.hpp"
#include "Tables/AllRecords.hpp"

namespace {

[[noreturn]] void Fail(const char* record, const char* what, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n%s\n", record, what, text.c_str());
    std::abort();
}

// Valid JSON, strings in well-formed UTF-8 included.
void CheckIsJson(const char* record, const std::string& text) {
    rapidjson::Document document;
    document.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag>(
        text.c_str(), text.size());
    if (document.HasParseError()) Fail(record, "wrote text that is not JSON", text);
}

// Whatever was read, the text written for it reads back and writes the same bytes again.
template <typename Write, typename ReadBack>
void CheckStable(const char* record, const std::string& first, Write write, ReadBack readBack) {
    CheckIsJson(record, first);
    const std::string second = write(readBack(first));
    if (first != second) Fail(record, "text does not read back to itself", first + "\n" + second);
}

template <typename T>
void FuzzRecord(const char* record, const GS::UniString& text, const char* cText) {
    using Mirlec::Json::Deserialize;
    using Mirlec::Json::DeserializeArray;
    using Mirlec::Json::Serialize;
    using Mirlec::Json::SerializeArray;

    const auto write = [](const T& r) { return Serialize(r, true).ToUtf8(); };
    const auto readBack = [](const std::string& t) {
        return Deserialize<T>(GS::UniString(t, CC_UTF8));
    };
    const T one = Deserialize<T>(text);
    CheckStable(record, write(one), write, readBack);
    CheckIsJson(record, Serialize(one, false).ToUtf8());
    CheckIsJson(record, write(Deserialize<T>(cText)));

    const auto writeAll = [](const GS::Array<T>& r) { return SerializeArray(r, true).ToUtf8(); };
    const auto readAll = [](const std::string& t) {
        return DeserializeArray<T>(GS::UniString(t, CC_UTF8));
    };
    const GS::Array<T> many = DeserializeArray<T>(text);
    CheckStable(record, writeAll(many), writeAll, readAll);
    CheckIsJson(record, SerializeArray(many, false).ToUtf8());
}

// The conversions never read a member without a value, whatever the records hold.
void FuzzConversions(const GS::UniString& text) {
    using Mirlec::Json::Deserialize;
    using Mirlec::Json::Serialize;
    namespace page = mirlec::webmodels::requests;
    namespace put = pellaro::models::requests::put;

    const auto issue = Deserialize<pellaro::models::Issue>(text);
    CheckIsJson("put::Issue", Serialize(put::Issue(issue), true).ToUtf8());
    const page::EditIssue edit(issue);
    CheckIsJson("EditIssue", Serialize(edit, false).ToUtf8());
    CheckIsJson("EditIssue", Serialize(edit, true).ToUtf8());

    rapidjson::Document document;
    // Iterative, as the record layer parses: deeply nested input must not exhaust the stack.
    document.Parse<rapidjson::kParseIterativeFlag>(text.ToUtf8().c_str());
    if (!document.HasParseError() && document.IsObject()) {
        page::EditIssue read{pellaro::models::Issue{}};
        read.Read(document);
        CheckIsJson("EditIssue", Serialize(read, false).ToUtf8());
    }

    const auto viewpoint = Deserialize<pellaro::models::Viewpoint>(text);
    CheckIsJson("put::Viewpoint", Serialize(put::Viewpoint(viewpoint), true).ToUtf8());
    CheckIsJson("CreateIssue",
                Serialize(Deserialize<page::CreateIssue>(text).ToPutIssue(), true).ToUtf8());
    CheckIsJson("UpdateIssue",
                Serialize(Deserialize<page::UpdateIssue>(text).ToPutIssue(), true).ToUtf8());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // The bytes as an answer's text arrives: UTF-8, well-formed or not.
    const GS::UniString text(bytes, CC_UTF8);
#define VK_FUZZ_RECORD(name, ...) FuzzRecord<__VA_ARGS__>(name, text, bytes.c_str());
    VK_MODEL_RECORDS(VK_FUZZ_RECORD)
#undef VK_FUZZ_RECORD
    FuzzConversions(text);
    return 0;
}
