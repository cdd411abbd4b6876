#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "GSRoot/detail/ResourceModules.hpp"

namespace vhost {

// The stand-in's counterpart of a Windows module's resource section: the module file carries its
// resource description (JSON: "module", "identities", "stringLists", "dialogs", the form of
// resources/AddOn.json) in the ELF section ".rsrc", which the build adds to the linked module
// (cmake/ResourceSection.cmake). The loader reads it from the file before it calls the module,
// so the module only looks its resources up.
inline constexpr std::string_view ResourceSectionName = ".rsrc";

// The bytes of the module file's resource section; nullopt when it has none. Throws
// std::runtime_error when the file cannot be read or is not a 64-bit ELF file.
std::optional<std::string> ReadResourceSection(const std::string& modulePath);

// Reads a resource description. Throws std::runtime_error naming what is malformed.
RSModuleData ParseResourceDescription(std::string_view text);

// What the loader does before it calls a module: takes the resources from the module file and
// loads them as the add-on's own. Answers InvalidResModule for a module without resources.
// Throws std::runtime_error when they cannot be read.
GSResModule LoadModuleResources(const std::string& modulePath);

// The same from a resource description file, for a process that links an add-on's code in
// instead of loading its module file (tests): the resources are loaded as the loader would.
GSResModule LoadResourceDescriptionFile(const std::string& path);

}  // namespace vhost
