#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Https/HttpsMessage.hpp"

namespace mirlec::network {

// The host name and the port or service to connect to; a host text with ":port" names the port
// itself.
std::pair<std::string, std::string> HostAndService(const HttpsMessage& message);

// Why the message cannot be sent, in a few words ("invalid host", "invalid request target",
// "invalid method", "invalid header field", "invalid body"; empty for an empty host); nothing
// when it can.
std::optional<std::string> RequestRefusal(const HttpsMessage& message);

// Whether a field's name is `expected`, letter case ignored.
bool IsFieldNamed(std::string_view name, std::string_view expected);

}  // namespace mirlec::network
