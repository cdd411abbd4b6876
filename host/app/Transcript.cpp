/*
 * Collects what is written to the transcript stream one line at a time and rewrites each finished
 * line before passing it on. TranscriptBuffer gathers characters until a newline, then hands the
 * line to TranscriptLine. TranscriptLine first names any negative number that is a known host
 * error code. If the line is still longer than LongLine characters and a save function exists, it
 * writes the whole line to a numbered answer file. It then prints a summary of the line with a "[N
 * chars, whole in ...]" tail. The summary looks for JSON after a label and describes its shape (a
 * viewpoint, an issue, a list, an object or text) instead of printing it. Every length here counts
 * UTF-8 characters, not bytes.
 */
#include "detail/Transcript.hpp"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <functional>
#include <utility>
#include <vector>

#include "ACAPI/APIErrors.hpp"

namespace devhost {

namespace {

using rapidjson::Value;

// Pairs an error code with the spelling of its constant, for HostCodeName.
struct NamedCode {
    GSErrCode code;
    const char* name;
};

// The macro stringizes its argument, so each entry carries the constant's own spelling next to its
// value.
#define VK_CODE(name) \
    { name, #name }
// Searched linearly by HostCodeName, which answers the first entry whose value matches.
constexpr NamedCode HostCodes[] = {
    VK_CODE(APIERR_GENERAL),
    VK_CODE(APIERR_MEMFULL),
    VK_CODE(APIERR_BADPARS),
    VK_CODE(APIERR_BADINDEX),
    VK_CODE(APIERR_BADNAME),
    VK_CODE(APIERR_BADID),
    VK_CODE(APIERR_NOSEL),
    VK_CODE(APIERR_NOTSUPPORTED),
    VK_CODE(APIERR_BADDATABASE),
    VK_CODE(APIERR_BADWINDOW),
    VK_CODE(APIERR_NOHOST),
    VK_CODE(APIERR_NOTMAINTHREAD),
    VK_CODE(APIERR_REFUSEDCMD),
    VK_CODE(APIERR_MODULNOTINSTALLED),
    VK_CODE(APIERR_MODULCMDNOTSUPPORTED),
    VK_CODE(APIERR_MODULCMDNOHANDLER),
    VK_CODE(APIERR_RESNOTFOUND),
    VK_CODE(APIERR_BADELEMENTTYPE),
    VK_CODE(APIERR_NEEDSUNDOSCOPE),
    VK_CODE(APIERR_CANCEL),
    VK_CODE(APIERR_ATTREXIST),
    VK_CODE(APIERR_LIBPARTEXISTS),
};
#undef VK_CODE

// Every negative decimal in the line that is a host error code, named.
std::string NameCodes(const std::string& line) {
    std::string out;
    std::size_t i = 0;
    while (i < line.size()) {
        // A number starts only at a '-' that is followed by a digit and not preceded by a letter
        // or digit. So "id-12" and "a1-2" are copied unchanged, while " -12" is checked against
        // the table.
        const bool starts = line[i] == '-' && i + 1 < line.size() &&
                            std::isdigit(static_cast<unsigned char>(line[i + 1])) &&
                            (i == 0 || !std::isalnum(static_cast<unsigned char>(line[i - 1])));
        if (!starts) {
            out += line[i++];
            continue;
        }
        std::size_t end = i + 1;
        while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
        const std::string digits = line.substr(i, end - i);
        std::optional<std::string> name;
        // Digit runs longer than 12 characters, the minus included, are not converted; this keeps
        // std::stoll within range, and they are copied as written.
        if (digits.size() <= 12) name = HostCodeName(std::stoll(digits));
        // A number that matches no code stays exactly as it was written.
        out += name ? *name : digits;
        i = end;
    }
    return out;
}

// Serializes the value as JSON with no whitespace.
std::string Compact(const Value& value) {
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    value.Accept(writer);
    return text.GetString();
}

// Counts characters, not bytes, and appends "..." only when something was cut, so the result can
// be most + 3 characters long.
std::string Cut(const std::string& text, std::size_t most) {
    const std::string kept = FirstCharacters(text, most);
    return kept.size() == text.size() ? text : kept + "...";
}

// Casting to unsigned char keeps bytes above 127 from reaching tolower as negative values.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The member whose name, in any letter case and without "_", is `key`.
const Value* Member(const Value& object, const char* key) {
    // `key` must already be lowercase with no underscores: "cameraposition" matches both
    // "CameraPosition" and "camera_position". Non-objects yield nullptr.
    if (!object.IsObject()) return nullptr;
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
        std::string name = Lower(it->name.GetString());
        name.erase(std::remove(name.begin(), name.end(), '_'), name.end());
        if (name == key) return &it->value;
    }
    return nullptr;
}

// Depth-first: the first value under a member whose name passes `match`.
const Value* Find(const Value& value, const std::function<bool(const std::string&)>& match) {
    // All members of an object are tested before any is descended into, so a shallow match beats a
    // deeper one. `match` receives the lowercased name with its underscores kept.
    if (value.IsObject()) {
        for (auto it = value.MemberBegin(); it != value.MemberEnd(); ++it)
            if (match(Lower(it->name.GetString()))) return &it->value;
        for (auto it = value.MemberBegin(); it != value.MemberEnd(); ++it)
            if (const Value* found = Find(it->value, match)) return found;
    } else if (value.IsArray()) {
        for (const Value& item : value.GetArray())
            if (const Value* found = Find(item, match)) return found;
    }
    return nullptr;
}

// Three significant digits: 0.5 prints "0.5" and 1234.5 prints "1.23e+03".
std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", v);
    return text;
}

// "(x, y, z)" of {"X": .., "Y": .., "Z": ..} in any letter case.
std::string Point(const Value* point) {
    // A missing or non-numeric axis prints "?" in its place; the separator is added once the text
    // holds more than "(".
    if (point == nullptr || !point->IsObject()) return "?";
    std::string text = "(";
    for (const char* axis : {"x", "y", "z"}) {
        const Value* v = Member(*point, axis);
        if (text.size() > 1) text += ", ";
        text += v != nullptr && v->IsNumber() ? Number(v->GetDouble()) : "?";
    }
    return text + ")";
}

// A captured viewpoint: its camera, its planes, how many elements each component list names.
std::optional<std::string> DescribeViewpoint(const Value& root) {
    // The loop does not stop at a match, so the last member whose name contains "camera" and holds
    // an object is used. Without one, the value is not treated as a viewpoint.
    if (!root.IsObject()) return std::nullopt;
    const Value* camera = nullptr;
    for (auto it = root.MemberBegin(); it != root.MemberEnd(); ++it) {
        const std::string name = Lower(it->name.GetString());
        if (name.find("camera") != std::string::npos && it->value.IsObject()) camera = &it->value;
    }
    if (camera == nullptr || !camera->IsObject()) return std::nullopt;
    std::string text = "viewpoint: camera at " + Point(Member(*camera, "cameraposition")) +
                       " dir " + Point(Member(*camera, "cameradirection")) + " up " +
                       Point(Member(*camera, "cameraupvector"));
    if (const Value* fov = Member(*camera, "fieldofview"); fov && fov->IsNumber())
        text += " fov " + Number(fov->GetDouble());
    // The presence of a numeric view-to-world scale is what marks the camera as parallel.
    if (const Value* scale = Member(*camera, "viewtoworldscale"); scale && scale->IsNumber())
        text += ", parallel, view to world scale " + Number(scale->GetDouble());
    // The first member, depth-first, whose name contains both "clipping" and "plane".
    const Value* planes = Find(root, [](const std::string& name) {
        return name.find("clipping") != std::string::npos &&
               name.find("plane") != std::string::npos;
    });
    if (planes != nullptr && planes->IsArray() && !planes->Empty()) {
        text += "; clipping planes:";
        for (const Value& plane : planes->GetArray()) {
            text += " at " + Point(Member(plane, "location")) + " facing " +
                    Point(Member(plane, "direction"));
            // Stops once the text passes 200 characters; the plane that crossed the limit is still
            // printed whole.
            if (text.size() > 200) break;
        }
    } else {
        text += "; no clipping planes";
    }
    // Every list of elements the viewpoint names, with its count.
    std::vector<std::string> counts;
    // Records every array held by a named member, except names containing "plane" or equal to
    // "comments", together with its size. Arrays are counted but not entered, so lists nested
    // inside arrays are not listed.
    std::function<void(const Value&, const std::string&)> walk = [&](const Value& v,
                                                                     const std::string& name) {
        if (v.IsObject()) {
            for (auto it = v.MemberBegin(); it != v.MemberEnd(); ++it)
                walk(it->value, it->name.GetString());
        } else if (v.IsArray() && !name.empty() && Lower(name).find("plane") == std::string::npos &&
                   Lower(name) != "comments") {
            counts.push_back(name + " " + std::to_string(v.Size()));
        }
    };
    walk(root, "");
    if (!counts.empty()) {
        text += "; components:";
        for (const std::string& c : counts) text += " " + c + ",";
        // Drops the comma left after the last count.
        text.pop_back();
    }
    return text;
}

// An item of a list in a few words: its id and name or title when it has them.
std::string Brief(const Value& item) {
    // Keys are tried in this fixed order. Strings are quoted and cut at 40 characters; other
    // values print as compact JSON cut at 40. With none of the keys, the whole item is shown, cut
    // at 50.
    if (item.IsObject()) {
        std::string text;
        for (const char* key : {"id", "guid", "name", "title", "fn", "viewname"}) {
            const Value* v = Member(item, key);
            if (v == nullptr) continue;
            if (!text.empty()) text += " ";
            text += v->IsString() ? "\"" + Cut(v->GetString(), 40) + "\"" : Cut(Compact(*v), 40);
        }
        if (!text.empty()) return text;
    }
    return Cut(item.IsString() ? std::string(item.GetString()) : Compact(item), 50);
}

std::string Describe(const Value& value) {
    // The checks run from most to least specific: a viewpoint, an issue holding viewpoints, a
    // list, an object, then a scalar.
    if (const auto viewpoint = DescribeViewpoint(value)) return *viewpoint;
    // An issue with viewpoints: the issue, then its first viewpoint.
    if (const Value* viewpoints = Member(value, "viewpoints");
        viewpoints != nullptr && viewpoints->IsArray() && !viewpoints->Empty()) {
        // DescribeViewpoint's text always begins "viewpoint: ", so skipping to two past the colon
        // leaves only the camera and what follows.
        if (const auto first = DescribeViewpoint((*viewpoints)[0]))
            return "issue " + Cut(Brief(value), 40) + ", " + std::to_string(viewpoints->Size()) +
                   " viewpoint(s), first: " + first->substr(first->find(':') + 2);
    }
    if (value.IsArray()) {
        std::string text = "a list of " + std::to_string(value.Size()) + " item(s)";
        std::size_t shown = 0;
        for (const Value& item : value.GetArray()) {
            // At most three items are shown, whatever the list's length.
            if (shown == 3) break;
            text += shown++ == 0 ? ", first: " : "; ";
            text += Brief(item);
        }
        return text;
    }
    if (value.IsObject()) {
        std::string text = "an object of " + std::to_string(value.MemberCount()) + " field(s):";
        for (auto it = value.MemberBegin(); it != value.MemberEnd(); ++it) {
            // The length is checked before each field is added, so field names stop once the text
            // passes 150 characters.
            if (text.size() > 150) {
                text += " ...";
                break;
            }
            text += std::string(it == value.MemberBegin() ? " " : ", ") + it->name.GetString();
            if (it->value.IsArray()) text += " (" + std::to_string(it->value.Size()) + ")";
        }
        return text;
    }
    // Non-string scalars report 0 characters and show their JSON; the number 42 gives `text of 0
    // characters: "42"`.
    return "text of " + std::to_string(value.IsString() ? CountCharacters(value.GetString()) : 0) +
           " characters: \"" + Cut(value.IsString() ? value.GetString() : Compact(value), 80) +
           "\"";
}

// The JSON the line carries after its label (a JSON text in a JSON string counts): one value
// that ends the line. A quotation mark or bracket inside prose starts no value.
std::optional<std::string> DescribeJson(const std::string& text) {
    rapidjson::Document doc;
    doc.Parse(text.c_str(), text.size());
    if (doc.HasParseError()) return std::nullopt;
    // A string whose content parses as an object or array is described as that JSON. A string
    // starting with "data:" is reported by its length and first 30 characters. Any other string
    // falls through to Describe as text.
    if (doc.IsString()) {
        rapidjson::Document inner;
        inner.Parse(doc.GetString(), doc.GetStringLength());
        if (!inner.HasParseError() && (inner.IsObject() || inner.IsArray())) return Describe(inner);
        if (doc.GetStringLength() > 0 && std::string(doc.GetString()).rfind("data:", 0) == 0)
            return "a data address of " + std::to_string(doc.GetStringLength()) + " characters (" +
                   Cut(doc.GetString(), 30) + ")";
    }
    return Describe(doc);
}

std::string Summary(const std::string& line) {
    // The label is everything before the first '[', '{' or '"'.
    std::size_t start = line.find_first_of("[{\"");
    std::string label = start == std::string::npos ? line.substr(0, 40) : line.substr(0, start);
    std::optional<std::string> what;
    if (start != std::string::npos) {
        what = DescribeJson(line.substr(start));
    }
    if (!what) {
        // When no JSON parses, the label shrinks to the leading spaces and the rest is cut at 160
        // characters. For `  see "x" here`, parsing `"x" here` fails, so the label is two spaces.
        const std::size_t indent = line.find_first_not_of(' ');
        label = line.substr(0, indent == std::string::npos ? 0 : indent);
        what = Cut(line.substr(label.size()), 160);
    }
    return Cut(label, 60) + *what;
}

}  // namespace

// Counts every byte that is not of the form 10xxxxxx, so a two-byte "é" counts once.
std::size_t CountCharacters(std::string_view utf8) {
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;  // not a continuation byte
    }));
}

// Cuts just before the lead byte of the (count + 1)-th character, so no multibyte character is
// split. A count of 0 gives an empty string; a shorter text is returned whole.
std::string FirstCharacters(const std::string& utf8, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t at = 0; at < utf8.size(); ++at) {
        if ((static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80) continue;
        if (seen++ == count) return utf8.substr(0, at);
    }
    return utf8;
}

std::optional<std::string> HostCodeName(long long code) {
    for (const NamedCode& named : HostCodes) {
        if (static_cast<long long>(named.code) != code) continue;
        char hex[16];
        // The code is printed as its unsigned 32-bit pattern, so a negative code shows its
        // two's-complement hex.
        std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(named.code));
        return std::string(named.name) + " (" + hex + ")";
    }
    return std::nullopt;
}

std::string TranscriptLine(const std::string& line,
                           const std::function<std::string(const std::string&)>& saveWhole) {
    // The length test uses the named line, but the saved file and the character count in the tail
    // use the line as it arrived.
    std::string named = NameCodes(line);
    // Without a place for the whole text, a long line stays whole: nothing is lost.
    if (CountCharacters(named) <= TranscriptBuffer::LongLine || !saveWhole) return named;
    const std::string saved = saveWhole(line);
    const std::string tail = " [" + std::to_string(CountCharacters(line)) + " chars" +
                             (saved.empty() ? "" : ", whole in " + saved) + "]";
    // Leaves room for the tail and the three characters of "...". With a tail of 30 characters,
    // the summary keeps at most LongLine - 33 characters.
    return Cut(Summary(named), TranscriptBuffer::LongLine - CountCharacters(tail) - 3) + tail;
}

TranscriptBuffer::TranscriptBuffer(std::ostream& target,
                                   std::optional<std::filesystem::path> answersFolder)
    : target_(target), answersFolder_(std::move(answersFolder)) {}

// A last line with no newline is still written out.
TranscriptBuffer::~TranscriptBuffer() {
    if (!line_.empty()) EmitLine();
    target_.flush();
}

// The put area is never set, so every character arrives here. EOF is answered with a non-EOF value
// to report success. The newline itself is never stored in line_.
TranscriptBuffer::int_type TranscriptBuffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    if (traits_type::to_char_type(c) == '\n') {
        EmitLine();
    } else {
        line_ += traits_type::to_char_type(c);
    }
    return c;
}

// Only flushes the target: a partial line stays in line_ until its newline or destruction.
int TranscriptBuffer::sync() {
    target_.flush();
    return 0;
}

// A save function exists only when there is an answers folder; otherwise long lines pass through
// whole.
void TranscriptBuffer::EmitLine() {
    std::function<std::string(const std::string&)> save;
    if (answersFolder_) {
        save = [this](const std::string& whole) -> std::string {
            char name[32];
            // The counter rises before use, so the first file is answer-001.txt; it also rises
            // when the write fails.
            std::snprintf(name, sizeof name, "answer-%03d.txt", ++saved_);
            std::ofstream file(*answersFolder_ / name, std::ios::binary | std::ios::trunc);
            file << whole << "\n";
            // The returned name is the folder's last component joined with the file name. On
            // failure it is empty, and the tail then omits "whole in".
            return file ? (answersFolder_->filename() / name).string() : std::string();
        };
    }
    target_ << TranscriptLine(line_, save) << "\n";
    line_.clear();
}

}  // namespace devhost
