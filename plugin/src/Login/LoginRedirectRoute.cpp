#include "Login/LoginRedirectRoute.hpp"

#include <map>
#include <string>

#include "ACAPI/ModuleCommand.hpp"
#include "Authentication/Authenticator.hpp"
#include "Json/Report.hpp"
#include "Login/LoginFailurePage.hpp"
#include "Login/SignedInPage.hpp"
#include "Main.hpp"
#include "Posting/MessageLoopExt.hpp"
#include "Shared/Boundary.hpp"

namespace mirlec::addon {

namespace {

GS::UniString ValueOf(const std::map<std::string, std::string>& query, const char* name) {
    const auto found = query.find(name);
    return found == query.end() ? GS::UniString() : GS::UniString(found->second, CC_UTF8);
}

// The page goes on to tell the user to choose Login again.
constexpr const char* NotAwaitedCause = "this sign-in is not the one the add-on is waiting for";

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

// Tells the user why the login failed; the report is the host's UI, so it goes out from the
// main thread.
void ReportLoginFailure(const std::string& failure) {
    services::messageloop::MessageLoopExt::GetInstance()->Post(
        [failure] { ReportMessage("Login failed: %s.", failure.c_str()); },
        GS::Message::NormalPriority);
}

}  // namespace

void LoginRedirectRoute(ztEngine::IRoutedHttpRequest& request) {
    // Nothing leaves the server thread; on a failure the browser still gets a page and the
    // login has failed.
    shared::RunGuarded("login redirect", shared::ToDebugOutput, [&] {
        // The server decoded the query once; its values go on as they are.
        const std::map<std::string, std::string> query = request.GetQuery();
        authentication::RedirectParameters redirect;
        redirect.code = ValueOf(query, "code");
        redirect.state = ValueOf(query, "state");
        redirect.sessionState = ValueOf(query, "session_state");
        redirect.error = ValueOf(query, "error");
        redirect.errorDescription = ValueOf(query, "error_description");
        std::string failure;
        switch (authentication::Authenticator::GetInstance()->HandleRedirect(redirect, &failure)) {
            case authentication::RedirectOutcome::LoggedIn:
                QueueLoginCommand();
                break;
            case authentication::RedirectOutcome::Failed:
                // The server's page leads on to the provider's page that confirms a login, which
                // would tell the user the opposite.
                request.SetAnswerPage(LoginFailurePage(failure));
                ReportLoginFailure(failure);
                break;
            case authentication::RedirectOutcome::NotAwaited:
                // A tab of an earlier login, or a replay: the add-on does nothing with it, so the
                // browser must not confirm a login either. No login of the add-on failed.
                request.SetAnswerPage(LoginFailurePage(NotAwaitedCause));
                break;
            case authentication::RedirectOutcome::AlreadySignedIn:
                // Nothing failed and nothing is to be done: telling the user to sign in again
                // would be wrong, and so would the provider's page that confirms a new login.
                request.SetAnswerPage(SignedInPage());
                break;
            case authentication::RedirectOutcome::NoParameters:
                break;
        }
    });
}

void OnLoginCommandDone(GSHandle params, GSErrCode /*returnCode*/) {
    if (params != nullptr) ACAPI_ModuleCommand_DisposeParamList(&params);
}

}  // namespace mirlec::addon
