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

// The add-on's page host may be the cloud itself: its window pages load from the root.
TEST(StaticPage, TheCloudServesThePagesAtTheRootTooAndNothingElseThere) {
    CloudServer cloud;
    for (const char* name : {"index.html", "acapi-pages.js", "pages.css", "exportStatus.html"}) {
        SCOPED_TRACE(name);
        const CloudResponse atRoot = cloud.Call("GET", std::string("/") + name);
        const CloudResponse underPages = cloud.Call("GET", std::string("/pages/") + name);
        EXPECT_EQ(atRoot.status, 200);
        EXPECT_EQ(atRoot.body, underPages.body);
        EXPECT_EQ(atRoot.Header("Content-Type"), underPages.Header("Content-Type"));
    }
    EXPECT_EQ(cloud.Call("GET", "/index.html?x=1").status, 200);  // the query is not the name
    for (const char* path : {"/", "/missing.html", "/..", "/.hidden", "/pages.css/x", "/%2e%2e",
                             "/index.html/", "/fixtures/hubs.json"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(cloud.Call("GET", path).status, 404);
    }
    EXPECT_EQ(cloud.Call("POST", "/index.html").status, 404);
}

}  // namespace
}  // namespace vessik::cloud
