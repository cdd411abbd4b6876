// The last step of a publication: the IFC file as a new model or revision, every PDF as a sheet.

#include "ACAPI/APIGuid.hpp"
#include "Exporter/RawExporter.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "Json/FileHelpers.hpp"
#include "Json/Report.hpp"
#include "Navigator/NavigatorItemName.hpp"
#include "Pellaro/PellaroClient.hpp"
#include "Process/ProcessWindow.hpp"
#include "Session/AppState.hpp"

namespace mirlec::services {

using RawExporterns::WorkItem;
namespace WorkStatus = RawExporterns::WorkStatus;

namespace {

// Owns the bytes of one file read for an upload.
class FileHandle {
public:
    // The handle is null when the item has no file, or when reading it gives none; callers test
    // Get() for that case.
    explicit FileHandle(const std::optional<IO::Location>& file)
        : handle(file.has_value() ? ReadFileToHandle(*file) : nullptr) {}
    // The bytes are released when the handle leaves scope, on every return path of the upload
    // methods.
    ~FileHandle() { BMKillHandle(&handle); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    GSConstHandle Get() const { return handle; }

private:
    GSHandle handle;
};

// Status and extension comparisons ignore case; an unset value never matches.
bool HasStatus(const WorkItem& item, const char* status) {
    return item.status.has_value() && item.status->IsEqual(status, GS::CaseInsensitive);
}

bool HasExtension(const WorkItem& item, const char* extension) {
    return item.extension.has_value() && item.extension->IsEqual(extension, GS::CaseInsensitive);
}

}  // namespace

void RawExporter::Upload(Int32 revision) {
    // The phase has one step per work item plus one. The value starts at 1 and advances for every
    // item, skipped ones included.
    publishing::BeginProcessPhase("Uploading onto Pellaro",
                                  static_cast<Int32>(workItems.size()) + 1);
    Int32 value = 1;
    // By index: an upload never adds items, and the items stay where they are.
    for (std::size_t i = 0; i < workItems.size(); ++i) {
        publishing::SetProcessValue(value++);
        const API_Guid guid = workItems[i].first;
        // Only items marked ready are sent. An item with an extension other than .ifc or .pdf
        // keeps its ready status.
        if (!HasStatus(workItems[i].second, WorkStatus::ReadyForUpload)) continue;
        if (HasExtension(workItems[i].second, ".ifc")) {
            // The status moves from Uploading to either Synchronised or Upload failed, and the
            // status page reads these values.
            workItems[i].second.status = GS::UniString(WorkStatus::Uploading);
            const bool sent = UploadIfc(guid, modelName.value_or(GS::UniString()), disciplines,
                                        revision, targetFolderId);
            workItems[i].second.status =
                GS::UniString(sent ? WorkStatus::Synchronised : WorkStatus::UploadFailed);
            if (!sent) ReportMessage("failed to upload ifc");
        } else if (HasExtension(workItems[i].second, ".pdf")) {
            workItems[i].second.status = GS::UniString(WorkStatus::Uploading);
            const bool sent = UploadPdf(guid);
            workItems[i].second.status =
                GS::UniString(sent ? WorkStatus::Synchronised : WorkStatus::UploadFailed);
            if (!sent) ReportMessage("failed to upload pdf");
        }
    }
}

// A revision of -1 creates a new model. Any other value adds a revision to the model with that id.
bool RawExporter::UploadIfc(const API_Guid& itemGuid, const GS::UniString& name,
                            GS::Array<Int32> disciplineIds, Int32 revision,
                            std::optional<Int32> targetFolder) {
    const std::optional<AppState::ActiveContext> active = AppState::GetInstance()->Active();
    const WorkItem* item = FindWorkItem(itemGuid);
    if (!active.has_value() || item == nullptr) return false;

    GS::UniString fileName = name;
    // Appends the extension only when it is missing, e.g. "Tower" becomes "Tower.ifc" while
    // "Tower.ifc" stays as it is.
    if (!fileName.EndsWith(".ifc")) fileName.Append(".ifc");

    const FileHandle file(item->file);
    // Without the file's bytes the service would get an empty model.
    if (file.Get() == nullptr) return false;

    const auto client = PellaroClient::GetInstance();
    if (revision == -1) {
        const std::optional<pellaro::models::Model> created = client->CreateModel(
            active->hubId, active->projectId, fileName, file.Get(), &disciplineIds);
        if (!created.has_value()) return false;
        // The new model is moved only when a target folder was given and the created model has an
        // id. The move's outcome does not change the result, which is true once the model exists.
        if (targetFolder.has_value() && created->Id.HasValue())
            client->MoveModelToFolder(active->hubId, active->projectId, created->Id.Get(),
                                      *targetFolder);
        return true;
    }
    return client
        ->CreateModelRevision(active->hubId, active->projectId, revision, fileName, file.Get(),
                              &disciplineIds)
        .has_value();
}

bool RawExporter::UploadPdf(const API_Guid& layoutGuid) {
    const std::optional<AppState::ActiveContext> active = AppState::GetInstance()->Active();
    const WorkItem* item = FindWorkItem(layoutGuid);
    // A layout without a navigator item cannot be named, so it fails here before its file is read.
    if (!active.has_value() || item == nullptr || !item->navigatorItem.has_value()) return false;

    const FileHandle file(item->file);
    if (file.Get() == nullptr) return false;

    pellaro::models::requests::post::Sheet sheet;
    sheet.Name.Set(GetNavigatorItemName(*item->navigatorItem));
    sheet.UniqueId.Set(APIGuidToString(layoutGuid));
    // Each sheet carries the section definitions of its layout's drawings, built here just before
    // sending, one instance per drawing.
    for (const auto& definition : BuildSectionDefinitions(layoutGuid))
        sheet.Instances.Push(definition);
    GS::Array<pellaro::models::requests::post::Sheet> sheets;
    sheets.Push(sheet);

    // The service is told the display name; only the file on disk has a made-safe name.
    const GS::UniString fileName =
        item->name.value_or(GS::UniString()) + item->extension.value_or(GS::UniString());
    return PellaroClient::GetInstance()->UploadSheet(active->hubId, active->projectId, fileName,
                                                     file.Get(), &sheets);
}

}  // namespace mirlec::services
