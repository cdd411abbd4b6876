#pragma once

#include "DG/Browser.hpp"
#include "GSRoot/Ref.hpp"
#include "GSRoot/UniString.hpp"
#include "JS/Object.hpp"

// The page object belongs to the add-on's own pages only: the https pages of the configured
// web-page host. Another page in the control (a link followed, a redirect) must not reach it.
namespace mirlec::ui {

// The address is an https page of the configured web-page host, on its port.
bool IsOwnPage(const GS::UniString& address);

// The object as the control's pages see it: every function first checks the address of the page
// the control shows; a call from any other page is refused, reported and answered with an empty
// value.
GS::Ref<JS::Object> GuardedByOrigin(const GS::Ref<JS::Object>& object,
                                    const DG::BrowserBase& browser);

// Keeps the control on the add-on's pages: a page that navigates from one of them to any other
// address is opened in the system browser instead, and the control stays where it was.
bool KeepOnOwnPages(const DG::BrowserBase& browser, const DG::BrowserURLChangeArg& change);

// Registers the guarded object when the control's page is one of the add-on's own, and keeps the
// control on them.
void OfferPageObject(DG::BrowserBase& browser, const GS::UniString& pageAddress,
                     const GS::Ref<JS::Object>& object);

}  // namespace mirlec::ui
