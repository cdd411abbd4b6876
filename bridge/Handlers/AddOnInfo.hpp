#pragma once

// Page handlers: what every page asks about the add-on, its window and the user.

#include "GSRoot/Definitions.hpp"
#include "GSRoot/UniString.hpp"
#include "PageObject/PageContext.hpp"

namespace mirlec::services::WebIncommingInteractions {

// "getVersionInfo": the version text the page object was built with.
GS::UniString GetVersionInfo(const controllers::PageContext& page);

// "getSpherePlaced": 1 once the user picked the point of an issue made from a location, else 0
// (an integer, not a boolean); writes a debug line either way.
Int32 GetSpherePlaced();

// "setWindowTitle": gives the page's own window the title (plain text); true.
bool SetWindowTitle(const controllers::PageContext& page, const GS::UniString& title);

// "getLocalDateFormat": the user's date pattern, e.g. "mm/dd/yyyy".
GS::UniString GetLocalDateFormat();

}  // namespace mirlec::services::WebIncommingInteractions
