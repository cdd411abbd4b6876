#pragma once

#include "GSRoot/Definitions.hpp"
#include "GSRoot/UniString.hpp"

// The host's process window, which shows the user how far a publication has come.
namespace mirlec::publishing {

void OpenProcessWindow(const GS::UniString& title, Int32 phases);
void BeginProcessPhase(const GS::UniString& title, Int32 maximum);
void SetProcessValue(Int32 value);
void CloseProcessWindow();

}  // namespace mirlec::publishing
