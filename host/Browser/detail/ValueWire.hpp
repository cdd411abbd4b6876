#pragma once

#include <rapidjson/document.h>

#include <string>
#include <string_view>

#include "GSRoot/Ref.hpp"
#include "JS/Base.hpp"

// How JavaScript values cross between a page and the host. Both ways a value is a small tagged
// JSON tree, so that integers, other numbers, undefined, null, empty array slots and objects
// keep their kind:
//   ["u"] undefined   ["n"] null   ["b", true]   ["i", 12] (a whole number within Int32)
//   ["d", 1.5] or ["d", "NaN" | "Infinity" | "-Infinity"]   ["s", "text"]
//   ["a", [item or null for an empty slot, ...]]   ["o", [["key", value], ...]]
// A missing value (no argument, no answer) is JSON null in place of the tree.
namespace vhost::browser {

// Bounds a page's value must keep.
inline constexpr int kWireDepthLimit = 64;
inline constexpr int kWireNodeLimit = 200000;

// The host value of a tree. Throws GS::IllegalArgumentException on a malformed tree or one beyond
// the bounds.
GS::Ref<JS::Base> ReadWireValue(const rapidjson::Value& tree);

// The tree of a host value, as pure-ASCII JSON text (safe to put into a script as it is).
// Functions become undefined; a named object shows its properties only.
std::string WriteWireValue(const GS::Ref<JS::Base>& value);

// A JSON string literal of UTF-8 text with every character outside printable ASCII escaped
// (U+2028 and U+2029 included); bytes that are not UTF-8 become U+FFFD.
std::string JsonStringLiteral(std::string_view utf8);

}  // namespace vhost::browser
