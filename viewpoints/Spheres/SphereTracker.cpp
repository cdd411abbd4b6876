/*
 * Keeps a table from viewpoint id to the marker sphere element that shows that viewpoint's
 * pinpoint, and keeps it in step with the model. Spheres are placed through SphereLib inside an
 * undoable command, together with a JSON tag stored as the element's user data. Rebuild later
 * reads those tags back from every marker object on layer 1 to refill the table. Removing an issue
 * or switching markers off deletes elements in named commands and drops table entries, and
 * removedIssueIds remembers the issues the user removed until markers are switched on or the
 * issue's spheres are created again.
 */
#include "Spheres/SphereTracker.hpp"

#include <string>
#include <utility>
#include <vector>

#include "ACAPI/APIErrors.hpp"
#include "ACAPI/ElementRecord.hpp"
#include "ACAPI/Undo.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "Math/GeoConversion.hpp"
#include "Rotation/RotationProvider.hpp"
#include "Shared/Singleton.hpp"
#include "Spheres/SphereLib.hpp"

namespace mirlec::services {

namespace {

using SphereTracking::ViewpointTag;

// The user data that holds a tag: version 10, second value 1.
constexpr UInt16 kTagVersion = 10;
constexpr UInt16 kTagPlatform = 1;
// The events a sphere's observer asks for.
constexpr GSFlags kSphereObserverFlags = 5;

struct Pinpoint {
    Int32 viewpointId = 0;
    viewpoints::Vector3 position;
};

// The issue's viewpoints that have a pinpoint position, in the issue's order, in viewpoint
// coordinates.
std::vector<Pinpoint> Pinpoints(const pellaro::models::Issue& issue) {
    // A viewpoint without an id is listed under 0, and unset coordinates become 0.0. For example,
    // an unset Id with X=2, Y unset and Z=1 gives {0, {2, 0, 1}}.
    std::vector<Pinpoint> pinpoints;
    for (const pellaro::models::Viewpoint& viewpoint : issue.Viewpoints) {
        if (!viewpoint.Pinpoint.HasValue() || !viewpoint.Pinpoint.Get().Position.HasValue())
            continue;
        const pellaro::models::Xyz& at = viewpoint.Pinpoint.Get().Position.Get();
        pinpoints.push_back(
            {viewpoint.Id.ValueOr(0), {at.X.ValueOr(0.0), at.Y.ValueOr(0.0), at.Z.ValueOr(0.0)}});
    }
    return pinpoints;
}

// Stores the tag's exact bytes as the element's user data. Must run inside an undoable command.
bool WriteTag(Int32 issueId, Int32 viewpointId, const API_Guid& sphere) {
    ViewpointTag tag;
    tag.issue.Set(issueId);
    tag.viewpoint.Set(viewpointId);
    tag.sphere.Set(APIGuid2GSGuid(sphere));
    // All three members are set, so the stored text names the issue, the viewpoint and the
    // sphere's own guid.
    const std::string bytes = SphereTracking::TagText(tag).ToUtf8();

    API_ElementUserData userData{};
    userData.dataVersion = kTagVersion;
    userData.platformSign = kTagPlatform;
    userData.flags = 0;
    if (BMPtrToHandle(bytes.data(), &userData.dataHdl, static_cast<GSSize>(bytes.size())) !=
        NoError)
        return false;
    API_Elem_Head head{};
    head.guid = sphere;
    const GSErrCode stored = ACAPI_Element_SetUserData(&head, &userData);
    // The handle is released right after the call, whether or not the host stored the data.
    BMKillHandle(&userData.dataHdl);
    return stored == NoError;
}

// Every object element on layer 1 placed from the marker part; none when the objects cannot be
// listed. An empty list when the project has no marker part.
std::optional<GS::Array<API_Guid>> MarkerSpheres() {
    API_ElemType objects{};
    objects.typeID = API_ObjectID;
    GS::Array<API_Guid> listed;
    // Failure is told apart from "no spheres" so that callers can leave their state alone instead
    // of acting on an empty list.
    if (ACAPI_Element_GetElemList(objects, &listed, APIFilt_None, nullptr) != NoError)
        return std::nullopt;

    GS::Array<API_Guid> spheres;
    // FindLibPartIndex never writes the part, so listing markers never changes the model.
    const auto part = SphereLib::GetInstance()->FindLibPartIndex();
    if (!part) return spheres;
    for (const API_Guid& guid : listed) {
        API_Elem_Head head{};
        head.guid = guid;
        // Layer 1 is the layer PlaceSphere puts spheres on; objects on other layers are not
        // markers.
        if (ACAPI_Element_GetHeader(&head) != NoError || head.layer != 1) continue;
        API_Element element{};
        element.header.guid = guid;
        if (ACAPI_Element_Get(&element) != NoError || element.object.libInd != *part) continue;
        spheres.Push(guid);
    }
    return spheres;
}

// Deletes the elements in one undoable command of that name; the ones already gone are left out.
void DeleteElements(const GS::Array<API_Guid>& guids, const char* commandName) {
    GS::Array<API_Guid> existing;
    for (const API_Guid& guid : guids) {
        API_Elem_Head head{};
        head.guid = guid;
        // An element whose header cannot be read is treated as already deleted.
        if (ACAPI_Element_GetHeader(&head) == NoError) existing.Push(guid);
    }
    // When nothing is left to delete, no command runs, so no empty undo step is added.
    if (existing.IsEmpty()) return;
    ACAPI_CallUndoableCommand(commandName,
                              [&existing]() { return ACAPI_Element_Delete(existing); });
}

}  // namespace

std::shared_ptr<SphereTracker> SphereTracker::GetInstance() {
    return shared::Singleton<SphereTracker>::Get();
}

std::shared_ptr<SphereTracker> SphereTracker::PeekInstance() {
    return shared::Singleton<SphereTracker>::Peek();
}

void SphereTracker::ResetForTesting() {
    shared::Singleton<SphereTracker>::Reset();
}

void SphereTracker::RestoreFromModel() {
    // Nothing is created here: a project opened before any tracker exists is left alone.
    if (const std::shared_ptr<SphereTracker> tracker = PeekInstance()) tracker->Rebuild();
}

void SphereTracker::Rebuild() {
    // Both are cleared first, so a failed listing leaves the tracker empty.
    removedIssueIds.Clear();
    viewpointSpheres.Clear();
    const auto spheres = MarkerSpheres();
    if (!spheres) return;
    for (const API_Guid& guid : *spheres) {
        // Every marker gets an observer, even one whose tag cannot be read.
        ACAPI_Element_AttachObserver(guid, kSphereObserverFlags);
        const auto tag = ReadSphereTag(guid);
        // A copied sphere carries its original's tag: the element found is the one registered.
        if (tag && tag->viewpoint.HasValue() && tag->sphere.HasValue())
            AddSphere(tag->viewpoint.Get(), guid);
    }
}

void SphereTracker::CreateSpheresForIssues(const pellaro::models::Issue& issue) {
    const Int32 issueId = issue.Id.ValueOr(0);
    // Creating the spheres again means the issue no longer counts as removed.
    removedIssueIds.DeleteFirst(issueId);

    const std::vector<Pinpoint> pinpoints = Pinpoints(issue);
    if (pinpoints.empty()) return;
    // The frame is read once and used for every pinpoint of the issue.
    const viewpoints::GeoFrame frame = RotationProvider::CurrentFrame();
    const auto library = SphereLib::GetInstance();
    for (const Pinpoint& pinpoint : pinpoints) {
        // A viewpoint that already has a sphere is skipped, so calling this twice places no
        // duplicates. Several viewpoints without an id all map to 0, so only the first of them
        // gets a sphere.
        if (viewpointSpheres.ContainsKey(pinpoint.viewpointId)) continue;
        const viewpoints::Vector3 at = viewpoints::ViewpointToModelPoint(frame, pinpoint.position);

        // The sphere and its tag are one step the user can undo.
        API_Guid sphere{};
        ACAPI_CallUndoableCommand("creating clashpinpoint", [&]() -> GSErrCode {
            // sphere is assigned before the tag is written, so the check after the command depends
            // only on whether placement gave a guid.
            sphere = library->PlaceSphere(API_Coord3D{at.x, at.y, at.z});
            if (IsNullAPIGuid(sphere)) return APIERR_GENERAL;
            return WriteTag(issueId, pinpoint.viewpointId, sphere) ? NoError : APIERR_GENERAL;
        });
        // A sphere that was not created is not recorded.
        if (IsNullAPIGuid(sphere)) continue;
        ACAPI_Element_AttachObserver(sphere, kSphereObserverFlags);
        AddSphere(pinpoint.viewpointId, sphere);
    }
}

bool SphereTracker::HasSpheresForIssue(const pellaro::models::Issue& issue) const {
    for (const pellaro::models::Viewpoint& viewpoint : issue.Viewpoints) {
        // A viewpoint without an id matches an entry recorded under 0.
        if (viewpointSpheres.ContainsKey(viewpoint.Id.ValueOr(0))) return true;
    }
    return false;
}

void SphereTracker::RemoveSpheresForIssue(const pellaro::models::Issue& issue) {
    GS::Array<API_Guid> spheres;
    for (const Pinpoint& pinpoint : Pinpoints(issue)) {
        API_Guid sphere{};
        if (!viewpointSpheres.Get(pinpoint.viewpointId, &sphere)) continue;
        spheres.Push(sphere);
        // The entry is dropped even when its element was already deleted in the host.
        viewpointSpheres.Delete(pinpoint.viewpointId);
    }
    DeleteElements(spheres, "removing clashpinpoint");
    const Int32 issueId = issue.Id.ValueOr(0);
    // The id is kept at most once.
    if (!removedIssueIds.Contains(issueId)) removedIssueIds.Push(issueId);
}

void SphereTracker::ResetOnPellaroProjectChange() {
    DeleteAllSpheres();
}

void SphereTracker::SetGlobalCreateSphereState(bool on) {
    // Switching markers off deletes the spheres but keeps the list of removed issues.
    globalCreateSphereState = on;
    if (on)
        removedIssueIds.Clear();
    else
        DeleteAllSpheres();
}

void SphereTracker::DeleteAllSpheres() {
    const auto spheres = MarkerSpheres();
    // When the objects cannot be listed, the table is left unchanged.
    if (!spheres) return;
    DeleteElements(*spheres, "deleting clashpinpoint");
    viewpointSpheres.Clear();
}

bool SphereTracker::TagSphere(Int32 issueId, Int32 viewpointId, const API_Guid& sphere) {
    bool stored = false;
    // Tagging runs in its own command, so it becomes one step the user can undo.
    ACAPI_CallUndoableCommand("creating clashpinpoint", [&]() -> GSErrCode {
        stored = WriteTag(issueId, viewpointId, sphere);
        return stored ? NoError : APIERR_GENERAL;
    });
    return stored;
}

std::optional<SphereTracking::ViewpointTag> SphereTracker::ReadSphereTag(
    const API_Guid& element) const {
    API_Elem_Head head{};
    head.guid = element;
    API_ElementUserData userData{};
    const GSErrCode read = ACAPI_Element_GetUserData(&head, &userData);
    std::optional<ViewpointTag> tag;
    // User data is read as a tag only when its version and second value match those WriteTag
    // stores.
    if (read == NoError && userData.dataHdl != nullptr && userData.dataVersion == kTagVersion &&
        userData.platformSign == kTagPlatform) {
        // A zero byte or malformed text gives a tag with no member set rather than none, so
        // callers still check the members.
        tag = SphereTracking::ReadTagBytes(
            *userData.dataHdl, static_cast<std::size_t>(BMGetHandleSize(userData.dataHdl)));
    }
    // The handle is freed on every path where the host returned one, including a version mismatch.
    if (userData.dataHdl != nullptr) BMKillHandle(&userData.dataHdl);
    return tag;
}

bool SphereTracker::AddSphere(Int32 viewpointId, const API_Guid& sphere) {
    return viewpointSpheres.Add(viewpointId, sphere);
}

void SphereTracker::ForgetSphere(const API_Guid& sphere) {
    for (const auto& [viewpointId, guid] : viewpointSpheres) {
        if (guid == sphere) {
            // The key is copied because the binding refers into the entry that Delete removes.
            const Int32 id = viewpointId;
            viewpointSpheres.Delete(id);
            // Returning at once means the loop never continues over a table it has changed.
            return;
        }
    }
}

}  // namespace mirlec::services
