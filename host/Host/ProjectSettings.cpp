/*
 * Holds the project's story list and active story, starting with a single story of index 0.
 */
#include "Host/detail/ProjectSettings.hpp"

namespace vhost {

ProjectSettings::ProjectSettings() : stories_{Story{0, 0.0, GS::UniString("Ground Floor")}} {}

bool ProjectSettings::SetStories(const std::vector<Story>& stories) {
    if (stories.empty()) return false;
    // Indices must rise by exactly one: -1, 0, 1 is accepted, 0, 2 is rejected.
    for (std::size_t i = 1; i < stories.size(); ++i) {
        if (stories[i].index != stories[i - 1].index + 1) return false;
    }
    stories_ = stories;
    // The active story is kept while it still exists; otherwise the first story becomes active.
    if (FindStory(activeStory_) == nullptr) activeStory_ = stories_.front().index;
    return true;
}

bool ProjectSettings::SetActiveStory(Int16 index) {
    if (FindStory(index) == nullptr) return false;
    activeStory_ = index;
    return true;
}

const Story* ProjectSettings::FindStory(Int16 index) const {
    for (const Story& story : stories_) {
        if (story.index == index) return &story;
    }
    return nullptr;
}

}  // namespace vhost
