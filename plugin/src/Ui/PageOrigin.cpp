/*
 * Keeps the page object confined to the add-on's own pages. OfferPageObject first subscribes
 * KeepOnOwnPages to the control's URL changes. Then, but only when the page is an own page, it
 * registers a copy of the object whose functions check the control's current address on every
 * call. IsOwnPage decides both checks by comparing scheme, host and port against the configured
 * web-page host.
 */
#include "Ui/PageOrigin.hpp"

#include <cstdint>
#include <string>

#include "Callbacks/BrowserCallbacksJS.hpp"
#include "Configuration/DeploymentSettings.hpp"
#include "JS/Function.hpp"
#include "Json/Report.hpp"
#include "Shell/OpenWithShell.hpp"
#include "Url/Url.hpp"

namespace mirlec::ui {

namespace {

// A port of 0 is read as 443, the https default, so 0 gives "443" and 8443 gives "8443"; the
// result is compared as text with the configured port.
std::string EffectivePort(std::uint16_t port) {
    return port == 0 ? std::string("443") : std::to_string(port);
}

}  // namespace

bool IsOwnPage(const GS::UniString& address) {
    const auto url = network::ParseUrl(address.ToUtf8());
    if (!url || url->scheme != "https") return false;
    const auto own = network::SplitHostPort(
        services::configuration::DeploymentSettings::Current().webPageHost.ToUtf8());
    return GS::UniString(url->host, CC_UTF8)
               .IsEqual(GS::UniString(own.name, CC_UTF8), GS::CaseInsensitive) &&
           EffectivePort(url->port) == own.port;
}

GS::Ref<JS::Object> GuardedByOrigin(const GS::Ref<JS::Object>& object,
                                    const DG::BrowserBase& browser) {
    GS::Ref<JS::Object> guarded(new JS::Object(object->GetName()));
    for (const GS::Ref<JS::Function>& function : object->GetFunctions()) {
        // The functions capture the control's address rather than an address string, so each call
        // checks the page the control shows at that moment.
        const DG::BrowserBase* control = &browser;  // the control holds the object
        guarded->AddItem(GS::Ref<JS::Function>(new JS::Function(
            function->GetName(),
            [control, function](GS::Ref<JS::Base> argument) -> GS::Ref<JS::Base> {
                bool own = false;
                // Any exception while reading or parsing the address counts as a foreign page, so
                // the call is refused.
                try {
                    own = IsOwnPage(control->GetURL());
                } catch (...) {
                    own = false;
                }
                if (!own) {
                    ReportMessage("A page outside the add-on's web pages called \"%s\"; refused.",
                                  function->GetName().ToUtf8().c_str());
                    return controllers::BrowserCallbacksJS::EmptyResult();
                }
                return function->Invoke(std::move(argument));
            })));
    }
    return guarded;
}

bool KeepOnOwnPages(const DG::BrowserBase&, const DG::BrowserURLChangeArg& change) {
    // A move to an own page is allowed, and so is any move that did not start on one; only a move
    // from an own page to another address is refused and handed to the shell.
    if (IsOwnPage(change.url) || !IsOwnPage(change.previousUrl)) return true;
    OpenWithShell("open", change.url.ToUtf8());
    return false;
}

void OfferPageObject(DG::BrowserBase& browser, const GS::UniString& pageAddress,
                     const GS::Ref<JS::Object>& object) {
    browser.SubscribeURLChange(&KeepOnOwnPages);
    // The URL guard is subscribed even when the object is not registered.
    if (!IsOwnPage(pageAddress)) return;
    browser.RegisterJSObject(GuardedByOrigin(object, browser));
}

}  // namespace mirlec::ui
