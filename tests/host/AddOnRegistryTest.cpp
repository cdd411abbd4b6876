/*
 * Tests the host's add-on registry through the ACAPI calls an add-on makes. They cover registering
 * menus from string-list resources, menu handlers and item flags, module commands called at once
 * or from the event loop, notification catchers, the order of the start and stop entry points, and
 * clearing on unload. Each test runs on a fresh HostTest host whose SetUp loads one resource
 * module. Assertions read registry state and the lines the host records on each channel. The
 * handlers are free functions that write through file-level pointers, which a test aims at a local
 * vector and sets back to null before it ends.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "ACAPI/APIErrors.hpp"
#include "ACAPI/AddOn.hpp"
#include "ACAPI/ModuleCommand.hpp"
#include "ACAPI/Notification.hpp"
#include "ACAPI/Reporting.hpp"
#include "GSRoot/GSException.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "GSRoot/detail/ResourceModules.hpp"
#include "Host/detail/AddOnModule.hpp"
#include "Host/detail/AddOnRegistry.hpp"
#include "Host/detail/HostChannels.hpp"
#include "Host/detail/HostLog.hpp"
#include "Host/detail/Model.hpp"
#include "Testing/detail/HostTest.hpp"

namespace {

using Entries = std::vector<std::string>;

// An add-on whose resources the test loads in-process, as the loader takes them from a module
// file.
class AddOnRegistryTest : public vhost::testing::HostTest {
protected:
    // Loads the module after the base setup. Its first identity resource is 7/9, which
    // ACAPI_GetOwnIdentity reports later. String list 32500 holds the title, the submenu and three
    // item names with '^' suffixes, and 32520 holds the matching prompts. 32510 stops after title
    // and submenu, and no list 31999 exists, which gives the error cases below.
    void SetUp() override {
        HostTest::SetUp();
        vhost::RegisterResourceModule(RSModuleData{
            "registry-test",
            {{32500, 7, 9}, {32501, 1, 2}},
            {{32000, {"Name", "1.0"}},
             {32500, {"Menu", "Sub", "Login^ES^EE^EI^ED^EW^E3^EL", "Publish^ES", "Help"}},
             {32520, {"Menu", "Sub", "Log in", "Publish it", "Get help"}},
             {32510, {"Only a title", "And a submenu"}}},
            {}});
    }

    vhost::AddOnRegistry& Registry() { return TheHost().AddOn(); }
    vhost::Model& Model() { return TheHost().GetModel(); }
};

// The first two strings of 32500 become title and submenu title. The rest become items, named
// without their '^' suffix, and each item takes the 32520 string at the same position as its
// prompt.
TEST_F(AddOnRegistryTest, MenuTakesItsTextsFromTheStringListsWithoutFlagSuffixes) {
    ASSERT_EQ(ACAPI_MenuItem_RegisterMenu(32500, 32520, MenuCode_UserDef, 0), NoError);
    ASSERT_EQ(Registry().Menus().size(), 1u);
    const vhost::Menu& menu = Registry().Menus()[0];
    EXPECT_EQ(menu.title, GS::UniString("Menu"));
    EXPECT_EQ(menu.submenuTitle, GS::UniString("Sub"));
    ASSERT_EQ(menu.items.size(), 3u);
    const struct {
        const char* name;
        const char* prompt;
    } items[] = {{"Login", "Log in"}, {"Publish", "Publish it"}, {"Help", "Get help"}};
    for (std::size_t i = 0; i < 3; ++i) {
        // Item indices count from 1, so the item at position 0 has index 1.
        EXPECT_EQ(menu.items[i].index, static_cast<Int16>(i + 1));
        EXPECT_EQ(menu.items[i].name, GS::UniString(items[i].name, CC_UTF8));
        EXPECT_EQ(menu.items[i].prompt, GS::UniString(items[i].prompt, CC_UTF8));
    }
    EXPECT_EQ(vhost::Recorded(vhost::channel::AddOn),
              Entries{"menu 32500 \"Menu\" > \"Sub\": \"Login\" \"Publish\" \"Help\""});
}

// The cases run in order, so the second 32500 registration meets the first and is refused. 32510
// has no item string after title and submenu, and 31999 has no string list at all.
TEST_F(AddOnRegistryTest, RegistrationErrors) {
    const struct {
        Int16 menu;
        GSErrCode expected;
    } cases[] = {
        {32500, NoError},
        {32500, APIERR_REFUSEDCMD},   // twice
        {32510, APIERR_RESNOTFOUND},  // no item
        {31999, APIERR_RESNOTFOUND},  // no list
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ACAPI_MenuItem_RegisterMenu(c.menu, 32520, MenuCode_UserDef, 0), c.expected)
            << c.menu;
    }
    // No menu 31999 was ever registered, so installing a handler for it fails on the id.
    EXPECT_EQ(ACAPI_MenuItem_InstallMenuHandler(31999, nullptr), APIERR_BADID);

    // The injected failure affects only the next call. The call at 85 then succeeds, which shows
    // the failed call registered nothing. A command is keyed by code and version: KX01 v1 is then
    // refused as a duplicate, while v2 is accepted.
    vhost::InjectFailure("ACAPI_ModuleCommand_Register", APIERR_MEMFULL);
    EXPECT_EQ(ACAPI_ModuleCommand_Register(FourCharCode("KX01"), 1), APIERR_MEMFULL);
    EXPECT_EQ(ACAPI_ModuleCommand_Register(FourCharCode("KX01"), 1), NoError);
    EXPECT_EQ(ACAPI_ModuleCommand_Register(FourCharCode("KX01"), 1), APIERR_REFUSEDCMD);
    EXPECT_EQ(ACAPI_ModuleCommand_Register(FourCharCode("KX01"), 2), NoError);
    // KX02 was never registered, so a handler cannot be installed for it.
    EXPECT_EQ(ACAPI_ModuleCommand_InstallHandler(FourCharCode("KX02"), 1, nullptr),
              APIERR_MODULCMDNOTSUPPORTED);
}

// Reads the chosen item's flags, adds the checked mark and writes them back, then prints the index
// to the Debug channel. It fails for item 3 so the test can see the handler's own result come back
// from ChooseMenuItem.
GSErrCode MenuHandlerSetsMark(const API_MenuParams* params) {
    GSFlags flags = 0;
    ACAPI_MenuItem_GetMenuItemFlags(&params->menuItemRef, &flags);
    flags |= API_MenuItemChecked;
    ACAPI_MenuItem_SetMenuItemFlags(&params->menuItemRef, &flags);
    DBPrintf("item %d", params->menuItemRef.itemIndex);
    return params->menuItemRef.itemIndex == 3 ? APIERR_GENERAL : NoError;
}

TEST_F(AddOnRegistryTest, ChoosingMenuItemsRunsTheHandlerWhichKeepsMarks) {
    ASSERT_EQ(ACAPI_MenuItem_RegisterMenu(32500, 32520, MenuCode_UserDef, 0), NoError);
    API_MenuItemRef login;
    ASSERT_TRUE(Registry().FindMenuItem("Login", &login));
    // The menu is registered but has no handler yet; this choice is recorded as "no handler" on
    // the Menu channel.
    EXPECT_EQ(Registry().ChooseMenuItem(login), APIERR_MODULCMDNOHANDLER);  // none yet

    ASSERT_EQ(ACAPI_MenuItem_InstallMenuHandler(32500, MenuHandlerSetsMark), NoError);
    API_MenuItemRef help;
    ASSERT_TRUE(Registry().FindMenuItem("Help", &help));
    EXPECT_EQ(Registry().ChooseMenuItem(login), NoError);
    EXPECT_EQ(Registry().ChooseMenuItem(help), APIERR_GENERAL);
    // Menu 32500 has only three items, so index 4 is out of range, and menu 1 was never
    // registered. The Debug record shows that neither of these choices reached the handler.
    EXPECT_EQ(Registry().ChooseMenuItem({32500, 4}), APIERR_BADINDEX);
    EXPECT_EQ(Registry().ChooseMenuItem({1, 1}), APIERR_BADID);

    GSFlags flags = 0;
    // The mark the handler set on Login persists in the registry. Publish was never chosen, so its
    // flags stay 0.
    EXPECT_EQ(ACAPI_MenuItem_GetMenuItemFlags(&login, &flags), NoError);
    EXPECT_EQ(flags, API_MenuItemChecked);
    const API_MenuItemRef publish{32500, 2};
    EXPECT_EQ(ACAPI_MenuItem_GetMenuItemFlags(&publish, &flags), NoError);
    EXPECT_EQ(flags, 0u);
    // Each result the handler returns is recorded as a decimal number after the item name.
    EXPECT_EQ(vhost::Recorded(vhost::channel::Menu),
              (Entries{"\"Login\": no handler", "\"Login\" -> 0", "\"Help\" -> -2130313215"}));
    EXPECT_EQ(vhost::Recorded(vhost::channel::Debug), (Entries{"item 1", "item 3"}));
}

// CommandHandler dereferences this pointer without checking it, so it is valid only while a test
// has it pointed at a live vector.
std::vector<std::string>* calls = nullptr;

// Records whether a result area was passed and the silent flag. It returns 42, a value distinct
// from the host's error codes, so tests can tell the handler's result apart.
GSErrCode CommandHandler(GSHandle, GSPtr resultData, bool silent) {
    calls->push_back(std::string("handler ") + (resultData != nullptr ? "with" : "without") +
                     " result area, silent " + (silent ? "on" : "off"));
    return 42;
}

// Lets the tests check that the host catches an exception thrown by a handler.
GSErrCode ThrowingHandler(GSHandle, GSPtr, bool) {
    throw std::runtime_error("inside");
}

// Only the command whose code and version both match reaches CommandHandler. A registered code
// called with another version is treated like an unregistered code. KX07 is registered but has no
// handler. The identity 1/2 appears in the module's second identity resource, yet it is reported
// as not installed: only the first identity names the add-on.
TEST_F(AddOnRegistryTest, ModuleCommandCallsFindTheDeclaredHandler) {
    std::vector<std::string> seen;
    calls = &seen;
    const GSType kx01 = FourCharCode("KX01");
    const GSType kx07 = FourCharCode("KX07");
    const GSType kx08 = FourCharCode("KX08");
    ASSERT_EQ(ACAPI_ModuleCommand_Register(kx01, 1), NoError);
    ASSERT_EQ(ACAPI_ModuleCommand_Register(kx07, 1), NoError);
    ASSERT_EQ(ACAPI_ModuleCommand_Register(kx08, 1), NoError);
    ASSERT_EQ(ACAPI_ModuleCommand_InstallHandler(kx01, 1, CommandHandler), NoError);
    ASSERT_EQ(ACAPI_ModuleCommand_InstallHandler(kx08, 1, ThrowingHandler), NoError);

    API_ModulID own;
    ASSERT_EQ(ACAPI_GetOwnIdentity(&own), NoError);
    EXPECT_EQ(own.developerID, 7u);  // the module's first identity resource
    EXPECT_EQ(own.localID, 9u);
    const API_ModulID other{1, 2};
    char area = 0;
    const struct {
        API_ModulID mdid;
        GSType code;
        Int32 version;
        GSErrCode expected;
    } cases[] = {
        {own, kx01, 1, 42},
        {own, kx01, 2, APIERR_MODULCMDNOTSUPPORTED},
        {own, FourCharCode("KX02"), 1, APIERR_MODULCMDNOTSUPPORTED},
        {own, kx07, 1, APIERR_MODULCMDNOHANDLER},
        {own, kx08, 1, APIERR_GENERAL},  // an exception never crosses into the host
        {other, kx01, 1, APIERR_MODULNOTINSTALLED},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ACAPI_ModuleCommand_Call(&c.mdid, c.code, c.version, nullptr, &area, true),
                  c.expected)
            << vhost::FourCharCodeText(c.code) << " v" << c.version;
    }
    // Of the six cases only the first ran CommandHandler, so exactly one call was recorded.
    EXPECT_EQ(seen, Entries{"handler with result area, silent on"});
    EXPECT_EQ(vhost::Recorded(vhost::channel::Command)[0], "KX01 v1 -> 42");
    EXPECT_EQ(vhost::Recorded(vhost::channel::Debug),
              Entries{"exception left module command KX08 v1: inside"});
    calls = nullptr;
}

// The completion callback is a captureless lambda, so it can reach only statics. That is why
// completed and completedList are static and completed is reset at the start of each run.
TEST_F(AddOnRegistryTest, QueuedCallRunsFromTheLoopAfterThePosterReturned) {
    std::vector<std::string> seen;
    calls = &seen;
    const GSType kx10 = FourCharCode("KX10");
    ASSERT_EQ(ACAPI_ModuleCommand_Register(kx10, 1), NoError);
    ASSERT_EQ(ACAPI_ModuleCommand_InstallHandler(kx10, 1, CommandHandler), NoError);
    API_ModulID own;
    ASSERT_EQ(ACAPI_GetOwnIdentity(&own), NoError);

    static GSErrCode completed = NoError;
    static GSHandle completedList = nullptr;
    completed = NoError;
    GSHandle list = nullptr;
    ASSERT_EQ(ACAPI_ModuleCommand_CreateParamList(&list), NoError);
    // The count is taken after the list exists. Dropping by one once the loop has run shows that
    // the dispose in the callback freed the list.
    const Int64 handles = BMGetLiveHandleCount();
    ASSERT_EQ(
        ACAPI_ModuleCommand_CallFromEventLoop(&own, kx10, 1, list, true,
                                              [](GSHandle params, GSErrCode result) {
                                                  completed = result;
                                                  completedList = params;
                                                  ACAPI_ModuleCommand_DisposeParamList(&params);
                                              }),
        NoError);
    // Posting only queues the call, so nothing runs until the loop is driven. RunUntilIdle then
    // reports one task, and the queued call passes no result area to the handler.
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(Loop().RunUntilIdle(), 1u);
    EXPECT_EQ(seen, Entries{"handler without result area, silent on"});
    EXPECT_EQ(completed, 42);
    EXPECT_EQ(completedList, list);
    EXPECT_EQ(BMGetLiveHandleCount(), handles - 1);

    // Refused at once: nothing is queued and the caller keeps its list.
    const API_ModulID other{1, 2};
    // Both refusals pass a null list and a null callback. No call is queued, so nothing is left
    // for the loop.
    EXPECT_EQ(ACAPI_ModuleCommand_CallFromEventLoop(&other, kx10, 1, nullptr, true, nullptr),
              APIERR_MODULNOTINSTALLED);
    EXPECT_EQ(ACAPI_ModuleCommand_CallFromEventLoop(&own, FourCharCode("KX11"), 1, nullptr, true,
                                                    nullptr),
              APIERR_MODULCMDNOTSUPPORTED);
    EXPECT_EQ(Loop().GetPendingCount(), 0u);
    calls = nullptr;
}

// ElementHandler and SelectionHandler dereference this without checking it, so a test must point
// it at a live vector first.
std::vector<std::string>* events = nullptr;

GSErrCode ProjectHandler(API_NotifyEventID event, Int32 param) {
    events->push_back("project " + std::to_string(event) + " " + std::to_string(param));
    return NoError;
}

// On a New event it attaches an observer to the new element, so later edit and delete events for
// that element reach the handler. It returns NOTSUPPORTED for notification ids above 5, which the
// Notify channel records.
GSErrCode ElementHandler(const API_NotifyElementType* event) {
    events->push_back("element " + std::to_string(event->notifID) + " type " +
                      std::to_string(event->elemHead.type.typeID));
    if (event->notifID == APINotifyElement_New)
        ACAPI_Element_AttachObserver(event->elemHead.guid, 0);
    return event->notifID <= 5 ? NoError : APIERR_NOTSUPPORTED;
}

GSErrCode SelectionHandler(const API_Neig* neig) {
    events->push_back("selection " + std::to_string(neig->neigID));
    return NoError;
}

// The expected trace: only New and Open of the four project events arrive, recorded as 1 and 4.
// The caught object yields element 1. Selecting both yields one selection line. Editing the object
// yields element 4. Deleting the wall changes the selection, and deleting the object empties it
// (selection 0) before its delete event, element 5. The directly delivered id 9 follows, then a
// single front-window event.
TEST_F(AddOnRegistryTest, NotificationsReachTheHandlersThatAskedForThem) {
    std::vector<std::string> seen;
    events = &seen;
    ASSERT_EQ(ACAPI_ProjectOperation_CatchProjectEvent(0x80007, ProjectHandler), NoError);
    ASSERT_EQ(ACAPI_Notification_InstallElementObserver(ElementHandler), NoError);
    API_ElemType objects;
    objects.typeID = API_ObjectID;
    ASSERT_EQ(ACAPI_Notification_CatchNewElement(&objects, ElementHandler), NoError);
    ASSERT_EQ(ACAPI_Notification_CatchSelectionChange(SelectionHandler), NoError);

    for (API_NotifyEventID e : {APINotify_New, APINotify_Save, APINotify_Open, APINotify_Close}) {
        Registry().FireProjectEvent(e, 5);
    }
    vhost::ElementSpec wallSpec;
    wallSpec.type = API_WallID;
    const GS::Guid wall = Model().AddElement(wallSpec);  // no catcher for walls
    vhost::ElementSpec objectSpec;
    objectSpec.type = API_ObjectID;
    const GS::Guid object = Model().AddElement(objectSpec);  // caught; the handler observes it
    Model().AddToSelection({wall, object});
    Model().AddToSelection({object});  // no change, no notification
    EXPECT_TRUE(Model().ChangeElement(wall, APINotifyElement_Change));  // not observed
    EXPECT_TRUE(Model().ChangeElement(object, APINotifyElement_Edit));
    EXPECT_TRUE(Model().DeleteElement(wall));    // leaves the selection
    EXPECT_TRUE(Model().DeleteElement(object));  // observed
    API_NotifyElementType odd;
    odd.notifID = 9;
    Registry().DeliverElementEvent(odd);
    // The front window changing is the project event 0x80000.
    Model().SetFrontWindow(APIWind_3DModelID);
    // The front window is already the 3D window, so the second call fires no project event.
    Model().SetFrontWindow(APIWind_3DModelID);

    EXPECT_EQ(seen, (Entries{"project 1 5", "project 4 5", "element 1 type 6", "selection 1001",
                             "element 4 type 6", "selection 1006", "selection 0",
                             "element 5 type 6", "element 9 type 0", "project 524288 0"}));
    EXPECT_EQ(vhost::Recorded(vhost::channel::Notify)[8],
              "element event 9 type 0 "
              "00000000-0000-0000-0000-000000000000 -> " +
                  std::to_string(APIERR_NOTSUPPORTED));

    // Removing installations: nothing more arrives.
    seen.clear();
    // A null handler removes the installation. Afterwards neither the Open event nor the selection
    // change is delivered.
    ACAPI_ProjectOperation_CatchProjectEvent(0x80007, nullptr);
    ACAPI_Notification_CatchSelectionChange(nullptr);
    Registry().FireProjectEvent(APINotify_Open, 0);
    Model().AddToSelection({Model().AddElement(wallSpec)});
    EXPECT_TRUE(seen.empty());
    events = nullptr;
}

// ---- Starting an add-on: the order of the entry points and what stops it.

struct Script {
    // Each field scripts what one fake entry point does. The case table fills them positionally in
    // this order.
    API_AddonType type = APIAddon_Normal;
    GSErrCode registerResult = NoError;
    GSErrCode initializeResult = NoError;
    bool throwInInitialize = false;
};
// The fakes are plain function pointers, so they share this state with the test through globals.
Script script;
std::vector<std::string> order;

// Sets the add-on name before anything can fail. The test expects "Fake" in the returned
// environment whichever step stopped the start.
API_AddonType FakeCheck(API_EnvirParams* envir) {
    order.push_back("CheckEnvironment");
    envir->addOnInfo.name = "Fake";
    return script.type;
}
GSErrCode FakeRegister() {
    order.push_back("RegisterInterface");
    return script.registerResult;
}
GSErrCode FakeInitialize() {
    order.push_back("Initialize");
    // The host turns this exception into APIERR_GENERAL and records its message on the Debug
    // channel.
    if (script.throwInInitialize) throw GS::GSException("metadata", -7003);
    return script.initializeResult;
}
GSErrCode FakeFreeData() {
    order.push_back("FreeData");
    return NoError;
}

// When the add-on declines registration, only CheckEnvironment runs. When RegisterInterface fails,
// FreeData is not called. When Initialize fails or throws, FreeData follows it.
TEST_F(AddOnRegistryTest, StartCallsTheEntryPointsInOrderAndStopsWhereTheyFail) {
    const vhost::EntryPoints entryPoints{FakeCheck, FakeRegister, FakeInitialize, FakeFreeData};
    const struct {
        const char* what;
        Script script;
        bool running;
        Entries order;
    } cases[] = {
        {"normal", {}, true, {"CheckEnvironment", "RegisterInterface", "Initialize"}},
        {"not registered", {APIAddon_DontRegister}, false, {"CheckEnvironment"}},
        {"register fails",
         {APIAddon_Normal, APIERR_GENERAL},
         false,
         {"CheckEnvironment", "RegisterInterface"}},
        {"initialize fails",
         {APIAddon_Normal, NoError, APIERR_BADPARS},
         false,
         {"CheckEnvironment", "RegisterInterface", "Initialize", "FreeData"}},
        {"initialize throws",
         {APIAddon_Normal, NoError, NoError, true},
         false,
         {"CheckEnvironment", "RegisterInterface", "Initialize", "FreeData"}},
    };
    for (const auto& c : cases) {
        script = c.script;
        order.clear();
        // Clears the records between cases, so the Debug check sees only the lines from the
        // throwing case.
        vhost::ClearAllRecorded();
        const vhost::StartResult result = vhost::StartAddOn(entryPoints);
        EXPECT_EQ(result.running, c.running) << c.what;
        EXPECT_EQ(order, c.order) << c.what;
        EXPECT_EQ(result.environment.addOnInfo.name, GS::UniString("Fake")) << c.what;
        if (c.script.throwInInitialize) {
            EXPECT_EQ(result.initializeResult, APIERR_GENERAL);
            EXPECT_EQ(vhost::Recorded(vhost::channel::Debug),
                      Entries{"exception left Initialize: metadata"});
        }
    }
    order.clear();
    // Stopping calls only FreeData.
    EXPECT_EQ(vhost::StopAddOn(entryPoints), NoError);
    EXPECT_EQ(order, Entries{"FreeData"});
}

TEST_F(AddOnRegistryTest, KeepInMemoryAndClearOnUnload) {
    EXPECT_EQ(ACAPI_KeepInMemory(true), NoError);
    EXPECT_TRUE(Registry().GetKeepInMemory());
    ASSERT_EQ(ACAPI_MenuItem_RegisterMenu(32500, 32520, MenuCode_UserDef, 0), NoError);
    ASSERT_EQ(ACAPI_ModuleCommand_Register(FourCharCode("KX01"), 1), NoError);
    // Clear empties the menus and commands and turns keep-in-memory off. The AddOn channel still
    // holds the "keep in memory on" line written before the Clear.
    Registry().Clear();
    EXPECT_TRUE(Registry().Menus().empty());
    EXPECT_TRUE(Registry().Commands().empty());
    EXPECT_FALSE(Registry().GetKeepInMemory());
    EXPECT_EQ(vhost::Recorded(vhost::channel::AddOn)[0], "keep in memory on");
}

}  // namespace
