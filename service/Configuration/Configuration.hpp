/*
 * Declares the JSON records for the built-in configuration and the per-user settings. Each field
 * is a named Json Property, and the read and write macros list the names that take part in reading
 * and writing. ConfigService fills a Configuration in code and reads a UserConfiguration from the
 * settings file.
 */
#pragma once

#include "Json/Record.hpp"

namespace mirlec::services::configuration {

// The add-on's built-in configuration: the page address of every browser window, an optional
// refresh script and the default number of issues per page.
class Configuration : public Mirlec::Json::BaseObject {
public:
    // GetDefaultConfiguration never sets this one, so the built-in configuration leaves it unset.
    Mirlec::Json::Property<GS::UniString> RefreshFunction{"RefreshFunction"};
    // This property and the page properties after it hold full page addresses that
    // GetDefaultConfiguration builds from the deployment's web host and a page file name.
    Mirlec::Json::Property<GS::UniString> IssuePage{"IssuePage"};
    Mirlec::Json::Property<GS::UniString> CreateIssuePage{"CreateIssuePage"};
    Mirlec::Json::Property<GS::UniString> EditIssuePage{"EditIssuePage"};
    Mirlec::Json::Property<GS::UniString> MultiEditIssuePage{"MultiEditIssuePage"};
    Mirlec::Json::Property<GS::UniString> ExportPage{"ExportPage"};
    Mirlec::Json::Property<GS::UniString> ViewpointPage{"ViewpointPage"};
    Mirlec::Json::Property<GS::UniString> CreateIssueFromViewsPage{"CreateIssueFromViewsPage"};
    Mirlec::Json::Property<GS::UniString> ExportOverviewPage{"ExportOverviewPage"};
    // Issues per page; GetDefaultConfiguration sets it to 25.
    Mirlec::Json::Property<Int32> PageSize{"PageSize"};

    // Both lists name the same ten properties; only the order differs.
    MIRLEC_JSON_READ(RefreshFunction, IssuePage, CreateIssuePage, EditIssuePage, MultiEditIssuePage,
                     ExportPage, ViewpointPage, CreateIssueFromViewsPage, ExportOverviewPage,
                     PageSize)
    MIRLEC_JSON_WRITE(RefreshFunction, IssuePage, CreateIssuePage, EditIssuePage, ExportPage,
                      MultiEditIssuePage, ViewpointPage, PageSize, CreateIssueFromViewsPage,
                      ExportOverviewPage)
};

// The per-user settings kept in the settings file.
class UserConfiguration : public Mirlec::Json::BaseObject {
public:
    // Held in the settings file that LoadUserConfiguration reads through Json::Deserialize.
    Mirlec::Json::Property<GS::UniString> RefreshToken{"RefreshToken"};
    Mirlec::Json::Property<bool> IsolateIssues{"IsolateIssues"};
    Mirlec::Json::Property<bool> RestoreState{"RestoreState"};

    MIRLEC_JSON_MEMBERS(RefreshToken, IsolateIssues, RestoreState)
};

}  // namespace mirlec::services::configuration
