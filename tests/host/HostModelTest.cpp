/*
 * Checks the host's model of elements, selection, navigator items and views through the ACAPI
 * calls it answers. The fixture adds elements of a type and layer through Model, builds selection
 * records whose kind is APINeig_FirstElemKind plus the type given, and reads the selection back as
 * guids. The tests cover headers and per-type element lists under layer filters, and lookups in
 * any order and across deletions. They also cover selection order and whole-record rejection,
 * injected failures on each model call, opening navigator views with GOVW, restoring a saved 3D
 * camera, and 22-character IFC global ids.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ACAPI/APIErrors.hpp"
#include "ACAPI/Automation.hpp"
#include "ACAPI/Element.hpp"
#include "ACAPI/Navigator.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "Host/detail/HostChannels.hpp"
#include "Host/detail/HostLog.hpp"
#include "Host/detail/Model.hpp"
#include "Testing/detail/HostTest.hpp"

namespace {

class HostModelTest : public vhost::testing::HostTest {
protected:
    // The model belongs to the host that the fixture keeps for each test.
    vhost::Model& Model() { return TheHost().GetModel(); }

    // Add puts the element on layer 1 unless told otherwise and answers the new element's guid.
    GS::Guid Add(API_ElemTypeID type, Int32 layer = 1) {
        vhost::ElementSpec spec;
        spec.type = type;
        spec.layer = layer;
        return Model().AddElement(spec);
    }

    // The kind is computed from the type passed in, so a type that differs from the element's own
    // makes a record that Select refuses.
    static API_Neig NeigOf(const GS::Guid& guid, API_ElemTypeID type) {
        API_Neig neig;
        neig.guid = GSGuid2APIGuid(guid);
        neig.neigID = APINeig_FirstElemKind + type;
        return neig;
    }

    // Selected ignores the call's error code, so an empty selection gives an empty vector.
    std::vector<GS::Guid> Selected() {
        API_SelectionInfo info;
        GS::Array<API_Neig> neigs;
        ACAPI_Selection_Get(&info, &neigs, false, false);
        std::vector<GS::Guid> guids;
        for (const API_Neig& n : neigs) guids.push_back(APIGuid2GSGuid(n.guid));
        return guids;
    }
};

TEST_F(HostModelTest, HeadersAndElementListsByType) {
    const GS::Guid wall = Add(API_WallID, 2);
    const GS::Guid object1 = Add(API_ObjectID);
    const GS::Guid object2 = Add(API_ObjectID, 3);
    // Type 70 has no selection kind (see the checks below), yet elements of it are still listed.
    const GS::Guid odd = Add(70);

    API_Elem_Head head;
    head.guid = GSGuid2APIGuid(wall);
    ASSERT_EQ(ACAPI_Element_GetHeader(&head), NoError);
    EXPECT_EQ(head.type.typeID, API_WallID);
    EXPECT_EQ(head.layer, 2);
    head.guid = APIGuidFromString("0A0B0C0D-0000-0000-0000-000000000001");
    // An unknown guid answers APIERR_BADID; head.guid keeps the parsed value, whose first byte is
    // 0x0A and last byte 0x01, and it converts back to the same text.
    EXPECT_EQ(ACAPI_Element_GetHeader(&head), APIERR_BADID);
    EXPECT_EQ(head.guid.bytes[0], 0x0A);
    EXPECT_EQ(head.guid.bytes[15], 0x01);
    EXPECT_EQ(APIGuidToString(head.guid).ToUtf8(), "0A0B0C0D-0000-0000-0000-000000000001");
    EXPECT_EQ(APIGuid2GSGuid(GSGuid2APIGuid(wall)), wall);

    // Hiding layer 3 removes object2 from the APIFilt_OnVisLayer list but not from the
    // APIFilt_None list.
    Model().SetLayerShown(3, false);
    API_ElemType objects;
    objects.typeID = API_ObjectID;
    const struct {
        API_ElemFilterFlags filter;
        std::vector<GS::Guid> expected;
    } cases[] = {{APIFilt_None, {object1, object2}}, {APIFilt_OnVisLayer, {object1}}};
    for (const auto& c : cases) {
        GS::Array<API_Guid> list;
        ASSERT_EQ(ACAPI_Element_GetElemList(objects, &list, c.filter, nullptr), NoError);
        std::vector<GS::Guid> got;
        for (const API_Guid& g : list) got.push_back(APIGuid2GSGuid(g));
        EXPECT_EQ(got, c.expected) << c.filter;
    }
    // No renovation filters here: naming one is refused, not ignored.
    GS::Array<API_Guid> filtered;
    const API_Guid renovationFilter = GSGuid2APIGuid(GS::Guid::Generate());
    // Any renovation filter that is not null is refused with APIERR_BADPARS.
    EXPECT_EQ(ACAPI_Element_GetElemList(objects, &filtered, APIFilt_None, &renovationFilter),
              APIERR_BADPARS);
    // Deleted elements leave the list; copies join it at the end, in creation order.
    const GS::Guid copy = Model().CopyElement(object1);
    ASSERT_TRUE(Model().DeleteElement(object1));
    const GS::Guid object3 = Add(API_ObjectID);
    // Worked: with object1 deleted, the list is object2, then copy, then object3, in creation
    // order.
    EXPECT_EQ(Model().ElementsOfType(objects, APIFilt_None),
              (std::vector<GS::Guid>{object2, copy, object3}));
    API_ElemType walls;
    walls.typeID = API_WallID;
    EXPECT_EQ(Model().ElementsOfType(walls, APIFilt_None), std::vector<GS::Guid>{wall});
    API_ElemType none;
    // No elements of type 8 exist, so its list is empty.
    none.typeID = 8;
    EXPECT_TRUE(Model().ElementsOfType(none, APIFilt_None).empty());
    // The elements made after a deleted one are still found with their own data: the filters
    // read the right element, and deleting the first and the last leaves the others listed.
    API_ElemType odds;
    odds.typeID = 70;
    // object2 is on hidden layer 3, while copy and object3 are on visible layers.
    EXPECT_EQ(Model().ElementsOfType(objects, APIFilt_OnVisLayer),
              (std::vector<GS::Guid>{copy, object3}));
    EXPECT_EQ(Model().ElementsOfType(odds, APIFilt_None), std::vector<GS::Guid>{odd});
    ASSERT_TRUE(Model().DeleteElement(wall));
    ASSERT_TRUE(Model().DeleteElement(object3));
    EXPECT_TRUE(Model().ElementsOfType(walls, APIFilt_None).empty());
    EXPECT_EQ(Model().ElementsOfType(objects, APIFilt_None),
              (std::vector<GS::Guid>{object2, copy}));
    EXPECT_EQ(Model().ElementsOfType(objects, APIFilt_OnVisLayer), std::vector<GS::Guid>{copy});
    EXPECT_EQ(Model().ElementsOfType(odds, APIFilt_None), std::vector<GS::Guid>{odd});
    const GS::Guid wall2 = Add(API_WallID);
    // A wall added after every wall was deleted is listed alone.
    EXPECT_EQ(Model().ElementsOfType(walls, APIFilt_None), std::vector<GS::Guid>{wall2});

    // Selection kinds exist for the element types 1 to 69 only.
    const struct {
        API_ElemTypeID type;
        GSErrCode expected;
    } kinds[] = {
        {0, APIERR_BADELEMENTTYPE}, {1, NoError}, {69, NoError}, {70, APIERR_BADELEMENTTYPE}};
    // Both bounds are checked: 0 and 70 are refused, while 1 and 69 map to APINeig_FirstElemKind
    // plus the type.
    for (const auto& k : kinds) {
        API_ElemType type;
        type.typeID = k.type;
        API_NeigID neig = APINeig_None;
        EXPECT_EQ(ACAPI_Element_ElemTypeToNeigID(type, &neig), k.expected) << k.type;
        if (k.expected == NoError) {
            EXPECT_EQ(neig, APINeig_FirstElemKind + k.type);
        }
    }
    // odd was never deleted, so the model still finds it.
    EXPECT_FALSE(Model().FindElement(odd) == nullptr);
}

// Lookups in listing order take a shortcut through the listing; whatever the order, a lookup
// answers the element with that guid, or none once it is deleted.
TEST_F(HostModelTest, LookupsInAnyOrderFindTheirOwnElement) {
    constexpr API_ElemTypeID kTypes[] = {API_WallID, API_ObjectID, 8};
    std::map<GS::Guid, Int32> layerOf;  // each element on a layer of its own
    // n % 3 picks the type, so the listing (by type, then creation) differs from creation order,
    // and layer n marks element n so that finding the wrong element would show the wrong layer.
    for (Int32 n = 1; n <= 60; ++n) layerOf[Add(kTypes[n % 3], n)] = n;
    std::vector<GS::Guid> walk;
    for (const API_ElemTypeID type : kTypes) {
        API_ElemType listed;
        listed.typeID = type;
        for (const GS::Guid& guid : Model().ElementsOfType(listed, APIFilt_None)) {
            walk.push_back(guid);
        }
    }
    ASSERT_EQ(walk.size(), 60u);
    const auto expectFound = [&](const GS::Guid& guid, const char* order) {
        const vhost::Element* element = Model().FindElement(guid);
        ASSERT_NE(element, nullptr) << order;
        EXPECT_EQ(element->guid, guid) << order;
        EXPECT_EQ(element->layer, layerOf.at(guid)) << order;
    };
    for (const GS::Guid& guid : walk) {
        // Repeated lookups of one guid must keep answering that same element.
        for (int again = 0; again < 3; ++again) expectFound(guid, "in listing order");
    }
    for (std::size_t i = 0; i < walk.size(); i += 2) expectFound(walk[i], "every other one");
    for (auto it = walk.rbegin(); it != walk.rend(); ++it) expectFound(*it, "backwards");
    // 37 and 60 share no factor, so i*37 % 60 visits each index once in a scattered order; for
    // example i=1 gives 37 and i=2 gives 14.
    for (std::size_t i = 0; i < walk.size(); ++i) expectFound(walk[(i * 37) % 60], "scattered");

    // Elements deleted and added in the middle of a walk.
    for (std::size_t i = 0; i < walk.size(); ++i) {
        // At step 10, walk[11] is deleted and a new wall is added, so the walk reaches a deleted
        // guid at step 11 and FindElement must answer null for it.
        if (i == 10) {
            ASSERT_TRUE(Model().DeleteElement(walk[11]));
            layerOf.erase(walk[11]);
            layerOf[Add(API_WallID, 100)] = 100;
        }
        if (layerOf.count(walk[i]) == 0) {
            EXPECT_EQ(Model().FindElement(walk[i]), nullptr);
        } else {
            expectFound(walk[i], "with a deletion on the way");
        }
    }
}

TEST_F(HostModelTest, SelectionKeepsOrderAndRejectsBadRecordsWhole) {
    const GS::Guid wall = Add(API_WallID);
    const GS::Guid object = Add(API_ObjectID);
    API_SelectionInfo info;
    GS::Array<API_Neig> neigs;
    // An empty selection answers APIERR_NOSEL and API_SelEmpty.
    EXPECT_EQ(ACAPI_Selection_Get(&info, &neigs, false, false), APIERR_NOSEL);
    EXPECT_EQ(info.typeID, API_SelEmpty);

    EXPECT_EQ(
        ACAPI_Selection_Select({NeigOf(object, API_ObjectID), NeigOf(wall, API_WallID)}, true),
        NoError);
    // Adding an element that is already selected does not add it again, so the order stays object,
    // wall.
    EXPECT_EQ(ACAPI_Selection_Select({NeigOf(object, API_ObjectID)}, true), NoError);  // no twin
    EXPECT_EQ(Selected(), (std::vector<GS::Guid>{object, wall}));
    ASSERT_EQ(ACAPI_Selection_Get(&info, &neigs, false, false), NoError);
    EXPECT_EQ(info.sel_nElem, 2);
    // Records come back with the element's own kind.
    EXPECT_EQ(neigs[0].neigID, APINeig_FirstElemKind + API_ObjectID);
    // Neither restriction is modelled here: asking for one is refused, not ignored.
    EXPECT_EQ(ACAPI_Selection_Get(&info, &neigs, true, false), APIERR_BADPARS);
    EXPECT_EQ(ACAPI_Selection_Get(&info, &neigs, false, true), APIERR_BADPARS);

    const GS::Guid unknown = GS::Guid::Generate();
    // A single unknown guid fails the whole call with APIERR_BADID, so wall, though valid, stays
    // selected.
    EXPECT_EQ(
        ACAPI_Selection_Select({NeigOf(wall, API_WallID), NeigOf(unknown, API_WallID)}, false),
        APIERR_BADID);
    // A record whose kind is not the element's is refused with APIERR_BADPARS.
    EXPECT_EQ(ACAPI_Selection_Select({NeigOf(wall, API_ObjectID)}, false), APIERR_BADPARS);
    EXPECT_EQ(Selected().size(), 2u);  // nothing changed
    EXPECT_EQ(ACAPI_Selection_Select({NeigOf(object, API_ObjectID)}, false), NoError);
    EXPECT_EQ(Selected(), std::vector<GS::Guid>{wall});

    // Each zoom records the selection at that moment, {wall} and then nothing, and writes a View
    // line with the count.
    EXPECT_EQ(ACAPI_View_ZoomToSelected(), NoError);
    EXPECT_EQ(ACAPI_Selection_DeselectAll(), NoError);
    EXPECT_EQ(ACAPI_View_ZoomToSelected(), NoError);
    EXPECT_EQ(Model().Zooms(), (std::vector<std::vector<GS::Guid>>{{wall}, {}}));
    EXPECT_EQ(vhost::Recorded(vhost::channel::View),
              (std::vector<std::string>{"zoom to selection: 1 elements",
                                        "zoom to selection: 0 elements"}));
}

TEST_F(HostModelTest, EveryModelCallAnswersItsInjectedFailure) {
    const GS::Guid wall = Add(API_WallID);
    Model().AddToSelection({wall});
    API_Elem_Head head;
    head.guid = GSGuid2APIGuid(wall);
    API_SelectionInfo info;
    GS::Array<API_Neig> neigs;
    GS::Array<API_Guid> list;
    API_NeigID neig = 0;
    API_WindowInfo window;
    API_NavigatorItem item{};
    const API_Guid guid = head.guid;
    const struct {
        const char* operation;
        std::function<GSErrCode()> call;
    } cases[] = {
        {"ACAPI_Element_GetHeader", [&] { return ACAPI_Element_GetHeader(&head); }},
        {"ACAPI_Element_GetElemList",
         [&] { return ACAPI_Element_GetElemList(head.type, &list, APIFilt_None, nullptr); }},
        {"ACAPI_Element_ElemTypeToNeigID",
         [&] { return ACAPI_Element_ElemTypeToNeigID(head.type, &neig); }},
        {"ACAPI_Element_AttachObserver", [&] { return ACAPI_Element_AttachObserver(guid, 0); }},
        {"ACAPI_Selection_Get", [&] { return ACAPI_Selection_Get(&info, &neigs, false, false); }},
        {"ACAPI_Selection_DeselectAll", [&] { return ACAPI_Selection_DeselectAll(); }},
        {"ACAPI_Selection_Select", [&] { return ACAPI_Selection_Select({}, true); }},
        {"ACAPI_View_ZoomToSelected", [&] { return ACAPI_View_ZoomToSelected(); }},
        {"ACAPI_Window_GetCurrentWindow", [&] { return ACAPI_Window_GetCurrentWindow(&window); }},
        {"ACAPI_Navigator_GetNavigatorItem",
         [&] { return ACAPI_Navigator_GetNavigatorItem(&guid, &item); }},
    };
    // Each injection is answered by its own operation's next call with APIERR_MEMFULL.
    for (const auto& c : cases) {
        vhost::InjectFailure(c.operation, APIERR_MEMFULL);
        EXPECT_EQ(c.call(), APIERR_MEMFULL) << c.operation;
    }
    EXPECT_EQ(Selected(), std::vector<GS::Guid>{wall});  // the failed deselect changed nothing
}

TEST_F(HostModelTest, NavigatorItemsAndOpeningTheirViews) {
    // A null parent puts the item at the top of its map.
    const GS::Guid folder =
        Model().AddNavigatorItem(API_PublicViewMap, GS::Guid(), API_FolderNavItem, "Folder");
    const GS::Guid view3d = Model().AddNavigatorItem(API_PublicViewMap, folder,
                                                     API_PerspectiveNavItem, "North view", "A-01");
    const GS::Guid layout =
        Model().AddNavigatorItem(API_LayoutMap, GS::Guid(), API_LayoutNavItem, "Ground Floor");
    // A parent from another map is refused, and the add answers a null guid.
    EXPECT_TRUE(Model().AddNavigatorItem(API_LayoutMap, folder, API_LayoutNavItem, "x").IsNull());
    EXPECT_EQ(Model().FindNavigatorItem(folder)->children, std::vector<GS::Guid>{view3d});

    API_NavigatorItem item{};
    item.mapId = API_PublicViewMap;
    const API_Guid viewGuid = GSGuid2APIGuid(view3d);
    ASSERT_EQ(ACAPI_Navigator_GetNavigatorItem(&viewGuid, &item), NoError);
    EXPECT_EQ(item.uName, GS::UniString("North view"));
    EXPECT_STREQ(item.uiId, "A-01");
    EXPECT_EQ(item.itemType, API_PerspectiveNavItem);
    API_NavigatorItem wrongMap{};
    wrongMap.mapId = API_LayoutMap;
    // The same guid asked for in another map answers APIERR_BADID.
    EXPECT_EQ(ACAPI_Navigator_GetNavigatorItem(&viewGuid, &wrongMap), APIERR_BADID);

    // "GOVW" opens a view: the front window follows the item's kind.
    const struct {
        GS::Guid item;
        GSErrCode expected;
        API_WindowTypeID kind;
    } opens[] = {{view3d, NoError, APIWind_3DModelID},
                 {layout, NoError, APIWind_LayoutID},
                 {GS::Guid::Generate(), APIERR_BADID, APIWind_LayoutID},
                 {folder, NoError, APIWind_FloorPlanID}};
    // An unknown guid fails and leaves the front window as the layout from the step before; a
    // folder opens the floor plan.
    for (const auto& o : opens) {
        const std::string text = o.item.ToUniString().ToUtf8();
        EXPECT_EQ(ACAPI_AutomationRequest("GOVW", text.c_str(), nullptr), o.expected) << text;
        API_WindowInfo window;
        ASSERT_EQ(ACAPI_Window_GetCurrentWindow(&window), NoError);
        EXPECT_EQ(window.typeID, o.kind) << text;
    }
}

TEST_F(HostModelTest, ASaved3DViewBringsItsCameraBackWhenOpened) {
    vhost::Window3D& window = Model().Get3DWindow();
    const GS::Guid north =
        Model().AddNavigatorItem(API_PublicViewMap, GS::Guid(), API_PerspectiveNavItem, "North");
    const GS::Guid plain =
        Model().AddNavigatorItem(API_PublicViewMap, GS::Guid(), API_AxonometryNavItem, "Plain");
    const GS::Guid folder =
        Model().AddNavigatorItem(API_PublicViewMap, GS::Guid(), API_FolderNavItem, "Folder");
    // The perspective camera set here is what north saves.
    ASSERT_TRUE(window.SetPerspective({10, 0, 2}, {0, 0, 0}, 45.0));
    EXPECT_TRUE(Model().Save3DView(north));
    // Only a view item saves a camera; a folder or an unknown guid is refused.
    EXPECT_FALSE(Model().Save3DView(folder));
    EXPECT_FALSE(Model().Save3DView(GS::Guid::Generate()));

    // The window is made parallel before north is opened again, so the perspective checks below
    // pass only if opening north brought its camera back.
    ASSERT_TRUE(window.SetParallel({0, 0, 0}, {0, 1, 0}, {0, 0, 1}, 5.0));
    // A view saved without a camera leaves the 3D window as it is.
    const std::string plainText = plain.ToUniString().ToUtf8();
    ASSERT_EQ(ACAPI_AutomationRequest("GOVW", plainText.c_str(), nullptr), NoError);
    EXPECT_FALSE(window.IsPerspective());

    const std::string northText = north.ToUniString().ToUtf8();
    ASSERT_EQ(ACAPI_AutomationRequest("GOVW", northText.c_str(), nullptr), NoError);
    ASSERT_TRUE(window.IsPerspective());
    const API_3DProjectionInfo projection = window.GetProjection();
    EXPECT_DOUBLE_EQ(projection.persp.pos.x, 10.0);
    // The saved position x of 10 and view cone of 45 come back.
    EXPECT_DOUBLE_EQ(projection.persp.viewCone, 45.0);
}

TEST_F(HostModelTest, IfcGlobalIdsAreTheGuidIn22Characters) {
    // Fixed pairs of guid text and its expected 22-character form, covering the lowest and the
    // highest guid.
    const struct {
        const char* guid;
        const char* ifc;
    } cases[] = {
        {"00000000-0000-0000-0000-000000000000", "0000000000000000000000"},
        {"FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF", "3$$$$$$$$$$$$$$$$$$$$$"},
        {"00000000-0000-0000-0000-00000000007F", "000000000000000000001$"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vhost::Model::IfcGlobalIdOf(GS::Guid(c.guid)).ToUtf8(), c.ifc) << c.guid;
    }
    vhost::ElementSpec spec;
    spec.type = API_WallID;
    // The element takes this given guid instead of a generated one, and its IFC id is stored when
    // it is added.
    spec.guid = GS::Guid("00000000-0000-0000-0000-00000000007F");
    ASSERT_FALSE(Model().AddElement(spec).IsNull());
    EXPECT_EQ(Model().FindElement(spec.guid)->ifcGlobalId, GS::UniString("000000000000000000001$"));
    // Adding a second element with the same guid answers a null guid.
    EXPECT_TRUE(Model().AddElement(spec).IsNull());  // a guid is used once
}

}  // namespace
