#pragma once

#include "ACAPI/Notification.hpp"

// Follows element events of object elements (the marker spheres' type): a deleted sphere leaves
// the sphere table, a new object makes sure the rotation provider exists. Answers 0 for the
// kinds new, changed, edited and deleted, and APIERR_NOTSUPPORTED for any other kind.
GSErrCode ElementEventHandler(const API_NotifyElementType* elemType);
