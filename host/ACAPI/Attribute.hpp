#pragma once

#include "GSRoot/Definitions.hpp"

// Attributes of the project: the stand-in keeps materials. Main thread; failure injection under
// each function's name. Value-initialise every record before a call.

// Assumed: the marker sphere material.
using API_AttrTypeID = Int32;
constexpr API_AttrTypeID API_MaterialID = 5;

// Assumed: the marker sphere material.
// Materials are numbered from 0; a new one gets the next number.
using API_AttributeIndex = Int32;

// Assumed: the marker sphere material.
struct API_Attr_Head {
    API_AttrTypeID typeID = 0;
    API_AttributeIndex index = 0;
    char name[256] = {};  // UTF-8, NUL-terminated; unique among materials ignoring case
};

// Assumed: the marker sphere material.
// A colour, each component 0 to 1.
struct API_RGBColor {
    double f_red = 0.0;
    double f_green = 0.0;
    double f_blue = 0.0;
};

// Assumed: the marker sphere material.
// A material: percentages 0 to 100, shininess 0 to 100, attenuations 0 to 100.
struct API_MaterialType {
    Int32 mtype = 0;
    Int16 ambientPc = 0;
    Int16 diffusePc = 0;
    Int16 specularPc = 0;
    Int16 transpPc = 0;
    Int16 shine = 0;
    Int16 transpAtt = 0;
    Int16 emissionAtt = 0;
    API_RGBColor surfaceRGB{};
    API_RGBColor specularRGB{};
    API_RGBColor emissionRGB{};
    API_AttributeIndex ifill = 0;
    Int16 fillCol = 0;
};

// Assumed: the marker sphere material.
struct API_Attribute {
    API_Attr_Head header{};
    API_MaterialType material{};  // for API_MaterialID
};

// Assumed: the marker sphere material.
// The number of attributes of the type (materials: indices 0 to count - 1). APIERR_BADPARS for a
// type the stand-in does not keep.
GSErrCode ACAPI_Attribute_GetNum(API_AttrTypeID typeID, UInt32* count);
// Reads the attribute header.typeID, header.index names. APIERR_BADINDEX for an unknown index.
GSErrCode ACAPI_Attribute_Get(API_Attribute* attribute);
// Creates a material from the record and answers its index in header.index. A model change (it
// needs an undoable command). APIERR_BADNAME for an empty name, APIERR_ATTREXIST for a name in use
// (ignoring case), APIERR_BADPARS for values out of range.
GSErrCode ACAPI_Attribute_Create(API_Attribute* attribute);
