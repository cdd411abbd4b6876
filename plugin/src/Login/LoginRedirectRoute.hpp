#pragma once

#include "GSRoot/Definitions.hpp"
#include "ztEngine/IRoutedHttpRequest.hpp"

namespace mirlec::addon {

// The loopback server's route callback: hands the redirect's parameters, as the server decoded
// them, to the login and, when they brought a token, asks the host to run the login command
// (KX10) of this add-on from its event loop, so that the main thread carries on with the login.
// When the pending login's redirect brought no token (the provider's error, no code, a refused
// exchange), that is reported ("Login failed: ...") from the main thread, and the browser is
// answered with a page that says so and why (LoginFailurePage) in place of the server's page,
// which would confirm the login. A redirect with a state or a code of no login the add-on waits
// for (an earlier tab, a replay) gets the failure page too, unreported, unless no login waits
// and a token is held: then it gets a page that says the add-on is signed in (SignedInPage). A
// request with neither gets the server's page. Runs on the server thread; raises nothing.
void LoginRedirectRoute(ztEngine::IRoutedHttpRequest& request);

// The completion of the login command's call: frees its parameter list.
void OnLoginCommandDone(GSHandle params, GSErrCode returnCode);

}  // namespace mirlec::addon
