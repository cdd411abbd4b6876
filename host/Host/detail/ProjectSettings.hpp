#pragma once

#include <numbers>
#include <optional>
#include <vector>

#include "ACAPI/Environment.hpp"
#include "GSRoot/UniString.hpp"
#include "InputOutput/Location.hpp"

namespace vhost {

struct Story {
    Int16 index = 0;
    double level = 0.0;  // z of the story's floor
    GS::UniString name;
};

// What the open project holds beyond its elements: its stories, its geo-location and where it is
// stored. Main thread only.
class ProjectSettings {
public:
    ProjectSettings();

    // The stories, by ascending index without gaps; one story (0, level 0, "Ground Floor") at
    // first.
    const std::vector<Story>& GetStories() const { return stories_; }
    // Replaces the stories. False (nothing changes) when the list is empty or its indices are
    // not consecutive ascending. The active story keeps its index when the new list has it, else
    // becomes the list's first.
    bool SetStories(const std::vector<Story>& stories);
    Int16 GetActiveStory() const { return activeStory_; }
    bool SetActiveStory(Int16 index);
    const Story* FindStory(Int16 index) const;

    // A new project has its survey point at the origin and north along +y (pi / 2).
    const API_GeoLocation& GetGeoLocation() const { return geo_; }
    void SetGeoLocation(const API_GeoLocation& geo) { geo_ = geo; }

    // The project's file (none: untitled) and, for a shared project, its server location.
    const std::optional<IO::Location>& GetFile() const { return file_; }
    const std::optional<IO::Location>& GetServerLocation() const { return server_; }
    void SetFile(const std::optional<IO::Location>& file) { file_ = file; }
    void SetServerLocation(const std::optional<IO::Location>& server) { server_ = server; }

private:
    std::vector<Story> stories_;
    Int16 activeStory_ = 0;
    API_GeoLocation geo_{.surveyPoint = {}, .north = std::numbers::pi / 2};
    std::optional<IO::Location> file_;
    std::optional<IO::Location> server_;
};

}  // namespace vhost
