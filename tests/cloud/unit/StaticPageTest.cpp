// The static test pages: served from their folder, and no request path reaches outside it.

#include <gtest/gtest.h>

#include <string>

#include "CloudServer.hpp"
#include "StaticPage.hpp"

namespace vessik::cloud {
namespace {

TEST(StaticPage, ServesTheFileThePathNamesWithItsType) {
    const auto page = StaticPage(DefaultPagesDir(), "/pages/probe.html");
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->Header("Content-Type").value_or(""), "text/html; charset=utf-8");
    EXPECT_NE(page->body.find("window.probe"), std::string::npos);
}

TEST(StaticPage, PathsThatAreNotPlainNamesInsideTheFolderAreNotServed) {
    for (const char* path :
         {"/pages/", "/pages/missing.html", "/pages/../CMakeLists.txt", "/pages/..",
          "/pages/.hidden", "/pages/%2e%2e/CMakeLists.txt", "/pages//probe.html",
          "/pages/probe.html/", "/pages/a/b/c.html", "/pages/probe.html%00",
          "/pages\\..\\CMakeLists.txt", "/other/probe.html"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(StaticPage(DefaultPagesDir(), path).has_value());
    }
    // The folder itself as a file name does not count either.
    EXPECT_FALSE(StaticPage(DefaultPagesDir().parent_path(), "/pages/pages").has_value());
}

}  // namespace
}  // namespace vessik::cloud
