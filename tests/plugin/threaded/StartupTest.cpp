// Start-up and shut-down through the entry points, against the stand-in cloud's identity
// provider, with the loopback login server on a real thread.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ACAPI/APIErrors.hpp"
#include "ACAPI/ModuleCommand.hpp"
#include "Authentication/Authenticator.hpp"
#include "CloudServer.hpp"
#include "Configuration/ConfigService.hpp"
#include "Configuration/DeploymentSettings.hpp"
#include "Configuration/PluginVersionService.hpp"
#include "GSRoot/GSException.hpp"
#include "Host/detail/AddOnRegistry.hpp"
#include "Host/detail/HostChannels.hpp"
#include "Host/detail/HostLog.hpp"
#include "Host/detail/ModuleResources.hpp"
#include "InputOutput/FileSystem.hpp"
#include "Main.hpp"
#include "PluginTestSupport.hpp"
#include "Posting/MessageLoopExt.hpp"
#include "Rotation/RotationProvider.hpp"
#include "Session/AppState.hpp"
#include "Snapshot/SnapshotExport.hpp"
#include "Spheres/SphereTracker.hpp"
#include "TestPorts.hpp"
#include "Testing/detail/TimeScale.hpp"

using namespace std::chrono_literals;
using mirlec::services::AppState;
using vessik::plugintest::HostFixture;

namespace {

// Every variable SetUp sets is listed here so that TearDown can unset them all. A variable set in
// SetUp but missing from this list stays in the process environment for every later test.
const char* const SettingNames[] = {"VESSIK_CA_FILE",
                                    "VESSIK_IDENTITY_HOST",
                                    "VESSIK_API_HOST",
                                    "VESSIK_WEB_HOST",
                                    "VESSIK_LOOPBACK_PORT",
                                    "VESSIK_CONNECT_TIMEOUT_MS",
                                    "VESSIK_HANDSHAKE_TIMEOUT_MS",
                                    "VESSIK_READ_TIMEOUT_MS",
                                    "VESSIK_LOOPBACK_HEAD_TIMEOUT_MS"};

// Reloads the deployment settings and resets each add-on singleton, so that each test starts from
// fresh state. SetUp calls it after its setenv calls, and the unreachable-provider test calls it
// again after changing VESSIK_IDENTITY_HOST. Reload is the step that makes a changed variable take
// effect.
void ResetAddOnState() {
    mirlec::services::configuration::DeploymentSettings::Reload();
    mirlec::services::ConfigService::ResetForTesting();
    AppState::ResetForTesting();
    PluginVersionService::ResetForTesting();
    mirlec::authentication::Authenticator::GetInstance()->ResetForTesting();
    mirlec::services::SphereTracker::ResetForTesting();
    mirlec::services::RotationProvider::ResetInstance();
}

class StartupTest : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        // The resource description is loaded before any entry point runs, because CheckEnvironment
        // and RegisterInterface read names and menu texts from it.
        vhost::LoadResourceDescriptionFile(VESSIK_ADDON_RESOURCES);
        // The cloud must be started before HostPort and WriteCaPem are used below, because the
        // variables point the add-on at its address and its CA.
        cloud.Start();
        cloud.WriteCaPem(Root() / "test-ca.pem");
        loopbackPort = reservedPort.Get();
        ASSERT_NE(loopbackPort, 0);
        setenv("VESSIK_CA_FILE", (Root() / "test-ca.pem").c_str(), 1);
        setenv("VESSIK_IDENTITY_HOST", cloud.HostPort().c_str(), 1);
        setenv("VESSIK_API_HOST", cloud.HostPort().c_str(), 1);
        setenv("VESSIK_WEB_HOST", cloud.HostPort().c_str(), 1);
        setenv("VESSIK_LOOPBACK_PORT", std::to_string(loopbackPort).c_str(), 1);
        // The network timeouts are scaled like the other test bounds, so that slow runs do not
        // fail on a timeout instead of on the behaviour under test.
        for (const char* name :
             {"VESSIK_CONNECT_TIMEOUT_MS", "VESSIK_HANDSHAKE_TIMEOUT_MS", "VESSIK_READ_TIMEOUT_MS"})
            setenv(name, vhost::testing::ScaledMs(std::chrono::seconds(30)).c_str(), 1);
        // This value is fixed rather than scaled, so that the Initialize test can compare the
        // server's requestHeadTimeout with exactly 7000 ms.
        setenv("VESSIK_LOOPBACK_HEAD_TIMEOUT_MS", "7000", 1);
        // Runs last, so the reloaded settings see every variable set above.
        ResetAddOnState();
    }

    void TearDown() override {
        // Clearing the probe must come before FreeData. The last probe a test set may capture
        // locals of the finished test body, and FreeData calls the probe. FreeData runs here even
        // when the test already called it, so it stops any server thread still running before the
        // cloud stops.
        mirlec::addon::SetEntryPointProbeForTesting({});
        FreeData();
        cloud.Stop();
        for (const char* name : SettingNames) unsetenv(name);
        ResetAddOnState();
        HostFixture::TearDown();
    }

    vhost::AddOnRegistry& Registry() { return TheHost().AddOn(); }

    // The ASSERTs here return only from this helper, not from the test. A caller that must stop
    // when they fail has to check HasFatalFailure itself.
    void LoadUpToInitialize() {
        API_EnvirParams environment;
        ASSERT_EQ(CheckEnvironment(&environment), APIAddon_Normal);
        ASSERT_EQ(RegisterInterface(), NoError);
    }

    // Counts the identity provider's metadata fetches. Initialize is expected to make exactly one.
    std::size_t DiscoveryRequests() const {
        std::size_t count = 0;
        for (const auto& request : cloud.Requests())
            if (request.path == "/.well-known/openid-configuration") ++count;
        return count;
    }

    // Matches by substring, because a recorded debug entry may carry more text than the phrase
    // being looked for, such as a trailing newline.
    static bool Contains(const std::vector<std::string>& entries, const std::string& text) {
        for (const std::string& entry : entries)
            if (entry.find(text) != std::string::npos) return true;
        return false;
    }

    // Start-up whose metadata load fails: no exception leaves Initialize, the failure goes to
    // the debug output, the server is made but not started, and the add-on stays loaded.
    void ExpectStartWithoutLogin() {
        LoadUpToInitialize();
        EXPECT_EQ(Initialize(), NoError);
        EXPECT_TRUE(Registry().GetKeepInMemory());
        EXPECT_TRUE(Contains(vhost::Recorded(vhost::channel::Debug),
                             "login unavailable, loopback server not started"));
        // The server object exists even though its start was skipped, so the check below can only
        // be made on its state.
        const auto server = mirlec::addon::GetLoopbackServer();
        ASSERT_NE(server, nullptr);
        // A zero wait asks whether the server is listening without blocking.
        EXPECT_FALSE(server->WaitUntilListening(0ms).has_value());
        EXPECT_FALSE(vessik::plugintest::AcceptsConnections(loopbackPort));
        EXPECT_EQ(FreeData(), NoError);
        // StopServer returns false here because the earlier FreeData found no server thread to
        // join.
        EXPECT_FALSE(server->StopServer());  // there never was a server thread
    }

    vessik::cloud::CloudServer cloud;
    vessik::plugintest::ReservedLoopbackPort reservedPort;
    std::uint16_t loopbackPort = 0;
};

}  // namespace

TEST_F(StartupTest, CheckEnvironmentNamesTheAddOn) {
    API_EnvirParams environment;
    EXPECT_EQ(CheckEnvironment(&environment), APIAddon_Normal);
    EXPECT_EQ(environment.addOnInfo.name.ToUtf8(), "Quenlar Vessik");
    // The description field carries the version, the same 2.1.3 that appears in the user agent
    // after Initialize.
    EXPECT_EQ(environment.addOnInfo.description.ToUtf8(), "2.1.3");
}

TEST_F(StartupTest, RegisterInterfaceDeclaresTheMenuAndTenCommands) {
    LoadUpToInitialize();

    const auto& menus = Registry().Menus();
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].resId, 32500);
    EXPECT_EQ(menus[0].promptResId, 32520);
    EXPECT_EQ(menus[0].position, 0);
    EXPECT_EQ(menus[0].flags, 0u);
    EXPECT_EQ(menus[0].title.ToUtf8(), "Quenlar");
    EXPECT_EQ(menus[0].submenuTitle.ToUtf8(), "Quenlar Vessik");
    std::vector<std::string> items;
    for (const auto& item : menus[0].items)
        items.push_back(item.name.ToUtf8() + "/" + item.prompt.ToUtf8());
    EXPECT_EQ(items, (std::vector<std::string>{"Login/Login", "Publish/Publish", "Help/Help"}));

    std::vector<std::string> declared;
    for (const auto& command : Registry().Commands()) {
        declared.push_back(vhost::FourCharCodeText(command.code));
        EXPECT_EQ(command.version, 1);
        // Declaration and handler installation are separate steps: RegisterInterface leaves every
        // handler null, and Initialize fills them in.
        EXPECT_EQ(command.handler, nullptr);  // handlers come with Initialize
    }
    EXPECT_EQ(declared, (std::vector<std::string>{"KX01", "KX02", "KX03", "KX04", "KX05", "KX06",
                                                  "KX07", "KX08", "KX09", "KX10"}));
    EXPECT_TRUE(vhost::Recorded(vhost::channel::Debug).empty());
}

TEST_F(StartupTest, RegisterInterfaceStopsAtTheFirstFailure) {
    API_EnvirParams environment;
    ASSERT_EQ(CheckEnvironment(&environment), APIAddon_Normal);

    // The menu is registered before any command, so failing it leaves the command list empty. Two
    // lines are logged: the menu's own failure, then the overall one.
    vhost::InjectFailure("ACAPI_MenuItem_RegisterMenu", APIERR_GENERAL);
    EXPECT_EQ(RegisterInterface(), APIERR_GENERAL);
    EXPECT_EQ(vhost::Recorded(vhost::channel::Debug),
              (std::vector<std::string>{"failed to register menu QB_MENU",
                                        "failed to register callback handlers"}));
    EXPECT_TRUE(Registry().Commands().empty());
}

TEST_F(StartupTest, ACommandDeclarationFailureKeepsTheCommandsBeforeIt) {
    API_EnvirParams environment;
    ASSERT_EQ(CheckEnvironment(&environment), APIAddon_Normal);
    // Someone declared KX03 already: the host refuses the add-on's declaration of it.
    ASSERT_EQ(Registry().DeclareCommand(FourCharCode("KX03"), 1), NoError);

    // The add-on declares KX01, KX02 and then KX03 in order. The refusal stops it there and
    // returns the host's code unchanged. The two earlier declarations stay, so the registry holds
    // KX03, KX01, KX02.
    EXPECT_EQ(RegisterInterface(), APIERR_REFUSEDCMD);
    EXPECT_EQ(vhost::Recorded(vhost::channel::Debug),
              std::vector<std::string>{"failed to register callback handlers"});
    std::vector<std::string> declared;
    for (const auto& command : Registry().Commands())
        declared.push_back(vhost::FourCharCodeText(command.code));
    EXPECT_EQ(declared, (std::vector<std::string>{"KX03", "KX01", "KX02"}));
}

TEST_F(StartupTest, InitializeInstallsHandlersAndStartsTheLoginServer) {
    LoadUpToInitialize();
    EXPECT_EQ(Initialize(), NoError);

    // Handlers: every command but KX07 and KX08, the menu, the notifications.
    for (const auto& command : Registry().Commands()) {
        const std::string code = vhost::FourCharCodeText(command.code);
        // Exactly KX07 and KX08 are expected to have no handler. Any other null handler, or a
        // handler on those two, fails with the code printed.
        EXPECT_EQ(command.handler == nullptr, code == "KX07" || code == "KX08") << code;
    }
    ASSERT_EQ(Registry().Menus().size(), 1u);
    EXPECT_NE(Registry().Menus()[0].handler, nullptr);
    EXPECT_TRUE(Registry().GetKeepInMemory());

    // Values start-up sets.
    EXPECT_EQ(PluginVersionService::StoredUserAgent().value_or("").ToUtf8(),
              "Quenlar 2.1.3 Archicad 29");
    EXPECT_EQ(AppState::GetInstance()->IssuesPerPage, 25);
    // A count of one shows that Initialize fetched the metadata once and nothing fetched it again.
    EXPECT_EQ(DiscoveryRequests(), 1u);
    const auto server = mirlec::addon::GetLoopbackServer();
    ASSERT_NE(server, nullptr);
    // The server thread starts listening asynchronously. The bounded wait returns the bound
    // address and port, or nothing if the scaled five seconds pass.
    const auto listening = server->WaitUntilListening(vhost::testing::Scaled(5s));
    ASSERT_TRUE(listening.has_value());
    EXPECT_EQ(listening->address, "127.0.0.1");
    EXPECT_EQ(listening->port, loopbackPort);
    EXPECT_EQ(server->Limits().requestHeadTimeout, 7000ms);
    EXPECT_TRUE(vhost::Recorded(vhost::channel::Debug).empty());

    // The first post made the executor; its empty task runs from the loop.
    EXPECT_GE(Loop().RunUntilIdle(), 1u);

    // FreeData joins the server thread.
    EXPECT_EQ(FreeData(), NoError);
    EXPECT_FALSE(server->WaitUntilListening(0ms).has_value());
    EXPECT_FALSE(vessik::plugintest::AcceptsConnections(loopbackPort));
}

TEST_F(StartupTest, NoExceptionOfAModuleCommandReachesTheHost) {
    LoadUpToInitialize();
    ASSERT_EQ(Initialize(), NoError);
    API_ModulID self;
    ASSERT_EQ(ACAPI_GetOwnIdentity(&self), NoError);
    // The first host call of each command, its parameter lookup (KX09's before its frame),
    // raises; the host sees the failure code and no exception.
    for (const GSType code : mirlec::addon::ModuleCommands) {
        const std::string name = vhost::FourCharCodeText(code);
        // KX07 and KX08 have no handler; KX10 reads no parameter.
        if (name == "KX07" || name == "KX08" || name == "KX10") continue;
        SCOPED_TRACE(name);
        auto result = vessik::plugintest::NewResult();
        vessik::plugintest::ParamList params;
        params.Pointer("result", result.get());
        // The log is cleared on each pass, so each command's expectation sees only its own single
        // line.
        vhost::ClearRecorded(vhost::channel::Debug);
        vhost::InjectException("ACAPI_ModuleCommand_GetParamNum", "lookup failed");
        EXPECT_EQ(ACAPI_ModuleCommand_Call(&self, code, 1, params.Get(), nullptr, false),
                  APIERR_GENERAL);
        EXPECT_EQ(vhost::Recorded(vhost::channel::Debug),
                  std::vector<std::string>{"module command failed: lookup failed\n"});
    }
}

TEST_F(StartupTest, TheHostReachesTheInstalledHandlers) {
    LoadUpToInitialize();
    ASSERT_EQ(Initialize(), NoError);

    // Module commands through the host: KX01 answers, KX07 has no handler.
    API_ModulID self;
    ASSERT_EQ(ACAPI_GetOwnIdentity(&self), NoError);
    auto result = vessik::plugintest::NewResult();
    vessik::plugintest::ParamList params;
    params.Pointer("result", result.get());
    EXPECT_EQ(
        ACAPI_ModuleCommand_Call(&self, FourCharCode("KX01"), 1, params.Get(), nullptr, false),
        NoError);
    EXPECT_TRUE(result->ready);
    EXPECT_EQ(
        ACAPI_ModuleCommand_Call(&self, FourCharCode("KX07"), 1, params.Get(), nullptr, false),
        APIERR_MODULCMDNOHANDLER);
    EXPECT_EQ(
        ACAPI_ModuleCommand_Call(&self, FourCharCode("KX08"), 1, params.Get(), nullptr, false),
        APIERR_MODULCMDNOHANDLER);

    // The menu handler answers every item and keeps the add-on loaded.
    for (const char* item : {"Login", "Publish", "Help"}) {
        API_MenuItemRef ref;
        ASSERT_TRUE(Registry().FindMenuItem(item, &ref));
        EXPECT_EQ(Registry().ChooseMenuItem(ref), NoError) << item;
    }

    // Project events of the mask 0x80007 reach the handler; others do not.
    vhost::ClearRecorded(vhost::channel::Notify);
    // Six events are fired and four are expected. 0x1 | 0x2 | 0x4 | 0x80000 = 0x80007, the mask,
    // so Save and ChangeWindow must produce no Notify entry. Each entry also shows the handler's
    // result, 0.
    for (const API_NotifyEventID event : {APINotify_New, APINotify_NewAndReset, APINotify_Open,
                                          APINotify_Save, APINotify_ChangeWindow, APINotify_Close})
        Registry().FireProjectEvent(event, 0);
    EXPECT_EQ(vhost::Recorded(vhost::channel::Notify),
              (std::vector<std::string>{"project event 0x1 -> 0", "project event 0x2 -> 0",
                                        "project event 0x4 -> 0", "project event 0x80000 -> 0"}));

    // A new object makes the rotation provider; deleting an observed sphere updates the table.
    mirlec::services::RotationProvider::ResetInstance();
    Add(API_WallID);
    EXPECT_EQ(mirlec::services::RotationProvider::PeekInstance(), nullptr);
    const GS::Guid sphere = Add(API_ObjectID);
    EXPECT_NE(mirlec::services::RotationProvider::PeekInstance(), nullptr);
    const auto tracker = mirlec::services::SphereTracker::GetInstance();
    // The sphere is registered under key 5 and an observer is attached. Deleting the element must
    // go through the observer notification to empty viewpointSpheres.
    tracker->viewpointSpheres.Add(5, GSGuid2APIGuid(sphere));
    ASSERT_EQ(ACAPI_Element_AttachObserver(GSGuid2APIGuid(sphere), 0), NoError);
    ASSERT_TRUE(Project().DeleteElement(sphere));
    EXPECT_TRUE(tracker->viewpointSpheres.IsEmpty());
}

TEST_F(StartupTest, WhenTheProviderRefusesTheMetadataTheAddOnRunsWithoutLogin) {
    // Every GET whose path starts with /.well-known/ gets status 500, so the metadata load fails
    // while the cloud itself stays reachable.
    cloud.Misbehave({"GET", "/.well-known/", {}}, vessik::cloud::Misbehaviour::WithStatus(500),
                    vessik::cloud::kAlways);
    ExpectStartWithoutLogin();
}

TEST_F(StartupTest, WhenTheProviderCannotBeReachedTheAddOnRunsWithoutLogin) {
    // A port on which nothing answers, so the metadata fetch fails at connect time rather than
    // with an HTTP status.
    const vessik::plugintest::ClosedLoopbackPort nothingAnswers;
    ASSERT_NE(nothingAnswers.Get(), 0);
    const std::string closed = "127.0.0.1:" + std::to_string(nothingAnswers.Get());
    setenv("VESSIK_IDENTITY_HOST", closed.c_str(), 1);
    // Called again so the reloaded settings pick up the closed identity host set just above.
    ResetAddOnState();
    ExpectStartWithoutLogin();
}

TEST_F(StartupTest, AMenuHandlerInstallFailureIsOnlyReported) {
    LoadUpToInitialize();
    // A failed menu handler install is only logged. Initialize still returns NoError, the menu
    // keeps a null handler, and the login server starts anyway.
    vhost::InjectFailure("ACAPI_MenuItem_InstallMenuHandler", APIERR_GENERAL);
    EXPECT_EQ(Initialize(), NoError);
    EXPECT_EQ(vhost::Recorded(vhost::channel::Debug),
              std::vector<std::string>{"failed to initialize menu handlers \n"});
    EXPECT_EQ(Registry().Menus()[0].handler, nullptr);
    EXPECT_NE(mirlec::addon::GetLoopbackServer()->WaitUntilListening(vhost::testing::Scaled(5s)),
              std::nullopt);
}

// Each entry point first calls the probe with its own name, so a throwing probe makes each one
// fail at its start. The three kinds cover a host exception, a standard exception and a
// non-exception type.
TEST_F(StartupTest, EveryEntryPointCatchesAnythingItsWorkRaises) {
    const struct {
        const char* kind;
        std::function<void()> raise;
        const char* text;
    } kinds[] = {
        {"host", [] { throw GS::GeneralException("host said no"); }, "host said no"},
        {"standard", [] { throw std::runtime_error("std said no"); }, "std said no"},
        {"anything", [] { throw 42; }, "unknown exception"},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        // The probe captures k by reference. That is valid while the loop body runs, and TearDown
        // clears the probe before kinds goes out of scope.
        mirlec::addon::SetEntryPointProbeForTesting([&k](const char*) { k.raise(); });
        vhost::ClearRecorded(vhost::channel::Debug);

        API_EnvirParams environment;
        // On any exception CheckEnvironment answers APIAddon_DontRegister, RegisterInterface and
        // Initialize answer APIERR_GENERAL, and FreeData still answers NoError.
        EXPECT_EQ(CheckEnvironment(&environment), APIAddon_DontRegister);
        EXPECT_EQ(RegisterInterface(), APIERR_GENERAL);
        EXPECT_EQ(Initialize(), APIERR_GENERAL);
        EXPECT_EQ(FreeData(), NoError);

        // Each entry is the entry point's name, " failed: ", the exception text and a newline. For
        // the thrown int the text is "unknown exception".
        const std::string text = std::string(" failed: ") + k.text + "\n";
        EXPECT_EQ(vhost::Recorded(vhost::channel::Debug),
                  (std::vector<std::string>{"CheckEnvironment" + text, "RegisterInterface" + text,
                                            "Initialize" + text, "FreeData" + text}));
        EXPECT_TRUE(Registry().Menus().empty());
        EXPECT_TRUE(Registry().Commands().empty());
        EXPECT_EQ(mirlec::addon::GetLoopbackServer(), nullptr);
    }
}

TEST_F(StartupTest, AFailingFreeDataStepLeavesTheOthersToRun) {
    LoadUpToInitialize();
    ASSERT_EQ(Initialize(), NoError);
    const auto server = mirlec::addon::GetLoopbackServer();
    ASSERT_TRUE(server->WaitUntilListening(vhost::testing::Scaled(5s)).has_value());

    bool ran = false;
    // Posted after Initialize and before FreeData, so that only the dropping of queued tasks can
    // keep it from running.
    mirlec::services::messageloop::MessageLoopExt::GetInstance()->Post([&ran] { ran = true; },
                                                                       GS::Message::NormalPriority);

    // The probe throws at the start of FreeData. Only one failure line is logged, yet the server
    // shutdown and the dropping of tasks both still take place.
    mirlec::addon::SetEntryPointProbeForTesting([](const char*) { throw 42; });
    EXPECT_EQ(FreeData(), NoError);
    EXPECT_EQ(vhost::Recorded(vhost::channel::Debug),
              std::vector<std::string>{"FreeData failed: unknown exception\n"});
    // The server step still ran: its thread is joined and the port closed.
    EXPECT_FALSE(server->WaitUntilListening(0ms).has_value());
    EXPECT_FALSE(vessik::plugintest::AcceptsConnections(loopbackPort));
    // So did dropping the queued tasks.
    Loop().RunUntilIdle();
    EXPECT_FALSE(ran);
}

TEST_F(StartupTest, TasksStillQueuedAtFreeDataNeverRunTheirWork) {
    LoadUpToInitialize();
    ASSERT_EQ(Initialize(), NoError);
    bool ran = false;
    const auto posting = mirlec::services::messageloop::MessageLoopExt::GetInstance();
    // The posting helper is taken before FreeData and used again after it. The second post shows
    // that the same pointer still works once FreeData has dropped the queued tasks.
    posting->Post([&ran] { ran = true; }, GS::Message::NormalPriority);
    EXPECT_EQ(FreeData(), NoError);
    Loop().RunUntilIdle();
    EXPECT_FALSE(ran);

    // A host that starts the add-on again gets a working posting helper.
    posting->Post([&ran] { ran = true; }, GS::Message::NormalPriority);
    Loop().RunUntilIdle();
    EXPECT_TRUE(ran);
}

TEST_F(StartupTest, TheTemporaryImageFolderIsFoundAgainAfterFreeData) {
    LoadUpToInitialize();
    ASSERT_EQ(Initialize(), NoError);
    const IO::Location first = SnapshotExport::GetTempImageFolder();
    EXPECT_EQ(FreeData(), NoError);
    // Loaded again by a host that keeps its temporary images elsewhere.
    IO::FileSystem::SetRoot(Root() / "again");
    EXPECT_NE(SnapshotExport::GetTempImageFolder(), first);
    EXPECT_EQ(SnapshotExport::GetTempImageFolder(), SnapshotExport::MakeTempImageFolder());
}

TEST_F(StartupTest, ASettingsFolderThatCannotBeMadeEndsInitializeWithAnError) {
    LoadUpToInitialize();
    // Making a folder fails with APIERR_GENERAL, and Initialize returns that code.
    vhost::InjectFailure("IO::FileSystem::CreateFolder", APIERR_GENERAL, -1);
    EXPECT_EQ(Initialize(), APIERR_GENERAL);
    // Cleared before the log is read, so TearDown's FreeData and reset run without the injected
    // failure.
    vhost::ClearInjectedFailures();
    const auto debug = vhost::Recorded(vhost::channel::Debug);
    ASSERT_EQ(debug.size(), 1u);
    // rfind with position 0 tests only for the prefix, because the folder path follows it in the
    // message.
    EXPECT_EQ(debug[0].rfind("Initialize failed: Failed to ensure directory ", 0), 0u) << debug[0];
}

// Pages of 1 to 100 are taken as configured. Below 1, or with no value, start-up uses 25. Above
// 100, start-up keeps the session's current value, yet a new session state takes the configured
// value. For example, 101 leaves state at 7 while ConfiguredIssuesPerPage gives 101.
TEST(PageSizeRule, StartUpTakesPageSizesFrom1To100AndFallsBackBelow1) {
    using mirlec::services::configuration::Configuration;
    const struct {
        const char* what;
        std::optional<Int32> pageSize;  // none: PageSize unset
        bool withConfiguration;
        Int32 atStartUp;   // after start-up's rule, from a session that had 7
        Int32 newSession;  // what a new session state takes
    } cases[] = {
        {"no configuration", std::nullopt, false, 25, 25},
        {"PageSize unset", std::nullopt, true, 25, 25},
        {"1", 1, true, 1, 1},
        {"100", 100, true, 100, 100},
        {"40", 40, true, 40, 40},
        {"0: the built-in 25", 0, true, 25, 25},
        {"-5: the built-in 25", -5, true, 25, 25},
        {"101: kept at start-up", 101, true, 7, 101},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<Configuration> configuration;
        if (c.withConfiguration) {
            configuration.emplace();
            if (c.pageSize) configuration->PageSize.Set(*c.pageSize);
        }
        AppState state;
        // Seeding 7, which no rule produces, tells the kept-at-start-up case apart from the 25
        // fallback.
        state.IssuesPerPage = 7;
        mirlec::addon::ApplyConfiguredPageSize(configuration, state);
        EXPECT_EQ(state.IssuesPerPage, c.atStartUp);
        EXPECT_EQ(AppState::ConfiguredIssuesPerPage(configuration), c.newSession);
    }
}
