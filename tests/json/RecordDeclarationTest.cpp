/*
 * Checks how the records declared in the test headers behave under Serialize and Deserialize. Each
 * case builds or reads a record and compares its written text with an expected literal. The cases
 * cover a default record, the order members are written in, and derived records. They also cover
 * members that share one key, a plain record member whose members sit in the enclosing object,
 * hand-written read and write, and arrays of records.
 */
#include <gtest/gtest.h>

#include "Json/Serialization.hpp"
#include "TestRecords.hpp"

namespace {

using Mirlec::Json::Deserialize;
using Mirlec::Json::DeserializeArray;
using Mirlec::Json::Serialize;
using Mirlec::Json::SerializeArray;
using namespace testrecords;

TEST(RecordDeclaration, DefaultRecordHasNoValuesAndEmptyArrays) {
    const AllKinds record;
    EXPECT_FALSE(record.Int.HasValue());
    EXPECT_FALSE(record.Real.HasValue());
    EXPECT_FALSE(record.Text.HasValue());
    EXPECT_FALSE(record.Nested.HasValue());
    EXPECT_TRUE(record.Ids.IsEmpty());
    EXPECT_TRUE(record.Items.IsEmpty());
    EXPECT_EQ(Serialize(record, true), GS::UniString("{}"));
}

TEST(RecordDeclaration, MembersRoundTripInListedOrder) {
    const GS::UniString text(
        R"({"Int":-5,"Port":6465,"Real":2.5,"Flag":false,"Text":"a\"b","Date":"2024-02-29T13:14:15Z",)"
        R"("Tag":"0123ABCD-0000-4000-8000-00000000FFFF","Nested":{"Id":1,"Name":"n"},)"
        R"("Ids":[1,2],"Names":["x"],"Items":[{"Id":3},{"Name":"m"}]})");
    const AllKinds record = Deserialize<AllKinds>(text);
    EXPECT_EQ(record.Int.Get(), -5);
    EXPECT_EQ(record.Nested.Get().Name.Get(), GS::UniString("n"));
    EXPECT_EQ(record.Items.GetSize(), 2u);
    // The written text equals the input, so member order and the escaped quote in "a\"b" both
    // survive.
    EXPECT_EQ(Serialize(record, true), text);
}

TEST(RecordDeclaration, WriteOrderCanDifferFromReadOrder) {
    // Reading accepts any member order. Writing follows its own order: Extension, Progress, Name.
    const auto record = Deserialize<Reordered>(R"({"Progress":"1","Name":"a","Extension":"ifc"})");
    EXPECT_EQ(Serialize(record, true),
              GS::UniString(R"({"Extension":"ifc","Progress":"1","Name":"a"})", CC_UTF8));
}

TEST(RecordDeclaration, DerivedRecordWritesBaseMembersFirst) {
    const auto record =
        Deserialize<Derived>(R"({"Teams":[{"Id":1}],"Color":"red","Name":"Open","Id":4})");
    EXPECT_EQ(Serialize(record, true),
              GS::UniString(R"({"Id":4,"Name":"Open","Color":"red","Teams":[{"Id":1}]})", CC_UTF8));
}

TEST(RecordDeclaration, MembersSharingAKeyWriteWhicheverIsSet) {
    SharedKey scalar;
    scalar.Op.Set("replace");
    scalar.Value.Set(7);
    EXPECT_EQ(Serialize(scalar, true), GS::UniString(R"({"op":"replace","value":7})", CC_UTF8));

    SharedKey list;
    list.Values.Push(1);
    list.Values.Push(2);
    EXPECT_EQ(Serialize(list, true), GS::UniString(R"({"value":[1,2]})", CC_UTF8));
    // With false, unset members are written as null and the empty array as [], so "value" appears
    // twice. With true, as above, unset ones are left out.
    EXPECT_EQ(Serialize(SharedKey{}, false),
              GS::UniString(R"({"op":null,"value":null,"value":[]})", CC_UTF8));
}

TEST(RecordDeclaration, PlainRecordMemberSharesTheObject) {
    Flattened record;
    record.Ids.Push(3);
    record.Inline.Name.Set("x");
    EXPECT_EQ(Serialize(record, true), GS::UniString(R"({"Ids":[3],"Name":"x"})", CC_UTF8));
    // "Id" at the top level of the object lands in Inline.Id.
    const auto back = Deserialize<Flattened>(R"({"Ids":[3],"Name":"x","Id":2})");
    EXPECT_EQ(back.Inline.Id.Get(), 2);
}

TEST(RecordDeclaration, HandWrittenReadAndWrite) {
    // "Url" fills ThumbnailUrl and "Secret" is not taken. Writing emits the value under both
    // ThumbnailUrl and Url.
    const auto record = Deserialize<HandWritten>(R"({"Url":"u","Secret":"s"})");
    EXPECT_EQ(record.ThumbnailUrl.Get(), GS::UniString("u"));
    EXPECT_FALSE(record.Secret.HasValue());
    EXPECT_EQ(Serialize(record, false),
              GS::UniString(R"({"ThumbnailUrl":"u","Url":"u"})", CC_UTF8));
}

TEST(RecordDeclaration, ArraysOfRecords) {
    // A null element becomes a default record, which is written back as {}.
    const auto items = DeserializeArray<IdName>(R"([{"Id":1},null,{"Name":"b"}])");
    ASSERT_EQ(items.GetSize(), 3u);
    EXPECT_FALSE(items[1].Id.HasValue());
    EXPECT_EQ(SerializeArray(items, true), GS::UniString(R"([{"Id":1},{},{"Name":"b"}])", CC_UTF8));
}

}  // namespace
