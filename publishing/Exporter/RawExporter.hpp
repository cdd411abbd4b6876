#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "ACAPI/APIGuid.hpp"
#include "ACAPI/IFC.hpp"
#include "Exporter/ExportFiles.hpp"
#include "Exporter/WorkItem.hpp"
#include "GSRoot/Array.hpp"
#include "GSRoot/Definitions.hpp"
#include "GSRoot/UniString.hpp"
#include "InputOutput/Location.hpp"
#include "Models/Requests/ViewpointBodies.hpp"
#include "WebModels/ExportRecords.hpp"

namespace mirlec::services {

// One publication of the open project: what the "Export" page chose, the folder of its files, the
// drawings found up to date so far, and one work item per exported file. Each `Publication` holds
// its own; nothing else does. Main thread only.
class RawExporter {
public:
    RawExporter() = default;
    ~RawExporter();
    RawExporter(const RawExporter&) = delete;
    RawExporter& operator=(const RawExporter&) = delete;

    // Copies of the work items, in the order they were added.
    GS::Array<RawExporterns::WorkItem> GetWorkItems() const;

    // Resets the exporter for the publication the page asked for: opens the host's process
    // window, keeps the choices (the view and the layouts by their guids, the translator named
    // by "TranslatorId" or else the host's first one, a revision of -1 for a new model), makes a
    // new private export folder and drops the work items and the drawings found so far. False,
    // with a report, when the folder cannot be made; the publication must not go on then.
    bool Configure(const RawExporterns::Web::Export& request);

    // ---- Export (main thread, host calls).

    // Writes the IFC file of the view and adds its work item; reports and adds nothing when the
    // view is gone, no translator was chosen or the host refuses the save.
    void ExportIfc(const API_Guid& viewGuid);
    // Opens every layout not up to date yet so that the host updates its drawings.
    bool PrepareLayouts();
    // True when every drawing of every layout is up to date; records the ones newly found so.
    bool AreDrawingsUpToDate();
    // Writes every layout's PDF, uploads, deletes this publication's files, closes the process
    // window.
    void ExportPdfs();
    // Writes one layout's PDF and keeps its work item.
    bool ExportPdf(const API_Guid& layoutGuid);

    // The section definitions of the sheet of a layout whose work item holds its navigator item.
    GS::Array<pellaro::models::requests::post::SectionDefinition> BuildSectionDefinitions(
        const API_Guid& layoutGuid);

    // ---- Upload (main thread, blocking service calls).
    void Upload(Int32 revision);
    bool UploadIfc(const API_Guid& itemGuid, const GS::UniString& name,
                   GS::Array<Int32> disciplineIds, Int32 revision,
                   std::optional<Int32> targetFolder);
    bool UploadPdf(const API_Guid& layoutGuid);

    // ---- Work items by guid.
    // The item of the guid, added without any member when there is none yet.
    RawExporterns::WorkItem& AddWorkItem(const API_Guid& guid);
    // The item of the guid, or null.
    RawExporterns::WorkItem* FindWorkItem(const API_Guid& guid);

    // The choices, as Configure kept them.
    const IO::Location& ExportFolder() const { return exportFolder; }
    const API_Guid& IfcViewGuid() const { return ifcViewGuid; }
    const GS::Array<API_Guid>& ReadyDrawings() const { return readyDrawings; }
    Int32 RevisionId() const { return revisionId; }
    std::optional<Int32> TargetFolderId() const { return targetFolderId; }
    const std::optional<GS::UniString>& ModelName() const { return modelName; }
    const GS::Array<Int32>& Disciplines() const { return disciplines; }
    bool HasTranslator() const { return translator.innerReference != nullptr; }

private:
    void ReleaseTranslator();
    // Keeps a copy of the host's translator named `name`, or of its first one.
    void ChooseTranslator(const std::optional<GS::UniString>& name);
    // The file of an item, unique within the publication.
    IO::Location FileFor(const GS::UniString& displayName, const GS::UniString& extension);
    // Deletes the files this publication wrote.
    void DeletePublicationFiles();

    std::vector<std::pair<API_Guid, RawExporterns::WorkItem>> workItems;
    IO::Location exportFolder;
    API_Guid ifcViewGuid{};
    API_IFCTranslatorIdentifier translator;
    GS::Array<Int32> disciplines;
    GS::Array<API_Guid> pdfLayouts;
    GS::Array<API_Guid> readyDrawings;
    std::optional<GS::UniString> modelName;
    Int32 revisionId = -1;
    std::optional<Int32> targetFolderId;
    publishing::ExportFileNames fileNames;
    // Every file location handed out in this publication: what is deleted at its end.
    std::vector<IO::Location> publicationFiles;
};

}  // namespace mirlec::services
