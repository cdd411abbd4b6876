#pragma once

#include "ACAPI/APIGuid.hpp"
#include "GSRoot/Definitions.hpp"
#include "GSRoot/UniString.hpp"

// The project navigator: maps of items (views, layouts, folders), each map a tree.

using API_NavigatorMapID = Int32;
constexpr API_NavigatorMapID API_ProjectMap = 1;
constexpr API_NavigatorMapID API_PublicViewMap = 2;
constexpr API_NavigatorMapID API_LayoutMap = 4;

using API_NavigatorItemTypeID = Int32;
constexpr API_NavigatorItemTypeID API_UndefinedNavItem = 0;  // a map's root
constexpr API_NavigatorItemTypeID API_StoryNavItem = 1;
constexpr API_NavigatorItemTypeID API_PerspectiveNavItem = 5;
constexpr API_NavigatorItemTypeID API_AxonometryNavItem = 6;
constexpr API_NavigatorItemTypeID API_FolderNavItem = 13;
constexpr API_NavigatorItemTypeID API_LayoutNavItem = 14;

// One navigator item. Value-initialise it (`API_NavigatorItem item{};`) before filling it.
struct API_NavigatorItem {
    API_Guid guid{};
    API_NavigatorMapID mapId = 0;
    API_NavigatorItemTypeID itemType = API_UndefinedNavItem;
    GS::UniString uName;  // the item's name
    char uiId[256] = {};  // the number or code the user gave the view; may be empty
};

// Reads the item `guid` names in map item->mapId (set it before the call) into *item.
// APIERR_BADID when that map holds no such item.
GSErrCode ACAPI_Navigator_GetNavigatorItem(const API_Guid* guid, API_NavigatorItem* item);
