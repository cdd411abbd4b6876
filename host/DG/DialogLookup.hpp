#pragma once

#include "GSRoot/Definitions.hpp"

// Finding a host window by its place among the host's windows.

// Assumed: the front layout window.
constexpr short DG_TOP_WINDOW = -32767;  // position: the frontmost window of the kind
constexpr short DG_KIND_PALETTE = 2;
constexpr short DG_KIND_MODAL = 4;
constexpr short DG_KIND_MODELESS = 8;  // modeless dialogs (DG::ModelessDialog)

// The identity (DG::GetDialogFromId) of the visible window of the kind at the position: the
// frontmost (this host keeps no z-order: the newest visible one) for DG_TOP_WINDOW, otherwise the
// position-th from the front, counting from 1. refDialId 0 looks among all of the host's windows. 0
// when there is none. Main thread; off it 0 with a debug entry.
short DGGetDialogId(short refDialId, short position, short kind);
