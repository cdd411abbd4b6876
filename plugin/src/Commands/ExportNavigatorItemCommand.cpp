// KX09: saves the view of a navigator item as an IFC file for another add-on.

#include <string>

#include "ACAPI/Navigator.hpp"
#include "ACAPI/ProjectOperation.hpp"
#include "Commands/CallbackHandlers.hpp"
#include "Commands/CommandAnswer.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "Ifc/IfcTranslatorList.hpp"
#include "Ifc/TemporaryExportFolder.hpp"
#include "Json/FileHelpers.hpp"
#include "Json/Report.hpp"

namespace {

// The caller allocates the navigator item's identifier in host memory and hands it over; it is
// released when the command ends, whatever happened.
class NavItemOwner {
public:
    explicit NavItemOwner(API_Guid* guid) : guid(guid) {}
    ~NavItemOwner() {
        GSPtr block = reinterpret_cast<GSPtr>(guid);
        BMKillPtr(&block);
    }
    NavItemOwner(const NavItemOwner&) = delete;
    NavItemOwner& operator=(const NavItemOwner&) = delete;

    API_Guid* Get() const { return guid; }

private:
    API_Guid* guid;
};

}  // namespace

GSErrCode CallbackHandlers::ExportNavigatorItemToIfc(GSHandle params, GSPtr, bool) {
    const NavItemOwner navItem(static_cast<API_Guid*>(GetPointerParameter("navItem", params)));
    return AnswerThroughResult(params, [&navItem] {
        if (navItem.Get() == nullptr) return CommandAnswer::Fail("no navigator item specified");

        // An item the host does not know has no view to open: saving anyway would export whatever
        // view happens to be current and pass it off as the item's.
        API_NavigatorItem item{};
        item.mapId = API_PublicViewMap;
        if (ACAPI_Navigator_GetNavigatorItem(navItem.Get(), &item) != NoError)
            return CommandAnswer::Fail("unknown navigator item");
        OpenViewByGuid(APIGuid2GSGuid(item.guid));

        const mirlec::publishing::IfcTranslatorList translators;
        const API_IFCTranslatorIdentifier* translator = translators.FindGeneralExport();
        if (translator == nullptr)
            return CommandAnswer::Fail("no \"General Export\" IFC translator");

        API_SavePars_Ifc ifcPars{};
        ifcPars.subType = 0;
        if (translator->innerReference != nullptr)
            BMPtrToHandle(*translator->innerReference, &ifcPars.translatorIdentifier.innerReference,
                          BMGetHandleSize(translator->innerReference));
        ifcPars.translatorIdentifier.name = translator->name;
        ifcPars.elementsSet = 1;

        IO::Location file = GetTemporaryExportFolder(false);
        file.AppendToLocal(IO::Name("export.ifc"));
        API_FileSavePars fileSavePars{};
        fileSavePars.fileTypeID = APIFType_IfcFile;
        fileSavePars.file = &file;

        const GSErrCode err = ACAPI_ProjectOperation_Save(&fileSavePars, &ifcPars, nullptr);
        BMKillHandle(&ifcPars.translatorIdentifier.innerReference);
        if (err != NoError) {
            ReportMessage("Error in APIDo_SaveID (pict): %d", static_cast<int>(err));
            return CommandAnswer::Fail("Error in APIDo_SaveID (pict): " + std::to_string(err));
        }
        return CommandAnswer::Ok("true");
    });
}
