/*
 * Checks and stores HTTP header fields and names request methods. A field name must be a non-empty
 * run of HTTP token characters, and a value must not hold CR, LF or NUL; both are checked byte by
 * byte on their UTF-8 form. A request collection also refuses Host, Content-Length and
 * Transfer-Encoding before those checks run. Lookups by name ignore letter case and walk the
 * fields in the order they were added.
 */
#include <cctype>

#include "GSRoot/GSException.hpp"
#include "HTTP/MessageHeader/HeaderField.hpp"
#include "HTTP/MessageHeader/Method.hpp"

namespace HTTP::MessageHeader {

namespace {

bool IsTokenChar(unsigned char c) {
    if (std::isalnum(c) != 0) return true;
    switch (c) {
        case '!':
        case '#':
        case '$':
        case '%':
        case '&':
        case '\'':
        case '*':
        case '+':
        case '-':
        case '.':
        case '^':
        case '_':
        case '`':
        case '|':
        case '~':
            return true;
        default:
            return false;
    }
}

// The fields the connection writes itself.
bool IsFramingField(const GS::UniString& name) {
    return name.IsEqual("Host", GS::CaseInsensitive) ||
           name.IsEqual("Content-Length", GS::CaseInsensitive) ||
           name.IsEqual("Transfer-Encoding", GS::CaseInsensitive);
}

}  // namespace

// names is indexed by the enum's value, so its order must follow Method::Id from Delete (0) to
// Unknown (15); the range check keeps any other Int32, such as -1 or 16, from reading outside the
// array.
const char* Method::ToString(Id id) {
    static const char* const names[] = {
        "DELETE", "GET",  "HEAD",  "POST", "PUT",      "CONNECT",   "OPTIONS", "TRACE",
        "COPY",   "LOCK", "MKCOL", "MOVE", "PROPFIND", "PROPPATCH", "UNLOCK",  "UNKNOWN"};
    if (id < Delete || id > Unknown) return "UNKNOWN";
    return names[id];
}

void HeaderFieldCollection::Add(const GS::UniString& name, const GS::UniString& value) {
    const std::string& n = name.ToUtf8();
    // Only the name must be non-empty; an empty value passes the checks below.
    if (n.empty()) throw GS::IllegalArgumentException("HTTP header field without a name");
    for (const char c : n) {
        if (!IsTokenChar(static_cast<unsigned char>(c)))
            throw GS::IllegalArgumentException("HTTP header field name is not a token");
    }
    for (const char c : value.ToUtf8()) {
        if (c == '\r' || c == '\n' || c == '\0')
            throw GS::IllegalArgumentException("HTTP header field value holds CR, LF or NUL");
    }
    fields_.PushNew(name, value);
}

void RequestHeaderFieldCollection::Add(const GS::UniString& name, const GS::UniString& value) {
    if (IsFramingField(name))
        throw GS::IllegalArgumentException("HTTP header field " + name +
                                           " is written by the connection");
    HeaderFieldCollection::Add(name, value);
}

// Example: with fields "Accept: a" and "accept: b" and separator ',', value becomes "a,b"; when
// nothing matches, value is left as it was and false is returned.
bool HeaderFieldCollection::GetHeaderValue(const GS::UniString& name, char separator,
                                           GS::UniString& value) const {
    bool found = false;
    std::string joined;
    for (const auto& field : fields_) {
        if (!field.GetName().IsEqual(name, GS::CaseInsensitive)) continue;
        if (found) joined += separator;
        joined += field.GetValue().ToUtf8();
        found = true;
    }
    if (found) value = GS::UniString(joined, CC_UTF8);
    return found;
}

bool HeaderFieldCollection::Contains(const GS::UniString& name) const {
    for (const auto& field : fields_) {
        if (field.GetName().IsEqual(name, GS::CaseInsensitive)) return true;
    }
    return false;
}

}  // namespace HTTP::MessageHeader
