#pragma once

// The service's viewpoint records: a saved view of an issue with its cameras, cutting, hidden and
// selected components, snapshot, pinpoint and comments, after the BIM Collaboration Format.

#include <concepts>

#include "GSRoot/Definitions.hpp"
#include "GSRoot/UniString.hpp"
#include "Json/Record.hpp"
#include "Models/HubProjectUser.hpp"

namespace pellaro::models {

// A point or a direction in model coordinates, or a box's rotation or size.
class Xyz : public Mirlec::Json::BaseObject {
public:
    Property<double> X{"X"};
    Property<double> Y{"Y"};
    Property<double> Z{"Z"};

    // Viewpoints hold many points: each is kept inside the record holding it, not boxed.
    static constexpr bool HeldInPlace = true;

    Xyz() = default;
    Xyz(double x, double y, double z) {
        X.Set(x);
        Y.Set(y);
        Z.Set(z);
    }
    // From a host 3-D point: a structure of the three doubles x, y, z.
    template <typename Point>
    requires requires(const Point& p) {
        { p.x } -> std::convertible_to<double>;
        { p.y } -> std::convertible_to<double>;
        { p.z } -> std::convertible_to<double>;
    }
    explicit Xyz(const Point& point) : Xyz(point.x, point.y, point.z) {}

    MIRLEC_JSON_MEMBERS(X, Y, Z)
};

class PerspectiveCamera : public Mirlec::Json::BaseObject {
public:
    Property<Xyz> CameraPosition{"CameraPosition"};
    Property<Xyz> CameraDirection{"CameraDirection"};
    Property<Xyz> CameraUpVector{"CameraUpVector"};
    Property<double> FieldOfView{"FieldOfView"};

    MIRLEC_JSON_MEMBERS(CameraPosition, CameraDirection, CameraUpVector, FieldOfView)
};

class OrthogonalCamera : public Mirlec::Json::BaseObject {
public:
    Property<Xyz> CameraPosition{"CameraPosition"};
    Property<Xyz> CameraDirection{"CameraDirection"};
    Property<Xyz> CameraUpVector{"CameraUpVector"};
    Property<double> ViewToWorldScale{"ViewToWorldScale"};
    Property<double> Height{"Height"};
    Property<double> Width{"Width"};
    Property<double> aspect_ratio{"aspect_ratio"};

    MIRLEC_JSON_MEMBERS(CameraPosition, CameraDirection, CameraUpVector, ViewToWorldScale, Height,
                        Width, aspect_ratio)
};

class ClippingPlane : public Mirlec::Json::BaseObject {
public:
    Property<Xyz> Location{"Location"};
    Property<Xyz> Direction{"Direction"};

    MIRLEC_JSON_MEMBERS(Location, Direction)
};

class SectionBox : public Mirlec::Json::BaseObject {
public:
    Property<Xyz> Center{"Center"};
    Property<Xyz> Rotation{"Rotation"};
    Property<Xyz> Size{"Size"};

    MIRLEC_JSON_MEMBERS(Center, Rotation, Size)
};

// A model component as a pinpoint refers to it.
class Element : public Mirlec::Json::BaseObject {
public:
    Property<GS::UniString> IfcGuid{"IfcGuid"};
    Property<GS::UniString> OriginatingSystem{"OriginatingSystem"};
    Property<GS::UniString> AuthoringToolId{"AuthoringToolId"};

    MIRLEC_JSON_MEMBERS(IfcGuid, OriginatingSystem, AuthoringToolId)
};

// A model component as a view state lists it: the same members as Element, a type of its own.
class BcfComponent : public Mirlec::Json::BaseObject {
public:
    Property<GS::UniString> IfcGuid{"IfcGuid"};
    Property<GS::UniString> OriginatingSystem{"OriginatingSystem"};
    Property<GS::UniString> AuthoringToolId{"AuthoringToolId"};

    MIRLEC_JSON_MEMBERS(IfcGuid, OriginatingSystem, AuthoringToolId)
};

class PinPoint : public Mirlec::Json::BaseObject {
public:
    Property<GS::UniString> Name{"Name"};
    Property<Xyz> Position{"Position"};
    Property<pellaro::models::Element> Element1{"Element1"};
    Property<pellaro::models::Element> Element2{"Element2"};

    MIRLEC_JSON_MEMBERS(Name, Position, Element1, Element2)
};

class Viewstate : public Mirlec::Json::BaseObject {
public:
    ArrayProperty<BcfComponent> HiddenElements{"HiddenElements"};
    ArrayProperty<BcfComponent> SelectedElements{"SelectedElements"};
    Property<GS::UniString> ClipMode{"ClipMode"};
    Property<pellaro::models::SectionBox> SectionBox{"SectionBox"};
    ArrayProperty<ClippingPlane> ClippingPlanes{"ClippingPlanes"};

    MIRLEC_JSON_MEMBERS(HiddenElements, SelectedElements, ClipMode, SectionBox, ClippingPlanes)
};

class ViewStateSummary : public Mirlec::Json::BaseObject {
public:
    Property<GS::UniString> ClipMode{"ClipMode"};
    ArrayProperty<ClippingPlane> ClippingPlanes{"ClippingPlanes"};
    Property<pellaro::models::SectionBox> SectionBox{"SectionBox"};
    Property<bool> HasHiddenElements{"HasHiddenElements"};
    Property<bool> HasSelectedElements{"HasSelectedElements"};

    MIRLEC_JSON_MEMBERS(ClipMode, ClippingPlanes, SectionBox, HasHiddenElements,
                        HasSelectedElements)
};

// A comment on an issue or on one of its viewpoints.
class Comment : public Mirlec::Json::BaseObject {
public:
    Property<Int32> Id{"Id"};
    Property<ShortUser> Author{"Author"};
    Property<DateTime> CreationDate{"CreationDate"};
    Property<GS::UniString> Comment{"Comment"};
    Property<GS::UniString> UniqueId{"UniqueId"};

    MIRLEC_JSON_MEMBERS(Id, Author, CreationDate, Comment, UniqueId)
};

class Viewpoint : public Mirlec::Json::BaseObject {
public:
    Property<Int32> Id{"Id"};
    Property<Int32> IssueId{"IssueId"};
    // The restore applies the cameras only to "ThreeD" views.
    Property<GS::UniString> ViewType{"ViewType"};
    Property<pellaro::models::Image> Image{"Image"};
    Property<pellaro::models::PerspectiveCamera> PerspectiveCamera{"PerspectiveCamera"};
    Property<pellaro::models::OrthogonalCamera> OrthogonalCamera{"OrthogonalCamera"};
    Property<PinPoint> Pinpoint{"Pinpoint"};
    Property<GS::UniString> Source{"Source"};
    Property<GS::UniString> ViewName{"ViewName"};
    Property<GS::UniString> ModelName{"ModelName"};
    ArrayProperty<pellaro::models::Comment> Comments{"Comments"};
    Property<GS::UniString> ViewUniqueId{"ViewUniqueId"};
    Property<bool> WasCreatedFromSheetInstance{"WasCreatedFromSheetInstance"};
    Property<pellaro::models::ViewStateSummary> ViewStateSummary{"ViewStateSummary"};
    Property<Viewstate> ViewState{"ViewState"};

    MIRLEC_JSON_MEMBERS(Id, IssueId, ViewType, Image, PerspectiveCamera, OrthogonalCamera, Pinpoint,
                        Source, ViewName, ModelName, Comments, ViewUniqueId,
                        WasCreatedFromSheetInstance, ViewStateSummary, ViewState)
};

}  // namespace pellaro::models
