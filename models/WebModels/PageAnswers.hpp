#pragma once

// What the add-on answers its web pages; written with members without a value left out, so a
// page sees exactly the members its handler set.

#include "GSRoot/Definitions.hpp"
#include "GSRoot/UniString.hpp"
#include "Json/Record.hpp"
#include "Models/IssueRecords.hpp"
#include "WebModels/DynamicDictionary.hpp"

namespace mirlec::webmodels::response {

using Mirlec::Json::ArrayProperty;
using Mirlec::Json::DateTime;
using Mirlec::Json::Property;

// The host and the operating system the add-on runs in.
class ArchicadInfo : public Mirlec::Json::BaseObject {
public:
    Property<GS::UniString> Os{"Os"};
    Property<GS::UniString> OsText{"OsText"};
    Property<Int32> OsId{"OsId"};
    Property<GS::UniString> OsMajor{"OsMajor"};
    Property<GS::UniString> OsMinor{"OsMinor"};
    Property<GS::UniString> OsBuild{"OsBuild"};
    Property<GS::UniString> ArchicadVersion{"ArchicadVersion"};

    // Fills every member but ArchicadVersion from the operating system's version; changes
    // nothing when the version cannot be read.
    void FillOsInfo();

    MIRLEC_JSON_READ(Os, OsText, OsId, OsMajor, OsMinor, OsBuild, ArchicadVersion)
    MIRLEC_JSON_WRITE(ArchicadVersion, Os, OsBuild, OsId, OsMajor, OsMinor, OsText)
};

class AuthenticationTokenInfo : public Mirlec::Json::BaseObject {
public:
    Property<GS::UniString> Token{"Token"};
    Property<GS::UniString> RefreshToken{"RefreshToken"};
    Property<DateTime> Expiration{"Expiration"};

    MIRLEC_JSON_MEMBERS(Token, RefreshToken, Expiration)
};

// The answer to a request the add-on performed for a page.
class FetchRequest : public Mirlec::Json::BaseObject {
public:
    Property<Int32> Code{"Code"};
    Property<DynamicDictionary> Headers{"Headers"};
    Property<GS::UniString> Body{"Body"};

    MIRLEC_JSON_MEMBERS(Code, Headers, Body)
};

// A host view a page may choose.
class IdName : public Mirlec::Json::BaseObject {
public:
    Property<GS::UniString> Id{"Id"};
    Property<GS::UniString> Name{"Name"};

    MIRLEC_JSON_MEMBERS(Id, Name)
};

// A viewpoint image changed in the external image editor, as Base64 text.
class ImageEdited : public Mirlec::Json::BaseObject {
public:
    Property<GS::UniString> base64{"base64"};
    Property<Int32> viewId{"viewId"};

    MIRLEC_JSON_MEMBERS(base64, viewId)
};

class IssueActions : public Mirlec::Json::BaseObject {
public:
    Property<bool> CanEditIssue{"CanEditIssue"};
    Property<bool> CanToggleShowHidePinPoints{"CanToggleShowHidePinPoints"};
    Property<bool> CanRestoreViewState{"CanRestoreViewState"};
    Property<bool> CanOpenOnWeb{"CanOpenOnWeb"};
    Property<bool> CanArchive{"CanArchive"};
    Property<bool> CanAddFromLocation{"CanAddFromLocation"};
    Property<bool> CanAddFromCurrentView{"CanAddFromCurrentView"};
    Property<bool> CanIsolate{"CanIsolate"};
    Property<bool> SpheresActive{"SpheresActive"};

    MIRLEC_JSON_MEMBERS(CanEditIssue, CanToggleShowHidePinPoints, CanRestoreViewState, CanOpenOnWeb,
                        CanArchive, CanAddFromLocation, CanAddFromCurrentView, CanIsolate,
                        SpheresActive)
};

class UiActions : public Mirlec::Json::BaseObject {
public:
    Property<bool> CanCreateIssue{"CanCreateIssue"};
    Property<bool> CanCreateIssueFromLocation{"CanCreateIssueFromLocation"};
    Property<bool> CanCreateIssueFromViews{"CanCreateIssueFromViews"};
    Property<bool> CanShowAllClashPinpoints{"CanShowAllClashPinpoints"};
    Property<bool> CanHideAllClashPinpoints{"CanHideAllClashPinpoints"};

    MIRLEC_JSON_MEMBERS(CanCreateIssue, CanCreateIssueFromLocation, CanCreateIssueFromViews,
                        CanShowAllClashPinpoints, CanHideAllClashPinpoints)
};

class ViewpointActions : public Mirlec::Json::BaseObject {
public:
    Property<bool> CanOpen{"CanOpen"};
    Property<bool> CanUpdateViewpoint{"CanUpdateViewpoint"};

    MIRLEC_JSON_MEMBERS(CanOpen, CanUpdateViewpoint)
};

}  // namespace mirlec::webmodels::response

namespace mirlec::webRequestModels {

// One page of a project's issues. ReturnedIssues is the number of issues the query matches over
// all pages, not the number in this answer.
class ResponseIssues : public Mirlec::Json::BaseObject {
public:
    Mirlec::Json::ArrayProperty<pellaro::models::Issue> Issues{"Issues"};
    Mirlec::Json::Property<Int32> CurrentPage{"CurrentPage"};
    Mirlec::Json::Property<Int32> TotalPageCount{"TotalPageCount"};
    Mirlec::Json::Property<Int32> RequestedPageSize{"RequestedPageSize"};
    Mirlec::Json::Property<Int32> ReturnedIssues{"ReturnedIssues"};

    MIRLEC_JSON_MEMBERS(Issues, CurrentPage, TotalPageCount, RequestedPageSize, ReturnedIssues)
};

}  // namespace mirlec::webRequestModels
