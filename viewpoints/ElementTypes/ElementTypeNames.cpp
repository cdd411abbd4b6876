/*
 * Holds the element types a viewpoint lists, each with its plural display name. The table is built
 * once from the constant kRows list into an ordered map and shared through a process-wide
 * singleton. Readers only query it: GetTypeIds gives every type number in key order, and GetName
 * answers one number.
 */
#include "ElementTypes/ElementTypeNames.hpp"

#include <memory>
#include <utility>

#include "Shared/Singleton.hpp"

namespace {

// Type id 28 has no row: its elements are never listed.
constexpr std::pair<API_ElemTypeID, const char*> kRows[] = {
    {1, "Walls"},
    {2, "Columns"},
    {3, "Beams"},
    {4, "Windows"},
    {5, "Doors"},
    {6, "Objects"},
    {7, "Lamps"},
    {8, "Slabs"},
    {9, "Roofs"},
    {10, "Meshes"},
    {11, "Dimensions"},
    {12, "Radial Dimensions"},
    {13, "Level Dimensions"},
    {14, "Angle Dimensions"},
    {15, "Texts"},
    {16, "Labels"},
    {17, "Zones"},
    {18, "Hatches"},
    {19, "Lines"},
    {20, "PolyLines"},
    {21, "Arcs"},
    {22, "Circles"},
    {23, "Splines"},
    {24, "Hotspots"},
    {25, "Cut Planes"},
    {26, "Cameras"},
    {27, "Camera Sets"},
    {29, "Section Elements"},
    {30, "Drawings"},
    {31, "Pictures"},
    {32, "Details"},
    {33, "Elevations"},
    {34, "Interior Elevations"},
    {35, "Worksheets"},
    {36, "Hotlinks"},
    {37, "Curtain Walls"},
    {38, "Curtain Wall Segments"},
    {39, "Curtain Wall Frames"},
    {40, "Curtain Wall Panels"},
    {41, "Curtain Wall Junctions"},
    {42, "Curtain Wall Accessories"},
    {43, "Shells"},
    {44, "Skylights"},
    {45, "Morphs"},
    {46, "Change Markers"},
    {47, "Stair"},
    {48, "Riser"},
    {49, "Tread"},
    {50, "StairStructure"},
    {51, "Railing"},
    {52, "RailingToprail"},
    {53, "RailingHandrail"},
    {54, "RailingRail"},
    {55, "RailingPost"},
    {56, "RailingInnerPost"},
    {57, "RailingBaluster"},
    {58, "RailingPanel"},
    {59, "RailingSegment"},
    {60, "RailingNode"},
    {61, "RailingBalusterSet"},
    {62, "RailingPattern"},
    {63, "RailingToprailEnd"},
    {64, "RailingHandrailEnd"},
    {65, "RailingRailEnd"},
    {66, "RailingToprailConnection"},
    {67, "RailingHandrailConnection"},
    {68, "RailingRailConnection"},
    {69, "RailingEndFinish"},
};

}  // namespace

// The constructor is private, so the factory uses new inside the lambda instead of make_shared.
// The returned raw pointer stays valid for as long as the singleton keeps its shared_ptr.
const ElementTypeNames* ElementTypeNames::GetInstance() {
    // Kept until the add-on is unloaded, as every singleton.
    return mirlec::shared::Singleton<ElementTypeNames>::Get(
               [] { return std::shared_ptr<ElementTypeNames>(new ElementTypeNames()); })
        .get();
}

ElementTypeNames::ElementTypeNames() {
    // try_emplace keeps the first row for an id, so a repeated id later in kRows would be ignored
    // rather than overwrite the name.
    for (const auto& [typeId, name] : kRows) names.try_emplace(typeId, name);
}

GS::Array<API_ElemTypeID> ElementTypeNames::GetTypeIds() const {
    GS::Array<API_ElemTypeID> typeIds;
    // std::map iterates by key, so the ids come out ascending: 1 to 27, then 29 to 69.
    for (const auto& row : names) typeIds.Push(row.first);
    return typeIds;
}

GS::UniString ElementTypeNames::GetName(API_ElemTypeID typeId) const {
    const auto row = names.find(typeId);
    // find is used instead of operator[] so that a lookup of an absent id such as 28 inserts
    // nothing and the method can stay const.
    return row == names.end() ? GS::UniString() : row->second;
}
