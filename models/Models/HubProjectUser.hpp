/*
 * Declares plain records: each is a BaseObject whose members are Property or ArrayProperty fields
 * named by their JSON key, and a nested record is held as a Property of its class. The member-list
 * macro at the end of each class names the keys to read and write, and its order, not the
 * declaration order, is the order they are written in. ProjectCustomAttribute gives separate read
 * and write lists, and Image lists its keys for writing but reads them in its own Read. Hub,
 * ShortProject and Project can also be built straight from a rapidjson value.
 */
#pragma once

// The service's records of hubs, projects with their settings and catalogues, users, teams,
// coloured labels, pictures, the issue list's paging information, models and model folders.

#include <rapidjson/document.h>

#include "GSRoot/Definitions.hpp"
#include "GSRoot/UniString.hpp"
#include "Json/Record.hpp"

namespace pellaro::models {

using Mirlec::Json::ArrayProperty;
using Mirlec::Json::DateTime;
using Mirlec::Json::Property;

// The user as other records embed it: Author of Hub, ShortProject and Project, User of HubUser,
// and each element of Project's Users.
class ShortUser : public Mirlec::Json::BaseObject {
public:
    Property<Int32> Id{"Id"};
    Property<GS::UniString> UserName{"UserName"};
    Property<GS::UniString> Email{"Email"};
    Property<GS::UniString> FirstName{"FirstName"};
    Property<GS::UniString> LastName{"LastName"};
    Property<GS::UniString> AvatarUrl{"AvatarUrl"};

    MIRLEC_JSON_MEMBERS(Id, UserName, Email, FirstName, LastName, AvatarUrl)
};

// The bare reference other records nest: the team of Team, Status's allowed teams, Project's
// Disciplines and Teams, and Model's Disciplines and Folder.
class IdName : public Mirlec::Json::BaseObject {
public:
    Property<Int32> Id{"Id"};
    Property<GS::UniString> Name{"Name"};

    MIRLEC_JSON_MEMBERS(Id, Name)
};

// The base of Status and the element of Project's Types, Phases and Zones and of a custom
// attribute's coloured values.
class ColorItem : public Mirlec::Json::BaseObject {
public:
    Property<Int32> Id{"Id"};
    Property<GS::UniString> Name{"Name"};
    Property<GS::UniString> Color{"Color"};

    MIRLEC_JSON_MEMBERS(Id, Name, Color)
};

// The element of Project's Priorities, the only coloured list here that carries an Order.
class ColorWithOrder : public Mirlec::Json::BaseObject {
public:
    Property<Int32> Id{"Id"};
    Property<Int32> Order{"Order"};
    Property<GS::UniString> Name{"Name"};
    Property<GS::UniString> Color{"Color"};

    // Order is declared before Name but listed after it, so it is written third.
    MIRLEC_JSON_MEMBERS(Id, Name, Order, Color)
};

// The colour item's members come first, in its own order.
class Status : public ColorItem {
public:
    ArrayProperty<IdName> TeamsAllowedForStatus{"TeamsAllowedForStatus"};

    MIRLEC_JSON_DERIVED_MEMBERS(ColorItem, TeamsAllowedForStatus)
};

// A wrapper around one IdName under the key "Team"; CopyTeamIds keeps a team only when both this
// reference and its Id have a value.
class Team : public Mirlec::Json::BaseObject {
public:
    Property<IdName> Team{"Team"};

    MIRLEC_JSON_MEMBERS(Team)
};

// Its Id is text, as is Hub's, where most records here use an Int32 identifier.
class Image : public Mirlec::Json::BaseObject {
public:
    Property<GS::UniString> ThumbnailUrl{"ThumbnailUrl"};
    Property<DateTime> ThumbnailUrlExpiration{"ThumbnailUrlExpiration"};
    Property<GS::UniString> Id{"Id"};
    Property<GS::UniString> Name{"Name"};
    Property<Int32> Size{"Size"};
    Property<DateTime> Date{"Date"};
    Property<GS::UniString> Url{"Url"};
    Property<DateTime> UrlExpiration{"UrlExpiration"};

    // The service often gives only the full picture's address; the pages then show that as the
    // thumbnail. An empty "ThumbnailUrl" text is a value and stays.
    void Read(const rapidjson::Value& object) override;

    // Writes all eight members; reading goes through the overridden Read, which lists the same
    // eight keys.
    MIRLEC_JSON_WRITE(ThumbnailUrl, ThumbnailUrlExpiration, Id, Name, Size, Date, Url,
                      UrlExpiration)
};

class Hub : public Mirlec::Json::BaseObject {
public:
    Property<GS::UniString> Id{"Id"};
    Property<GS::UniString> Name{"Name"};
    Property<DateTime> CreationDate{"CreationDate"};
    Property<ShortUser> Author{"Author"};
    // Qualified because the member's own name, Image, hides the class inside Hub once it is
    // declared; ShortProject and Project qualify Image, ProjectSettings and Status for the same
    // reason.
    Property<pellaro::models::Image> Image{"Image"};

    Hub() = default;
    // Reads the object as Read does.
    explicit Hub(const rapidjson::Value& object) { Read(object); }

    MIRLEC_JSON_MEMBERS(Id, Name, CreationDate, Author, Image)
};

class ShortProject : public Mirlec::Json::BaseObject {
public:
    Property<Int32> Id{"Id"};
    Property<GS::UniString> Name{"Name"};
    Property<DateTime> CreationDate{"CreationDate"};
    Property<ShortUser> Author{"Author"};
    Property<pellaro::models::Image> Image{"Image"};

    ShortProject() = default;
    // Read is virtual (Image overrides it), so a call made during construction runs ShortProject's
    // own Read; Hub and Project construct the same way.
    explicit ShortProject(const rapidjson::Value& object) { Read(object); }

    MIRLEC_JSON_MEMBERS(Id, Name, CreationDate, Author, Image)
};

// The element of ProjectSettings' DefaultProjectCustomAttributes, pairing a CustomAttributeId with
// a CustomAttributeValueId.
class ProjectSettingsCustomAttributeDefault : public Mirlec::Json::BaseObject {
public:
    Property<Int32> CustomAttributeId{"CustomAttributeId"};
    Property<Int32> CustomAttributeValueId{"CustomAttributeValueId"};

    MIRLEC_JSON_MEMBERS(CustomAttributeId, CustomAttributeValueId)
};

class ProjectSettings : public Mirlec::Json::BaseObject {
public:
    Property<Int32> DefaultDueDateDays{"DefaultDueDateDays"};
    Property<Int32> ClosedProjectIssueStatusId{"ClosedProjectIssueStatusId"};
    Property<Int32> DefaultProjectPhaseId{"DefaultProjectPhaseId"};
    Property<Int32> DefaultProjectZoneId{"DefaultProjectZoneId"};
    Property<Int32> DefaultProjectIssueLabelId{"DefaultProjectIssueLabelId"};
    Property<Int32> DefaultProjectIssuePriorityId{"DefaultProjectIssuePriorityId"};
    Property<Int32> DefaultProjectIssueStatusId{"DefaultProjectIssueStatusId"};
    Property<Int32> DefaultProjectIssueTypeId{"DefaultProjectIssueTypeId"};
    Property<Int32> DefaultColorCustomAttributeId{"DefaultColorCustomAttributeId"};
    Property<GS::UniString> DefaultColorAttributeProperty{"DefaultColorAttributeProperty"};
    Property<bool> IssueMandatoryAttributesZone{"IssueMandatoryAttributesZone"};
    Property<bool> IssueMandatoryAttributesPhase{"IssueMandatoryAttributesPhase"};
    Property<bool> IssueMandatoryAttributesAssignedTo{"IssueMandatoryAttributesAssignedTo"};
    Property<bool> IssueMandatoryAttributesPriority{"IssueMandatoryAttributesPriority"};
    Property<bool> IssueMandatoryAttributesLabel{"IssueMandatoryAttributesLabel"};
    // Declared before the IssueGroup flag but listed after IssueMandatoryCustomAttributeId, so it
    // is written later than its place here suggests.
    Property<bool> IssueMandatoryAttributesTeam{"IssueMandatoryAttributesTeam"};
    Property<bool> IssueMandatoryAttributesIssueGroup{"IssueMandatoryAttributesIssueGroup"};
    Property<bool> IssueMandatoryAttributesDueDate{"IssueMandatoryAttributesDueDate"};
    Property<bool> IssueMandatoryAttributesNotify{"IssueMandatoryAttributesNotify"};
    Property<bool> IssueMandatoryAttributesStatus{"IssueMandatoryAttributesStatus"};
    Property<bool> IssueMandatoryAttributesType{"IssueMandatoryAttributesType"};
    // Listed between the Status and Team flags, not next to DefaultProjectCustomAttributes.
    ArrayProperty<Int32> IssueMandatoryCustomAttributeId{"IssueMandatoryCustomAttributeId"};
    ArrayProperty<ProjectSettingsCustomAttributeDefault> DefaultProjectCustomAttributes{
        "DefaultProjectCustomAttributes"};

    // The pages expect the mandatory-attribute flags in this order.
    MIRLEC_JSON_MEMBERS(DefaultDueDateDays, ClosedProjectIssueStatusId, DefaultProjectPhaseId,
                        DefaultProjectZoneId, DefaultProjectIssueLabelId,
                        DefaultProjectIssuePriorityId, DefaultProjectIssueStatusId,
                        DefaultProjectIssueTypeId, DefaultColorCustomAttributeId,
                        DefaultColorAttributeProperty, IssueMandatoryAttributesZone,
                        IssueMandatoryAttributesPhase, IssueMandatoryAttributesAssignedTo,
                        IssueMandatoryAttributesPriority, IssueMandatoryAttributesLabel,
                        IssueMandatoryAttributesIssueGroup, IssueMandatoryAttributesDueDate,
                        IssueMandatoryAttributesNotify, IssueMandatoryAttributesStatus,
                        IssueMandatoryCustomAttributeId, IssueMandatoryAttributesTeam,
                        IssueMandatoryAttributesType, DefaultProjectCustomAttributes)
};

// Holds both coloured values and plain text values for one attribute, next to its Id, Name and
// Type.
class ProjectCustomAttribute : public Mirlec::Json::BaseObject {
public:
    ArrayProperty<ColorItem> ProjectCustomAttributeValues{"ProjectCustomAttributeValues"};
    ArrayProperty<GS::UniString> ProjectCustomAttributeTextValues{
        "ProjectCustomAttributeTextValues"};
    Property<Int32> Id{"Id"};
    Property<GS::UniString> Name{"Name"};
    Property<GS::UniString> Type{"Type"};

    // Reading follows the declaration order; writing puts Id and Name first and the text values
    // before the coloured values, with Type last.
    MIRLEC_JSON_READ(ProjectCustomAttributeValues, ProjectCustomAttributeTextValues, Id, Name, Type)
    MIRLEC_JSON_WRITE(Id, Name, ProjectCustomAttributeTextValues, ProjectCustomAttributeValues,
                      Type)
};

class ProjectSystemAttributeNameTranslation : public Mirlec::Json::BaseObject {
public:
    Property<GS::UniString> Language{"Language"};
    Property<GS::UniString> Name{"Name"};

    MIRLEC_JSON_MEMBERS(Language, Name)
};

// One system attribute Type with a Translations element for each Language.
class ProjectSystemAttributeName : public Mirlec::Json::BaseObject {
public:
    Property<GS::UniString> Type{"Type"};
    ArrayProperty<ProjectSystemAttributeNameTranslation> Translations{"Translations"};

    MIRLEC_JSON_MEMBERS(Type, Translations)
};

class Project : public Mirlec::Json::BaseObject {
public:
    Property<Int32> Id{"Id"};
    // Set by the client to the hub it asked with; the service does not send it.
    Property<GS::UniString> Hub{"Hub"};
    Property<GS::UniString> Name{"Name"};
    Property<DateTime> CreationDate{"CreationDate"};
    Property<ShortUser> Author{"Author"};
    Property<pellaro::models::Image> Image{"Image"};
    Property<Int32> TotalIssues{"TotalIssues"};
    Property<pellaro::models::ProjectSettings> ProjectSettings{"ProjectSettings"};
    ArrayProperty<GS::UniString> IssuesGroups{"IssuesGroups"};
    ArrayProperty<IdName> Disciplines{"Disciplines"};
    ArrayProperty<ColorWithOrder> Priorities{"Priorities"};
    ArrayProperty<pellaro::models::Status> Statuses{"Statuses"};
    ArrayProperty<ColorItem> Types{"Types"};
    ArrayProperty<ColorItem> Phases{"Phases"};
    ArrayProperty<ColorItem> Zones{"Zones"};
    ArrayProperty<ShortUser> Users{"Users"};
    ArrayProperty<IdName> Teams{"Teams"};
    ArrayProperty<ProjectCustomAttribute> ProjectCustomAttributes{"ProjectCustomAttributes"};
    ArrayProperty<ProjectSystemAttributeName> ProjectSystemAttributeNames{
        "ProjectSystemAttributeNames"};

    Project() = default;
    explicit Project(const rapidjson::Value& object) { Read(object); }

    // Name is listed before Hub, although Hub is declared first.
    MIRLEC_JSON_MEMBERS(Id, Name, Hub, CreationDate, Author, Image, TotalIssues, ProjectSettings,
                        IssuesGroups, Disciplines, Priorities, Statuses, Types, Phases, Zones,
                        Users, Teams, ProjectCustomAttributes, ProjectSystemAttributeNames)
};

// A ShortUser together with its Role, three activity DateTimes and an IsActivated flag.
class HubUser : public Mirlec::Json::BaseObject {
public:
    Property<ShortUser> User{"User"};
    Property<GS::UniString> Role{"Role"};
    Property<DateTime> LastWebLogin{"LastWebLogin"};
    Property<DateTime> LastAddinLogin{"LastAddinLogin"};
    Property<DateTime> LastHubProjectActivity{"LastHubProjectActivity"};
    Property<bool> IsActivated{"IsActivated"};

    MIRLEC_JSON_MEMBERS(User, Role, LastWebLogin, LastAddinLogin, LastHubProjectActivity,
                        IsActivated)
};

// Parsed from the issue list's "x-pagination" header, not from a body.
class XPagination : public Mirlec::Json::BaseObject {
public:
    Property<Int32> TotalCount{"TotalCount"};
    Property<Int32> TotalProjectIssues{"TotalProjectIssues"};
    Property<Int32> TotalPages{"TotalPages"};
    Property<GS::UniString> PrevLink{"PrevLink"};
    Property<GS::UniString> NextLink{"NextLink"};

    MIRLEC_JSON_MEMBERS(TotalCount, TotalProjectIssues, TotalPages, PrevLink, NextLink)
};

// Its Folder is an IdName reference, not a ModelFolder, although both carry the same Id and Name
// keys.
class Model : public Mirlec::Json::BaseObject {
public:
    Property<DateTime> LastModificationDate{"LastModificationDate"};
    Property<Int32> CurrentRevisionNumber{"CurrentRevisionNumber"};
    ArrayProperty<IdName> Disciplines{"Disciplines"};
    Property<Int32> Id{"Id"};
    Property<GS::UniString> Name{"Name"};
    Property<IdName> Folder{"Folder"};

    // Writes the modification date and revision first and the identity last.
    MIRLEC_JSON_MEMBERS(LastModificationDate, CurrentRevisionNumber, Disciplines, Id, Name, Folder)
};

class ModelFolder : public Mirlec::Json::BaseObject {
public:
    Property<Int32> Id{"Id"};
    Property<GS::UniString> Name{"Name"};

    MIRLEC_JSON_MEMBERS(Id, Name)
};

}  // namespace pellaro::models
