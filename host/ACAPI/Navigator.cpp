#include "ACAPI/Navigator.hpp"

#include <algorithm>
#include <cstring>

#include "ACAPI/APIErrors.hpp"
#include "Host/Host.hpp"
#include "Host/Model.hpp"

GSErrCode ACAPI_Navigator_GetNavigatorItem(const API_Guid* guid, API_NavigatorItem* item) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_Navigator_GetNavigatorItem")) return err;
    if (guid == nullptr || item == nullptr) return APIERR_BADPARS;
    const vhost::NavigatorItem* found =
        vhost::Host::Current()->GetModel().FindNavigatorItem(item->mapId, APIGuid2GSGuid(*guid));
    if (found == nullptr) return APIERR_BADID;
    item->guid = *guid;
    item->itemType = found->itemType;
    item->uName = found->name;
    std::memset(item->uiId, 0, sizeof item->uiId);
    std::memcpy(item->uiId, found->uiId.data(),
                std::min(found->uiId.size(), sizeof item->uiId - 1));
    return NoError;
}
