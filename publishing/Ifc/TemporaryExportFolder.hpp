#pragma once

#include "InputOutput/Location.hpp"

// A new, empty folder in the host's temporary folder (special location 12), or in its application
// temporary folder (13) when `secondLocation` is true, under a name the host makes from its
// default base and no entry there has yet.
IO::Location GetTemporaryExportFolder(bool secondLocation);
