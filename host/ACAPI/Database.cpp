#include "ACAPI/Database.hpp"

#include "ACAPI/APIErrors.hpp"
#include "Host/Host.hpp"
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
