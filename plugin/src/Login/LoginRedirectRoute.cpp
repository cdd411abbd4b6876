#include "Login/LoginRedirectRoute.hpp"

#include <map>
#include <string>

#include "ACAPI/ModuleCommand.hpp"
#include "Authentication/Authenticator.hpp"
#include "Main.hpp"
#include "Shared/Boundary.hpp"

namespace mirlec::addon {

namespace {

GS::UniString ValueOf(const std::map<std::string, std::string>& query, const char* name) {
    const auto found = query.find(name);
    return found == query.end() ? GS::UniString() : GS::UniString(found->second);
}

void QueueLoginCommand() {
    GSHandle params = nullptr;
    if (ACAPI_ModuleCommand_CreateParamList(&params) != NoError) return;
    API_ModulID self;
    if (ACAPI_GetOwnIdentity(&self) != NoError ||
        ACAPI_ModuleCommand_CallFromEventLoop(&self, LoginCommand, ModuleCommandVersion, params,
                                              false, OnLoginCommandDone) != NoError) {
        // Refused: the list stays ours. The token stays; "Login" finds it next time.
        ACAPI_ModuleCommand_DisposeParamList(&params);
    }
}

}  // namespace

void LoginRedirectRoute(const ztEngine::IRoutedHttpRequest& request) {
    // Nothing leaves the server thread; on a failure the browser still gets its page and the
    // login has failed.
    shared::RunGuarded("login redirect", shared::ToDebugOutput, [&] {
        // The server decoded the query once; its values go on as they are.
        const std::map<std::string, std::string> query = request.GetQuery();
        authentication::RedirectParameters redirect;
        redirect.code = ValueOf(query, "code");
        redirect.state = ValueOf(query, "state");
        redirect.sessionState = ValueOf(query, "session_state");
        if (authentication::Authenticator::GetInstance()->HandleRedirect(redirect))
            QueueLoginCommand();
    });
}

void OnLoginCommandDone(GSHandle params, GSErrCode /*returnCode*/) {
    if (params != nullptr) ACAPI_ModuleCommand_DisposeParamList(&params);
}

}  // namespace mirlec::addon
