// The model name proposed from the project's location, whichever platform wrote it.

#include <gtest/gtest.h>

#include <utility>

#include "Web/ModelNameProposal.hpp"

namespace {

TEST(ModelNameProposal, IsTheLastPartWithoutItsDotsAndExtension) {
    // The cases cover both separators, mixed separators, a UNC share and a URL with a trailing
    // slash. Dots inside the base name are dropped ("Tower.east" gives "Towereast"). A location
    // with no extension, or with no last part, gives ".ifc" alone.
    const std::pair<const char*, const char*> cases[] = {
        {"/projects/Tower.pln", "Tower.ifc"},
        {"/projects/Tower.east.pln", "Towereast.ifc"},
        {"C:\\Users\\J\xc3\xbcrgen\\Projects\\Office.pln", "Office.ifc"},
        {"\\\\server\\share\\Library.pln", "Library.ifc"},
        {"C:\\mixed/folder\\Hall.pln", "Hall.ifc"},
        {"https://server/projects/Shared.pln/", "Shared.ifc"},
        {"/projects/House", ".ifc"},
        {"C:\\folder\\", ".ifc"},
        {"", ".ifc"},
    };
    for (const auto& [location, name] : cases)
        EXPECT_EQ(mirlec::publishing::ProposeModelName(location).ToUtf8(), name) << location;
}

}  // namespace
