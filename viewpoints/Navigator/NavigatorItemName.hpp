#pragma once

#include "ACAPI/Navigator.hpp"
#include "GSRoot/UniString.hpp"

// The name a view or layout is shown and published under: its ID text, a blank and its name, or
// the name alone when the ID text is empty.
GS::UniString GetNavigatorItemName(const API_NavigatorItem& item);
