/*
 * Describes issue data as JSON records: each class derives from Mirlec::Json::BaseObject, holds
 * one Property or ArrayProperty per field with its JSON key, and lists those members to
 * MIRLEC_JSON_MEMBERS. Records nest by type, so an Issue carries its Confidentiality, NotifyList,
 * CustomAttribute values and Viewpoint records, and a History carries ChangeSets that each carry
 * Changes. The update body in IssueBodies.cpp is built from a fetched Issue and takes only
 * identifiers from its nested records.
 */
#pragma once

// The service's issue records: the issue with its confidentiality, notify list and custom
// attribute values, its attachments and its change history.

#include "GSRoot/Definitions.hpp"
#include "GSRoot/UniString.hpp"
#include "Json/Record.hpp"
#include "Models/HubProjectUser.hpp"
#include "Models/ViewpointRecords.hpp"

namespace pellaro::models {

// The teams the issue is kept to. The update body sends only their identifiers and drops the whole
// record when no identifier results.
class Confidentiality : public Mirlec::Json::BaseObject {
public:
    ArrayProperty<Team> Teams{"Teams"};

    MIRLEC_JSON_MEMBERS(Teams)
};

// Teams and users to notify, as full records; the update body passes this record through
// ToNotifyIds.
class NotifyList : public Mirlec::Json::BaseObject {
public:
    ArrayProperty<Team> TeamsToNotify{"TeamsToNotify"};
    ArrayProperty<ShortUser> UsersToNotify{"UsersToNotify"};

    MIRLEC_JSON_MEMBERS(TeamsToNotify, UsersToNotify)
};

// An issue's value of one of the project's custom attributes.
class CustomAttribute : public Mirlec::Json::BaseObject {
public:
    Property<Int32> Id{"Id"};
    Property<GS::UniString> Name{"Name"};
    Property<bool> IsMandatory{"IsMandatory"};
    // The chosen predefined values as ColorItem records, next to a free TextValue; the update body
    // built from an Issue copies neither.
    ArrayProperty<ColorItem> PredefinedValues{"PredefinedValues"};
    Property<GS::UniString> TextValue{"TextValue"};

    MIRLEC_JSON_MEMBERS(Id, Name, IsMandatory, PredefinedValues, TextValue)
};

class Issue : public Mirlec::Json::BaseObject {
public:
    Property<Int32> Id{"Id"};
    Property<Int32> ProjectId{"ProjectId"};
    Property<GS::UniString> Title{"Title"};
    Property<Int32> Number{"Number"};
    Property<GS::UniString> Description{"Description"};
    Property<GS::UniString> Group{"Group"};
    Property<ShortUser> Author{"Author"};
    Property<ShortUser> AssignedTo{"AssignedTo"};
    Property<ShortUser> LastModificationAuthor{"LastModificationAuthor"};
    // Dates here are DateTime values, unlike the plain integers of IssueAttachment.
    Property<DateTime> LastModificationDate{"LastModificationDate"};
    Property<DateTime> DueDate{"DueDate"};
    Property<DateTime> CreationDate{"CreationDate"};
    Property<DateTime> ClosingDate{"ClosingDate"};
    Property<Int32> DefaultViewpointId{"DefaultViewpointId"};
    ArrayProperty<IdName> Disciplines{"Disciplines"};
    Property<ColorItem> ProjectPhase{"ProjectPhase"};
    Property<ColorItem> ProjectZone{"ProjectZone"};
    Property<ColorWithOrder> Priority{"Priority"};
    // Members named like their types spell the type with its namespace, so the name keeps one
    // meaning inside the class.
    Property<pellaro::models::Status> Status{"Status"};
    Property<ColorItem> Type{"Type"};
    Property<pellaro::models::Confidentiality> Confidentiality{"Confidentiality"};
    Property<pellaro::models::NotifyList> NotifyList{"NotifyList"};
    ArrayProperty<CustomAttribute> CustomAttributes{"CustomAttributes"};
    Property<GS::UniString> CreationSource{"CreationSource"};
    // The viewpoints arrive with the issue; the update body built from it copies none of them.
    ArrayProperty<Viewpoint> Viewpoints{"Viewpoints"};

    MIRLEC_JSON_MEMBERS(Id, ProjectId, Title, Number, Description, Group, Author, AssignedTo,
                        LastModificationAuthor, LastModificationDate, DueDate, CreationDate,
                        ClosingDate, DefaultViewpointId, Disciplines, ProjectPhase, ProjectZone,
                        Priority, Status, Type, Confidentiality, NotifyList, CustomAttributes,
                        CreationSource, Viewpoints)
};

// A file attached to an issue. Its dates are plain integers, not date texts.
class IssueAttachment : public Mirlec::Json::BaseObject {
public:
    Property<Int32> Id{"Id"};
    Property<GS::UniString> Name{"Name"};
    Property<Int32> Date{"Date"};
    Property<GS::UniString> Url{"Url"};
    Property<Int32> UrlExpirationDate{"UrlExpirationDate"};

    MIRLEC_JSON_MEMBERS(Id, Name, Date, Url, UrlExpirationDate)
};

// Its member "Property" hides the member template's short name, hence the qualified spelling.
class Change : public Mirlec::Json::BaseObject {
public:
    Mirlec::Json::Property<GS::UniString> NewValue{"NewValue"};
    Mirlec::Json::Property<GS::UniString> OldValue{"OldValue"};
    // Names the changed field; both values are texts whatever that field's kind.
    Mirlec::Json::Property<GS::UniString> Property{"Property"};

    MIRLEC_JSON_MEMBERS(NewValue, OldValue, Property)
};

// One entry of the history: who changed the issue, when and with what kind of change, with its
// field changes.
class ChangeSet : public Mirlec::Json::BaseObject {
public:
    Property<ShortUser> Author{"Author"};
    Property<DateTime> CreationDate{"CreationDate"};
    Property<GS::UniString> ChangeType{"ChangeType"};
    ArrayProperty<Change> Changes{"Changes"};

    MIRLEC_JSON_MEMBERS(Author, CreationDate, ChangeType, Changes)
};

class History : public Mirlec::Json::BaseObject {
public:
    ArrayProperty<ChangeSet> ChangeSets{"ChangeSets"};

    MIRLEC_JSON_MEMBERS(ChangeSets)
};

}  // namespace pellaro::models
