#pragma once

#include "GSRoot/Definitions.hpp"

// The project's stories. Main thread; failure injection under the function's name.

// Assumed: stories.
// One story: its index (0 the ground floor, negative below it), its level (z of its floor, model
// units) and its name as UTF-8 text (NUL-terminated).
struct API_StoryType {
    Int16 index = 0;
    double level = 0.0;
    char uName[256] = {};
};

// Assumed: stories.
// Request "GSTO". data is a host memory handle with one API_StoryType per story from firstStory
// to lastStory, in that order; the caller releases it with BMKillHandle. actStory is the index
// of the active story. Value-initialise before the call.
struct API_StoryInfo {
    Int16 firstStory = 0;
    Int16 lastStory = 0;
    Int16 actStory = 0;
    GSHandle data = nullptr;
};

// Assumed: stories.
GSErrCode ACAPI_ProjectSetting_GetStorySettings(API_StoryInfo* storyInfo);

// Assumed: stories.
// Request "CSTO": a story command. Only APIStory_GoTo is known: the story `index` becomes the
// active one (APIERR_BADINDEX for an unknown story); other actions answer APIERR_BADPARS.
using API_StoryCmdID = Int32;
constexpr API_StoryCmdID APIStory_GoTo = 0;
struct API_StoryCmdType {
    API_StoryCmdID action = APIStory_GoTo;
    Int16 index = 0;
};

// Assumed: stories.
GSErrCode ACAPI_ProjectSetting_ChangeStorySettings(const API_StoryCmdType* storyCmd);
