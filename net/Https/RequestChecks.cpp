/*
 * Checks an outgoing HTTPS message before it is sent and splits its host text into a name and a
 * port or service. RequestRefusal runs the checks in a fixed order and returns the reason for the
 * first one that fails. The helpers in the unnamed namespace each judge one part of the message.
 */
#include "Https/RequestChecks.hpp"

#include <algorithm>
#include <cctype>

#include "Url/Url.hpp"

namespace mirlec::network {

namespace {

bool HoldsLineBreakOrNul(const std::string& text) {
    // The length 3 keeps the NUL in the set; without it the literal would stop at the NUL and only
    // CR and LF would be searched.
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

bool IsToken(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        // The cast to unsigned char keeps bytes above 0x7F from reaching isalnum as negative
        // values.
        return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
               std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
    });
}

// The fields that frame the message are the exchange's own: a second one would let the two
// ends read different messages.
bool FramesTheMessage(const std::string& name) {
    return IsFieldNamed(name, "Host") || IsFieldNamed(name, "Content-Length") ||
           IsFieldNamed(name, "Transfer-Encoding");
}

// A host name or address as the host's address parser takes one: no blanks, controls or
// non-ASCII bytes, nothing that ends or escapes the host part of an address.
bool IsHostName(const std::string& name) {
    if (name.empty() || name.size() > 255) return false;
    return std::none_of(name.begin(), name.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        // The range c <= 0x20 covers space and all control bytes, and c >= 0x7F covers DEL and
        // every non-ASCII byte.
        return c <= 0x20 || c >= 0x7F ||
               std::string_view("/\\%@?#[]").find(ch) != std::string_view::npos;
    });
}

// A port number or service name.
bool IsPort(const std::string& port) {
    return !port.empty() && port.size() <= 32 && std::all_of(port.begin(), port.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-';
    });
}

bool IsRequestTarget(const std::string& target) {
    return std::none_of(target.begin(), target.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c <= 0x20 || c == 0x7F;
    });
}

}  // namespace

bool IsFieldNamed(std::string_view name, std::string_view expected) {
    // The four-iterator form is false when the lengths differ, so "Hostx" never matches "Host".
    return std::equal(name.begin(), name.end(), expected.begin(), expected.end(),
                      [](char a, char b) {
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

std::pair<std::string, std::string> HostAndService(const HttpsMessage& message) {
    // Host text with a colon ignores message.port: the port given after the colon wins.
    if (message.host.find(':') == std::string::npos) return {message.host, message.port};
    auto split = SplitHostPort(message.host);
    return {std::move(split.name), std::move(split.port)};
}

std::optional<std::string> RequestRefusal(const HttpsMessage& message) {
    // An empty host is refused with an empty reason rather than with nothing.
    if (message.host.empty()) return std::string();
    const auto [name, service] = HostAndService(message);
    if (!IsHostName(name) || !IsPort(service)) return std::string("invalid host");
    if (!IsToken(message.method)) return std::string("invalid method");
    if (!IsRequestTarget(message.target) || message.target.empty())
        return std::string("invalid request target");
    if (HoldsLineBreakOrNul(message.hostField)) return std::string("invalid host");
    // Each header pair holds the value first and the name second.
    for (const auto& [value, fieldName] : message.headers) {
        if (!IsToken(fieldName) || FramesTheMessage(fieldName) || HoldsLineBreakOrNul(value))
            return std::string("invalid header field");
    }
    for (const HttpsBodyPiece& piece : message.body) {
        // A piece of size zero may have null data.
        if (piece.size > 0 && piece.data == nullptr) return std::string("invalid body");
    }
    return std::nullopt;
}

}  // namespace mirlec::network
