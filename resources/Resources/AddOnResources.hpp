#pragma once

#include "GSRoot/RS.hpp"

namespace mirlec::resources {

// Resource numbers of the add-on's own resource module.
constexpr GSResID AddOnInfoStrings = 32000;   // 1 name, 2 version
constexpr GSResID MenuStrings = 32500;        // menu title, submenu title, items
constexpr GSResID MenuPromptStrings = 32520;  // one prompt per menu string
constexpr GSResID ModuleIdentity = 32500;     // how the host addresses our module commands
constexpr GSResID BrowserPaletteDialog = 32601;
constexpr GSResID BrowserDialog = 32602;

// The text of resources/AddOn.json, compiled into the module.
const char* AddOnResourceText();

// The resources described by that text. Throws GS::GeneralException when the text is not a
// well-formed description (the build embeds a checked file, so this points at a broken edit).
RSModuleData AddOnResourceData();

// Hands the add-on's resources to the host and answers the module handle; registering again
// replaces them and keeps the handle.
GSResModule RegisterAddOnResources();

}  // namespace mirlec::resources
