#include <cstring>
#include <optional>
#include <string>

#include "ACAPI/Database.hpp"
#include "ACAPI/Element.hpp"
#include "ACAPI/Story.hpp"
#include "Capture/ViewpointService.hpp"
#include "GSRoot/MemoryManager.hpp"

namespace ViewpointService {

namespace {

// The index of the first story named `name`, ignoring case.
std::optional<Int16> FindStory(const GS::UniString& name) {
    API_StoryInfo info{};
    std::optional<Int16> found;
    if (ACAPI_ProjectSetting_GetStorySettings(&info) == NoError && info.data != nullptr) {
        const GSSize count =
            BMGetHandleSize(info.data) / static_cast<GSSize>(sizeof(API_StoryType));
        const auto* entries = reinterpret_cast<const API_StoryType*>(*info.data);
        for (GSSize i = 0; i < count && !found; ++i) {
            const char* text = entries[i].uName;
            const GS::UniString storyName(
                std::string(text, strnlen(text, sizeof entries[i].uName)).c_str(), CC_UTF8);
            if (storyName.IsEqual(name, GS::CaseInsensitive)) found = entries[i].index;
        }
    }
    if (info.data != nullptr) BMKillHandle(&info.data);
    return found;
}

void SelectIfAny(const pellaro::models::Viewpoint& viewpoint) {
    if (!viewpoint.ViewState.HasValue()) return;
    const auto& selected = viewpoint.ViewState.Get().SelectedElements;
    if (!selected.IsEmpty()) SelectComponents(selected.Items());
}

// A floor-plan viewpoint of this project names its story: that story's floor plan comes to the
// front with the viewpoint's selection. False when the viewpoint is not one of those.
bool OpenStoryPlan(const pellaro::models::Viewpoint& viewpoint) {
    if (!viewpoint.ViewName.HasValue() || !viewpoint.ModelName.HasValue()) return false;
    if (!viewpoint.ModelName.Get().IsEqual(GetProjectName(), GS::CaseInsensitive)) return false;
    const std::optional<Int16> story = FindStory(viewpoint.ViewName.Get());
    if (!story) return false;

    API_DatabaseInfo database{};
    database.typeID = APIWind_FloorPlanID;
    database.index = *story;
    ACAPI_Database_ChangeCurrentDatabase(&database);
    API_WindowInfo window{};
    window.typeID = APIWind_FloorPlanID;
    window.index = *story;
    ACAPI_Window_ChangeWindow(&window);
    API_StoryCmdType storyCommand{};
    storyCommand.action = APIStory_GoTo;
    storyCommand.index = *story;
    ACAPI_ProjectSetting_ChangeStorySettings(&storyCommand);
    SelectIfAny(viewpoint);
    return true;
}

}  // namespace

bool ApplyViewpoint(const pellaro::models::Viewpoint& viewpoint) {
    if (viewpoint.ViewType.HasValue() && viewpoint.ViewType.Get() == "ThreeD") {
        if (viewpoint.PerspectiveCamera.HasValue())
            ApplyPerspectiveCamera(viewpoint.PerspectiveCamera.Get());
        // After a perspective too: a viewpoint carrying both ends in parallel projection.
        if (viewpoint.OrthogonalCamera.HasValue()) {
            if (OpenStoryPlan(viewpoint)) return true;
            ApplyOrthogonalCamera(viewpoint.OrthogonalCamera.Get());
        }
    }
    if (viewpoint.ViewState.HasValue()) {
        SelectIfAny(viewpoint);
        // A section box is not restored, and its clipping planes are not either.
        const auto& viewState = viewpoint.ViewState.Get();
        if (!viewState.SectionBox.HasValue()) ApplyClippingPlanes(viewState.ClippingPlanes.Items());
    }
    return true;
}

}  // namespace ViewpointService
