#pragma once

#include <string>
#include <vector>

#include "GSRoot/Definitions.hpp"
#include "GSRoot/UniString.hpp"

// The host's resource manager. A module (the add-on) hands its resources to the host as data
// with RSRegisterModule; the host then answers lookups by resource id. Resources are module data,
// not host state: they stay registered across host instances for the life of the process.

using GSResModule = Int32;
using GSResID = Int32;
constexpr GSResModule InvalidResModule = 0;

// A string list; items are numbered from 1.
struct RSStringList {
    GSResID id = 0;
    std::vector<std::string> items;
};

// One item of a dialog description: its kind ("browser", "button", "text", ...), its rectangle in
// the dialog's client area and its text.
struct RSDialogItem {
    std::string kind;
    Int32 x = 0;
    Int32 y = 0;
    Int32 width = 0;
    Int32 height = 0;
    std::string text;
};

struct RSDialogDescription {
    GSResID id = 0;
    std::string title;
    Int32 width = 0;
    Int32 height = 0;
    std::vector<RSDialogItem> items;
};

// The identity by which the host addresses a module's commands.
struct RSModuleIdentity {
    GSResID id = 0;
    UInt32 developerId = 0;
    UInt32 localId = 0;
};

struct RSModuleData {
    std::string name;  // unique per module
    std::vector<RSModuleIdentity> identities;
    std::vector<RSStringList> stringLists;
    std::vector<RSDialogDescription> dialogs;
};

// Copies the module's resources into the host and answers the module's handle. Registering a
// name again replaces that module's resources and keeps its handle. Thread-safe.
GSResModule RSRegisterModule(const RSModuleData& data);
// The handle of the module registered under the name, or InvalidResModule.
GSResModule RSFindModule(const std::string& name);
// The module registered last: the add-on's own module (the stand-in hosts one add-on).
GSResModule RSGetLastRegisteredModule();

// Item `index` (from 1) of string list `resId` of the module. Answers false, leaving the string
// unchanged, for an unknown module, list or index (or an injected failure of "RSGetIndString").
bool RSGetIndString(GS::UniString* string, GSResID resId, Int32 index, GSResModule module);
// The number of items of the string list, or -1 when the module has no such list.
Int32 RSGetStringListCount(GSResID resId, GSResModule module);
bool RSGetDialogDescription(RSDialogDescription* description, GSResID resId, GSResModule module);
// The identity resource `resId`; RSFirstIdentity answers the module's first identity resource,
// which is the identity the host addresses the module by.
constexpr GSResID RSFirstIdentity = -1;
bool RSGetModuleIdentity(RSModuleIdentity* identity, GSResID resId, GSResModule module);
