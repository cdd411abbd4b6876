#include "RecordRegistry.hpp"

#include <rapidjson/document.h>

#include <stdexcept>

#include "Json/Serialization.hpp"
#include "RecordTypes.hpp"

namespace modelstest {

namespace {

template <typename T>
RecordOps OpsOf(const char* name) {
    RecordOps ops;
    ops.name = name;
    ops.writeDefault = [](bool omitUnset) {
        return Mirlec::Json::Serialize(T{}, omitUnset).ToUtf8();
    };
    ops.roundTrip = [](const std::string& text) {
        return Mirlec::Json::Serialize(Mirlec::Json::Deserialize<T>(GS::UniString(text)), true)
            .ToUtf8();
    };
    ops.roundTripArray = [](const std::string& text) {
        return Mirlec::Json::SerializeArray(Mirlec::Json::DeserializeArray<T>(GS::UniString(text)),
                                            true)
            .ToUtf8();
    };
    return ops;
}

std::vector<RecordOps> MakeAll() {
    std::vector<RecordOps> all;
#define VK_ADD_RECORD(name, ...) all.push_back(OpsOf<__VA_ARGS__>(name));
    VK_MODEL_RECORDS(VK_ADD_RECORD)
#undef VK_ADD_RECORD
    return all;
}

}  // namespace

const std::vector<RecordOps>& AllRecordOps() {
    static const std::vector<RecordOps> all = MakeAll();
    return all;
}

const RecordOps& OpsFor(const std::string& name) {
    for (const RecordOps& ops : AllRecordOps()) {
        if (ops.name == name) return ops;
    }
    throw std::out_of_range("no record named " + name);
}

}  // namespace modelstest
