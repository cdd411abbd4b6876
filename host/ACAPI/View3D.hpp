#pragma once

#include "ACAPI/APIGeometry.hpp"
#include "GSRoot/Definitions.hpp"
#include "Modeler/Sight.hpp"

// The 3D window: its projection, its window settings, its cutting planes and its sight. Every
// function must be called on the host's main thread; each answers NoError or an APIERR_ code and
// can be made to fail by vhost::InjectFailure under its own name. Value-initialise every record
// (`API_3DProjectionInfo proj{};`) before a call. Units: model units (metres) and degrees where
// a member says so.

// A perspective: the eye at (pos.x, pos.y, cameraZ) looking at (target.x, target.y, targetZ).
struct API_PerspPars {
    API_Coord pos{};
    double cameraZ = 0.0;
    API_Coord target{};
    double targetZ = 0.0;
    // The full angle of view between the window's top and bottom edges, degrees.
    double viewCone = 0.0;
    // The camera turned about its view direction, degrees. With d the unit view direction and U
    // the up vector of the unrolled camera ((D x (0, 0, 1)) x D), the rolled up vector is
    // cos r * U + sin r * (d x U) + (1 - cos r) * (d . U) * d: a positive roll turns the up
    // vector towards the viewer's right.
    double rollAngle = 0.0;
    // Direction of view in the plan, degrees from +x counter-clockwise, and eye-to-target
    // distance (derived from the points above).
    double azimuth = 0.0;
    double distance = 0.0;
};

// The kind of parallel projection the user chose; the matrix says all the drawing needs.
enum API_AxonoProjectionTypeID : Int32 {
    API_CustomAxono = 0,
    API_TopView = 1,
    API_FrontView = 2,
    API_Isometric = 3,
};

// A parallel projection. tranmat takes a model point to view coordinates: row 0 is the view's
// right axis, row 1 its up axis, row 2 the axis pointing from the model towards the viewer
// (three orthonormal rows); the translations make view (0, 0) the centre of the window.
struct API_AxonoPars {
    API_AxonoProjectionTypeID projMod = API_CustomAxono;
    API_Tranmat tranmat{};
};

// Request "GP3D". isPersp says which of persp and axono holds the projection. axono.tranmat is
// filled for a perspective too: the camera's own frame (rows right, up and towards the viewer
// after the roll; translations putting the eye at the origin), so a view straight up or down
// still has an up vector: for those the unrolled up is the plan direction of persp.azimuth
// (looking down) or its opposite (looking up).
struct API_3DProjectionInfo {
    bool isPersp = false;
    API_PerspPars persp{};
    API_AxonoPars axono{};
};

// Request "GW3D": the 3D window's settings. hSize x vSize is the window's client size in pixels
// (pictures of the window have that size). hScale and vScale (always equal) are the zoom of a
// parallel projection: the window's height shows 1023.622047244082 / (2 * hScale) model units.
// The window is always centred on its view (xOffset = yOffset = 0); flags are 0.
struct API_3DWindowInfo {
    Int32 hSize = 0;
    Int32 vSize = 0;
    double hScale = 0.0;
    double vScale = 0.0;
    double xOffset = 0.0;
    double yOffset = 0.0;
    GSFlags flags = 0;
};

// One 3D cutting plane: pa*x + pb*y + pc*z + pd = 0. The half-space its normal (pa, pb, pc)
// points into is cut away (what lies there is not drawn); the other side stays.
struct API_3DCutShapeType {
    Int16 cutStatus = 0;  // 0 the cut surfaces are drawn plain; the stand-in draws no cut faces
    double pa = 0.0;
    double pb = 0.0;
    double pc = 0.0;
    double pd = 0.0;
};

// Request "GC3D". shapes is a host memory handle holding nShapes API_3DCutShapeType entries
// (null when there are none); the caller releases it with BMKillHandle. The planes cut only
// while isCutPlanes is on.
struct API_3DCutPlanesInfo {
    bool isCutPlanes = false;
    Int16 nShapes = 0;
    GSHandle shapes = nullptr;
};

GSErrCode ACAPI_View_Get3DProjectionSets(API_3DProjectionInfo* projection);
GSErrCode ACAPI_View_Get3DWindowSets(API_3DWindowInfo* windowInfo);
GSErrCode ACAPI_View_Get3DCuttingPlanes(API_3DCutPlanesInfo* cutInfo);
// The 3D window's current sight (a snapshot of its camera, see Modeler/Sight.hpp).
GSErrCode ACAPI_View_GetCurrentWindowSight(Modeler::SightPtr* sight);
