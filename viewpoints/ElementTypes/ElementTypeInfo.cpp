/*
 * Describes single elements for the module's JSON reports. FromGuid reads an element's header and
 * keeps its guid text, type name and type number. WriteJson or ToJsonValue turn that into a
 * three-member object whose strings are copied into the caller's allocator. GetElemTypeIDName maps
 * type numbers to names through a fixed table, and CompactJsonText serialises any JSON value.
 */
#include "ElementTypes/ElementTypeInfo.hpp"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <array>

namespace {

// Indexed by type number, so entry n must name type n. The 70 entries cover numbers 0 to 69, and
// reordering a row would mislabel every type after it.
constexpr std::array<const char*, 70> ElemTypeNames = {
    "ZombieElemID",
    "WallID",
    "ColumnID",
    "BeamID",
    "WindowID",
    "DoorID",
    "ObjectID",
    "LampID",
    "SlabID",
    "RoofID",
    "MeshID",
    "DimensionID",
    "RadialDimensionID",
    "LevelDimensionID",
    "AngleDimensionID",
    "TextID",
    "LabelID",
    "ZoneID",
    "HatchID",
    "LineID",
    "PolyLineID",
    "ArcID",
    "CircleID",
    "SplineID",
    "HotspotID",
    "CutPlaneID",
    "CameraID",
    "CamSetID",
    "GroupID",
    "SectElemID",
    "DrawingID",
    "PictureID",
    "DetailID",
    "ElevationID",
    "InteriorElevationID",
    "WorksheetID",
    "HotlinkID",
    "CurtainWallID",
    "CurtainWallSegmentID",
    "CurtainWallFrameID",
    "CurtainWallPanelID",
    "CurtainWallJunctionID",
    "CurtainWallAccessoryID",
    "ShellID",
    "SkylightID",
    "MorphID",
    "ChangeMarkerID",
    "StairID",
    "RiserID",
    "TreadID",
    "StairStructureID",
    "RailingID",
    "RailingToprailID",
    "RailingHandrailID",
    "RailingRailID",
    "RailingPostID",
    "RailingInnerPostID",
    "RailingBalusterID",
    "RailingPanelID",
    "RailingSegmentID",
    "RailingNodeID",
    "RailingBalusterSetID",
    "RailingPatternID",
    "RailingToprailEndID",
    "RailingHandrailEndID",
    "RailingRailEndID",
    "RailingToprailConnectionID",
    "RailingHandrailConnectionID",
    "RailingRailConnectionID",
    "RailingEndFinishID",
};

}  // namespace

std::string GetElemTypeIDName(API_ElemTypeID type) {
    // The range check comes before indexing: -1 or 70 return "unknown" instead of reading outside
    // the array.
    if (type < 0 || static_cast<std::size_t>(type) >= ElemTypeNames.size()) return "unknown";
    return ElemTypeNames[static_cast<std::size_t>(type)];
}

ElementTypeInfo ElementTypeInfo::FromGuid(const API_Guid& guid) {
    ElementTypeInfo info;
    API_Elem_Head head{};
    head.guid = guid;
    if (ACAPI_Element_GetHeader(&head) != NoError) return info;
    info.guid = APIGuidToString(guid).ToUtf8();
    info.type = GetElemTypeIDName(head.type.typeID);
    info.typeId = std::to_string(head.type.typeID);
    return info;
}

void AddJsonMember(rapidjson::Value& object, const char* key, const std::string& value,
                   JsonAllocator& allocator) {
    // StringRef does not copy the key, so it must outlive the document, as string literals do. The
    // value is copied through the allocator with its explicit length, so zero bytes inside it are
    // kept.
    object.AddMember(
        rapidjson::StringRef(key),
        rapidjson::Value(value.data(), static_cast<rapidjson::SizeType>(value.size()), allocator),
        allocator);
}

void ElementTypeInfo::WriteJson(rapidjson::Value& value, JsonAllocator& allocator) const {
    // SetObject discards whatever the value held before, so writing into a reused value gives one
    // fresh object rather than duplicate members.
    value.SetObject();
    AddJsonMember(value, "id", guid, allocator);
    AddJsonMember(value, "typeId", typeId, allocator);
    AddJsonMember(value, "type", type, allocator);
}

rapidjson::Value ElementTypeInfo::ToJsonValue(JsonAllocator& allocator) const {
    rapidjson::Value value;
    WriteJson(value, allocator);
    return value;
}

std::string CompactJsonText(const rapidjson::Value& value) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    // The text is built from GetSize rather than stopping at the first zero byte, so the whole
    // buffer is returned.
    return std::string(buffer.GetString(), buffer.GetSize());
}
