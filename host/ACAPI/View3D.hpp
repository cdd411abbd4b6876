#pragma once

#include "ACAPI/APIGeometry.hpp"
#include "GSRoot/Definitions.hpp"
#include "Modeler/Sight.hpp"

// The 3D window: its projection, its window settings, its cutting planes and its sight. Every
// function must be called on the host's main thread; each answers NoError or an APIERR_ code and
// can be made to fail by vhost::InjectFailure under its own name. Value-initialise every record
// (`API_3DProjectionInfo proj{};`) before a call. Units: model units (metres) and degrees where
// a member says so.

// Assumed: 3D projection, window and cutting planes.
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

// Assumed: 3D projection, window and cutting planes.
// Request "CP3D" with projMod API_AxonoByMatrix: the projection is the matrix's own, whatever
// parallel kind it resembles.
constexpr API_AxonoProjectionTypeID API_AxonoByMatrix = static_cast<API_AxonoProjectionTypeID>(15);

// Assumed: 3D projection, window and cutting planes.
// A parallel projection. tranmat takes a model point to view coordinates: row 0 is the view's
// right axis, row 1 its up axis, row 2 the axis pointing from the model towards the viewer
// (three orthonormal rows); the translations make view (0, 0) the centre of the window.
struct API_AxonoPars {
    API_AxonoProjectionTypeID projMod = API_CustomAxono;
    API_Tranmat tranmat{};
};

// Assumed: 3D projection, window and cutting planes.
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

// Assumed: 3D projection, window and cutting planes.
// Request "GW3D": the 3D window's settings. hSize x vSize is the window's client size in pixels
// (pictures of the window have that size). hScale and vScale (always equal) are the zoom of a
// parallel projection: the window's height shows 1023.622047244082 / (2 * hScale) model units.
//
// xOffset and yOffset place a parallel view in the window: the window's centre shows the point
// of the view plane that lies ((hSize / 2 - xOffset) / hScale) along the view's right axis and
// ((-vSize / 2 - yOffset) / vScale) along its up axis from the view origin (the model point the
// projection's matrix takes to (0, 0, 0)). "GW3D" answers the view origin at the centre:
// xOffset = hSize / 2, yOffset = -vSize / 2, and the flag API_3DWindow_Centred set.
//
// Request "CW3D" (ACAPI_View_Change3DWindowSets) takes the size (1 to 4096 each) and, for a
// parallel view only: the offsets unless API_3DWindow_Centred is set (the view origin then stays
// at the centre); the scales only when applyScale is set (hScale and vScale equal, positive and
// finite), else the zoom stays.
constexpr GSFlags API_3DWindow_Centred = 0x0001;
struct API_3DWindowInfo {
    Int32 hSize = 0;
    Int32 vSize = 0;
    double hScale = 0.0;
    double vScale = 0.0;
    double xOffset = 0.0;
    double yOffset = 0.0;
    GSFlags flags = 0;
    bool applyScale = false;  // "CW3D" only: take hScale and vScale
};

// Assumed: 3D projection, window and cutting planes.
// One 3D cutting plane: pa*x + pb*y + pc*z + pd = 0. The half-space its normal (pa, pb, pc)
// points into is cut away (what lies there is not drawn); the other side stays.
struct API_3DCutShapeType {
    Int16 cutStatus = 0;  // 0 the cut surfaces are drawn plain; the stand-in draws no cut faces
    double pa = 0.0;
    double pb = 0.0;
    double pc = 0.0;
    double pd = 0.0;
};

// Assumed: 3D projection, window and cutting planes.
// Request "GC3D". shapes is a host memory handle holding nShapes API_3DCutShapeType entries
// (null when there are none); the caller releases it with BMKillHandle. The planes cut only
// while isCutPlanes is on.
struct API_3DCutPlanesInfo {
    bool isCutPlanes = false;
    Int16 nShapes = 0;
    GSHandle shapes = nullptr;
};

// Assumed: 3D projection, window and cutting planes.
GSErrCode ACAPI_View_Get3DProjectionSets(API_3DProjectionInfo* projection);
GSErrCode ACAPI_View_Get3DWindowSets(API_3DWindowInfo* windowInfo);
GSErrCode ACAPI_View_Get3DCuttingPlanes(API_3DCutPlanesInfo* cutInfo);
// The 3D window's current sight (a snapshot of its camera, see Modeler/Sight.hpp).
GSErrCode ACAPI_View_GetCurrentWindowSight(Modeler::SightPtr* sight);

// Assumed: 3D projection, window and cutting planes.
// Request "CP3D": replaces the 3D window's projection. With isPersp: the perspective of persp
// (eye, target, viewCone above 0 and below 180, roll; a view straight up or down takes the plan
// direction that is up in the window from persp.azimuth). Otherwise the parallel projection of
// axono.tranmat: it looks along minus row 2, row 1 gives its up direction (made perpendicular to
// the view direction; row 0 follows from the two), the translations its view origin; the zoom
// stays. APIERR_BADPARS (nothing changes) for values that are not finite or do not make a view.
// extraFlag has no effect in the stand-in.
GSErrCode ACAPI_View_Change3DProjectionSets(const API_3DProjectionInfo* projection,
                                            bool extraFlag = false);
// Request "CW3D" (see API_3DWindowInfo). APIERR_BADPARS (nothing changes) for a bad size, bad
// scales asked for, or offsets that are not finite.
GSErrCode ACAPI_View_Change3DWindowSets(const API_3DWindowInfo* windowInfo);
// Request "CC3D": replaces the cutting planes and switches them on or off. shapes must hold at
// least nShapes entries (nShapes 0 to 1000); each plane needs finite values and a non-zero
// normal. APIERR_BADPARS (nothing changes) otherwise. The caller keeps the handle.
GSErrCode ACAPI_View_Change3DCuttingPlanes(const API_3DCutPlanesInfo* cutInfo);
// Requests "RBDB" (rebuild the 3D model) and "RDRW" (redraw the front window): recorded on the
// "view" channel as "rebuild" and "redraw". The stand-in's pictures always show the current
// state.
GSErrCode ACAPI_View_Rebuild();
GSErrCode ACAPI_View_Redraw();
