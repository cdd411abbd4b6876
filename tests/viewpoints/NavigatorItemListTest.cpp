// The navigator's views and layouts as flat lists of (name, guid), and their display names,
// against the stand-in host's navigator maps.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ACAPI/APIErrors.hpp"
#include "ACAPI/APIGuid.hpp"
#include "Host/detail/Host.hpp"
#include "Host/detail/Model.hpp"
#include "Navigator/NavigatorItemList.hpp"
#include "Navigator/NavigatorItemName.hpp"
#include "Testing/detail/HostTest.hpp"

namespace {

using Listed = std::vector<std::pair<std::string, GS::Guid>>;

class NavigatorItemListTest : public vhost::testing::HostTest {
protected:
    vhost::Model& Model() { return TheHost().GetModel(); }

    // An empty parent guid makes the item a top-level entry of the public view map, and an empty
    // uiId gives it no id text.
    GS::Guid Add(API_NavigatorItemTypeID type, const char* name, const GS::Guid& parent = {},
                 const char* uiId = "") {
        return Model().AddNavigatorItem(API_PublicViewMap, parent, type, name, uiId);
    }

    // Names are converted to UTF-8 and guids to GS::Guid, so a whole list can be compared with one
    // EXPECT_EQ.
    static Listed List(API_NavigatorItemTypeID type) {
        Listed listed;
        for (const auto& pair : GetNavigatorItemList(API_PublicViewMap, type))
            listed.emplace_back(pair.first.ToUtf8(), APIGuid2GSGuid(pair.second));
        return listed;
    }
};

TEST_F(NavigatorItemListTest, ListsOneTypeDepthFirstWithoutFolders) {
    const GS::Guid first = Add(API_PerspectiveNavItem, "Entrance");
    const GS::Guid folder = Add(API_FolderNavItem, "Studies");
    const GS::Guid nested = Add(API_PerspectiveNavItem, "Roof", folder);
    const GS::Guid deeper = Add(API_FolderNavItem, "Old", folder);
    const GS::Guid deepest = Add(API_PerspectiveNavItem, "Courtyard", deeper);
    const GS::Guid axonometry = Add(API_AxonometryNavItem, "Overview", folder);
    // The same name twice: both appear, each with its own guid.
    const GS::Guid twin = Add(API_PerspectiveNavItem, "Entrance");

    // Depth first: Roof and then Courtyard, which sits two folders down, come before the second
    // Entrance, because it was added after the Studies subtree. Folders are never listed, and the
    // axonometry is left out because only the asked type counts.
    EXPECT_EQ(
        List(API_PerspectiveNavItem),
        (Listed{
            {"Entrance", first}, {"Roof", nested}, {"Courtyard", deepest}, {"Entrance", twin}}));
    EXPECT_EQ(List(API_AxonometryNavItem), (Listed{{"Overview", axonometry}}));
    // No layout was added, so that list is empty.
    EXPECT_TRUE(List(API_LayoutNavItem).empty());
}

TEST_F(NavigatorItemListTest, AMapThatCannotBeReadListsNothing) {
    Add(API_PerspectiveNavItem, "Entrance");
    // A map the host has no set for.
    EXPECT_TRUE(GetNavigatorItemList(99, API_PerspectiveNavItem).IsEmpty());
    // An item whose children cannot be read still counts itself.
    API_NavigatorItem orphan{};
    orphan.itemType = API_PerspectiveNavItem;
    orphan.uName = "Lost";
    // The orphan is built by hand, so its children cannot be read; Build still lists the item
    // itself because it matches the asked type.
    const auto listed = NavigatorItemList::Build(orphan, API_PerspectiveNavItem);
    ASSERT_EQ(listed.GetSize(), 1u);
    EXPECT_EQ(listed[0].first.ToUtf8(), "Lost");
}

TEST_F(NavigatorItemListTest, DisplayNameIsTheIdTextABlankAndTheName) {
    const struct {
        const char* uiId;
        const char* name;
        const char* display;
    } rows[] = {
        {"A-01", "North view", "A-01 North view"},
        {"", "North view", "North view"},
        {"3D 2", "", "3D 2 "},
    };
    for (const auto& row : rows) {
        API_NavigatorItem item{};
        item.mapId = API_PublicViewMap;
        // The item is read back through the navigator call, so the display name comes from the
        // record the host holds, not from the test's row.
        const API_Guid guid =
            GSGuid2APIGuid(Add(API_PerspectiveNavItem, row.name, GS::Guid(), row.uiId));
        ASSERT_EQ(ACAPI_Navigator_GetNavigatorItem(&guid, &item), NoError);
        // An empty id text gives the name alone with no blank, but an empty name keeps the
        // trailing blank: "3D 2 ".
        EXPECT_EQ(GetNavigatorItemName(item).ToUtf8(), row.display) << row.uiId;
    }
}

}  // namespace
