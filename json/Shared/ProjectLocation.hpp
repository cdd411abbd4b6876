#pragma once

#include <optional>

#include "GSRoot/UniString.hpp"

namespace mirlec::shared {

// Where the open project lives, as display text: a shared project's server location, or else
// its file's location; the empty text for a project never saved. No value when the host cannot
// say. Main thread.
std::optional<GS::UniString> ProjectLocationText();

}  // namespace mirlec::shared
