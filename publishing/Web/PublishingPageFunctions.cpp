/*
 * Lists publishing's page functions as a constant table of rows. Each row binds a WebInteractions
 * handler to a number and to the script name the page calls. PageFunctions hands out the whole
 * array as one layer.
 */
#include "Web/PublishingPageFunctions.hpp"

#include "PageObject/PageFunctionRow.hpp"
#include "Web/WebInteractions.hpp"

namespace mirlec::publishing {

namespace {

namespace Handlers = services::RawExporterns::Web::WebInteractions;
using controllers::Row;

// The export windows' closers (65, 67, 70) are the bridge's rows.
constexpr controllers::PageFunctionRow Rows[] = {
    Row<&Handlers::GetTranslators>(60, "exp_GetTranslators"),
    Row<&Handlers::GetIfcViewsToExport>(61, "exp_GetIfcViewsToExport"),
    Row<&Handlers::GetRevisions>(62, "exp_GetRevisions"),
    Row<&Handlers::GetPdfViewsToExport>(63, "exp_GetPdfViewsToExport"),
    Row<&Handlers::GetModelName>(64, "exp_GetModelName"),
    Row<&Handlers::Publish>(66, "exp_Publish"),
    Row<&Handlers::ProgressUpdate>(68, "exp_ProgressUpdate"),
    Row<&Handlers::GetExportStatus>(69, "exp_GetExportStatus"),
};

}  // namespace

controllers::PageFunctionTable::Layer PageFunctions() {
    return Rows;
}

}  // namespace mirlec::publishing
