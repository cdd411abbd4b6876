#pragma once

#include "GSRoot/Array.hpp"
#include "GSRoot/Definitions.hpp"
#include "GSRoot/UniString.hpp"

// One IFC translator as the host lists it. innerReference is a host memory handle that
// identifies the translator; the caller owns it (BMKillHandle) and may duplicate it
// (BMPtrToHandle of its bytes) to pass the translator on.
struct API_IFCTranslatorIdentifier {
    // Assumed: IFC translators.
    GSHandle innerReference = nullptr;
    GS::UniString name;
};

// Assumed: IFC translators.
// The host's IFC export translators, in the host's order.
GSErrCode ACAPI_IFC_GetIFCExportTranslatorsList(
    GS::Array<API_IFCTranslatorIdentifier>& translators);
