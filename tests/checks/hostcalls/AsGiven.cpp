// Compiles: the host's calls with every argument the host's list has, in its order.
#include "ACAPI/Element.hpp"
#include "GSRoot/UniString.hpp"
#include "InputOutput/Folder.hpp"

const char* Utf8Of(const GS::UniString& text) {
    return text.ToCStr(0, text.GetLength(), CC_UTF8, 0).Get();
}

GSErrCode ReadSelection(API_SelectionInfo& info, GS::Array<API_Neig>& items) {
    return ACAPI_Selection_Get(&info, &items, false, false);
}

GSErrCode ListWalls(GS::Array<API_Guid>& walls) {
    API_ElemType type{};
    type.typeID = API_WallID;
    return ACAPI_Element_GetElemList(type, &walls, APIFilt_None, nullptr);
}

GSErrCode MakeFolder(IO::Folder& folder, const IO::Name& name) {
    return folder.CreateFolder(name, IO::AccessDeniedIsError);
}
