#include "Authentication/LoginRedirectRoute.hpp"

#include "ACAPI/ModuleCommand.hpp"
#include "Authentication/Authenticator.hpp"

namespace {

constexpr GSType loginCommand = FourCharCode("KX10");
constexpr Int32 loginCommandVersion = 1;

void QueueLoginCommand() {
    GSHandle params = nullptr;
    if (ACAPI_ModuleCommand_CreateParamList(&params) != NoError) return;
    API_ModulID self;
    if (ACAPI_GetOwnIdentity(&self) != NoError ||
        ACAPI_ModuleCommand_CallFromEventLoop(&self, loginCommand, loginCommandVersion, params,
                                              false, OnLoginCommandDone) != NoError) {
        // Refused: the list stays ours. The token stays; "Login" finds it next time.
        ACAPI_ModuleCommand_DisposeParamList(&params);
    }
}

}  // namespace

void LoginRedirectRoute(const mirlec::ztEngine::IRoutedHttpRequest& request) {
    try {
        const auto authenticator = mirlec::authentication::Authenticator::GetInstance();
        if (!authenticator->HandleRedirect(GS::UniString(request.GetPath()))) return;
        QueueLoginCommand();
    } catch (...) {
        // Nothing leaves the server thread; the browser gets its page and the login has failed.
    }
}

void OnLoginCommandDone(GSHandle params, GSErrCode /*returnCode*/) {
    if (params != nullptr) ACAPI_ModuleCommand_DisposeParamList(&params);
}
