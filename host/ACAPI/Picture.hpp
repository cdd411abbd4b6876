#pragma once

#include "GSRoot/Definitions.hpp"
#include "GSRoot/UniString.hpp"

// Pictures of the front window (ACAPI_ProjectOperation_Save with APIFType_TIFFFile) and the
// host's picture conversion.

// Assumed: the view snapshot and its PNG conversion.
// Colour depth of a saved picture. The stand-in writes true colour (8 bits per channel) only.
enum API_ColorDepthID : Int32 {
    APIColorDepth_FromSourceImage = 0,
    APIColorDepth_BW = 1,
    APIColorDepth_TC24 = 2,
};

// Assumed: the view snapshot and its PNG conversion.
// Picture save parameters (saveParsSpecific of ACAPI_ProjectOperation_Save for
// APIFType_TIFFFile). Value-initialise, then set what differs.
//
// The picture is the front window at its size: the 3D window drawn from its camera (every shown
// element as its box: not hidden, on a shown layer, the parts in a cut-away half-space left
// out, with a depth buffer, one colour per element, selected elements highlighted), or with
// view2D on, the floor plan seen from above over its zoom box. view2D must be on exactly when
// the front window is not the 3D window (else APIERR_BADPARS).
struct API_SavePars_Picture {
    API_ColorDepthID colorDepth = APIColorDepth_FromSourceImage;  // 0 and 2: true colour
    bool dithered = false;
    bool view2D = false;
    bool crop = false;                    // on: the picture is the window's client area
    bool keepSelectionHighlight = false;  // on: selected elements are drawn highlighted
};

// Assumed: the view snapshot and its PNG conversion.
// The request "CMPI": converts picture bytes between formats ("image/tiff", "image/png").
// sourceHandle is the caller's; on success destinationHandle is a new host memory handle the
// caller releases (BMKillHandle). storeAlpha off drops transparency; dpi -1 keeps the source's
// resolution (the only value the stand-in takes).
struct API_PictureConversion {
    GS::UniString sourceMimeType;
    GSHandle sourceHandle = nullptr;
    GS::UniString destinationMimeType;
    GSHandle destinationHandle = nullptr;
    bool storeAlpha = false;
    Int32 dpi = -1;
};

// Assumed: the view snapshot and its PNG conversion.
// Main thread; failure injection under its name. APIERR_NOTSUPPORTED for a pair of types the
// host cannot convert, APIERR_BADPARS for bytes that are not a picture of the source type.
GSErrCode ACAPI_Conversion_ConvertPicture(API_PictureConversion* conversion);
