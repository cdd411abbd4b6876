#include "PageObject/BridgePageFunctions.hpp"

#include "Handlers/AddOnInfo.hpp"
#include "Handlers/DialogClosers.hpp"

namespace mirlec::controllers {

namespace {

namespace Handlers = services::WebIncommingInteractions;

// The page calls these by name; the number is each function's place in the object. The export
// windows' closers stay here until publishing serves its own rows.
constexpr PageFunctionRow Rows[] = {
    Row<&Handlers::GetVersionInfo>(1, "getVersionInfo"),
    Row<&Handlers::GetSpherePlaced>(2, "getSpherePlaced"),
    Row<&Handlers::SetWindowTitle>(3, "setWindowTitle"),
    Row<&Handlers::GetLocalDateFormat>(4, "getLocalDateFormat"),
    Row<&Handlers::EditDialogCancel>(48, "editDialogCancel"),
    Row<&Handlers::ViewpointDialogCancel>(49, "viewpointDialogCancel"),
    Row<&Handlers::ExpCancelDialog>(65, "exp_CancelDialog"),
    Row<&Handlers::ExpTestBool>(67, "exp_testBool"),
    Row<&Handlers::ExpCloseExportStatus>(70, "exp_CloseExportStatus"),
    Row<&Handlers::CrtViewsCancelDialog>(72, "crt_views_cancelDialog"),
};

}  // namespace

PageFunctionTable::Layer BridgePageFunctions() {
    return Rows;
}

}  // namespace mirlec::controllers
