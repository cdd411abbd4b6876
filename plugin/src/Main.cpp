// The add-on's entry points. The host calls them on its main thread: CheckEnvironment (who the
// add-on is), RegisterInterface (its menu and module commands), Initialize (services, handlers
// and the loopback login server) and, when it unloads the add-on, FreeData. No exception leaves
// them: the host cannot act on one.

#include "Main.hpp"

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <utility>

#include "ACAPI/APIErrors.hpp"
#include "ACAPI/Notification.hpp"
#include "ACAPI/ProjectOperation.hpp"
#include "ACAPI/Reporting.hpp"
#include "Authentication/Authenticator.hpp"
#include "Commands/CallbackHandlers.hpp"
#include "Configuration/ConfigService.hpp"
#include "Configuration/DeploymentSettings.hpp"
#include "Configuration/PluginVersionService.hpp"
#include "Controllers/BrowserWindows.hpp"
#include "Controllers/PaletteController.hpp"
#include "Events/ElementEventHandler.hpp"
#include "Events/ProjectEventHandler.hpp"
#include "Https/HttpsRequest.hpp"
#include "ImageEditor/EditorWorkers.hpp"
#include "Login/LoginRedirectRoute.hpp"
#include "Menu/MenuCommandHandler.hpp"
#include "PageObject/BridgePageFunctions.hpp"
#include "Posting/MessageLoopExt.hpp"
#include "Resources/AddOnResources.hpp"
#include "Session/AppState.hpp"
#include "Shared/Boundary.hpp"
#include "Shared/Singleton.hpp"
#include "Snapshot/SnapshotExport.hpp"
#include "Web/PublishingPageFunctions.hpp"

namespace mirlec::addon {

namespace {

// Third value of the loopback server's settings.
constexpr std::int32_t LoopbackServerReserved = 524288;

std::function<void(const char*)>& EntryPointProbe() {
    static std::function<void(const char*)> probe;
    return probe;
}

// First thing inside each entry point's guard.
void Probe(const char* entryPoint) {
    if (EntryPointProbe()) EntryPointProbe()(entryPoint);
}

std::shared_ptr<ztEngine::zTserverImpl>& LoopbackServer() {
    static std::shared_ptr<ztEngine::zTserverImpl> server;
    return server;
}

// Item `index` of the add-on's string list 32000 (1 name, 2 version); empty when missing.
GS::UniString AddOnInfoString(GSResModule module, Int32 index) {
    GS::UniString text;
    RSGetIndString(&text, resources::AddOnInfoStrings, index, module);
    return text;
}

// Builds the User-Agent text from the version in the add-on's resources.
void BuildUserAgent(GSResModule module) {
    PluginVersionService::GetUserAgent(AddOnInfoString(module, 2));
}

struct CommandHandler {
    GSType code;
    APIModulCommandProc* handler;
};

// Every module command as the host calls it: inside the boundary guard, so that nothing a
// handler raises outside its own frame (KX09 takes its item over before it) reaches the host.
template <APIModulCommandProc* Handler>
GSErrCode Guarded(GSHandle params, GSPtr resultData, bool silentMode) {
    return shared::RunGuarded("module command", shared::ToDebugOutput, GSErrCode(APIERR_GENERAL),
                              [&] { return Handler(params, resultData, silentMode); });
}

// KX07 and KX08 are declared to the host but get no handler.
const CommandHandler CommandHandlers[] = {
    {FourCharCode("KX01"), Guarded<CallbackHandlers::GetSelectedElement>},
    {FourCharCode("KX02"), Guarded<CallbackHandlers::GetSelectedElements>},
    {FourCharCode("KX03"), Guarded<CallbackHandlers::SelectElement>},
    {FourCharCode("KX04"), Guarded<CallbackHandlers::SelectElements>},
    {FourCharCode("KX05"), Guarded<CallbackHandlers::SelectElementsOfType>},
    {FourCharCode("KX06"), Guarded<CallbackHandlers::SelectElementsOfTypes>},
    {FourCharCode("KX09"), Guarded<CallbackHandlers::ExportNavigatorItemToIfc>},
    {LoginCommand, Guarded<LoginCommandHandler>},
};

void LoginUnavailable(const char* /*where*/, const char* what) noexcept {
    try {
        DBPrintf("login unavailable, loopback server not started: %s\n", what);
    } catch (...) {
    }
}

// Loads the identity provider's metadata; false (with a debug entry) when it cannot, whatever
// it raised, in which case the add-on runs without login.
bool ConfigureLogin(const authentication::oauthConfig& settings) {
    return shared::RunGuarded("login", LoginUnavailable, [&settings] {
        authentication::Authenticator::GetInstance()->Configure(settings);
    });
}

// How long start-up waits for the server's thread to bind its port (it does so at once).
constexpr std::chrono::seconds LoopbackBindWait{10};

// What the server's error callback said, on the server thread, for start-up to read.
struct ListenFailure {
    std::mutex mutex;
    std::string text;
};

void StartLoopbackServer(const std::shared_ptr<ztEngine::zTserverImpl>& server,
                         const authentication::oauthConfig& settings) {
    const auto port = static_cast<std::int32_t>(settings.loopbackPort.ValueOr(0));
    auto serverSettings = std::make_unique<ztEngine::ServerSettings>();
    serverSettings->threadCount = 1;
    serverSettings->port = port;
    serverSettings->reserved = LoopbackServerReserved;
    server->serverSettings = std::move(serverSettings);
    ztEngine::ServerLimits limits;
    limits.requestHeadTimeout =
        services::configuration::DeploymentSettings::Current().loopbackHeadTimeout;
    server->SetLimits(limits);

    const auto failure = std::make_shared<ListenFailure>();
    auto onError = std::make_shared<ztEngine::ErrorCallback>([failure](const std::string& text) {
        std::lock_guard lock(failure->mutex);
        failure->text = text;
    });
    auto onRoute = std::make_shared<ztEngine::RouteCallback>(
        [](ztEngine::IRoutedHttpRequest& request) { LoginRedirectRoute(request); });
    server->StartServer(std::move(onError), std::move(onRoute));

    // A port another program holds would take the browser's return, sign-in code and all: say
    // so now, with the port. "Login" tells the user (MenuCommandHandler).
    if (server->WaitUntilListening(LoopbackBindWait)) return;
    std::string cause;
    {
        std::lock_guard lock(failure->mutex);
        cause = failure->text.empty() ? "it did not start listening in time" : failure->text;
    }
    DBPrintf("login unavailable, the loopback server cannot listen on 127.0.0.1:%d: %s\n",
             static_cast<int>(port), cause.c_str());
}

// RegisterInterface's work: the menu, then the module commands in order; the first failure
// ends it.
GSErrCode RegisterMenuAndCommands() {
    GSErrCode err = ACAPI_MenuItem_RegisterMenu(resources::MenuStrings,
                                                resources::MenuPromptStrings, MenuCode_UserDef, 0);
    if (err != NoError) {
        DBPrintf("failed to register menu QB_MENU");
        DBPrintf("failed to register callback handlers");
        return err;
    }
    for (const GSType code : ModuleCommands) {
        err = ACAPI_ModuleCommand_Register(code, ModuleCommandVersion);
        if (err != NoError) {
            DBPrintf("failed to register callback handlers");
            return err;
        }
    }
    return NoError;
}

GSErrCode Startup() {
    // Creates the main-thread executor now, on the main thread, before anything else posts.
    services::messageloop::MessageLoopExt::GetInstance()->Post([] {}, GS::Message::NormalPriority);

    if (ACAPI_MenuItem_InstallMenuHandler(resources::MenuStrings, MenuCommandHandler) != NoError)
        DBPrintf("failed to initialize menu handlers \n");
    for (const CommandHandler& entry : CommandHandlers)
        ACAPI_ModuleCommand_InstallHandler(entry.code, ModuleCommandVersion, entry.handler);
    ACAPI_Notification_CatchSelectionChange(NotifyRefreshHandler);

    services::ConfigService::SetRelativePath(services::ConfigService::DefaultRelativePath);
    const auto configService = services::ConfigService::GetInstance();
    ApplyConfiguredPageSize(configService->GetConfiguration(), *services::AppState::GetInstance());
    controllers::RegisterBrowserWindows(*controllers::PaletteController::GetInstance(),
                                        ACAPI_GetOwnResModule());
    controllers::PageFunctionTable::Compose(
        {controllers::BridgePageFunctions(), publishing::PageFunctions()});

    ACAPI_ProjectOperation_CatchProjectEvent(ProjectEventMask, ProjectEventHandler);
    ACAPI_Notification_InstallElementObserver(ElementEventHandler);
    API_ElemType objectType{};
    objectType.typeID = API_ObjectID;
    const GSErrCode result = ACAPI_Notification_CatchNewElement(&objectType, ElementEventHandler);

    BuildUserAgent(ACAPI_GetOwnResModule());

    // The server object exists from here on, also when the login cannot be configured, so
    // FreeData always finds it.
    const auto identityHost = services::configuration::DeploymentSettings::Current().identityHost;
    LoopbackServer() = std::make_shared<ztEngine::zTserverImpl>(identityHost.ToUtf8());
    const authentication::oauthConfig settings = MakePellaroOAuthConfig();
    if (ConfigureLogin(settings)) StartLoopbackServer(LoopbackServer(), settings);

    ACAPI_KeepInMemory(true);
    return result;
}

}  // namespace

void SetEntryPointProbeForTesting(std::function<void(const char* entryPoint)> probe) {
    EntryPointProbe() = std::move(probe);
}

std::shared_ptr<ztEngine::zTserverImpl> GetLoopbackServer() {
    return LoopbackServer();
}

void ApplyConfiguredPageSize(const std::optional<services::configuration::Configuration>& config,
                             services::AppState& state) {
    // Above 100 the session keeps the page size it has.
    if (config && config->PageSize.HasValue() && config->PageSize.Get() > 100) return;
    state.IssuesPerPage = services::AppState::ConfiguredIssuesPerPage(config);
}

}  // namespace mirlec::addon

using namespace mirlec;

API_AddonType CheckEnvironment(API_EnvirParams* envir) {
    return shared::RunGuarded(
        "CheckEnvironment", shared::ToDebugOutput, APIAddon_DontRegister, [envir] {
            addon::Probe("CheckEnvironment");
            // The host loaded the add-on's resources from the module file before this call.
            const GSResModule module = ACAPI_GetOwnResModule();
            if (envir != nullptr) {
                envir->addOnInfo.name = addon::AddOnInfoString(module, 1);
                envir->addOnInfo.description = addon::AddOnInfoString(module, 2);
            }
            return APIAddon_Normal;
        });
}

GSErrCode RegisterInterface() {
    return shared::RunGuarded("RegisterInterface", shared::ToDebugOutput, GSErrCode(APIERR_GENERAL),
                              [] {
                                  addon::Probe("RegisterInterface");
                                  return addon::RegisterMenuAndCommands();
                              });
}

GSErrCode Initialize() {
    return shared::RunGuarded("Initialize", shared::ToDebugOutput, GSErrCode(APIERR_GENERAL), [] {
        addon::Probe("Initialize");
        return addon::Startup();
    });
}

GSErrCode FreeData() {
    // The browser windows go first. The server's thread is joined before the module can go
    // away; a server that never started answers false, which is fine. Then the tasks still
    // queued (also any posted meanwhile) are dropped: they belong to the add-on going away.
    // Last, every singleton, the server and its state are freed. Each step runs even when the
    // one before it failed.
    shared::RunGuarded("FreeData", shared::ToDebugOutput, [] {
        addon::Probe("FreeData");
        controllers::PaletteController::ReleaseAll();
    });
    shared::RunGuarded("FreeData", shared::ToDebugOutput, [] {
        // Let go of as well: a later Initialize makes a new one.
        if (const auto server = std::exchange(addon::LoopbackServer(), nullptr))
            server->StopServer();
    });
    // The image-editor workers end their editors and are joined, as the server's thread is.
    shared::RunGuarded("FreeData", shared::ToDebugOutput,
                       [] { services::imageeditor::EditorWorkers::Instance().StopAndJoinAll(); });
    shared::RunGuarded("FreeData", shared::ToDebugOutput,
                       [] { services::messageloop::MessageLoopExt::GetInstance()->DropQueued(); });
    // The temporary image folder is found anew when the add-on is loaded again.
    shared::RunGuarded("FreeData", shared::ToDebugOutput,
                       [] { SnapshotExport::ReleaseTempImageFolder(); });
    // Nothing of the add-on runs any more: what it made for the process goes now, so that a
    // host that loads and unloads it again and again does not grow.
    shared::RunGuarded("FreeData", shared::ToDebugOutput, [] {
        ztEngine::zTserverImpl::ReleaseProcessState();
        shared::ReleaseSingletons();
        ReleaseHttpsState();
    });
    return NoError;
}
