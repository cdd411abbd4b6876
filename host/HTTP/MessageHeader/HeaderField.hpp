#pragma once

#include "GSRoot/Array.hpp"
#include "GSRoot/UniString.hpp"

namespace HTTP::MessageHeader {

namespace HeaderFieldName {
inline const GS::UniString UserAgent("User-Agent");
inline const GS::UniString ContentType("Content-Type");
inline const GS::UniString Location("Location");
}  // namespace HeaderFieldName

class HeaderField {
public:
    HeaderField() = default;
    HeaderField(const GS::UniString& name, const GS::UniString& value)
        : name_(name), value_(value) {}

    const GS::UniString& GetName() const { return name_; }
    const GS::UniString& GetValue() const { return value_; }
    bool operator==(const HeaderField&) const = default;

private:
    GS::UniString name_;
    GS::UniString value_;
};

// Header fields in the order they were added; a name added twice is kept twice.
class HeaderFieldCollection {
public:
    // Appends one field. A name that is not an HTTP token, or a value holding CR, LF or NUL,
    // would change the message itself and is refused with GS::IllegalArgumentException.
    void Add(const GS::UniString& name, const GS::UniString& value);

    void GetHeaderFields(GS::Array<HeaderField>& fields) const { fields = fields_; }
    const GS::Array<HeaderField>& GetFields() const { return fields_; }

    // All values of the fields named `name` (letter case ignored), in order, joined by the
    // separator. False when no field has that name.
    bool GetHeaderValue(const GS::UniString& name, char separator, GS::UniString& value) const;

    bool Contains(const GS::UniString& name) const;
    USize GetSize() const { return fields_.GetSize(); }

protected:
    // For answers read from the wire, whose fields were checked by the parser.
    void AddUnchecked(const GS::UniString& name, const GS::UniString& value) {
        fields_.PushNew(name, value);
    }

private:
    GS::Array<HeaderField> fields_;
};

// A request's fields. The connection writes the fields that frame the message itself (Host,
// Content-Length, Transfer-Encoding): adding one of them is refused with
// GS::IllegalArgumentException, so that none is ever sent twice.
class RequestHeaderFieldCollection : public HeaderFieldCollection {
public:
    void Add(const GS::UniString& name, const GS::UniString& value);
};

class ResponseHeaderFieldCollection : public HeaderFieldCollection {
public:
    void AddReceived(const GS::UniString& name, const GS::UniString& value) {
        AddUnchecked(name, value);
    }
};

}  // namespace HTTP::MessageHeader
