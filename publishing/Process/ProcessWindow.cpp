#include "Process/ProcessWindow.hpp"

#include "ACAPI/ProcessWindow.hpp"

namespace mirlec::publishing {

// The process window only informs the user: its answers change nothing in the publication.

void OpenProcessWindow(const GS::UniString& title, Int32 phases) {
    ACAPI_ProcessWindow_InitProcessWindow(&title, &phases);
}

void BeginProcessPhase(const GS::UniString& title, Int32 maximum) {
    ACAPI_ProcessWindow_SetNextProcessPhase(&title, &maximum);
}

void SetProcessValue(Int32 value) {
    ACAPI_ProcessWindow_SetProcessValue(&value);
}

void CloseProcessWindow() {
    ACAPI_ProcessWindow_CloseProcessWindow();
}

}  // namespace mirlec::publishing
