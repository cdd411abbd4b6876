#pragma once

#include "GSRoot/Definitions.hpp"

// Assumed: opening a view by its identifier.
// Sends one of the host's automation requests, named by its four-character code, with up to
// two parameters. "GOVW" opens the view of a navigator item whose GUID text is param1.
GSErrCode ACAPI_AutomationRequest(const char* requestCode, const void* param1, const void* param2);
