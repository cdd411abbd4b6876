#include "ACAPI/Database.hpp"

#include "ACAPI/APIErrors.hpp"
#include "Host/Host.hpp"
#include "Host/Model.hpp"

GSErrCode ACAPI_Database_GetCurrentDatabase(API_DatabaseInfo* databaseInfo) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_Database_GetCurrentDatabase")) {
        return err;
    }
    if (databaseInfo == nullptr) return APIERR_BADPARS;
    const vhost::DatabaseRef current = vhost::Host::Current()->GetModel().GetCurrentDatabase();
    databaseInfo->typeID = current.kind;
    databaseInfo->databaseUnId = GSGuid2APIGuid(current.id);
    return NoError;
}

GSErrCode ACAPI_Database_ChangeCurrentDatabase(const API_DatabaseInfo* databaseInfo) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_Database_ChangeCurrentDatabase")) {
        return err;
    }
    if (databaseInfo == nullptr) return APIERR_BADPARS;
    vhost::DatabaseRef ref;
    ref.kind = databaseInfo->typeID;
    ref.id = APIGuid2GSGuid(databaseInfo->databaseUnId);
    return vhost::Host::Current()->GetModel().ChangeCurrentDatabase(ref) ? NoError
                                                                         : APIERR_BADDATABASE;
}
