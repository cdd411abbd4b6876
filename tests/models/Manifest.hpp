#pragma once

// The record manifest: each record's keys and kinds in write order (records.manifest), and the
// JSON texts made from it.

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace modelstest {

struct ManifestMember {
    std::string key;
    std::string kind;  // long int double bool string date record:X array:long array:string array:X
};

struct ManifestRecord {
    std::string name;
    bool writeOnly = false;
    bool dictionary = false;
    std::vector<ManifestMember> members;  // in write order

    // Keys held by more than one member.
    bool IsSharedKey(const std::string& key) const;
    // How many probes cover every member: one per member that shares its key.
    int VariantCount() const;

    friend void PrintTo(const ManifestRecord& record, std::ostream* out) { *out << record.name; }
};

class Manifest {
public:
    static const Manifest& Get();

    const std::vector<ManifestRecord>& Records() const { return records_; }
    const ManifestRecord& Find(const std::string& name) const;

    // {"key":null,...} with [] for arrays: the default record written with unset members.
    std::string DefaultText(const ManifestRecord& record) const;
    // The members written even when nothing is set.
    std::string EmptyText(const ManifestRecord& record) const;

    // A record with every member set to a value of its kind (nested records likewise). Of the
    // members sharing a key, the variant-th one is set.
    using Members = std::vector<std::pair<std::string, std::string>>;  // key, JSON value text
    Members Probe(const ManifestRecord& record, int variant) const;
    static std::string ToText(const Members& members);

    // A JSON value that a member of this kind does not take.
    static std::string WrongValueFor(const std::string& kind, std::size_t salt);

private:
    explicit Manifest(const std::string& path);
    std::string ValueFor(const std::string& kind, const std::string& key) const;

    std::vector<ManifestRecord> records_;
    mutable int counter_ = 0;
};

// JSON text without the blanks between its tokens (strings are kept as they are).
std::string Minify(const std::string& text);
// The whole file under the test fixtures folder.
std::string ReadFixture(const std::string& relativePath);

}  // namespace modelstest
