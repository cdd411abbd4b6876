// The add-on's resources as the host sees them once its loader took them from the resource
// description the module file carries.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ACAPI/AddOn.hpp"
#include "GSRoot/detail/ResourceModules.hpp"
#include "Host/detail/ModuleResources.hpp"
#include "Resources/AddOnResources.hpp"

using namespace mirlec::resources;

namespace {

// String list indices run from 1 to the count. A failed read is flagged, but its text is still
// pushed, so positions keep lining up with the expected list.
std::vector<std::string> Strings(GSResModule module, GSResID id) {
    std::vector<std::string> items;
    const Int32 count = RSGetStringListCount(id, module);
    for (Int32 index = 1; index <= count; ++index) {
        GS::UniString text;
        EXPECT_TRUE(RSGetIndString(&text, id, index, module));
        items.push_back(text.ToUtf8());
    }
    return items;
}

}  // namespace

// Loading the same description a second time returns the same module, and the add-on's own module
// is that one. The identity must carry nonzero developer and local ids.
TEST(AddOnResources, StringListsNameTheAddOnItsMenuAndPrompts) {
    const GSResModule module = vhost::LoadResourceDescriptionFile(VESSIK_ADDON_RESOURCES);
    ASSERT_NE(module, InvalidResModule);
    EXPECT_EQ(ACAPI_GetOwnResModule(), module);
    EXPECT_EQ(vhost::LoadResourceDescriptionFile(VESSIK_ADDON_RESOURCES), module);

    EXPECT_EQ(Strings(module, AddOnInfoStrings),
              (std::vector<std::string>{"Quenlar Vessik", "2.1.3"}));
    EXPECT_EQ(
        Strings(module, MenuStrings),
        (std::vector<std::string>{"Quenlar", "Quenlar Vessik", "Login^ES^EE^EI^ED^EW^E3^EL",
                                  "Publish^ES^EE^EI^ED^EW^E3^EL", "Help^ES^EE^EI^ED^EW^E3^EL"}));
    EXPECT_EQ(Strings(module, MenuPromptStrings),
              (std::vector<std::string>{"Quenlar", "Quenlar Vessik", "Login", "Publish", "Help"}));

    RSModuleIdentity identity;
    ASSERT_TRUE(RSGetModuleIdentity(&identity, RSFirstIdentity, module));
    EXPECT_EQ(identity.id, ModuleIdentity);
    EXPECT_NE(identity.developerId, 0u);
    EXPECT_NE(identity.localId, 0u);
}

// Both dialogs are 250 by 150. The palette's browser item at (1,1), 248 wide, leaves 1 on each
// side (1+248+1=250) and ends at 147 in height. The dialog's item at (2,2), 246 wide, leaves 2 on
// each side and ends at 148.
TEST(AddOnResources, DialogsHoldOneBrowserControlInTheirFrame) {
    const GSResModule module = vhost::LoadResourceDescriptionFile(VESSIK_ADDON_RESOURCES);
    const struct {
        GSResID id;
        Int32 x, y, width, height;
    } cases[] = {{BrowserPaletteDialog, 1, 1, 248, 146}, {BrowserDialog, 2, 2, 246, 146}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        RSDialogDescription dialog;
        ASSERT_TRUE(RSGetDialogDescription(&dialog, c.id, module));
        EXPECT_EQ(dialog.title, "Quenlar Vessik");
        EXPECT_EQ(dialog.width, 250);
        EXPECT_EQ(dialog.height, 150);
        ASSERT_EQ(dialog.items.size(), 1u);
        EXPECT_EQ(dialog.items[0].kind, "browser");
        EXPECT_EQ(dialog.items[0].x, c.x);
        EXPECT_EQ(dialog.items[0].y, c.y);
        EXPECT_EQ(dialog.items[0].width, c.width);
        EXPECT_EQ(dialog.items[0].height, c.height);
    }
}
