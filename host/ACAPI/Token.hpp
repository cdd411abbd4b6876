#pragma once

#include "ACAPI/APIGuid.hpp"

// The token the host gives the loaded add-on: a GUID, the same for the add-on's whole session,
// new for every load. Some host services (the IFC object accessor) serve only the token's owner.
using API_Token = API_Guid;

// Assumed: the add-on's token for the IFC accessor.
API_Token ACAPI_GetToken();
