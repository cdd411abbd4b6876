/*
 * Reads and switches the model's current database, whose kind and GUID pass between API and host
 * form. Changing to a floor plan first validates the story in index and makes it active, then
 * hands the kind and GUID to the model. Rebuild only records a line on the view channel.
 */
#include "ACAPI/Database.hpp"

#include "ACAPI/APIErrors.hpp"
#include "Host/detail/Host.hpp"
#include "Host/detail/HostChannels.hpp"
#include "Host/detail/HostLog.hpp"
#include "Host/detail/Model.hpp"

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
    vhost::Model& model = vhost::Host::Current()->GetModel();
    if (databaseInfo->typeID == APIWind_FloorPlanID) {
        // A floor plan's database is its story's.
        const Int32 story = databaseInfo->index;
        // index is Int32 but stories are Int16; checking the range before the cast stops, for
        // example, 70000 from wrapping to 4464 and matching a real story.
        if (story < INT16_MIN || story > INT16_MAX ||
            model.GetSettings().FindStory(static_cast<Int16>(story)) == nullptr) {
            return APIERR_BADINDEX;
        }
        // The active story is set before the model's database change is attempted.
        model.GetSettings().SetActiveStory(static_cast<Int16>(story));
    }
    vhost::DatabaseRef ref;
    ref.kind = databaseInfo->typeID;
    ref.id = APIGuid2GSGuid(databaseInfo->databaseUnId);
    // A false answer from the model means it has no such database.
    return model.ChangeCurrentDatabase(ref) ? NoError : APIERR_BADDATABASE;
}

GSErrCode ACAPI_Database_RebuildDatabase() {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_Database_RebuildDatabase")) return err;
    vhost::Record(vhost::channel::View, "redraw database");
    return NoError;
}
