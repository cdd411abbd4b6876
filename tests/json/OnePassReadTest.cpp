// A record's Read takes all its members in one pass over the object when no two JSON members
// match one key; it must give exactly what each member's own lookup gives, for any object.

#include <gtest/gtest.h>

#include <string>

#include "Json/Serialization.hpp"
#include "JsonTestSupport.hpp"
#include "TestRecords.hpp"

namespace {

using testrecords::AllKinds;

// Each member's own lookup, in list order.
AllKinds ReadMemberByMember(const rapidjson::Value& object) {
    AllKinds r;
    Mirlec::Json::ReadMembers(object, r.Int, r.Port, r.Real, r.Flag, r.Text, r.Date, r.Tag,
                              r.Nested, r.Ids, r.Names, r.Items);
    return r;
}

std::string Written(const AllKinds& record) {
    return Mirlec::Json::Serialize(record, false).ToUtf8();
}

TEST(OnePassRead, GivesWhatEachMembersOwnLookupGives) {
    const char* const texts[] = {
        R"({})",
        (R"({"Int":1,"Port":2,"Real":2.5,"Flag":true,"Text":"t","Date":"2024-01-02T03:04:05Z",)"
         R"("Tag":"{01234567-89AB-CDEF-0123-456789ABCDEF}","Nested":{"Id":3,"Name":"n"},)"
         R"("Ids":[1,2],"Names":["a"],"Items":[{"Id":4},null,{}]})"),
        // Other order, unknown members between.
        R"({"Items":[{"Id":1}],"x":1,"Text":"t","Int":5,"y":{"Int":9},"Nested":{"Id":2}})",
        // Case variants: a scalar found only ignoring case is missing; a nested record takes it.
        R"({"int":1,"text":"t","nested":{"Id":2},"ids":[3]})",
        // Duplicates and case variants of one key: the first exact (or first ignoring case) wins.
        R"({"Int":1,"Int":2,"Text":"a","TEXT":"b","Text":"c"})",
        R"({"nested":null,"Nested":{"Id":1}})",
        R"({"Nested":{"Id":1},"NESTED":{"Id":2}})",
        R"({"ids":[1],"Ids":[2],"IDS":"x","iDs":[3]})",
        R"({"Ids":"no array","ids":[1]})",
        R"({"Names":["a"],"names":["b",1],"Items":[{}],"items":[null,{"Id":1}]})",
        // Wrong types everywhere.
        (R"({"Int":"1","Port":-1,"Real":5,"Flag":1,"Text":7,"Date":"bad","Tag":3,"Nested":[1],)"
         R"("Ids":{},"Names":null,"Items":[1,"x",[]]})"),
        R"({"Int":null,"Text":null,"Nested":null,"Ids":null})",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const rapidjson::Document document = jsontest::Parse(text);
        ASSERT_TRUE(document.IsObject());
        AllKinds onePass;
        onePass.Read(document);
        EXPECT_EQ(Written(onePass), Written(ReadMemberByMember(document)));

        // Reading into a record that already holds values: texts become unset, the rest stays.
        AllKinds filled = Mirlec::Json::Deserialize<AllKinds>(texts[1]);
        AllKinds filledByMember = filled;
        filled.Read(document);
        Mirlec::Json::ReadMembers(document, filledByMember.Int, filledByMember.Port,
                                  filledByMember.Real, filledByMember.Flag, filledByMember.Text,
                                  filledByMember.Date, filledByMember.Tag, filledByMember.Nested,
                                  filledByMember.Ids, filledByMember.Names, filledByMember.Items);
        EXPECT_EQ(Written(filled), Written(filledByMember));
    }
}

}  // namespace
