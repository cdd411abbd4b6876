#pragma once

// The JSON parts sent next to a file by the uploads: a viewpoint's description, a model's
// disciplines, and the description of a published sheet.

#include "GSRoot/Definitions.hpp"
#include "GSRoot/UniString.hpp"
#include "Json/Record.hpp"
#include "Models/ViewpointRecords.hpp"

namespace pellaro::models::requests::put {

using Mirlec::Json::ArrayProperty;
using Mirlec::Json::Property;

// A viewpoint created on an issue or replacing one. The body names the view state
// "ViewpointViewState" where the service's viewpoint says "ViewState".
class Viewpoint : public Mirlec::Json::BaseObject {
public:
    Property<GS::UniString> ViewType{"ViewType"};
    Property<pellaro::models::PerspectiveCamera> PerspectiveCamera{"PerspectiveCamera"};
    Property<pellaro::models::OrthogonalCamera> OrthogonalCamera{"OrthogonalCamera"};
    Property<pellaro::models::Viewstate> ViewpointViewState{"ViewpointViewState"};
    Property<GS::UniString> ViewName{"ViewName"};
    Property<GS::UniString> ModelName{"ModelName"};
    Property<pellaro::models::Xyz> ManualLocation{"ManualLocation"};

    Viewpoint() = default;
    // The body of a viewpoint fetched from the service, to send it again: its view type,
    // cameras, view state, view and model names, and its pinpoint's position as the location.
    explicit Viewpoint(const pellaro::models::Viewpoint& viewpoint);

    MIRLEC_JSON_MEMBERS(ViewType, PerspectiveCamera, OrthogonalCamera, ViewpointViewState, ViewName,
                        ModelName, ManualLocation)
};

}  // namespace pellaro::models::requests::put

namespace pellaro::models::requests::post {

using Mirlec::Json::ArrayProperty;
using Mirlec::Json::Property;

// The disciplines of an uploaded model or model revision.
class Model : public Mirlec::Json::BaseObject {
public:
    ArrayProperty<Int32> LabelIds{"LabelIds"};

    MIRLEC_JSON_MEMBERS(LabelIds)
};

// How one view placed on a sheet is shown there.
class SectionDefinition : public Mirlec::Json::BaseObject {
public:
    Property<Xyz> Position{"Position"};
    Property<Xyz> Rotation{"Rotation"};
    Property<Xyz> CropBoxSize{"CropBoxSize"};
    Property<Xyz> CropBoxCenter{"CropBoxCenter"};
    Property<Xyz> CropBoxRotation{"CropBoxRotation"};
    Property<double> Scale{"Scale"};
    Property<bool> IsClippingPlaneInverted{"IsClippingPlaneInverted"};
    Property<GS::UniString> ViewUniqueId{"ViewUniqueId"};
    Property<GS::UniString> ViewName{"ViewName"};
    Property<bool> IsDefault{"IsDefault"};

    MIRLEC_JSON_MEMBERS(Position, Rotation, CropBoxSize, CropBoxCenter, CropBoxRotation, Scale,
                        IsClippingPlaneInverted, ViewUniqueId, ViewName, IsDefault)
};

// A published PDF sheet; the upload sends an array of them.
class Sheet : public Mirlec::Json::BaseObject {
public:
    Property<GS::UniString> Name{"Name"};
    Property<GS::UniString> UniqueId{"UniqueId"};
    ArrayProperty<SectionDefinition> Instances{"Instances"};

    MIRLEC_JSON_MEMBERS(Name, UniqueId, Instances)
};

}  // namespace pellaro::models::requests::post
