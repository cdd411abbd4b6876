#pragma once

#include "GSRoot/Definitions.hpp"
#include "GSRoot/UniString.hpp"

// The host's resource manager, as an add-on sees it: the host reads a module's resources from
// the module file when it loads the module, before it calls it; the module then looks them up
// by resource id. Resources are module data, not host state: they stay loaded across host
// instances for the life of the process.

// Assumed: the add-on's own resources.
using GSResModule = Int32;
using GSResID = Int32;
constexpr GSResModule InvalidResModule = 0;

// Assumed: the add-on's own resources.
// Item `index` (from 1) of string list `resId` of the module. Answers false, leaving the string
// unchanged, for an unknown module, list or index (or an injected failure of "RSGetIndString").
bool RSGetIndString(GS::UniString* string, GSResID resId, Int32 index, GSResModule module);
