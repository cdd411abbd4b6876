/*
 * Serves the story requests from the current host's model settings. The get call copies each story
 * into a newly allocated host handle as fixed-size records, and reports the first, last and active
 * indices. The change call accepts only the go-to action: it makes the given story active and
 * records it on the view channel. Both calls first pass EnterOperation and return any nonzero code
 * it gives before checking their argument.
 */
#include "ACAPI/Story.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "ACAPI/APIErrors.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "Host/detail/Host.hpp"
#include "Host/detail/HostChannels.hpp"
#include "Host/detail/HostLog.hpp"
#include "Host/detail/Model.hpp"

GSErrCode ACAPI_ProjectSetting_GetStorySettings(API_StoryInfo* storyInfo) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_ProjectSetting_GetStorySettings")) {
        return err;
    }
    if (storyInfo == nullptr) return APIERR_BADPARS;
    const vhost::ProjectSettings& settings = vhost::Host::Current()->GetModel().GetSettings();
    const auto& stories = settings.GetStories();
    GSHandle data =
        BMAllocateHandle(static_cast<GSSize>(stories.size() * sizeof(API_StoryType)), 0, 0);
    if (data == nullptr) return APIERR_MEMFULL;
    // The handle is raw memory, so each record is built as a value-initialised local and then
    // copied in byte for byte; unused name bytes and padding stay zero.
    auto* entries = reinterpret_cast<API_StoryType*>(*data);
    for (std::size_t i = 0; i < stories.size(); ++i) {
        API_StoryType entry{};
        entry.index = stories[i].index;
        entry.level = stories[i].level;
        const std::string name = stories[i].name.ToUtf8();
        // Cut a long name at a character boundary.
        std::size_t length = std::min(name.size(), sizeof entry.uName - 1);
        while (length > 0 && length < name.size() && (name[length] & 0xC0) == 0x80) --length;
        // At most 255 bytes are copied into the 256-byte uName, so the zero byte from entry{}
        // always terminates it; a cut that would split a multi-byte character steps back to that
        // character's lead byte.
        std::memcpy(entry.uName, name.data(), length);
        std::memcpy(&entries[i], &entry, sizeof entry);
    }
    // First and last come from the two ends of the settings' list, so the handle holds the stories
    // in that same order.
    storyInfo->firstStory = stories.front().index;
    storyInfo->lastStory = stories.back().index;
    storyInfo->actStory = settings.GetActiveStory();
    storyInfo->data = data;
    return NoError;
}

GSErrCode ACAPI_ProjectSetting_ChangeStorySettings(const API_StoryCmdType* storyCmd) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_ProjectSetting_ChangeStorySettings")) {
        return err;
    }
    if (storyCmd == nullptr || storyCmd->action != APIStory_GoTo) return APIERR_BADPARS;
    vhost::ProjectSettings& settings = vhost::Host::Current()->GetModel().GetSettings();
    // The story is recorded on the view channel only after the settings accepted the index.
    if (!settings.SetActiveStory(storyCmd->index)) return APIERR_BADINDEX;
    vhost::Record(vhost::channel::View, "story: " + std::to_string(storyCmd->index));
    return NoError;
}
