#pragma once

// What the web pages pass to the add-on's page functions, read from their JSON arguments; and
// the issue under edit, which goes the other way.

#include "GSRoot/Definitions.hpp"
#include "GSRoot/UniString.hpp"
#include "Json/Record.hpp"
#include "Models/IssueRecords.hpp"
#include "Models/Requests/IssueBodies.hpp"
#include "WebModels/DynamicDictionary.hpp"

namespace mirlec::webmodels::requests {

using Mirlec::Json::ArrayProperty;
using Mirlec::Json::DateTime;
using Mirlec::Json::Property;

// A file to attach to an issue.
class Attachment : public Mirlec::Json::BaseObject {
public:
    Property<GS::UniString> HubId{"HubId"};
    Property<Int32> ProjectId{"ProjectId"};
    Property<Int32> IssueId{"IssueId"};
    Property<GS::UniString> Filename{"Filename"};
    Property<GS::UniString> Mimetype{"Mimetype"};

    MIRLEC_JSON_MEMBERS(HubId, ProjectId, IssueId, Filename, Mimetype)
};

// A new comment on an issue, or on one of its viewpoints when ViewpointId is set.
class Comment : public Mirlec::Json::BaseObject {
public:
    Property<GS::UniString> HubId{"HubId"};
    Property<Int32> ProjectId{"ProjectId"};
    Property<Int32> IssueId{"IssueId"};
    Property<Int32> ViewpointId{"ViewpointId"};
    Property<GS::UniString> Comment{"Comment"};
    ArrayProperty<Int32> MentionedUsers{"MentionedUsers"};
    ArrayProperty<Int32> MentionedTeams{"MentionedTeams"};

    MIRLEC_JSON_MEMBERS(HubId, ProjectId, IssueId, ViewpointId, Comment, MentionedUsers,
                        MentionedTeams)
};

// The address of an issue or of a part of it.
class IssueAccess : public Mirlec::Json::BaseObject {
public:
    Property<GS::UniString> HubId{"HubId"};
    Property<Int32> ProjectId{"ProjectId"};
    Property<Int32> IssueId{"IssueId"};
    Property<Int32> ViewpointId{"ViewpointId"};
    Property<Int32> AttachmentId{"AttachmentId"};
    Property<Int32> CommentId{"CommentId"};

    MIRLEC_JSON_MEMBERS(HubId, ProjectId, IssueId, ViewpointId, AttachmentId, CommentId)
};

// Moves a model (TargetId) into a model folder.
class MoveFileRequest : public Mirlec::Json::BaseObject {
public:
    Property<GS::UniString> HubId{"HubId"};
    Property<Int32> ProjectId{"ProjectId"};
    Property<Int32> TargetId{"TargetId"};
    Property<Int32> DestinationFolderId{"DestinationFolderId"};

    MIRLEC_JSON_MEMBERS(HubId, ProjectId, TargetId, DestinationFolderId)
};

// An HTTP request that a page has the add-on perform for it.
class FetchRequest : public Mirlec::Json::BaseObject {
public:
    Property<GS::UniString> url{"url"};
    Property<GS::UniString> method{"method"};
    Property<DynamicDictionary> headers{"headers"};
    Property<GS::UniString> body{"body"};

    MIRLEC_JSON_MEMBERS(url, method, headers, body)
};

// An issue and one of its viewpoints; note the capital P of "ViewPointId".
class ViewpointActions : public Mirlec::Json::BaseObject {
public:
    Property<Int32> IssueId{"IssueId"};
    Property<Int32> ViewPointId{"ViewPointId"};

    MIRLEC_JSON_MEMBERS(IssueId, ViewPointId)
};

// The create page's new issue.
class CreateIssue : public Mirlec::Json::BaseObject {
public:
    Property<GS::UniString> Title{"Title"};
    Property<GS::UniString> Description{"Description"};
    Property<GS::UniString> Group{"Group"};
    Property<Int32> AssignedToUserId{"AssignedToUserId"};
    Property<DateTime> DueDate{"DueDate"};
    Property<Int32> DefaultViewpointId{"DefaultViewpointId"};
    Property<Int32> ProjectPhaseId{"ProjectPhaseId"};
    Property<Int32> ProjectZoneId{"ProjectZoneId"};
    Property<Int32> PriorityId{"PriorityId"};
    Property<Int32> StatusId{"StatusId"};
    Property<Int32> TypeId{"TypeId"};
    ArrayProperty<Int32> Disciplines{"Disciplines"};
    ArrayProperty<Int32> Confidentiality{"Confidentiality"};
    Property<pellaro::models::requests::put::NotifyList> NotifyList{"NotifyList"};
    ArrayProperty<pellaro::models::requests::put::CustomAttribute> CustomAttributes{
        "CustomAttributes"};
    // Host views (GUID texts); the create-from-views workflow makes one issue per view.
    ArrayProperty<GS::UniString> Views{"Views"};

    // The body of the new issue. The default viewpoint and the views are not part of it.
    pellaro::models::requests::put::Issue ToPutIssue() const;

    MIRLEC_JSON_MEMBERS(Title, Description, Group, AssignedToUserId, DueDate, DefaultViewpointId,
                        ProjectPhaseId, ProjectZoneId, PriorityId, StatusId, TypeId, Disciplines,
                        Confidentiality, NotifyList, CustomAttributes, Views)
};

// The edit page's changed issue.
class UpdateIssue : public Mirlec::Json::BaseObject {
public:
    Property<GS::UniString> Title{"Title"};
    Property<GS::UniString> Description{"Description"};
    Property<GS::UniString> Group{"Group"};
    Property<Int32> AssignedToUserId{"AssignedToUserId"};
    Property<DateTime> DueDate{"DueDate"};
    Property<Int32> DefaultViewpointId{"DefaultViewpointId"};
    Property<Int32> ProjectPhaseId{"ProjectPhaseId"};
    Property<Int32> ProjectZoneId{"ProjectZoneId"};
    Property<Int32> PriorityId{"PriorityId"};
    Property<Int32> StatusId{"StatusId"};
    Property<Int32> TypeId{"TypeId"};
    ArrayProperty<Int32> Disciplines{"Disciplines"};
    ArrayProperty<Int32> Confidentiality{"Confidentiality"};
    Property<pellaro::models::requests::put::NotifyList> NotifyList{"NotifyList"};
    ArrayProperty<pellaro::models::requests::put::CustomAttribute> CustomAttributes{
        "CustomAttributes"};
    ArrayProperty<Int32> ViewpointToDelete{"ViewpointToDelete"};

    // The body of the edited issue, with its custom-attribute values and the viewpoints to
    // delete.
    pellaro::models::requests::put::Issue ToPutIssue() const;

    MIRLEC_JSON_MEMBERS(Title, Description, Group, AssignedToUserId, DueDate, DefaultViewpointId,
                        ProjectPhaseId, ProjectZoneId, PriorityId, StatusId, TypeId, Disciplines,
                        Confidentiality, NotifyList, CustomAttributes, ViewpointToDelete)
};

// The issue under edit as its page receives it: the service's issue with the disciplines and the
// notify list as identifiers, and the views (always empty here). The page gets every key, so it
// is written with members without a value present.
class EditIssue : public Mirlec::Json::BaseObject {
public:
    Property<Int32> Id{"Id"};
    Property<Int32> ProjectId{"ProjectId"};
    Property<GS::UniString> Title{"Title"};
    Property<Int32> Number{"Number"};
    Property<GS::UniString> Description{"Description"};
    Property<GS::UniString> Group{"Group"};
    Property<pellaro::models::ShortUser> Author{"Author"};
    Property<pellaro::models::ShortUser> AssignedTo{"AssignedTo"};
    Property<pellaro::models::ShortUser> LastModificationAuthor{"LastModificationAuthor"};
    Property<DateTime> LastModificationDate{"LastModificationDate"};
    Property<DateTime> DueDate{"DueDate"};
    Property<DateTime> CreationDate{"CreationDate"};
    Property<DateTime> ClosingDate{"ClosingDate"};
    Property<Int32> DefaultViewpointId{"DefaultViewpointId"};
    ArrayProperty<Int32> Disciplines{"Disciplines"};
    Property<pellaro::models::ColorItem> ProjectPhase{"ProjectPhase"};
    Property<pellaro::models::ColorItem> ProjectZone{"ProjectZone"};
    Property<pellaro::models::ColorWithOrder> Priority{"Priority"};
    Property<pellaro::models::Status> Status{"Status"};
    Property<pellaro::models::ColorItem> Type{"Type"};
    Property<pellaro::models::Confidentiality> Confidentiality{"Confidentiality"};
    Property<pellaro::models::requests::put::NotifyList> NotifyList{"NotifyList"};
    ArrayProperty<pellaro::models::CustomAttribute> CustomAttributes{"CustomAttributes"};
    Property<GS::UniString> CreationSource{"CreationSource"};
    ArrayProperty<pellaro::models::Viewpoint> Viewpoints{"Viewpoints"};
    ArrayProperty<GS::UniString> Views{"Views"};

    // Made from an issue only (or copied). Disciplines, notify-list teams and users without an
    // identifier are left out.
    explicit EditIssue(const pellaro::models::Issue& issue);

    MIRLEC_JSON_MEMBERS(Id, ProjectId, Title, Number, Description, Group, Author, AssignedTo,
                        LastModificationAuthor, LastModificationDate, DueDate, CreationDate,
                        ClosingDate, DefaultViewpointId, Disciplines, ProjectPhase, ProjectZone,
                        Priority, Status, Type, Confidentiality, NotifyList, CustomAttributes,
                        CreationSource, Viewpoints, Views)
};

}  // namespace mirlec::webmodels::requests

namespace mirlec::webRequestModels {

using Mirlec::Json::ArrayProperty;
using Mirlec::Json::DateTime;
using Mirlec::Json::Property;

class GetProject : public Mirlec::Json::BaseObject {
public:
    Property<GS::UniString> Hub{"Hub"};
    Property<Int32> ProjectId{"ProjectId"};

    MIRLEC_JSON_MEMBERS(Hub, ProjectId)
};

// A change of a few fields of one issue from the issue list.
class QuickUpdateIssue : public Mirlec::Json::BaseObject {
public:
    Property<Int32> IssueId{"IssueId"};
    Property<Int32> StatusId{"StatusId"};
    Property<Int32> TypeId{"TypeId"};
    Property<Int32> PriorityId{"PriorityId"};
    Property<Int32> AssignedTo{"AssignedTo"};

    MIRLEC_JSON_MEMBERS(IssueId, StatusId, TypeId, PriorityId, AssignedTo)
};

// One page of a project's issue list with its sort and filters; Page counts from 1.
class GetIssues : public Mirlec::Json::BaseObject {
public:
    Property<GS::UniString> Hub{"Hub"};
    Property<Int32> ProjectId{"ProjectId"};
    Property<GS::UniString> Sort{"Sort"};
    Property<Int32> Page{"Page"};
    Property<Int32> AssignedToUserId{"AssignedToUserId"};
    Property<Int32> PriorityId{"PriorityId"};
    Property<Int32> StatusId{"StatusId"};
    Property<GS::UniString> Filters_Term{"Filters_Term"};
    Property<GS::UniString> Filters_Description{"Filters_Description"};
    ArrayProperty<Int32> Filters_AssignedToUserIds{"Filters_AssignedToUserIds"};
    ArrayProperty<Int32> Filters_AuthorUserIds{"Filters_AuthorUserIds"};
    ArrayProperty<GS::UniString> Filters_IssueGroups{"Filters_IssueGroups"};
    ArrayProperty<Int32> Filters_PriorityIds{"Filters_PriorityIds"};
    ArrayProperty<Int32> Filters_ProjectPhaseIds{"Filters_ProjectPhaseIds"};
    ArrayProperty<Int32> Filters_ConfidentialityIds{"Filters_ConfidentialityIds"};
    ArrayProperty<Int32> Filters_ProjectZoneIds{"Filters_ProjectZoneIds"};
    ArrayProperty<Int32> Filters_StatusIds{"Filters_StatusIds"};
    ArrayProperty<Int32> Filters_DisciplineIds{"Filters_DisciplineIds"};
    ArrayProperty<Int32> Filters_TypeIds{"Filters_TypeIds"};
    Property<DateTime> Filters_CreationDateStart{"Filters_CreationDateStart"};
    Property<DateTime> Filters_CreationDateEnd{"Filters_CreationDateEnd"};
    Property<DateTime> Filters_DueDateStart{"Filters_DueDateStart"};
    Property<DateTime> Filters_DueDateEnd{"Filters_DueDateEnd"};
    ArrayProperty<Int32> Filters_CustomAttributes{"Filters_CustomAttributes"};

    MIRLEC_JSON_MEMBERS(Hub, ProjectId, Sort, Page, AssignedToUserId, PriorityId, StatusId,
                        Filters_Term, Filters_Description, Filters_AssignedToUserIds,
                        Filters_AuthorUserIds, Filters_IssueGroups, Filters_PriorityIds,
                        Filters_ProjectPhaseIds, Filters_ConfidentialityIds, Filters_ProjectZoneIds,
                        Filters_StatusIds, Filters_DisciplineIds, Filters_TypeIds,
                        Filters_CreationDateStart, Filters_CreationDateEnd, Filters_DueDateStart,
                        Filters_DueDateEnd, Filters_CustomAttributes)
};

}  // namespace mirlec::webRequestModels
