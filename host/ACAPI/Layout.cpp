/*
 * Answers the paper size and name of the layout behind a database guid. With no guid given, the
 * current database is used only when it is a layout window; otherwise the lookup runs with a
 * default-constructed guid. A guid with no layout yields APIERR_BADDATABASE and leaves the record
 * unchanged.
 */
#include "ACAPI/Layout.hpp"

#include "ACAPI/APIErrors.hpp"
#include "Host/detail/Host.hpp"
#include "Host/detail/Model.hpp"

GSErrCode ACAPI_Database_GetLayoutInfo(API_LayoutInfo* layoutInfo, const API_Guid* databaseUnId) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_Database_GetLayoutInfo")) return err;
    if (layoutInfo == nullptr) return APIERR_BADPARS;
    const vhost::Model& model = vhost::Host::Current()->GetModel();
    GS::Guid database;
    if (databaseUnId != nullptr) {
        database = APIGuid2GSGuid(*databaseUnId);
    } else if (const vhost::DatabaseRef current = model.GetCurrentDatabase();
               current.kind == APIWind_LayoutID) {
        database = current.id;
    }
    const vhost::NavigatorItem* layout = model.FindLayoutOfDatabase(database);
    if (layout == nullptr) return APIERR_BADDATABASE;
    layoutInfo->sizeX = layout->paperWidth;
    layoutInfo->sizeY = layout->paperHeight;
    layoutInfo->name = layout->name;
    return NoError;
}
