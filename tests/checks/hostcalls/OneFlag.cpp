// Must not compile: the selection has two restricting flags; with one given, a host that
// defaults the second would silently take its default.
#include "ACAPI/Element.hpp"

GSErrCode ReadSelection(API_SelectionInfo& info, GS::Array<API_Neig>& items) {
    return ACAPI_Selection_Get(&info, &items, false);
}
