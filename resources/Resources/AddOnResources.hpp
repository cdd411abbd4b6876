#pragma once

#include "GSRoot/RS.hpp"

namespace mirlec::resources {

// Resource numbers of the add-on's own resource module (resources/AddOn.json), which the host
// loads from the module file before it calls the add-on (ACAPI_GetOwnResModule).
constexpr GSResID AddOnInfoStrings = 32000;   // 1 name, 2 version
constexpr GSResID MenuStrings = 32500;        // menu title, submenu title, items
constexpr GSResID MenuPromptStrings = 32520;  // one prompt per menu string
constexpr GSResID ModuleIdentity = 32500;     // how the host addresses our module commands
constexpr GSResID BrowserPaletteDialog = 32601;
constexpr GSResID BrowserDialog = 32602;

}  // namespace mirlec::resources
