/*
 * Implements the element record calls against the current model. Each call first passes through
 * vhost::EnterOperation under its own name, then checks its pointers and looks the element up by
 * its converted guid. Calls that change the model open an undo step with Undo().Change only after
 * all of that. Creation turns a checked object record into an ElementSpec, adding a 3D box when
 * the part's 3D script is a single sphere, and then reads the stored element back through
 * FillRecord. User data lives on the model element as bytes plus version, platform and flags, and
 * is copied into and out of host memory handles.
 */
#include "ACAPI/ElementRecord.hpp"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ACAPI/APIErrors.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "Host/detail/Host.hpp"
#include "Host/detail/Model.hpp"

namespace {

// Four characters packed into one integer with the first in the top byte, the same packing that
// TypeText in LibraryPart.cpp reads back.
constexpr API_LibPartSectionType Script3DType = 'C' << 24 | 'S' << 16 | 'D' << 8 | '3';

// The radius of a part whose 3D script starts with "SPHERE <r>" (r a number, A or B); none for
// any other script.
std::optional<double> SphereRadius(const vhost::LibraryPartRecord& part, double a, double b) {
    // A part without a 3D script section yields no radius, so the object gets no box.
    const vhost::LibPartSectionData* script = part.FindSection(Script3DType);
    if (script == nullptr) return std::nullopt;
    std::size_t i = 0;
    const std::string& text = script->bytes;
    auto skipBlanks = [&] {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    };
    skipBlanks();
    // The keyword is matched case-sensitively right after leading blanks, without checking what
    // follows it: in "SPHERES 2" the word read next is "S", which is neither A, B nor a number, so
    // no radius results.
    if (text.compare(i, 6, "SPHERE") != 0) return std::nullopt;
    i += 6;
    skipBlanks();
    std::size_t end = i;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
    const std::string word = text.substr(i, end - i);
    if (word == "A") return a;
    if (word == "B") return b;
    char* stop = nullptr;
    const double r = std::strtod(word.c_str(), &stop);
    // The whole word must be one finite number: "0.5" gives 0.5, "1e" leaves stop on the 'e' and
    // gives none, and an empty word at the end of the script gives none. A negative number is
    // returned as it is. Text after the word is not looked at.
    if (word.empty() || *stop != '\0' || !std::isfinite(r)) return std::nullopt;
    return r;
}

// Resets the whole record first, so nothing the caller had in it survives; then header and object
// are copied and FillLayoutData adds the drawing and marker data for those element types.
void FillRecord(const vhost::Element& element, API_Element* record) {
    const API_Guid guid = GSGuid2APIGuid(element.guid);
    *record = API_Element{};
    record->header.type = element.type;
    record->header.guid = guid;
    record->header.layer = element.layer;
    record->header.floorInd = element.story;
    record->object = element.object;
    vhost::FillLayoutData(element, record);
}

}  // namespace

// The injected failure is checked before the pointer, so it is reported even for a null record.
// Only header.type survives the reset; every other field, a guid included, is cleared before the
// defaults are written.
GSErrCode ACAPI_Element_GetDefaults(API_Element* element, API_ElementMemo* memo) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_Element_GetDefaults")) return err;
    if (element == nullptr) return APIERR_BADPARS;
    if (element->header.type.typeID != API_ObjectID) return APIERR_BADELEMENTTYPE;
    const API_ElemType type = element->header.type;
    *element = API_Element{};
    element->header.type = type;
    element->header.layer = 1;
    element->header.floorInd = vhost::CurrentModel().GetSettings().GetActiveStory();
    element->object.xRatio = 1.0;
    element->object.yRatio = 1.0;
    if (memo != nullptr) *memo = API_ElementMemo{};
    return NoError;
}

// Every check (type, finite position, level, sizes and angle, a layer from 1, a known story, part
// and material) runs before Undo().Change, so a rejected record leaves both the model and the undo
// history untouched.
GSErrCode ACAPI_Element_Create(API_Element* element, API_ElementMemo* memo) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_Element_Create")) return err;
    if (element == nullptr) return APIERR_BADPARS;
    vhost::Model& model = vhost::CurrentModel();
    if (element->header.type.typeID != API_ObjectID) return APIERR_BADELEMENTTYPE;
    const API_ObjectType& object = element->object;
    for (double v :
         {object.pos.x, object.pos.y, object.level, object.xRatio, object.yRatio, object.angle}) {
        if (!std::isfinite(v)) return APIERR_BADPARS;
    }
    if (element->header.layer < 1) return APIERR_BADPARS;
    const vhost::Story* story = model.GetSettings().FindStory(element->header.floorInd);
    const vhost::LibraryPartRecord* part = model.Library().Find(object.libInd);
    if (story == nullptr || part == nullptr || model.GetMaterials().Find(object.mat) == nullptr) {
        return APIERR_BADINDEX;
    }
    std::vector<API_AddParType> params;
    if (memo != nullptr && memo->params != nullptr) {
        // The entry count is the handle's byte size divided by the entry size, with any trailing
        // partial entry dropped. The entries are copied into params, and the caller's handle is
        // not released here.
        const auto count = static_cast<std::size_t>(
            BMGetHandleSize(reinterpret_cast<GSConstHandle>(memo->params)) /
            sizeof(API_AddParType));
        params.assign(*memo->params, *memo->params + count);
    }
    if (const GSErrCode err = model.Undo().Change("ACAPI_Element_Create")) return err;

    vhost::ElementSpec spec;
    spec.type = API_ObjectID;
    spec.layer = element->header.layer;
    spec.story = element->header.floorInd;
    spec.libraryPart = part->name;
    spec.object = object;
    spec.params = params;
    if (const auto r = SphereRadius(*part, object.xRatio, object.yRatio)) {
        // Example: an object at (2, 3) with level 0.5 on a story at level 3 and radius 1 gives z =
        // 3.5 and a box from (1, 2, 2.5) to (3, 4, 4.5). Because of fabs, a radius of -1 taken
        // from A gives the same box.
        const double z = story->level + object.level;
        const double radius = std::fabs(*r);
        spec.box = API_Box3D{object.pos.x - radius, object.pos.y - radius, z - radius,
                             object.pos.x + radius, object.pos.y + radius, z + radius};
        spec.sphere = true;
    }
    const GS::Guid guid = model.AddElement(spec);
    // By this point the undo step has already been opened, so a null guid is reported as
    // APIERR_GENERAL after it.
    if (guid.IsNull()) return APIERR_GENERAL;
    // Writes the record back through FillRecord, so the caller's record carries the new guid and
    // the values the model stored.
    FillRecord(*model.FindElement(guid), element);
    return NoError;
}

// The element is found by header.guid alone. On success the whole record is replaced; on
// APIERR_BADID it stays as it was given.
GSErrCode ACAPI_Element_Get(API_Element* element) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_Element_Get")) return err;
    if (element == nullptr) return APIERR_BADPARS;
    const vhost::Element* found =
        vhost::CurrentModel().FindElement(APIGuid2GSGuid(element->header.guid));
    if (found == nullptr) return APIERR_BADID;
    FillRecord(*found, element);
    return NoError;
}

GSErrCode ACAPI_Element_Delete(const GS::Array<API_Guid>& elemGuids) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_Element_Delete")) return err;
    vhost::Model& model = vhost::CurrentModel();
    // Every guid is checked and collected before the undo step opens, so one unknown guid returns
    // APIERR_BADID with nothing deleted. An empty list still opens an undo step and deletes
    // nothing.
    std::vector<GS::Guid> guids;
    for (const API_Guid& guid : elemGuids) {
        if (model.FindElement(APIGuid2GSGuid(guid)) == nullptr) return APIERR_BADID;
        guids.push_back(APIGuid2GSGuid(guid));
    }
    if (const GSErrCode err = model.Undo().Change("ACAPI_Element_Delete")) return err;
    for (const GS::Guid& guid : guids) model.DeleteElement(guid);  // a guid listed twice: once
    return NoError;
}

// There is no EnterOperation here, so no failure can be injected. The coordinate lists are
// released first, and the result is that of releasing the parameter handle.
GSErrCode ACAPI_DisposeElemMemoHdls(API_ElementMemo* memo) {
    if (memo == nullptr) return APIERR_BADPARS;
    vhost::DisposeMemoCoords(memo);
    return ACAPI_DisposeAddParHdl(&memo->params);
}

GSErrCode ACAPI_Element_GetUserData(const API_Elem_Head* elemHead, API_ElementUserData* userData) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_Element_GetUserData")) return err;
    if (elemHead == nullptr || userData == nullptr) return APIERR_BADPARS;
    const vhost::Element* element =
        vhost::CurrentModel().FindElement(APIGuid2GSGuid(elemHead->guid));
    if (element == nullptr) return APIERR_BADID;
    *userData = API_ElementUserData{};
    if (!element->hasUserData) return NoError;
    GSHandle handle = nullptr;
    // The bytes are copied into a fresh handle, and the element keeps its own copy.
    if (BMPtrToHandle(element->userData.data(), &handle,
                      static_cast<GSSize>(element->userData.size())) != NoError) {
        return APIERR_MEMFULL;
    }
    userData->dataVersion = element->userDataVersion;
    userData->platformSign = element->userDataPlatform;
    userData->flags = element->userDataFlags;
    userData->dataHdl = handle;
    return NoError;
}

GSErrCode ACAPI_Element_SetUserData(const API_Elem_Head* elemHead,
                                    const API_ElementUserData* userData) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_Element_SetUserData")) return err;
    if (elemHead == nullptr || userData == nullptr) return APIERR_BADPARS;
    vhost::Model& model = vhost::CurrentModel();
    vhost::Element* element = model.FindElement(APIGuid2GSGuid(elemHead->guid));
    if (element == nullptr) return APIERR_BADID;
    // The undo step opens before either branch, so removing user data also counts as a model
    // change.
    if (const GSErrCode err = model.Undo().Change("ACAPI_Element_SetUserData")) return err;
    if (userData->dataHdl == nullptr) {
        element->userData.clear();
        element->userDataVersion = 0;
        element->userDataPlatform = 0;
        element->userDataFlags = 0;
        element->hasUserData = false;
        return NoError;
    }
    // The number of bytes copied comes from the handle's own size, not from any field of the
    // record.
    element->userData.assign(*userData->dataHdl,
                             static_cast<std::size_t>(BMGetHandleSize(userData->dataHdl)));
    element->userDataVersion = userData->dataVersion;
    element->userDataPlatform = userData->platformSign;
    element->userDataFlags = userData->flags;
    element->hasUserData = true;
    return NoError;
}
