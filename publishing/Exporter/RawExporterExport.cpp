// Writing the publication's files through the host: the IFC model of one view, the PDF of every
// layout once the host has brought its drawings up to date.

#include "ACAPI/APIGuid.hpp"
#include "ACAPI/Drawing.hpp"
#include "ACAPI/Element.hpp"
#include "ACAPI/ElementData.hpp"
#include "ACAPI/Navigator.hpp"
#include "ACAPI/PlanView.hpp"
#include "ACAPI/ProjectOperation.hpp"
#include "ACAPI/Reporting.hpp"
#include "DG/Dialog.hpp"
#include "DG/DialogLookup.hpp"
#include "DG/MainFrame.hpp"
#include "DG/ModelessDialog.hpp"
#include "Exporter/CurrentDatabaseKeeper.hpp"
#include "Exporter/RawExporter.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "Json/FileHelpers.hpp"
#include "Json/Report.hpp"
#include "Navigator/NavigatorItemName.hpp"
#include "Process/ProcessWindow.hpp"

namespace mirlec::services {

using RawExporterns::WorkItem;
namespace WorkStatus = RawExporterns::WorkStatus;

namespace {

// The item is reset before the read, so nothing from an earlier read remains when the host fails;
// the return value tells whether the read succeeded.
bool ReadNavigatorItem(const API_Guid& guid, API_NavigatorMapID map, API_NavigatorItem* item) {
    *item = API_NavigatorItem{};
    item->guid = guid;
    item->mapId = map;
    return ACAPI_Navigator_GetNavigatorItem(&guid, item) == NoError;
}

// Lists the drawings of whichever database is current; *listed tells whether the host could list
// them, so an empty result can be told apart from a failure.
GS::Array<API_Guid> DrawingsOfCurrentDatabase(bool* listed) {
    GS::Array<API_Guid> drawings;
    API_ElemType type;
    type.typeID = API_DrawingID;
    *listed = ACAPI_Element_GetElemList(type, &drawings, APIFilt_None, nullptr) == NoError;
    return drawings;
}

// Whether the drawing could be read; its status in *status (-1 when the host tells none).
bool ReadDrawingStatus(const API_Guid& drawing, Int32* status, bool* statusRead) {
    API_Element element{};
    element.header.guid = drawing;
    if (ACAPI_Element_Get(&element) != NoError) return false;
    *status = -1;
    *statusRead = ACAPI_Drawing_GetDrawingStatus(&drawing, status) == NoError;
    // True even when the status call failed; the caller then has status -1 and statusRead false.
    return true;
}

// Used after layouts were opened, to bring the host's main window back to the front.
void BringMainFrameToFront() {
    DG::GetApplication().GetMainFrame().BringToForeground();
}

}  // namespace

void RawExporter::ExportIfc(const API_Guid& viewGuid) {
    API_NavigatorItem item;
    if (!ReadNavigatorItem(viewGuid, API_PublicViewMap, &item)) {
        // Exporting whatever view happens to be open would publish the wrong model.
        ACAPI_WriteReport("the view to export as IFC no longer exists", true);
        return;
    }
    if (!HasTranslator()) {
        ACAPI_WriteReport("no IFC translator to export with", true);
        return;
    }
    OpenViewByGuid(APIGuid2GSGuid(viewGuid));

    const GS::UniString name = GetNavigatorItemName(item);
    // The name is taken before the save, so if the save fails the location stays recorded and is
    // deleted at the end all the same.
    IO::Location file = FileFor(name, ".ifc");

    API_SavePars_Ifc ifcPars{};
    ifcPars.subType = 0;
    ifcPars.translatorIdentifier.name = translator.name;
    // The save gets its own copy of the translator handle, which is freed right after the call, so
    // the exporter's copy stays usable for later exports.
    if (translator.innerReference != nullptr)
        BMPtrToHandle(*translator.innerReference, &ifcPars.translatorIdentifier.innerReference,
                      BMGetHandleSize(translator.innerReference));
    ifcPars.elementsSet = 2;
    API_FileSavePars savePars{};
    savePars.fileTypeID = APIFType_IfcFile;
    savePars.file = &file;
    const GSErrCode saved = ACAPI_ProjectOperation_Save(&savePars, &ifcPars, nullptr);
    BMKillHandle(&ifcPars.translatorIdentifier.innerReference);
    if (saved != NoError) {
        ACAPI_WriteReport("Error in APIDo_SaveID (ifc): %d", true, static_cast<int>(saved));
        return;
    }

    // For a view that already has a work item, the first item is kept as it is and no second item
    // is added.
    if (FindWorkItem(viewGuid) != nullptr) return;
    WorkItem& added = AddWorkItem(viewGuid);
    added.name = name;
    added.extension = GS::UniString(".ifc");
    added.navigatorItem = item;
    added.status = GS::UniString(WorkStatus::ReadyForUpload);
    added.file = file;
}

bool RawExporter::PrepareLayouts() {
    // The phase has one step per layout plus one, and the progress count starts at 1.
    publishing::BeginProcessPhase("Prepare layouts", static_cast<Int32>(pdfLayouts.GetSize()) + 1);
    Int32 value = 1;
    // Makes the database that was current at the start current again however the loop ends,
    // including the early returns with false.
    const publishing::CurrentDatabaseKeeper keeper;
    bool someNotCurrent = false;
    for (const API_Guid& layout : pdfLayouts) {
        publishing::SetProcessValue(value++);
        API_NavigatorItem item;
        // A layout that cannot be read, or a current window that cannot be read, ends the whole
        // preparation with false.
        if (!ReadNavigatorItem(layout, API_LayoutMap, &item)) return false;
        API_WindowInfo window{};
        if (ACAPI_Window_GetCurrentWindow(&window) != NoError) return false;
        // The drawing list below is taken from whichever database is current, so the layout's
        // database is made current first.
        ACAPI_Database_ChangeCurrentDatabase(&item.db);

        bool listed = false;
        const GS::Array<API_Guid> drawings = DrawingsOfCurrentDatabase(&listed);
        // A layout whose drawings cannot be listed is treated as up to date and is not opened.
        if (!listed) continue;
        bool current = true;
        for (const API_Guid& drawing : drawings) {
            Int32 status = -1;
            bool statusRead = false;
            // Drawings that cannot be read are skipped; a drawing whose status could not be read
            // is compared using status -1.
            if (!ReadDrawingStatus(drawing, &status, &statusRead)) continue;
            if (status != APIDrawingStatus_UpToDate)
                current = false;
            else
                readyDrawings.Push(drawing);
        }
        if (current) continue;
        // Only layouts with a drawing that is not up to date get here, for the zoom and for
        // activating the top modeless window.
        ACAPI_View_Zoom(nullptr, nullptr);
        if (auto* dialog = dynamic_cast<DG::ModelessDialog*>(
                DG::GetDialogFromId(DGGetDialogId(0, DG_TOP_WINDOW, DG_KIND_MODELESS)))) {
            dialog->Activate();
            dialog->BringToFront();
        }
        someNotCurrent = true;
    }
    // The main frame is brought to the front once, after all layouts, and only when at least one
    // layout was opened.
    if (someNotCurrent) BringMainFrameToFront();
    return true;
}

bool RawExporter::AreDrawingsUpToDate() {
    BringMainFrameToFront();
    const publishing::CurrentDatabaseKeeper keeper;
    bool upToDate = true;
    for (const API_Guid& layout : pdfLayouts) {
        API_NavigatorItem item;
        // A layout that cannot be read or opened makes the answer false, but the other layouts are
        // still checked, so every ready drawing found is recorded.
        if (!ReadNavigatorItem(layout, API_LayoutMap, &item)) {
            upToDate = false;
            continue;
        }
        API_WindowInfo window{};
        API_WindowInfo layoutWindow{};
        layoutWindow.typeID = APIWind_LayoutID;
        layoutWindow.viewGuid = layout;
        if (ACAPI_Window_GetCurrentWindow(&window) != NoError ||
            ACAPI_Window_ChangeWindow(&layoutWindow) != NoError ||
            ACAPI_Database_ChangeCurrentDatabase(&item.db) != NoError) {
            upToDate = false;
            continue;
        }
        bool listed = false;
        const GS::Array<API_Guid> drawings = DrawingsOfCurrentDatabase(&listed);
        // As in PrepareLayouts, a layout whose drawings cannot be listed counts as up to date.
        if (!listed) continue;
        for (const API_Guid& drawing : drawings) {
            Int32 status = -1;
            bool statusRead = false;
            // Unlike PrepareLayouts, a drawing without a readable status is skipped here rather
            // than compared.
            if (!ReadDrawingStatus(drawing, &status, &statusRead) || !statusRead) continue;
            if (status != APIDrawingStatus_UpToDate) {
                upToDate = false;
                continue;
            }
            // The Contains check keeps each drawing once in readyDrawings across repeated checks.
            if (!readyDrawings.Contains(drawing)) readyDrawings.Push(drawing);
        }
    }
    return upToDate;
}

bool RawExporter::ExportPdf(const API_Guid& layoutGuid) {
    // The item exists with its extension even when the layout cannot be read, so ExportPdfs can
    // still mark it as failed.
    AddWorkItem(layoutGuid).extension = GS::UniString(".pdf");

    API_NavigatorItem item;
    if (!ReadNavigatorItem(layoutGuid, API_LayoutMap, &item)) return false;

    const GS::UniString name = GetNavigatorItemName(item);
    IO::Location file = FileFor(name, ".pdf");
    {
        // The item is looked up again rather than kept from the add above; since it was added
        // there, the lookup cannot return null.
        WorkItem& work = *FindWorkItem(layoutGuid);
        work.name = name;
        work.navigatorItem = item;
        // This status stays in place if the window switch or the save fails; ExportPdfs then
        // changes it to Failed.
        work.status = GS::UniString(WorkStatus::VerificationDrawings);
        work.file = file;
    }

    API_WindowInfo window{};
    API_WindowInfo layoutWindow{};
    layoutWindow.typeID = APIWind_LayoutID;
    layoutWindow.viewGuid = layoutGuid;
    // The PDF is saved with the layout's window and database made current; if the window cannot be
    // switched, the method returns false before any save.
    if (ACAPI_Window_GetCurrentWindow(&window) != NoError ||
        ACAPI_Window_ChangeWindow(&layoutWindow) != NoError)
        return false;
    ACAPI_Database_ChangeCurrentDatabase(&item.db);

    API_FileSavePars savePars{};
    savePars.fileTypeID = APIFType_PdfFile;
    savePars.file = &file;
    API_SavePars_Pdf pdfPars{};
    const GSErrCode saved = ACAPI_ProjectOperation_Save(&savePars, &pdfPars, nullptr);
    if (saved != NoError) {
        ACAPI_WriteReport("Error in APIDo_SaveID (pdf): %d", true, static_cast<int>(saved));
        return false;
    }
    FindWorkItem(layoutGuid)->status = GS::UniString(WorkStatus::ReadyForUpload);
    return true;
}

void RawExporter::ExportPdfs() {
    {
        // The keeper lives only for this block, so the original database is current again before
        // the upload starts.
        const publishing::CurrentDatabaseKeeper keeper;
        publishing::BeginProcessPhase("Exporting pdfs",
                                      static_cast<Int32>(pdfLayouts.GetSize()) + 1);
        Int32 value = 1;
        for (const API_Guid& layout : pdfLayouts) {
            // The progress value starts at 1 and advances for each layout whether or not its PDF
            // was written.
            publishing::SetProcessValue(value);
            const bool written = ExportPdf(layout);
            // This returns the item ExportPdf made for the layout, so the status set here is the
            // last one for that layout.
            WorkItem& item = AddWorkItem(layout);
            if (written) {
                item.status = GS::UniString(WorkStatus::ReadyForUpload);
            } else {
                item.status = GS::UniString(WorkStatus::Failed);
                ReportMessage("failed to generate pdf");
            }
            ++value;
        }
    }
    // Upload runs after all PDFs are written; the files are deleted after it whatever it reported,
    // and the process window closes last.
    Upload(revisionId);
    DeletePublicationFiles();
    publishing::CloseProcessWindow();
}

}  // namespace mirlec::services
