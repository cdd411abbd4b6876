#pragma once

#include "GSRoot/Definitions.hpp"
#include "GSRoot/UniString.hpp"

namespace IO::URI {

// An absolute address "scheme://host[:port]/path?query#fragment". Parsing never throws: an
// address that does not have that shape is kept as text and reports !IsValid(), and whoever
// connects to it refuses it.
class URI {
public:
    URI() = default;
    explicit URI(const GS::UniString& text);

    // Appends "name=value" to the query (after any query already present), each percent-encoded
    // so that only unreserved characters stay as they are.
    void AddQueryParameterValue(const GS::UniString& name, const GS::UniString& value);

    // Assumed: addresses.
    bool IsValid() const { return valid_; }
    const GS::UniString& GetScheme() const { return scheme_; }  // lower case
    const GS::UniString& GetHost() const { return host_; }      // without brackets for IPv6
    // The port written in the address, or 0 when none is written.
    UInt16 GetPort() const { return port_; }
    const GS::UniString& GetPath() const { return path_; }
    const GS::UniString& GetQuery() const { return query_; }

    // Assumed: addresses.
    // The request target: path (or "/") and query, with every byte that may not appear in a
    // request line (controls, blanks, non-ASCII, quotes, angle brackets...) percent-encoded.
    GS::UniString GetRequestTarget() const;
    GS::UniString ToString() const;

    // The address a reference (absolute, or a path relative to this one) leads to.
    URI Resolve(const GS::UniString& reference) const;

private:
    void Parse(const std::string& text);

    bool valid_ = false;
    GS::UniString scheme_;
    GS::UniString host_;
    UInt16 port_ = 0;
    bool bracketedHost_ = false;
    GS::UniString path_;
    GS::UniString query_;
    GS::UniString fragment_;
};

// Percent-encodes every byte but the unreserved characters A-Z a-z 0-9 - . _ ~.
std::string PercentEncode(const std::string& text);

}  // namespace IO::URI
