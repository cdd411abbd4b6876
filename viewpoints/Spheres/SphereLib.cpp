/*
 * Places a marker sphere object at a given point. It finds or creates a library part named
 * "ClashPinpointSphere" in a "Pellaro" folder of the embedded library, finds or creates a red,
 * half-transparent material by name, and creates the object on the first story inside one undoable
 * command. A separate helper asks the user to pick the point. SphereLib is a process-wide
 * singleton; the part and the material are searched for on every placement, not cached.
 */
#include "Spheres/SphereLib.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "ACAPI/APIErrors.hpp"
#include "ACAPI/AddOn.hpp"
#include "ACAPI/ElementRecord.hpp"
#include "ACAPI/LibraryPart.hpp"
#include "ACAPI/Story.hpp"
#include "ACAPI/Undo.hpp"
#include "BuiltInLibrary/BuiltInLibraryMainGuidContainer.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "InputOutput/FileSystem.hpp"
#include "Shared/Singleton.hpp"

namespace mirlec::services {

namespace {

constexpr const char* kPartName = "ClashPinpointSphere";
constexpr const char* kFolderName = "Pellaro";
constexpr const char* kMaterialName = "PellaroSphereColor";
constexpr const char* kPickPrompt = "Click on a point to localize issue.";

// Copies UTF-8 text into a fixed NUL-terminated field, cut to fit.
template <std::size_t N>
void CopyText(char (&field)[N], const GS::UniString& text) {
    const std::string bytes = text.ToUtf8();
    // Example: N = 4 and "abcdef" gives "abc" followed by the NUL.
    const std::size_t length = std::min(bytes.size(), N - 1);
    std::memcpy(field, bytes.data(), length);
    field[length] = '\0';
}

// The record the part is searched and created by: an object named "ClashPinpointSphere"
// deriving from the host's general object.
API_LibPart MarkerPartRecord() {
    API_LibPart part{};
    part.typeID = APILib_ObjectID;
    const GS::UnID parent =
        BL::BuiltInLibraryMainGuidContainer::GetInstance().GetUnIDWithNullRevGuid(
            BL::BuiltInLibPartID::GeneralObjectLibPartID);
    CopyText(part.parentUnID, LibPartUnIdToString(parent));
    // The part name is stored as UTF-16 in a field of at most 256 units.
    APIUniStringToUTF16(kPartName, part.docu_UName, 256);
    return part;
}

struct TextSection {
    // Four characters plus the NUL, read by FourCharCode.
    const char type[5];
    std::string text;
};

// The part's sections in writing order; each text is written with its exact length.
const TextSection* TextSections(std::size_t* count) {
    // Static, so the texts are built once and the pointer handed out stays valid after the call.
    static const TextSection sections[] = {
        {"TXTC", "Pellaro Sphere"},
        {"DRWK", "Pellaro Sphere"},
        {"RYPC", "Pellaro"},
        {"CSD1", ""},
        {"CSD3", std::string("SPHERE A ") + GS::EOL + GS::EOL},
        {"CSD2", std::string("Circle2 0, 0, A") + GS::EOL},
        {"CSLV", std::string("VALUES \"zzyzx\" RANGE [6,]") + GS::EOL},
    };
    *count = std::size(sections);
    return sections;
}

void WriteSections(API_LibPart& part) {
    std::size_t count = 0;
    const TextSection* sections = TextSections(&count);
    for (std::size_t i = 0; i < count; ++i) {
        API_LibPartSection section{};
        section.sectType = FourCharCode(sections[i].type);
        // Each section follows NewSection, WriteSection, EndSection in turn; the return codes are
        // not checked, so a failed section does not stop the ones after it.
        ACAPI_LibraryPart_NewSection(&section);
        ACAPI_LibraryPart_WriteSection(static_cast<Int32>(sections[i].text.size()),
                                       sections[i].text.data());
        ACAPI_LibraryPart_EndSection();
    }

    // The parameters: A = B = 1, nothing further, all details off.
    GSHandle parameters = nullptr;
    // The parameter section is added only when building it succeeded; the details stay all zero.
    if (ACAPI_LibraryPart_BuildParamSection(&part, nullptr, 1.0, 1.0, &parameters) == NoError) {
        const API_LibPartDetails details{};
        ACAPI_LibraryPart_SetParamDetails(&part, parameters, &details);
        API_LibPartSection section{};
        section.sectType = FourCharCode("DRAP");
        ACAPI_LibraryPart_AddSection(&section, parameters, nullptr);
    }
    // Freed on both paths, including a failed build that still left a handle.
    if (parameters != nullptr) BMKillHandle(&parameters);
}

struct StoryPlace {
    Int16 index = 0;
    double level = 0.0;
};

// The project's first story; story 0 at level 0 when the stories cannot be read.
StoryPlace FirstStory() {
    API_StoryInfo info{};
    StoryPlace place;
    // The size check makes sure one full story record is present before the first is read.
    if (ACAPI_ProjectSetting_GetStorySettings(&info) == NoError && info.data != nullptr &&
        BMGetHandleSize(info.data) >= static_cast<GSSize>(sizeof(API_StoryType))) {
        const auto* first = reinterpret_cast<const API_StoryType*>(*info.data);
        place = {first->index, first->level};
    }
    // Freed whether or not the query succeeded.
    if (info.data != nullptr) BMKillHandle(&info.data);
    return place;
}

}  // namespace

std::shared_ptr<SphereLib> SphereLib::GetInstance() {
    return shared::Singleton<SphereLib>::Get();
}

void SphereLib::ResetForTesting() {
    shared::Singleton<SphereLib>::Reset();
}

std::optional<Int32> SphereLib::FindLibPartIndex() const {
    API_LibPart part = MarkerPartRecord();
    const GSErrCode result = ACAPI_LibraryPart_Search(&part, false, false);
    // The location the record holds after the search is deleted whatever the outcome.
    delete part.location;
    // An index of -1 also counts as not found.
    if (result != NoError || part.index == -1) return std::nullopt;
    return part.index;
}

Int32 SphereLib::GetLibPartIndex() {
    if (const auto index = FindLibPartIndex()) return *index;
    // Otherwise the part is created, and the caller gets whatever index CreateLibPart returns,
    // which is -1 when the folder location could not be allocated.
    return CreateLibPart();
}

Int32 SphereLib::CreateLibPart() {
    API_LibPart part = MarkerPartRecord();
    part.isTemplate = false;
    part.isPlaceable = true;
    if (GetLibraryFolder(&part.location) != NoError) return -1;

    // The overwrite setting is 1 only around the create call and goes back to 0 straight after.
    ACAPI_LibraryManagement_OverwriteLibPart(1);
    const GSErrCode created = ACAPI_LibraryPart_Create(&part);
    ACAPI_LibraryManagement_OverwriteLibPart(0);
    if (created == NoError) WriteSections(part);

    // The location is deleted and the pointer cleared before saving, so Save gets no location.
    delete part.location;
    part.location = nullptr;
    if (created == NoError) ACAPI_LibraryPart_Save(&part);
    return part.index;
}

GSErrCode SphereLib::GetLibraryFolder(IO::Location** location) {
    *location = nullptr;
    GS::Array<API_LibraryInfo> libraries;
    Int32 embedded = -1;
    // A missing or out-of-range embedded library is not an error: the location stays null and
    // NoError is returned.
    if (ACAPI_LibraryManagement_GetLibraries(&libraries, &embedded) != NoError || embedded < 0 ||
        static_cast<USize>(embedded) >= libraries.GetSize()) {
        return NoError;
    }
    *location = new (std::nothrow) IO::Location(libraries[static_cast<UIndex>(embedded)].location);
    if (*location == nullptr) return APIERR_MEMFULL;

    IO::Location folder = **location;
    folder.AppendToLocal(IO::Name(kFolderName));
    const GSErrCode made = IO::FileSystem::CreateFolder(folder, IO::AccessDeniedIsError);
    // When the folder can neither be made nor found existing, the location stays at the library
    // root.
    if (made == NoError || made == IO::TargetExists)
        (*location)->AppendToLocal(IO::Name(kFolderName));
    return NoError;
}

// Searches all materials in index order for a case-insensitive name match and returns the first
// one; with no match it creates the material. Returns -1 when the material count cannot be read.
API_AttributeIndex SphereLib::GetSphereMaterial(API_AttributeIndex* index) {
    *index = -1;
    UInt32 count = 0;
    if (ACAPI_Attribute_GetNum(API_MaterialID, &count) != NoError) return *index;

    for (UInt32 i = 0; i < count; ++i) {
        API_Attribute attribute{};
        attribute.header.typeID = API_MaterialID;
        attribute.header.index = static_cast<API_AttributeIndex>(i);
        // Indices whose attribute cannot be read are skipped.
        if (ACAPI_Attribute_Get(&attribute) != NoError) continue;
        const std::string name(attribute.header.name,
                               strnlen(attribute.header.name, sizeof attribute.header.name));
        if (GS::UniString(name.c_str(), CC_UTF8).IsEqual(kMaterialName, GS::CaseInsensitive)) {
            *index = attribute.header.index;
            return *index;
        }
    }

    API_Attribute attribute{};
    attribute.header.typeID = API_MaterialID;
    CopyText(attribute.header.name, kMaterialName);
    API_MaterialType& material = attribute.material;
    material.mtype = 0;
    material.ambientPc = 80;
    material.diffusePc = 20;
    material.specularPc = 100;
    material.transpPc = 50;
    material.shine = 40;
    material.transpAtt = 25;
    material.emissionAtt = 0;
    material.surfaceRGB = {1.0, 0.0, 0.0};
    material.specularRGB = {1.0, 1.0, 1.0};
    material.emissionRGB = {0.0, 0.0, 0.0};
    material.ifill = 0;
    material.fillCol = 0;
    ACAPI_Attribute_Create(&attribute);
    *index = attribute.header.index;
    return *index;
}

API_Guid SphereLib::CreateSphere(const API_Coord3D& point) {
    API_Guid result{};
    // A null guid returns APIERR_GENERAL, so the undoable command reports failure when nothing was
    // placed.
    ACAPI_CallUndoableCommand("creating clashpinpoint", [&]() -> GSErrCode {
        result = PlaceSphere(point);
        return IsNullAPIGuid(result) ? APIERR_GENERAL : NoError;
    });
    // Attached also for the null guid of a failed creation; the host refuses that one, and its
    // answer changes nothing here.
    ACAPI_Element_AttachObserver(result, 5);
    return result;
}

API_Guid SphereLib::PlaceSphere(const API_Coord3D& point) {
    const StoryPlace story = FirstStory();
    // Looked up, or created, again on every placement.
    const Int32 libInd = GetLibPartIndex();

    API_Element element{};
    API_ElementMemo memo{};
    element.header.type.typeID = API_ObjectID;
    ACAPI_Element_GetDefaults(&element, &memo);
    element.header.floorInd = story.index;

    double a = 0.0;
    double b = 0.0;
    Int32 further = 0;
    API_AddParType** parameters = nullptr;
    // The part's default A, B and parameter list; on failure each handle taken so far is disposed
    // and a null guid is returned.
    if (ACAPI_LibraryPart_GetParams(libInd, &a, &b, &further, &parameters) != NoError) {
        if (parameters != nullptr) ACAPI_DisposeAddParHdl(&parameters);
        ACAPI_DisposeElemMemoHdls(&memo);
        return {};
    }
    // The default parameter handle is freed before it is replaced, so the memo holds only the
    // part's parameters.
    if (memo.params != nullptr) ACAPI_DisposeAddParHdl(&memo.params);
    memo.params = parameters;

    element.object.libInd = libInd;
    element.object.pos = {point.x, point.y};
    // Relative to the story: z = 3.5 on a story at level 3 gives 0.5.
    element.object.level = point.z - story.level;
    element.object.xRatio = a;
    element.object.yRatio = b;
    element.header.layer = 1;
    API_AttributeIndex material = -1;
    element.object.mat = GetSphereMaterial(&material);

    API_Guid created{};
    // The guid is set only on success; the memo is disposed either way.
    if (ACAPI_Element_Create(&element, &memo) == NoError) created = element.header.guid;
    ACAPI_DisposeElemMemoHdls(&memo);
    return created;
}

std::optional<API_GetPointType> SphereLib::PickPoint() {
    API_GetPointType pointInfo{};
    CopyText(pointInfo.prompt, kPickPrompt);
    // Every cursor form shows the point cursor.
    pointInfo.changeFilter = true;
    std::fill(std::begin(pointInfo.cursorSet), std::end(pointInfo.cursorSet), APICursor_Point);
    // A cancelled or failed pick gives none.
    if (ACAPI_UserInput_GetPoint(&pointInfo) != NoError) return std::nullopt;
    return pointInfo;
}

GS::UniString LibPartUnIdToString(const GS::UnID& unId) {
    // The main and revision guids, each braced and joined by a hyphen.
    return "{" + unId.mainGuid.ToUniString() + "}-{" + unId.revGuid.ToUniString() + "}";
}

}  // namespace mirlec::services
