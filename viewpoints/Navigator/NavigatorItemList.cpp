/*
 * Walks a navigator tree depth-first from the root of the map's set, collecting the name and guid
 * of every item of the requested type.
 */
#include "Navigator/NavigatorItemList.hpp"

namespace NavigatorItemList {

NavigatorItemPairs Build(const API_NavigatorItem& item, API_NavigatorItemTypeID type) {
    NavigatorItemPairs list;
    GS::Array<API_NavigatorItem> children;
    // A node whose children cannot be read is treated as a leaf; its own entry is still added.
    if (ACAPI_Navigator_GetNavigatorChildrenItems(&item, &children) != NoError) children.Clear();
    if (item.itemType == type) list.Push(GS::Pair<GS::UniString, API_Guid>(item.uName, item.guid));
    // Each recursive call returns its own array, which is copied pair by pair into this one.
    for (const API_NavigatorItem& child : children)
        for (const auto& pair : Build(child, type)) list.Push(pair);
    return list;
}

}  // namespace NavigatorItemList

NavigatorItemPairs GetNavigatorItemList(const API_NavigatorMapID& mapId,
                                        API_NavigatorItemTypeID type) {
    API_NavigatorSet set{};
    set.mapId = mapId;
    const Int32 index = 1;
    ACAPI_Navigator_GetNavigatorSet(&set, &index);
    API_NavigatorItem root{};
    root.guid = set.rootGuid;
    root.mapId = mapId;
    return NavigatorItemList::Build(root, type);
}
