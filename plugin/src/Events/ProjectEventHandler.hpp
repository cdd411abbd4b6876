#pragma once

#include "ACAPI/Notification.hpp"

// The project events the add-on follows: a new, reset or opened project (1, 2, 4) and a change
// of the front window (0x80000).
constexpr GSFlags ProjectEventMask = 0x80007;

// Follows project events: another project becoming current rebuilds the marker sphere table and
// forgets the old project's geo-location rotation; a front-window change lets the main page
// re-evaluate its actions. Answers 0, or APIERR_GENERAL when the work raised (written to the
// debug output).
GSErrCode ProjectEventHandler(API_NotifyEventID notifID, Int32 param);
