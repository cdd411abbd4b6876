#pragma once

#include <string>

#include "GSRoot/Ref.hpp"
#include "JS/Base.hpp"

namespace JS {

// A short, JavaScript-like text of a value for records and devhost output: "no value",
// "undefined", "null", "true", "12", "1.5", "\"text\"", "[1, \"a\"]", "object ACAPI", "{\"a\": 1}"
// (an object's properties), "function getIssues". Texts are quoted with JSON escapes.
std::string Describe(const GS::Ref<Base>& value);

}  // namespace JS
