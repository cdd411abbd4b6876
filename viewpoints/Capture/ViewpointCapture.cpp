/*
 * Builds a whole viewpoint: a view state with hidden and selected components and clipping planes,
 * the model name from the project location, and then the camera through CaptureCamera. A floor
 * plan view there replaces the clip mode with a section box. A value is always returned.
 */
#include <optional>

#include "Capture/ViewpointService.hpp"
#include "Shared/LastPathPart.hpp"
#include "Shared/ProjectLocation.hpp"

namespace ViewpointService {

namespace {

// Everything before the last ".", or the whole name when it has none.
GS::UniString WithoutExtension(const GS::UniString& name) {
    // Empty parts are kept: "a.b.ifc" gives "a.b", "plan." gives "plan", ".hidden" gives an empty
    // stem.
    GS::Array<GS::UniString> parts;
    name.Split(".", GS::KeepEmptyParts, &parts);
    if (parts.GetSize() <= 1) return name;
    GS::UniString stem = parts[0];
    for (UIndex i = 1; i + 1 < parts.GetSize(); ++i) stem += "." + parts[i];
    return stem;
}

}  // namespace

std::optional<pellaro::models::requests::put::Viewpoint> CaptureViewpoint() {
    pellaro::models::requests::put::Viewpoint viewpoint;
    pellaro::models::Viewstate viewState;
    viewState.HiddenElements.Set(CaptureHiddenComponents());
    viewState.SelectedElements.Set(CaptureSelectedComponents());
    viewState.ClippingPlanes.Set(CaptureClippingPlanes());
    // The clip mode follows whether any clipping plane was captured.
    viewState.ClipMode.Set(viewState.ClippingPlanes.IsEmpty() ? "None" : "ClippingPlanes");
    viewpoint.ModelName.Set(GetProjectName());
    viewpoint.ViewpointViewState.Set(std::move(viewState));
    CaptureCamera(viewpoint);
    return viewpoint;
}

GS::UniString GetProjectName() {
    const std::optional<GS::UniString> text = mirlec::shared::ProjectLocationText();
    // Without a project location the name is the text "Error".
    if (!text.has_value()) return "Error";
    return WithoutExtension(GS::UniString(mirlec::shared::LastPathPart(text->ToUtf8()), CC_UTF8));
}

}  // namespace ViewpointService
