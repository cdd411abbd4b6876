// One table over every record: the manifest (records.manifest, written from the record tables)
// gives each record's keys and kinds in write order, and every record must match it.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Manifest.hpp"
#include "RecordRegistry.hpp"

namespace modelstest {
namespace {

// A name listed twice fails the insert and is reported before the sets are compared. The two sets
// must then match exactly, and 81 counts the distinct names, including the hand-added
// issue-under-edit entry.
TEST(RecordTable, ManifestAndCodeNameTheSameRecords) {
    std::set<std::string> inManifest;
    for (const ManifestRecord& r : Manifest::Get().Records()) {
        EXPECT_TRUE(inManifest.insert(r.name).second) << "listed twice: " << r.name;
    }
    std::set<std::string> inCode;
    for (const RecordOps& ops : AllRecordOps()) inCode.insert(ops.name);
    EXPECT_EQ(inManifest, inCode);
    EXPECT_EQ(inManifest.size(), 81u);
}

class EveryRecord : public ::testing::TestWithParam<ManifestRecord> {
protected:
    const ManifestRecord& Record() const { return GetParam(); }
    // OpsFor throws for a manifest name the registry lacks, which fails that one test case.
    const RecordOps& Ops() const { return OpsFor(GetParam().name); }
};

TEST_P(EveryRecord, DefaultWritesEveryKeyInWriteOrder) {
    EXPECT_EQ(Ops().writeDefault(false), Manifest::Get().DefaultText(Record()));
}

TEST_P(EveryRecord, DefaultLeftOutWritesNoMember) {
    EXPECT_EQ(Ops().writeDefault(true), Manifest::Get().EmptyText(Record()));
}

// Bodies that nothing reads back are left out of the reading tests.
class EveryReadRecord : public EveryRecord {};

TEST_P(EveryReadRecord, FullProbeReadsAndWritesBackUnchanged) {
    for (int variant = 0; variant < Record().VariantCount(); ++variant) {
        const std::string probe = Manifest::ToText(Manifest::Get().Probe(Record(), variant));
        // The same probe inside a two-element array checks the element-by-element read path too.
        EXPECT_EQ(Ops().roundTrip(probe), probe) << "variant " << variant;
        const std::string list = "[" + probe + "," + probe + "]";
        EXPECT_EQ(Ops().roundTripArray(list), list) << "variant " << variant;
    }
}

TEST_P(EveryReadRecord, MistypedMemberIsDroppedAndTheOthersStillRead) {
    const Manifest& manifest = Manifest::Get();
    for (int variant = 0; variant < Record().VariantCount(); ++variant) {
        const Manifest::Members probe = manifest.Probe(Record(), variant);
        for (std::size_t i = 0; i < probe.size(); ++i) {
            const std::string& key = probe[i].first;
            // The dictionary's members are all texts.
            std::string kind = Record().dictionary ? "string" : "";
            // If several members share the key, the last one's kind is used.
            for (const ManifestMember& m : Record().members) {
                if (m.key == key) kind = m.kind;
            }
            // A value neither member of a shared key takes.
            const std::string wrong =
                Record().IsSharedKey(key) ? "true" : Manifest::WrongValueFor(kind, i);

            // Only position i changes. The wrong value must make the reader drop that one member,
            // while every other member reads back as in the probe.
            Manifest::Members input = probe;
            input[i].second = wrong;
            Manifest::Members expected = probe;
            // Here the bad thumbnail is not dropped: expected keeps its place but takes the
            // probe's Url value, matching the picture rule in the service read cases.
            if (Record().name == "pellaro::models::Image" && key == "ThumbnailUrl") {
                // A picture without a thumbnail address shows the full picture's address.
                for (const auto& [k, v] : probe) {
                    if (k == "Url") expected[i].second = v;
                }
            } else {
                expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(i));
            }
            EXPECT_EQ(Ops().roundTrip(Manifest::ToText(input)), Manifest::ToText(expected))
                << key << " given " << wrong;
        }
    }
}

// Test names may hold only letters, digits and underscores. Each run of other characters becomes
// one underscore, and leading and trailing ones are dropped, so "pellaro::models::Image" becomes
// "pellaro_models_Image".
std::string NameOf(const ::testing::TestParamInfo<ManifestRecord>& info) {
    std::string name;
    for (const char c : info.param.name) {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
            name += c;
        } else if (!name.empty() && name.back() != '_') {
            name += '_';
        }
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name;
}

std::vector<ManifestRecord> ReadRecords() {
    std::vector<ManifestRecord> records;
    for (const ManifestRecord& r : Manifest::Get().Records()) {
        // Write-only records have no reading side to test.
        if (!r.writeOnly) records.push_back(r);
    }
    return records;
}

// Both suites take their rows from the manifest when the test program registers its tests, so the
// manifest is read before any test runs.
INSTANTIATE_TEST_SUITE_P(Manifest, EveryRecord, ::testing::ValuesIn(Manifest::Get().Records()),
                         NameOf);
INSTANTIATE_TEST_SUITE_P(Manifest, EveryReadRecord, ::testing::ValuesIn(ReadRecords()), NameOf);

}  // namespace
}  // namespace modelstest
