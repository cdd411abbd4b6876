/*
 * Reads a line-based record manifest once and builds JSON value texts from it for the model tests.
 * The constructor treats each line starting with the word record as a new record, with optional
 * write-only and dictionary flags, and treats every other non-comment line as a key and kind added
 * to the latest record. Probe and ValueFor call each other through Find to fill nested records and
 * arrays. They draw numbers from one shared mutable counter, so the values depend on the order of
 * calls. WrongValueFor, Minify and ReadFixture do not touch the manifest.
 */
#include "Manifest.hpp"

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace modelstest {

// Counts the members whose key matches. A key held once, or not held at all, gives false.
bool ManifestRecord::IsSharedKey(const std::string& key) const {
    int count = 0;
    for (const ManifestMember& m : members) count += m.key == key ? 1 : 0;
    return count > 1;
}

// Each member raises its key's count, and the highest count is kept, with 1 as the floor. Keys A,
// B, A give A=2 and B=1, so two probes, variants 0 and 1, cover every member.
int ManifestRecord::VariantCount() const {
    std::map<std::string, int> counts;
    int most = 1;
    for (const ManifestMember& m : members) most = std::max(most, ++counts[m.key]);
    return most;
}

const Manifest& Manifest::Get() {
    // Built on the first call and shared by all later ones. If the constructor throws, the static
    // stays uninitialised and the next call parses again.
    static const Manifest manifest(std::string(VK_MODELS_TABLES_DIR) + "/records.manifest");
    return manifest;
}

Manifest::Manifest(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::string line;
    while (std::getline(in, line)) {
        // Only a line whose very first character is '#' counts as a comment. Indented text before
        // a '#' is read as a member.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "record") {
            ManifestRecord record;
            words >> record.name;
            std::string flag;
            // Words after the record name are flags. Unrecognised words are ignored.
            while (words >> flag) {
                if (flag == "write-only") record.writeOnly = true;
                if (flag == "dictionary") record.dictionary = true;
            }
            records_.push_back(record);
        } else {
            // Member lines attach to the most recent record, so a member line before any record
            // line has nowhere to go.
            if (records_.empty()) throw std::runtime_error("member before any record: " + line);
            // A line with only a key leaves the kind empty. ValueFor later rejects that as an
            // unknown kind.
            ManifestMember member{first, {}};
            words >> member.kind;
            records_.back().members.push_back(member);
        }
    }
}

// Linear search. If two records share a name, the first one is returned.
const ManifestRecord& Manifest::Find(const std::string& name) const {
    for (const ManifestRecord& r : records_) {
        if (r.name == name) return r;
    }
    throw std::out_of_range("manifest has no record " + name);
}

// Pairs are joined in order as "key":value, without escaping keys or checking values. The size
// test puts a comma before every pair after the first. No members gives {}.
std::string Manifest::ToText(const Members& members) {
    std::string text = "{";
    for (const auto& [key, value] : members) {
        if (text.size() > 1) text += ",";
        text += "\"" + key + "\":" + value;
    }
    return text + "}";
}

std::string Manifest::DefaultText(const ManifestRecord& record) const {
    Members members;
    for (const ManifestMember& m : record.members) {
        // Every kind starting with array: becomes [], and all other kinds become null. Kinds long
        // and array:long give {"a":null,"b":[]}.
        members.emplace_back(m.key, m.kind.rfind("array:", 0) == 0 ? "[]" : "null");
    }
    return ToText(members);
}

std::string Manifest::EmptyText(const ManifestRecord& record) const {
    Members members;
    for (const ManifestMember& m : record.members) {
        // Only members whose kind is exactly array:operations are kept. A record without one gives
        // {}.
        if (m.kind == "array:operations") members.emplace_back(m.key, "[]");
    }
    return ToText(members);
}

Manifest::Members Manifest::Probe(const ManifestRecord& record, int variant) const {
    // Dictionary records ignore their members and the variant. The second header is numbered from
    // the counter, so each call gives a new text.
    if (record.dictionary) {
        const int n = ++counter_;
        return {{"Accept", "\"application/json\""},
                {"X-Trace", "\"trace Jørn Utzon " + std::to_string(n) + "\""}};
    }
    Members members;
    std::map<std::string, int> seen;
    for (const ManifestMember& m : record.members) {
        // occurrence is this member's zero-based index among members with the same key. For keys
        // A, B, A with variant 1, the first A is skipped, B is kept because its key is not shared,
        // and the second A is kept.
        const int occurrence = seen[m.key]++;
        if (record.IsSharedKey(m.key) && occurrence != variant) continue;
        members.emplace_back(m.key, ValueFor(m.kind, m.key));
    }
    return members;
}

std::string Manifest::ValueFor(const std::string& kind, const std::string& key) const {
    // Every call advances the counter, nested calls included, so sibling members and repeated
    // kinds get different numbers.
    const int n = ++counter_;
    const std::string num = std::to_string(n);
    // With n=3, long gives 100003, int gives -203, double gives 3.25 and bool gives false.
    if (kind == "long") return std::to_string(100000 + n);
    if (kind == "int") return "-" + std::to_string(200 + n);
    if (kind == "double") return std::to_string(n) + ".25";
    if (kind == "bool") return n % 2 == 0 ? "true" : "false";
    // Texts carry a non-ASCII letter and a character the writer escapes.
    if (kind == "string") return "\"" + key + " \xC3\xA9 \\\"" + num + "\\\"\"";
    if (kind == "date") {
        char text[32];
        // Month stays in 1..12, day in 1..28, hour in 0..23 and minute and second in 0..59, so
        // every n yields a valid timestamp.
        std::snprintf(text, sizeof text, "\"%04d-%02d-%02dT%02d:%02d:%02dZ\"", 2001 + n % 50,
                      1 + n % 12, 1 + n % 28, n % 24, (n * 7) % 60, (n * 13) % 60);
        return text;
    }
    // The third element is the largest 32-bit signed integer.
    if (kind == "array:long") return "[" + num + ",-" + num + ",2147483647]";
    // Listed texts (read apart from single ones) carry letters in and beyond Latin-1.
    if (kind == "array:string")
        return "[\"Jørn Utzon " + num + "\",\"Übersicht ✓ 東京 " + num + "\"]";
    // substr(7) drops the prefix record:. A nested record is always probed at variant 0, whatever
    // variant its parent used.
    if (kind.rfind("record:", 0) == 0) return ToText(Probe(Find(kind.substr(7)), 0));
    // This test must come after the checks for array:long and array:string, since any other array:
    // kind names a record. Each of the two elements is a separate probe with fresh counter values.
    if (kind.rfind("array:", 0) == 0) {
        const ManifestRecord& element = Find(kind.substr(6));
        return "[" + ToText(Probe(element, 0)) + "," + ToText(Probe(element, 0)) + "]";
    }
    throw std::runtime_error("unknown kind " + kind);
}

std::string Manifest::WrongValueFor(const std::string& kind, std::size_t salt) {
    static const std::map<std::string, std::vector<std::string>> wrong = {
        {"long", {"\"7\"", "7.5", "true", "2147483648", "{}"}},
        {"int", {"7.5", "\"7\"", "-2147483649", "false"}},
        {"double", {"\"2.5\"", "true", "[1.5]"}},
        {"bool", {"1", "\"true\"", "{}"}},
        {"string", {"12", "{}", "false", "[\"a\"]"}},
        {"date",
         {"20240101", "\"2024-01-01\"", "\"not a date at all!!\"", "\"2024-13-01T00:00:00Z\"",
          "\"2106-02-07T06:28:16Z\""}},
        {"record", {"\"text\"", "[]", "5"}},
        {"array:long", {"[\"1\",2.5,null,true,4294967296]", "{}", "7"}},
        {"array:string", {"[1,null,{},[]]", "\"a\""}},
        {"array:record", {"\"x\"", "{}", "3"}},
    };
    // record:X maps to record, and array:X (other than long and string) maps to array:record. Any
    // other kind is looked up by its own name, and at() throws for kinds that have no list.
    std::string group = kind;
    if (kind.rfind("record:", 0) == 0) group = "record";
    if (kind.rfind("array:", 0) == 0 && kind != "array:long" && kind != "array:string") {
        group = "array:record";
    }
    const std::vector<std::string>& values = wrong.at(group);
    // The salt picks a value cyclically. Salt 7 on the five long values picks index 2, which is
    // true.
    return values[salt % values.size()];
}

// Inside a string literal every character is copied, and a backslash copies the next character
// too, so an escaped quote does not end the string. Outside strings, spaces, tabs, CR and LF are
// dropped.
std::string Minify(const std::string& text) {
    std::string out;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            out += c;
            // A backslash at the very end of the text is copied on its own.
            if (c == '\\' && i + 1 < text.size()) {
                out += text[++i];
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
            out += c;
        } else if (c != ' ' && c != '\n' && c != '\r' && c != '\t') {
            out += c;
        }
    }
    return out;
}

std::string ReadFixture(const std::string& relativePath) {
    const std::string path = std::string(VK_MODELS_TEST_DIR) + "/fixtures/" + relativePath;
    // Binary mode keeps the bytes as stored, with no newline translation.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

}  // namespace modelstest
