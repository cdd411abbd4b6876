#pragma once

// The handlers behind the export windows' page functions.

#include "GSRoot/Array.hpp"
#include "GSRoot/UniString.hpp"
#include "WebModels/ExportRecords.hpp"

namespace mirlec::services::RawExporterns::Web::WebInteractions {

// "exp_GetTranslators": the host's IFC export translators, named by their names.
GS::Array<NameId> GetTranslators();
// "exp_GetIfcViewsToExport": the perspective views, then the axonometric ones.
GS::Array<NameId> GetIfcViewsToExport();
// "exp_GetPdfViewsToExport": the layouts holding at least one linked drawing.
GS::Array<NameId> GetPdfViewsToExport();
// "exp_GetRevisions": the active project's models; none without an active project.
GS::Array<NameIdDate> GetRevisions();
// "exp_GetModelName": the model name proposed for the project, with the model of that name.
mirlec::webmodels::response::Export GetModelName();
// "exp_GetExportStatus": every exported file of the last publication with its status.
GS::Array<ResultItem> GetExportStatus();

// "exp_Publish": starts a publication of the page's request (Publication). False when it cannot
// start (no export folder); it is then reported and nothing was exported.
bool Publish(const Export& request);
// "exp_ProgressUpdate": one progress poll; true once the publication has left the waiting stage.
// False, posting nothing, before any publication.
bool GetProgress();
// The answer of "exp_ProgressUpdate": the texts "true" and "false".
GS::UniString ProgressUpdate();

// Forgets every publication: the next poll is one before any publication (tests).
void ResetPublicationForTesting();

// The name proposed for the project's model: the project file's name with ".ifc".
GS::UniString ProjectModelNameProposal();

}  // namespace mirlec::services::RawExporterns::Web::WebInteractions
