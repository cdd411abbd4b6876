#pragma once

#include "ACAPI/IFC.hpp"
#include "InputOutput/Location.hpp"

// True for the host's IFC export translator named "General Export".
bool IsGeneralExportTranslator(const API_IFCTranslatorIdentifier& translator);

// A new, empty folder with an unused name in the host's temporary folder (special location 12),
// or in its application temporary folder (13) when `secondLocation` is true.
IO::Location GetTemporaryExportFolder(bool secondLocation);
