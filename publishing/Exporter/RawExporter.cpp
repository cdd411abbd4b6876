/*
 * Holds the state of one publication and its bookkeeping. Configure must run first: it picks and
 * copies an IFC translator, opens the process window, stores the page's choices, clears the items,
 * names and files of any previous publication, and creates the private export folder. Work items
 * live in a vector of guid and item pairs that is searched linearly, so they keep the order they
 * were added in and each guid has at most one item. FileFor hands out unique names in that folder
 * and records each location, so DeletePublicationFiles can remove them when the publication ends.
 */
#include "Exporter/RawExporter.hpp"

#include <filesystem>
#include <system_error>

#include "ACAPI/APIGuid.hpp"
#include "ACAPI/HostFolders.hpp"
#include "ACAPI/Reporting.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "Ifc/IfcTranslatorList.hpp"
#include "InputOutput/FileSystem.hpp"
#include "Process/ProcessWindow.hpp"

namespace mirlec::services {

using RawExporterns::WorkItem;

RawExporter::~RawExporter() {
    ReleaseTranslator();
}

GS::Array<WorkItem> RawExporter::GetWorkItems() const {
    GS::Array<WorkItem> items;
    // The returned items are copies, so changing them does not change the exporter's items.
    for (const auto& entry : workItems) items.Push(entry.second);
    return items;
}

WorkItem& RawExporter::AddWorkItem(const API_Guid& guid) {
    // Looking up first keeps one item per guid: a second add returns the existing item unchanged.
    if (WorkItem* existing = FindWorkItem(guid)) return *existing;
    // The returned reference points into the vector and may no longer be valid after a later add
    // makes the vector grow.
    workItems.emplace_back(guid, WorkItem{});
    return workItems.back().second;
}

WorkItem* RawExporter::FindWorkItem(const API_Guid& guid) {
    for (auto& entry : workItems)
        if (entry.first == guid) return &entry.second;
    return nullptr;
}

void RawExporter::ReleaseTranslator() {
    // The copied translator handle is owned here; it is freed before the identifier is reset to
    // empty.
    if (translator.innerReference != nullptr) BMKillHandle(&translator.innerReference);
    translator = API_IFCTranslatorIdentifier{};
}

void RawExporter::ChooseTranslator(const std::optional<GS::UniString>& name) {
    ReleaseTranslator();
    // The list releases its handles; the exporter keeps a copy of the chosen one.
    const publishing::IfcTranslatorList translators;
    // With no translators the identifier stays empty, so HasTranslator is false and ExportIfc
    // refuses to export.
    if (translators.Entries().IsEmpty()) return;
    // The first entry is used when no name is given or when no entry has that name.
    const API_IFCTranslatorIdentifier* chosen = &translators.Entries()[0];
    if (name.has_value()) {
        for (const API_IFCTranslatorIdentifier& entry : translators.Entries()) {
            if (entry.name == *name) {
                chosen = &entry;
                break;
            }
        }
    }
    // The handle's bytes go into a new handle, because the list frees its own handles when it goes
    // out of scope at the end of this method.
    if (chosen->innerReference != nullptr)
        BMPtrToHandle(*chosen->innerReference, &translator.innerReference,
                      BMGetHandleSize(chosen->innerReference));
    translator.name = chosen->name;
}

bool RawExporter::Configure(const RawExporterns::Web::Export& request) {
    ChooseTranslator(request.TranslatorId.AsOptional());
    publishing::OpenProcessWindow("Pellaro Exporter", 5);

    targetFolderId = request.TargetFolderId.AsOptional();
    revisionId = request.RevisionId.ValueOr(-1);
    ifcViewGuid = request.IfcId.HasValue() ? APIGuidFromString(request.IfcId.Get().ToUtf8().c_str())
                                           : API_Guid{};
    disciplines = request.Disciplines.Items();
    pdfLayouts.Clear();
    for (const GS::UniString& id : request.Pdfs)
        pdfLayouts.Push(APIGuidFromString(id.ToUtf8().c_str()));
    modelName = request.ModelName.AsOptional();

    // Clearing before the folder is made means that even a failed Configure keeps nothing from the
    // previous publication.
    workItems.clear();
    readyDrawings.Clear();
    fileNames = publishing::ExportFileNames();
    publicationFiles.clear();

    // Each publication writes into a folder of its own that no other user can read or plant
    // files in; without one nothing may be written.
    IO::Location temporary;
    const GSErrCode located =
        IO::FileSystem::GetSpecialLocation(IO::FileSystem::TemporaryFolder, &temporary);
    std::optional<IO::Location> folder;
    if (located == NoError) folder = publishing::CreatePrivateExportFolder(temporary);
    if (!folder.has_value()) {
        // On failure the folder location is emptied, so the previous publication's folder is not
        // used again.
        exportFolder = IO::Location();
        ACAPI_WriteReport("failed to create the export folder", true);
        return false;
    }
    exportFolder = *folder;
    return true;
}

IO::Location RawExporter::FileFor(const GS::UniString& displayName,
                                  const GS::UniString& extension) {
    IO::Location file = exportFolder;
    // Names are made unique without regard to case: two layouts both named "Plan" give "Plan.pdf"
    // and "Plan (2).pdf".
    file.AppendToLocal(IO::Name(fileNames.Take(displayName, extension)));
    // The location is recorded before anything is written to it, so a file the host saves only
    // partly is still deleted.
    publicationFiles.push_back(file);
    return file;
}

void RawExporter::DeletePublicationFiles() {
    for (const IO::Location& file : publicationFiles) {
        std::error_code ignored;
        // Errors, such as a file that was never written, are ignored so that every remaining file
        // is still tried.
        std::filesystem::remove(file.ToStdPath(), ignored);
    }
    publicationFiles.clear();
}

}  // namespace mirlec::services
