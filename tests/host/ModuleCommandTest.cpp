/*
 * Tests the host's parameter lists for module commands, its four-character codes and its resource
 * modules. A parameter list is created, filled with AddParameter, read back by 1-based index
 * through GetParameter and released with DisposeParamList. The memory manager's live-handle count
 * shows whether anything leaks. Resource modules are registered by name and then read through the
 * RS calls, using the handle the registration returned. vhost::InjectFailure forces the error
 * paths: the call right after it fails, and the calls that follow behave normally again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ACAPI/APIErrors.hpp"
#include "ACAPI/ModuleCommand.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "GSRoot/detail/ResourceModules.hpp"
#include "Host/detail/AddOnRegistry.hpp"
#include "Host/detail/HostLog.hpp"

namespace {

// Builds a pointer parameter. strncpy copies at most one byte less than the name field, and the
// value-initialised struct supplies the terminating zero, so a long name is cut short rather than
// left unterminated.
API_MDCLParameter Pointer(const char* name, void* value) {
    API_MDCLParameter par{};
    std::strncpy(par.name, name, sizeof par.name - 1);
    par.type = MDCLPar_pointer;
    par.ptr_par = value;
    return par;
}

TEST(ParamList, KeepsParametersInOrderWithTheirValues) {
    // This count is compared again after disposal, so any handle the list allocates and does not
    // release shows up as a difference.
    const Int64 before = BMGetLiveHandleCount();
    GSHandle list = nullptr;
    ASSERT_EQ(ACAPI_ModuleCommand_CreateParamList(&list), NoError);
    std::string text = "[\"a\"]";
    // The list stores the pointer value itself; it is later compared to &text, not to the string's
    // content.
    const API_MDCLParameter result = Pointer("result", &text);
    ASSERT_EQ(ACAPI_ModuleCommand_AddParameter(list, &result), NoError);
    API_MDCLParameter number{};
    std::strcpy(number.name, "count");
    number.type = MDCLPar_int;
    number.int_par = -5;
    number.index = 99;  // ignored
    // Indexes are assigned in the order of insertion, so this parameter becomes index 2 whatever
    // index it carried.
    ASSERT_EQ(ACAPI_ModuleCommand_AddParameter(list, &number), NoError);
    API_MDCLParameter word{};
    std::strcpy(word.name, "word");
    word.type = MDCLPar_string;
    std::strcpy(word.string_par, "hello");
    ASSERT_EQ(ACAPI_ModuleCommand_AddParameter(list, &word), NoError);

    Int32 count = 0;
    ASSERT_EQ(ACAPI_ModuleCommand_GetParamNum(list, &count), NoError);
    EXPECT_EQ(count, 3);
    // GetParameter reads the index the caller set, fills in name, type and value, and leaves that
    // index as it was.
    const struct {
        Int32 index;
        const char* name;
        API_MDCLParType type;
    } expected[] = {
        {1, "result", MDCLPar_pointer}, {2, "count", MDCLPar_int}, {3, "word", MDCLPar_string}};
    for (const auto& e : expected) {
        API_MDCLParameter par{};
        par.index = e.index;
        ASSERT_EQ(ACAPI_ModuleCommand_GetParameter(list, &par), NoError);
        EXPECT_STREQ(par.name, e.name);
        EXPECT_EQ(par.type, e.type);
        EXPECT_EQ(par.index, e.index);
    }
    // This second pass checks the values; return codes are not checked here because the same
    // indexes already succeeded above.
    API_MDCLParameter par{};
    par.index = 1;
    ACAPI_ModuleCommand_GetParameter(list, &par);
    EXPECT_EQ(par.ptr_par, &text);
    par.index = 2;
    ACAPI_ModuleCommand_GetParameter(list, &par);
    EXPECT_EQ(par.int_par, -5);
    par.index = 3;
    ACAPI_ModuleCommand_GetParameter(list, &par);
    EXPECT_STREQ(par.string_par, "hello");

    // Disposal must reset the caller's handle to null and return every handle the list held,
    // bringing the live count back to its starting value.
    EXPECT_EQ(ACAPI_ModuleCommand_DisposeParamList(&list), NoError);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(BMGetLiveHandleCount(), before);
}

TEST(ParamList, RejectsBadIndexesNamesAndForeignHandles) {
    GSHandle list = nullptr;
    ASSERT_EQ(ACAPI_ModuleCommand_CreateParamList(&list), NoError);
    const API_MDCLParameter first = Pointer("a", nullptr);
    ASSERT_EQ(ACAPI_ModuleCommand_AddParameter(list, &first), NoError);
    // With one parameter, the only valid index is 1. Zero, one past the end and a negative index
    // each give APIERR_BADINDEX.
    for (Int32 index : {0, 2, -1}) {
        API_MDCLParameter par{};
        par.index = index;
        EXPECT_EQ(ACAPI_ModuleCommand_GetParameter(list, &par), APIERR_BADINDEX) << index;
    }
    // A value-initialised parameter has an empty name, which is refused.
    API_MDCLParameter unnamed{};
    EXPECT_EQ(ACAPI_ModuleCommand_AddParameter(list, &unnamed), APIERR_BADNAME);
    API_MDCLParameter longName{};
    std::memset(longName.name, 'x', sizeof longName.name);  // no room for the terminating zero
    EXPECT_EQ(ACAPI_ModuleCommand_AddParameter(list, &longName), APIERR_BADNAME);

    // A plain handle is not a parameter list, and a null handle is not one either; both are
    // refused with APIERR_BADPARS. A refused dispose leaves the caller's handle untouched, so it
    // still has to be killed here.
    GSHandle foreign = BMAllocateHandle(64, ALLOCATE_CLEAR, 0);
    Int32 count = -1;
    EXPECT_EQ(ACAPI_ModuleCommand_GetParamNum(foreign, &count), APIERR_BADPARS);
    EXPECT_EQ(ACAPI_ModuleCommand_GetParamNum(nullptr, &count), APIERR_BADPARS);
    EXPECT_EQ(ACAPI_ModuleCommand_DisposeParamList(&foreign), APIERR_BADPARS);
    EXPECT_NE(foreign, nullptr);
    BMKillHandle(&foreign);

    // The injected error is returned by the next GetParamNum only. The call after it succeeds and
    // reports the single parameter.
    vhost::InjectFailure("ACAPI_ModuleCommand_GetParamNum", APIERR_GENERAL);
    EXPECT_EQ(ACAPI_ModuleCommand_GetParamNum(list, &count), APIERR_GENERAL);
    EXPECT_EQ(ACAPI_ModuleCommand_GetParamNum(list, &count), NoError);
    EXPECT_EQ(count, 1);
    // Released with the plain memory manager, a list leaves nothing behind either.
    BMKillHandle(&list);
}

// ParseFourCharCode accepts exactly four characters and refuses three or five. FourCharCodeText
// turns a code back into text, and the last two bytes of 0x4B580001u come back as question marks.
TEST(FourCharCodes, PackFirstCharacterHighest) {
    EXPECT_EQ(FourCharCode("KX01"), 0x4B583031u);
    GSType code = 0;
    EXPECT_TRUE(vhost::ParseFourCharCode("KX10", &code));
    EXPECT_EQ(vhost::FourCharCodeText(code), "KX10");
    EXPECT_FALSE(vhost::ParseFourCharCode("KX1", &code));
    EXPECT_FALSE(vhost::ParseFourCharCode("KX100", &code));
    EXPECT_EQ(vhost::FourCharCodeText(0x4B580001u), "KX??");
}

// Registration returns the handle that the RS calls take. FindResourceModule finds that handle by
// name, and LastResourceModule gives the most recent registration.
TEST(Resources, StringListsDialogsAndIdentitiesByModule) {
    const GSResModule module = vhost::RegisterResourceModule(
        RSModuleData{"resources-test",
                     {{32500, 3, 4}},
                     {{32000, {"Quenlar Vessik", "2.1.3"}}},
                     {{32600, "Create Issue", 515, 630, {{"browser", 0, 0, 515, 630, ""}}}}});
    ASSERT_NE(module, InvalidResModule);
    EXPECT_EQ(vhost::FindResourceModule("resources-test"), module);
    EXPECT_EQ(vhost::LastResourceModule(), module);

    // String indexes are 1-based. Index 0, an index past the list's two strings and an unknown
    // list id all return false and leave the output string as it was.
    const struct {
        GSResID list;
        Int32 index;
        bool found;
        const char* text;
    } cases[] = {{32000, 1, true, "Quenlar Vessik"},
                 {32000, 2, true, "2.1.3"},
                 {32000, 0, false, ""},
                 {32000, 3, false, ""},
                 {32001, 1, false, ""}};
    for (const auto& c : cases) {
        GS::UniString text("unchanged");
        EXPECT_EQ(RSGetIndString(&text, c.list, c.index, module), c.found)
            << c.list << "/" << c.index;
        EXPECT_EQ(text, GS::UniString(c.found ? c.text : "unchanged", CC_UTF8));
    }
    GS::UniString text;
    // A module handle that was never registered finds nothing.
    EXPECT_FALSE(RSGetIndString(&text, 32000, 1, module + 1000));
    // With a failure injected, RSGetIndString returns false even for an entry that exists.
    vhost::InjectFailure("RSGetIndString", APIERR_GENERAL);
    EXPECT_FALSE(RSGetIndString(&text, 32000, 1, module));

    RSDialogDescription dialog;
    ASSERT_TRUE(RSGetDialogDescription(&dialog, 32600, module));
    EXPECT_EQ(dialog.title, "Create Issue");
    EXPECT_EQ(dialog.width, 515);
    ASSERT_EQ(dialog.items.size(), 1u);
    EXPECT_EQ(dialog.items[0].kind, "browser");
    // An unknown dialog id returns false.
    EXPECT_FALSE(RSGetDialogDescription(&dialog, 32601, module));

    RSModuleIdentity identity;
    ASSERT_TRUE(RSGetModuleIdentity(&identity, RSFirstIdentity, module));
    EXPECT_EQ(identity.developerId, 3u);
    EXPECT_EQ(identity.localId, 4u);

    // Registering the name again replaces the resources and keeps the handle.
    EXPECT_EQ(
        vhost::RegisterResourceModule(RSModuleData{"resources-test", {}, {{32000, {"Other"}}}, {}}),
        module);
    // The new data replaces the old rather than merging with it: list 32000 now holds one string,
    // and the identity is gone because the new data has none.
    ASSERT_TRUE(RSGetIndString(&text, 32000, 1, module));
    EXPECT_EQ(text, GS::UniString("Other"));
    EXPECT_EQ(RSGetStringListCount(32000, module), 1);
    EXPECT_FALSE(RSGetModuleIdentity(&identity, RSFirstIdentity, module));
}

}  // namespace
