#include "Menu/MenuCommandHandler.hpp"

GSErrCode MenuCommandHandler(const API_MenuParams*) {
    ACAPI_KeepInMemory(true);
    return NoError;
}

GSErrCode LoginCommandHandler(GSHandle, GSPtr, bool) {
    return NoError;
}

GSErrCode NotifyRefreshHandler(const API_Neig*) {
    return NoError;
}
