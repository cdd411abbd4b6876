#pragma once

#include <map>
#include <string>
#include <vector>

namespace mirlec::ztEngine {

// The pieces between separators, left to right, empty pieces included ("" gives one empty piece).
std::vector<std::string> split(const std::string& text, char separator);

// Every piece split at the separator, the results appended in order.
std::vector<std::string> split_all(const std::vector<std::string>& pieces, char separator);

// "name=value" (value URL-decoded, name as sent), "!name" -> "0", "name" -> "1".
// The first occurrence of a name wins.
std::map<std::string, std::string> parse_query(const std::vector<std::string>& pieces);

// Replaces every "%" followed by two hexadecimal digits with the byte they spell. A "%" that is
// not followed by two hexadecimal digits is kept as it stands; "+" stays "+".
std::string url_decode(const std::string& text);

}  // namespace mirlec::ztEngine
