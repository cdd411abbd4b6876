/*
 * Gives tests one name-keyed set of operations for every record class. Each record in the record
 * tables gets closures that OpsOf builds from the library's Serialize and Deserialize calls for
 * its type. The issue under edit gets hand-written closures that read through rapidjson and start
 * from an empty issue. AllRecordOps builds the list once, on its first call, and OpsFor finds an
 * entry in it by name.
 */
#include "RecordRegistry.hpp"

#include <rapidjson/document.h>

#include <stdexcept>

#include "Json/Serialization.hpp"
#include "Tables/AllRecords.hpp"

namespace modelstest {

namespace {

// T must be default-constructible and readable by Deserialize and DeserializeArray. The closures
// capture nothing, so they stay usable after this call returns.
template <typename T>
RecordOps OpsOf(const char* name) {
    RecordOps ops;
    ops.name = name;
    ops.writeDefault = [](bool omitUnset) {
        return Mirlec::Json::Serialize(T{}, omitUnset).ToUtf8();
    };
    ops.roundTrip = [](const std::string& text) {
        return Mirlec::Json::Serialize(Mirlec::Json::Deserialize<T>(GS::UniString(text, CC_UTF8)),
                                       true)
            .ToUtf8();
    };
    ops.roundTripArray = [](const std::string& text) {
        return Mirlec::Json::SerializeArray(
                   Mirlec::Json::DeserializeArray<T>(GS::UniString(text, CC_UTF8)), true)
            .ToUtf8();
    };
    return ops;
}

using mirlec::webmodels::requests::EditIssue;

// A value that is not an object (null, a number, an array) leaves the record as the empty issue,
// so each array element still yields one record.
EditIssue EditIssueReadFrom(const rapidjson::Value& value) {
    EditIssue record{pellaro::models::Issue{}};
    if (value.IsObject()) record.Read(value);
    return record;
}

// The issue under edit has no default record of its own: it starts from an empty issue.
RecordOps EditIssueOps() {
    RecordOps ops;
    ops.name = "mirlec::webmodels::requests::EditIssue";
    ops.writeDefault = [](bool omitUnset) {
        return Mirlec::Json::Serialize(EditIssue{pellaro::models::Issue{}}, omitUnset).ToUtf8();
    };
    ops.roundTrip = [](const std::string& text) {
        rapidjson::Document document;
        document.Parse(text.c_str());
        // Text that does not parse writes the same as writeDefault(true).
        const EditIssue record = document.HasParseError() ? EditIssue{pellaro::models::Issue{}}
                                                          : EditIssueReadFrom(document);
        return Mirlec::Json::Serialize(record, true).ToUtf8();
    };
    ops.roundTripArray = [](const std::string& text) {
        rapidjson::Document document;
        document.Parse(text.c_str());
        GS::Array<EditIssue> records;
        // Unparsable or non-array text gives an empty array.
        if (!document.HasParseError() && document.IsArray()) {
            for (const rapidjson::Value& element : document.GetArray()) {
                records.Push(EditIssueReadFrom(element));
            }
        }
        return Mirlec::Json::SerializeArray(records, true).ToUtf8();
    };
    return ops;
}

std::vector<RecordOps> MakeAll() {
    std::vector<RecordOps> all;
// The table macro calls VK_ADD_RECORD once per record with its name and type. The type goes
// through __VA_ARGS__, so a type spelled with commas still passes whole. The hand-written entry
// comes last.
#define VK_ADD_RECORD(name, ...) all.push_back(OpsOf<__VA_ARGS__>(name));
    VK_MODEL_RECORDS(VK_ADD_RECORD)
#undef VK_ADD_RECORD
    all.push_back(EditIssueOps());
    return all;
}

}  // namespace

const std::vector<RecordOps>& AllRecordOps() {
    // Built on first use; C++ makes this initialisation thread-safe, and the returned reference
    // stays valid for the program's life.
    static const std::vector<RecordOps> all = MakeAll();
    return all;
}

const RecordOps& OpsFor(const std::string& name) {
    // Linear scan; with duplicate names the first entry wins.
    for (const RecordOps& ops : AllRecordOps()) {
        if (ops.name == name) return ops;
    }
    throw std::out_of_range("no record named " + name);
}

}  // namespace modelstest
