/*
 * Declares the JSON records of one issue page. Issue is at the top and holds its users, catalogue
 * entries, custom attributes and Viewpoints; each Viewpoint nests a picture, camera, pinpoint,
 * comments and view state, down to Xyz triples. Every property takes its JSON key from the string
 * it is constructed with, and each class names its properties again in MIRLEC_JSON_MEMBERS. A
 * subclass uses MIRLEC_JSON_DERIVED_MEMBERS with its base first. Several members have a C++ name
 * that differs from their key, so code that works by key must use the quoted string.
 */
#pragma once

// Records of the shape of the service's issue page (an issue with its users, catalogue entries,
// custom attributes and viewpoints with cameras, cutting, components and comments), standing in
// for the real issue records in this benchmark.

#include "GSRoot/UniString.hpp"
#include "Json/Record.hpp"

namespace standin {

using Mirlec::Json::ArrayProperty;
using Mirlec::Json::BaseObject;
using Mirlec::Json::Property;

// One triple of doubles under keys X, Y and Z; the records below use it for positions, directions,
// up vectors, box rotation and box size alike.
class Xyz : public BaseObject {
public:
    Property<double> X{"X"};
    Property<double> Y{"Y"};
    Property<double> Z{"Z"};
    MIRLEC_JSON_MEMBERS(X, Y, Z)
};

// The user record nested wherever an issue names a person: its author, assignee and last modifier,
// a comment's author, and the users to notify.
class ShortUser : public BaseObject {
public:
    Property<Int32> Id{"Id"};
    Property<GS::UniString> UserName{"UserName"};
    Property<GS::UniString> Email{"Email"};
    Property<GS::UniString> FirstName{"FirstName"};
    Property<GS::UniString> LastName{"LastName"};
    Property<GS::UniString> AvatarUrl{"AvatarUrl"};
    MIRLEC_JSON_MEMBERS(Id, UserName, Email, FirstName, LastName, AvatarUrl)
};

// A catalogue reference of number and name, used for disciplines, the teams a status allows, and
// the team inside Team.
class IdName : public BaseObject {
public:
    Property<Int32> Id{"Id"};
    Property<GS::UniString> Name{"Name"};
    MIRLEC_JSON_MEMBERS(Id, Name)
};

// A catalogue entry with a colour text, used for the issue's phase, zone and type and for a custom
// attribute's predefined values; it is also the base of Status.
class ColorItem : public BaseObject {
public:
    Property<Int32> Id{"Id"};
    Property<GS::UniString> Name{"Name"};
    Property<GS::UniString> Color{"Color"};
    MIRLEC_JSON_MEMBERS(Id, Name, Color)
};

class ColorWithOrder : public BaseObject {
public:
    Property<Int32> Id{"Id"};
    Property<Int32> Order{"Order"};
    Property<GS::UniString> Name{"Name"};
    Property<GS::UniString> Color{"Color"};
    // The list names Name before Order, which differs from the order in which the members are
    // declared.
    MIRLEC_JSON_MEMBERS(Id, Name, Order, Color)
};

class Status : public ColorItem {
public:
    ArrayProperty<IdName> TeamsAllowedForStatus{"TeamsAllowedForStatus"};
    // The derived list names ColorItem as its base instead of repeating Id, Name and Color, and
    // adds only the allowed teams.
    MIRLEC_JSON_DERIVED_MEMBERS(ColorItem, TeamsAllowedForStatus)
};

// Wraps one IdName under the key "Team", so each element of a team list is an object that holds a
// Team, not the IdName itself.
class Team : public BaseObject {
public:
    Property<IdName> TeamRef{"Team"};
    MIRLEC_JSON_MEMBERS(TeamRef)
};

// A list of the Team wrappers under key "Teams".
class Confidentiality : public BaseObject {
public:
    ArrayProperty<Team> Teams{"Teams"};
    MIRLEC_JSON_MEMBERS(Teams)
};

// Teams and individual users are kept in two separate lists under their own keys.
class NotifyList : public BaseObject {
public:
    ArrayProperty<Team> TeamsToNotify{"TeamsToNotify"};
    ArrayProperty<ShortUser> UsersToNotify{"UsersToNotify"};
    MIRLEC_JSON_MEMBERS(TeamsToNotify, UsersToNotify)
};

// An attribute carries both a list of predefined coloured values and a free TextValue; nothing in
// this record ties one to the other.
class CustomAttribute : public BaseObject {
public:
    Property<Int32> Id{"Id"};
    Property<GS::UniString> Name{"Name"};
    Property<bool> IsMandatory{"IsMandatory"};
    ArrayProperty<ColorItem> PredefinedValues{"PredefinedValues"};
    Property<GS::UniString> TextValue{"TextValue"};
    MIRLEC_JSON_MEMBERS(Id, Name, IsMandatory, PredefinedValues, TextValue)
};

// Holds two addresses, each with its own GSTime expiry (the thumbnail's and the full image's),
// besides the image's own Date and its Size as an Int32.
class Image : public BaseObject {
public:
    Property<GS::UniString> ThumbnailUrl{"ThumbnailUrl"};
    Property<GSTime> ThumbnailUrlExpiration{"ThumbnailUrlExpiration"};
    Property<GS::UniString> Id{"Id"};
    Property<GS::UniString> Name{"Name"};
    Property<Int32> Size{"Size"};
    Property<GSTime> Date{"Date"};
    Property<GS::UniString> Url{"Url"};
    Property<GSTime> UrlExpiration{"UrlExpiration"};
    MIRLEC_JSON_MEMBERS(ThumbnailUrl, ThumbnailUrlExpiration, Id, Name, Size, Date, Url,
                        UrlExpiration)
};

// An element reference made of IFC GUID, originating system and authoring tool id, all as text; it
// fills the hidden and selected lists and both ends of a pinpoint.
class Component : public BaseObject {
public:
    Property<GS::UniString> IfcGuid{"IfcGuid"};
    Property<GS::UniString> OriginatingSystem{"OriginatingSystem"};
    Property<GS::UniString> AuthoringToolId{"AuthoringToolId"};
    MIRLEC_JSON_MEMBERS(IfcGuid, OriginatingSystem, AuthoringToolId)
};

class PerspectiveCamera : public BaseObject {
public:
    Property<Xyz> CameraPosition{"CameraPosition"};
    Property<Xyz> CameraDirection{"CameraDirection"};
    Property<Xyz> CameraUpVector{"CameraUpVector"};
    Property<double> FieldOfView{"FieldOfView"};
    MIRLEC_JSON_MEMBERS(CameraPosition, CameraDirection, CameraUpVector, FieldOfView)
};

class ClippingPlane : public BaseObject {
public:
    Property<Xyz> Location{"Location"};
    Property<Xyz> Direction{"Direction"};
    MIRLEC_JSON_MEMBERS(Location, Direction)
};

class SectionBox : public BaseObject {
public:
    Property<Xyz> Center{"Center"};
    Property<Xyz> Rotation{"Rotation"};
    Property<Xyz> Size{"Size"};
    MIRLEC_JSON_MEMBERS(Center, Rotation, Size)
};

// A named position with up to two element references, Element1 and Element2, each a Component.
class PinPoint : public BaseObject {
public:
    Property<GS::UniString> Name{"Name"};
    Property<Xyz> Position{"Position"};
    Property<Component> Element1{"Element1"};
    Property<Component> Element2{"Element2"};
    MIRLEC_JSON_MEMBERS(Name, Position, Element1, Element2)
};

class ViewState : public BaseObject {
public:
    ArrayProperty<Component> HiddenElements{"HiddenElements"};
    ArrayProperty<Component> SelectedElements{"SelectedElements"};
    Property<GS::UniString> ClipMode{"ClipMode"};
    // Member Box reads and writes key "SectionBox"; ClipMode is free text kept next to the box and
    // the clipping planes.
    Property<standin::SectionBox> Box{"SectionBox"};
    ArrayProperty<ClippingPlane> ClippingPlanes{"ClippingPlanes"};
    MIRLEC_JSON_MEMBERS(HiddenElements, SelectedElements, ClipMode, Box, ClippingPlanes)
};

class Comment : public BaseObject {
public:
    Property<Int32> Id{"Id"};
    Property<ShortUser> Author{"Author"};
    Property<GSTime> CreationDate{"CreationDate"};
    // Member Text is bound to JSON key "Comment".
    Property<GS::UniString> Text{"Comment"};
    Property<GS::UniString> UniqueId{"UniqueId"};
    MIRLEC_JSON_MEMBERS(Id, Author, CreationDate, Text, UniqueId)
};

class Viewpoint : public BaseObject {
public:
    Property<Int32> Id{"Id"};
    Property<Int32> IssueId{"IssueId"};
    Property<GS::UniString> ViewType{"ViewType"};
    // Snapshot, Camera, Pinpoint and State are the C++ names for keys Image, PerspectiveCamera,
    // Pinpoint and ViewState.
    Property<standin::Image> Snapshot{"Image"};
    Property<standin::PerspectiveCamera> Camera{"PerspectiveCamera"};
    Property<standin::PinPoint> Pinpoint{"Pinpoint"};
    Property<GS::UniString> Source{"Source"};
    Property<GS::UniString> ViewName{"ViewName"};
    Property<GS::UniString> ModelName{"ModelName"};
    ArrayProperty<Comment> Comments{"Comments"};
    Property<GS::UniString> ViewUniqueId{"ViewUniqueId"};
    Property<bool> WasCreatedFromSheetInstance{"WasCreatedFromSheetInstance"};
    Property<standin::ViewState> State{"ViewState"};
    MIRLEC_JSON_MEMBERS(Id, IssueId, ViewType, Snapshot, Camera, Pinpoint, Source, ViewName,
                        ModelName, Comments, ViewUniqueId, WasCreatedFromSheetInstance, State)
};

// DefaultViewpointId is a plain number next to the Viewpoints array; nothing in this record checks
// that it names one of them.
class Issue : public BaseObject {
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
    Property<GSTime> LastModificationDate{"LastModificationDate"};
    Property<GSTime> DueDate{"DueDate"};
    Property<GSTime> CreationDate{"CreationDate"};
    Property<GSTime> ClosingDate{"ClosingDate"};
    Property<Int32> DefaultViewpointId{"DefaultViewpointId"};
    ArrayProperty<IdName> Disciplines{"Disciplines"};
    Property<ColorItem> ProjectPhase{"ProjectPhase"};
    Property<ColorItem> ProjectZone{"ProjectZone"};
    Property<ColorWithOrder> Priority{"Priority"};
    // IssueStatus, Confidential and Notify carry the keys Status, Confidentiality and NotifyList.
    Property<standin::Status> IssueStatus{"Status"};
    Property<ColorItem> Type{"Type"};
    Property<standin::Confidentiality> Confidential{"Confidentiality"};
    Property<standin::NotifyList> Notify{"NotifyList"};
    ArrayProperty<CustomAttribute> CustomAttributes{"CustomAttributes"};
    Property<GS::UniString> CreationSource{"CreationSource"};
    ArrayProperty<Viewpoint> Viewpoints{"Viewpoints"};
    MIRLEC_JSON_MEMBERS(Id, ProjectId, Title, Number, Description, Group, Author, AssignedTo,
                        LastModificationAuthor, LastModificationDate, DueDate, CreationDate,
                        ClosingDate, DefaultViewpointId, Disciplines, ProjectPhase, ProjectZone,
                        Priority, IssueStatus, Type, Confidential, Notify, CustomAttributes,
                        CreationSource, Viewpoints)
};

}  // namespace standin
