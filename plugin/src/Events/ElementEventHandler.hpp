#pragma once

#include "ACAPI/Notification.hpp"

// Follows element events of object elements (the marker spheres' type): a deleted sphere leaves
// the sphere table, a new object makes sure the rotation provider exists. Answers 0 for the
// kinds new, changed, edited and deleted, APIERR_NOTSUPPORTED for any other kind (with a debug
// line naming the kind), and APIERR_GENERAL when the work raised (written to the debug output).
GSErrCode ElementEventHandler(const API_NotifyElementType* elemType);
