#pragma once

#include "ACAPI/IFC.hpp"
#include "GSRoot/Definitions.hpp"
#include "InputOutput/Location.hpp"

// Saving the project (or its current view) in another format.

// Assumed: saving as IFC, PDF and picture.
using API_FTypeID = Int32;
constexpr API_FTypeID APIFType_TIFFFile = 18;  // a picture of the front window (ACAPI/Picture.hpp)
constexpr API_FTypeID APIFType_IfcFile = 35;
constexpr API_FTypeID APIFType_PdfFile = 48;

// Assumed: saving as IFC, PDF and picture.
// Value-initialise (`API_FileSavePars fsp{};`), then set the type and the file.
struct API_FileSavePars {
    API_FTypeID fileTypeID = 0;
    IO::Location* file = nullptr;  // the caller's; the file is created or replaced
};

// Assumed: saving as IFC, PDF and picture.
// IFC save parameters. subType 0 is the STEP text file (.ifc); elementsSet says which elements
// of the current view go into the file: 1 the elements shown in it, 2 the whole model behind it
// (the stand-in's model shows every element, so both write every element).
struct API_SavePars_Ifc {
    Int32 subType = 0;
    API_IFCTranslatorIdentifier translatorIdentifier;
    Int32 elementsSet = 0;
};

// Assumed: saving as IFC, PDF and picture.
// PDF save parameters. The stand-in writes the front window's layout as it is; every member
// zero asks for that.
struct API_SavePars_Pdf {
    double leftMargin = 0.0;
    double topMargin = 0.0;
    double rightMargin = 0.0;
    double bottomMargin = 0.0;
    double sizeX = 0.0;  // mm; 0: the layout's paper
    double sizeY = 0.0;
};

// Assumed: saving as IFC, PDF and picture.
// Saves as the file type says. For APIFType_IfcFile, saveParsSpecific points to an
// API_SavePars_Ifc; the file names the current view and the translator. For APIFType_TIFFFile
// it points to an API_SavePars_Picture (ACAPI/Picture.hpp). For APIFType_PdfFile it points to
// an API_SavePars_Pdf (or is null): the front window must be a layout (else APIERR_BADWINDOW);
// the file is a one-page PDF of the layout's paper size with every drawing of the layout as a
// framed area carrying the drawing's name. Besides the function's own name, failures can be
// injected per file type under "ACAPI_ProjectOperation_Save:ifc", ":pdf" and ":picture". Answers
// APIERR_BADPARS for missing or unknown parameters (an unknown translator included),
// APIERR_NOTSUPPORTED for a file type or sub-type the host cannot write, and the file system's code
// when the file cannot be written. No save here takes a third parameter record: reserved is null.
GSErrCode ACAPI_ProjectOperation_Save(const API_FileSavePars* fileSavePars,
                                      const void* saveParsSpecific, const void* reserved);
