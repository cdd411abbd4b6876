#pragma once

#include "GSRoot/Definitions.hpp"
#include "ztEngine/IRoutedHttpRequest.hpp"

// The loopback server's route callback: hands the request's path to the login and, when it
// brought a token, asks the host to run module command KX10 of this add-on from its event loop,
// so that the main thread carries on with the login. Runs on the server thread; raises nothing.
void LoginRedirectRoute(const mirlec::ztEngine::IRoutedHttpRequest& request);

// The completion of the KX10 call: frees its parameter list.
void OnLoginCommandDone(GSHandle params, GSErrCode returnCode);
