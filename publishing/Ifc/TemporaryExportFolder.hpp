#pragma once

#include "InputOutput/Location.hpp"

// A new, empty folder with an unused name in the host's temporary folder (special location 12),
// or in its application temporary folder (13) when `secondLocation` is true.
IO::Location GetTemporaryExportFolder(bool secondLocation);
