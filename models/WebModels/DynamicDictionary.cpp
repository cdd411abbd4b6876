#include "WebModels/DynamicDictionary.hpp"

#include "Json/MemberRules.hpp"

namespace mirlec::webmodels {

namespace {
// What an entry costs besides its texts: the name and text in the list, the name again in the
// index, and the index's own node.
constexpr std::size_t EntryBytes = 3 * sizeof(GS::UniString) + 32;
}  // namespace

void DynamicDictionary::Read(const rapidjson::Value& object) {
    if (!object.IsObject()) return;
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
        if (!it->value.IsString()) continue;
        Mirlec::Json::detail::ChargeRecordBytes(EntryBytes);
        Entries.Add(Mirlec::Json::detail::TextOf(it->name),
                    Mirlec::Json::detail::TextOf(it->value));
    }
}

void DynamicDictionary::Write(rapidjson::Value& object, Mirlec::Json::Allocator& allocator,
                              bool) const {
    if (!object.IsObject()) return;
    for (const auto& [name, text] : Entries) {
        if (text.IsEmpty()) continue;
        object.AddMember(Mirlec::Json::detail::MakeString(name.ToUtf8(), allocator),
                         Mirlec::Json::detail::MakeString(text.ToUtf8(), allocator), allocator);
    }
}

}  // namespace mirlec::webmodels
