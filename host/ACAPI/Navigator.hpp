#pragma once

#include "ACAPI/APIGuid.hpp"
#include "ACAPI/Database.hpp"
#include "GSRoot/Array.hpp"
#include "GSRoot/Definitions.hpp"
#include "GSRoot/UniString.hpp"

// The project navigator: maps of items (views, layouts, folders), each map a tree. Main thread;
// failure injection under each function's name.

// Assumed: navigator items and views.
using API_NavigatorMapID = Int32;
constexpr API_NavigatorMapID API_ProjectMap = 1;
constexpr API_NavigatorMapID API_PublicViewMap = 2;
constexpr API_NavigatorMapID API_LayoutMap = 4;

// Assumed: navigator items and views.
using API_NavigatorItemTypeID = Int32;
constexpr API_NavigatorItemTypeID API_UndefinedNavItem = 0;  // a map's root
constexpr API_NavigatorItemTypeID API_StoryNavItem = 2;      // a story's floor plan
constexpr API_NavigatorItemTypeID API_SectionNavItem = 3;
constexpr API_NavigatorItemTypeID API_DetailDrawingNavItem = 4;
constexpr API_NavigatorItemTypeID API_PerspectiveNavItem = 5;
constexpr API_NavigatorItemTypeID API_AxonometryNavItem = 6;
constexpr API_NavigatorItemTypeID API_FolderNavItem = 13;
constexpr API_NavigatorItemTypeID API_LayoutNavItem = 14;
constexpr API_NavigatorItemTypeID API_ElevationNavItem = 20;

// One navigator item. Value-initialise it (`API_NavigatorItem item{};`) before filling it.
struct API_NavigatorItem {
    // Assumed: navigator items and views.
    API_Guid guid{};
    API_NavigatorMapID mapId = 0;
    API_NavigatorItemTypeID itemType = API_UndefinedNavItem;
    GS::UniString uName;  // the item's name
    char uiId[256] =
        {};  // the number or code the user gave the view, in the default code; may be empty
    // The database (and so the window) the item shows: a layout its own layout database
    // (APIWind_LayoutID, the layout's guid), a story's floor plan (APIWind_FloorPlanID, null),
    // a 3D view (APIWind_3DModelID, null), a section or elevation (APIWind_SectionID, the item's
    // guid). A layout made without a database has a null databaseUnId.
    API_DatabaseInfo db{};
    Int16 floorNum = 0;     // a story item: the story's index
    API_Guid linkedGuid{};  // a section or elevation item: the marker element it was cut from
};

// Assumed: navigator items and views.
// One set of a map. Sets are numbered from 1; set 1 of a map is the map's whole tree.
struct API_NavigatorSet {
    API_NavigatorMapID mapId = 0;  // in
    API_Guid rootGuid{};           // out: the root item (type API_UndefinedNavItem)
    GS::UniString name;            // out
};

// Assumed: navigator items and views.
// Reads the item `guid` names in map item->mapId (set it before the call) into *item.
// APIERR_BADID when that map holds no such item.
GSErrCode ACAPI_Navigator_GetNavigatorItem(const API_Guid* guid, API_NavigatorItem* item);

// Assumed: navigator items and views.
// Request "GNSE": set number *index of map set->mapId. APIERR_BADINDEX for a set the map has not.
GSErrCode ACAPI_Navigator_GetNavigatorSet(API_NavigatorSet* set, const Int32* index);

// Assumed: navigator items and views.
// Request "GNCI": the children of parent (its guid and mapId set; the root's guid from the set),
// in navigator order, replacing *items. APIERR_BADID for an item the map does not hold.
GSErrCode ACAPI_Navigator_GetNavigatorChildrenItems(const API_NavigatorItem* parent,
                                                    GS::Array<API_NavigatorItem>* items);
