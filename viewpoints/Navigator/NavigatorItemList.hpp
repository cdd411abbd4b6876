#pragma once

#include "ACAPI/Navigator.hpp"
#include "GSRoot/Array.hpp"
#include "GSRoot/Pair.hpp"
#include "GSRoot/UniString.hpp"

// The items of one type in a navigator tree, as (name, identifier) pairs: an item before its
// descendants, siblings in the navigator's order. A tree the host cannot read gives nothing.
using NavigatorItemPairs = GS::Array<GS::Pair<GS::UniString, API_Guid>>;

namespace NavigatorItemList {
NavigatorItemPairs Build(const API_NavigatorItem& item, API_NavigatorItemTypeID type);
}  // namespace NavigatorItemList

// The items of the type in the map's whole tree (set 1).
NavigatorItemPairs GetNavigatorItemList(const API_NavigatorMapID& mapId,
                                        API_NavigatorItemTypeID type);
