#include "ACAPI/Database.hpp"

#include "ACAPI/APIErrors.hpp"
#include "Host/Host.hpp"
#include "Host/HostChannels.hpp"
#include "Host/HostLog.hpp"
#include "Host/Model.hpp"

GSErrCode ACAPI_Database_GetCurrentDatabase(API_DatabaseInfo* databaseInfo) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_Database_GetCurrentDatabase")) {
        return err;
    }
    if (databaseInfo == nullptr) return APIERR_BADPARS;
    const vhost::FrontWindow& front = vhost::Host::Current()->GetModel().GetFrontWindow();
    databaseInfo->typeID = front.kind;
    databaseInfo->databaseUnId = GSGuid2APIGuid(front.view);
    return NoError;
}

GSErrCode ACAPI_Database_ChangeCurrentDatabase(const API_DatabaseInfo* databaseInfo) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_Database_ChangeCurrentDatabase")) {
        return err;
    }
    if (databaseInfo == nullptr) return APIERR_BADPARS;
    return vhost::Host::Current()->GetModel().ChangeWindow(
        databaseInfo->typeID, APIGuid2GSGuid(databaseInfo->databaseUnId), databaseInfo->index);
}

GSErrCode ACAPI_Database_RebuildDatabase() {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_Database_RebuildDatabase")) return err;
    vhost::Record(vhost::channel::View, "redraw database");
    return NoError;
}
