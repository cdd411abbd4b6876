#pragma once

#include <string>
#include <vector>

#include "GSRoot/RS.hpp"

// The host's side of the resource manager: the resources of each loaded module, as the loader
// read them from the module file (Host/detail/ModuleResources.hpp), and the lookups the host's
// own libraries make (dialog frames, the module identity). Thread-safe.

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

namespace vhost {

// Copies a module's resources into the host and answers the module's handle. Loading a name
// again replaces that module's resources and keeps its handle.
GSResModule RegisterResourceModule(const RSModuleData& data);
// The handle of the module loaded under the name, or InvalidResModule.
GSResModule FindResourceModule(const std::string& name);
// The module loaded last: the add-on's own module (the stand-in hosts one add-on).
GSResModule LastResourceModule();

}  // namespace vhost

// The number of items of the string list, or -1 when the module has no such list.
Int32 RSGetStringListCount(GSResID resId, GSResModule module);
bool RSGetDialogDescription(RSDialogDescription* description, GSResID resId, GSResModule module);
// The identity resource `resId`; RSFirstIdentity answers the module's first identity resource,
// which is the identity the host addresses the module by.
constexpr GSResID RSFirstIdentity = -1;
bool RSGetModuleIdentity(RSModuleIdentity* identity, GSResID resId, GSResModule module);
