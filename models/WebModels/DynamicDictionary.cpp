#include "WebModels/DynamicDictionary.hpp"

#include "Json/MemberRules.hpp"

namespace mirlec::webmodels {

void DynamicDictionary::Read(const rapidjson::Value& object) {
    if (!object.IsObject()) return;
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
        if (!it->value.IsString()) continue;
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
