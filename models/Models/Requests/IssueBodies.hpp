#pragma once

// The bodies with which issues and comments are created and changed on the service. Where the
// service's issue carries nested records (a user, a phase, a list of teams), a body carries only
// their identifiers.

#include "GSRoot/Definitions.hpp"
#include "GSRoot/UniString.hpp"
#include "Json/Record.hpp"
#include "Models/IssueRecords.hpp"

namespace pellaro::models::requests::put {

using Mirlec::Json::ArrayProperty;
using Mirlec::Json::DateTime;
using Mirlec::Json::Property;

class Confidentiality : public Mirlec::Json::BaseObject {
public:
    ArrayProperty<Int32> TeamIds{"TeamIds"};

    MIRLEC_JSON_MEMBERS(TeamIds)
};

class NotifyList : public Mirlec::Json::BaseObject {
public:
    ArrayProperty<Int32> TeamsToNotify{"TeamsToNotify"};
    ArrayProperty<Int32> UsersToNotify{"UsersToNotify"};

    MIRLEC_JSON_MEMBERS(TeamsToNotify, UsersToNotify)
};

class CustomAttribute : public Mirlec::Json::BaseObject {
public:
    Property<Int32> ProjectAttributeId{"ProjectAttributeId"};
    ArrayProperty<Int32> ProjectAttributeValueIds{"ProjectAttributeValueIds"};
    Property<GS::UniString> Value{"Value"};

    MIRLEC_JSON_MEMBERS(ProjectAttributeId, ProjectAttributeValueIds, Value)
};

class Comment : public Mirlec::Json::BaseObject {
public:
    Property<GS::UniString> Comment{"Comment"};
    ArrayProperty<Int32> MentionedUsers{"MentionedUsers"};
    ArrayProperty<Int32> MentionedTeams{"MentionedTeams"};

    MIRLEC_JSON_MEMBERS(Comment, MentionedUsers, MentionedTeams)
};

// The body of the issue creation and update requests.
class Issue : public Mirlec::Json::BaseObject {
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
    Property<put::Confidentiality> Confidentiality{"Confidentiality"};
    Property<put::NotifyList> NotifyList{"NotifyList"};
    ArrayProperty<CustomAttribute> CustomAttributes{"CustomAttributes"};
    ArrayProperty<Int32> ViewpointToDeleteId{"ViewpointToDeleteId"};

    Issue() = default;
    // The whole body of an issue as fetched, for an update that changes a few of its fields. It
    // carries no custom-attribute values and no viewpoints to delete. A nested record whose
    // identifier has no value gives no identifier.
    explicit Issue(const pellaro::models::Issue& issue);

    MIRLEC_JSON_MEMBERS(Title, Description, Group, AssignedToUserId, DueDate, DefaultViewpointId,
                        ProjectPhaseId, ProjectZoneId, PriorityId, StatusId, TypeId, Disciplines,
                        Confidentiality, NotifyList, CustomAttributes, ViewpointToDeleteId)
};

}  // namespace pellaro::models::requests::put
