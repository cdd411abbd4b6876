#include "Exporter/RawExporter.hpp"

#include <mutex>

#include "ACAPI/HostFolders.hpp"
#include "ACAPI/Reporting.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "InputOutput/FileSystem.hpp"
#include "Process/ProcessWindow.hpp"

namespace mirlec::services {

using RawExporterns::WorkItem;

namespace {
std::mutex creation;
std::shared_ptr<RawExporter> instance;
}  // namespace

void RawExporter::ResetForTesting() {
    std::lock_guard lock(creation);
    instance.reset();
}

std::shared_ptr<RawExporter> RawExporter::GetInstance() {
    if (instance == nullptr) {
        std::lock_guard lock(creation);
        if (instance == nullptr) instance = std::make_shared<RawExporter>();
    }
    return instance;
}

RawExporter::~RawExporter() {
    ReleaseTranslator();
}

GS::Array<WorkItem> RawExporter::GetWorkItems() const {
    GS::Array<WorkItem> items;
    for (const auto& entry : workItems) items.Push(entry.second);
    return items;
}

WorkItem& RawExporter::AddWorkItem(const API_Guid& guid) {
    if (WorkItem* existing = FindWorkItem(guid)) return *existing;
    workItems.emplace_back(guid, WorkItem{});
    return workItems.back().second;
}

WorkItem* RawExporter::FindWorkItem(const API_Guid& guid) {
    for (auto& entry : workItems)
        if (entry.first == guid) return &entry.second;
    return nullptr;
}

void RawExporter::ReleaseTranslator() {
    if (translator.innerReference != nullptr) BMKillHandle(&translator.innerReference);
    translator = API_IFCTranslatorIdentifier{};
}

bool RawExporter::Configure(const API_Guid& ifcView, const GS::Array<Int32>& chosenDisciplines,
                            const GS::Array<API_Guid>& layouts, const GS::UniString& name,
                            const API_IFCTranslatorIdentifier* chosenTranslator, Int32 revision,
                            std::optional<Int32> targetFolder) {
    publishing::OpenProcessWindow("Pellaro Exporter", 5);

    targetFolderId = targetFolder;
    revisionId = revision;
    ifcViewGuid = ifcView;
    disciplines = chosenDisciplines;
    pdfLayouts = layouts;
    modelName = name;
    ReleaseTranslator();
    if (chosenTranslator != nullptr) {
        if (chosenTranslator->innerReference != nullptr)
            BMHandleToHandle(chosenTranslator->innerReference, &translator.innerReference);
        translator.name = chosenTranslator->name;
    }

    workItems.clear();
    readyDrawings.Clear();
    lastReadyCount = 0;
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
    file.AppendToLocal(IO::Name(fileNames.Take(displayName, extension)));
    publicationFiles.push_back(file);
    return file;
}

void RawExporter::DeletePublicationFiles() {
    for (const IO::Location& file : publicationFiles) {
        std::error_code ignored;
        std::filesystem::remove(file.ToStdPath(), ignored);
    }
    publicationFiles.clear();
}

}  // namespace mirlec::services
