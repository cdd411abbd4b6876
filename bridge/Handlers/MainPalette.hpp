#pragma once

#include "GSRoot/UniString.hpp"

namespace mirlec::services::WebIncommingInteractions {

// Runs the script in the main palette's page when that window is open, so that the issue list
// shows a change made from another page ("ApplyFilter();"); nothing otherwise.
void RefreshMainPalette(const GS::UniString& script);

}  // namespace mirlec::services::WebIncommingInteractions
