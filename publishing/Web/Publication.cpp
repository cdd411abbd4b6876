// One publication from the export page's request to the upload, and the progress polls between.

#include <memory>
#include <mutex>
#include <optional>

#include "ACAPI/APIGuid.hpp"
#include "Exporter/RawExporter.hpp"
#include "GSRoot/MessageLoopExecutor.hpp"
#include "Ifc/IfcTranslatorList.hpp"
#include "Json/Serialization.hpp"
#include "Posting/MessageLoopExt.hpp"
#include "Process/ProcessWindow.hpp"
#include "Web/WebInteractions.hpp"
#include "Windows/IWindowManager.hpp"
#include "Windows/PaletteIdentifiers.hpp"

namespace mirlec::services::RawExporterns::Web::WebInteractions {

namespace {

using ztWebEngine::PaletteIdentifiers;

// A new mutex per publication; none before the first one (and after one that could not start).
std::shared_ptr<std::mutex> publicationMutex;
bool exportStarted = false;
Int32 stallCounter = 0;

void RunInMainPalette(const char* script) {
    const auto manager = controllers::IWindowManager::Installed();
    if (manager == nullptr) return;
    if (const auto window = manager->GetOpenWindow(PaletteIdentifiers::MainPalette))
        window->ExecuteJS(script);
}

void ExportAndUpload() {
    RawExporter::GetInstance()->ExportPdfs();
    if (const auto manager = controllers::IWindowManager::Installed()) {
        manager->Reload(PaletteIdentifiers::ExportOverview, nullptr);
        manager->Show(PaletteIdentifiers::ExportOverview);
    }
}

}  // namespace

bool Publish(const GS::UniString& requestText) {
    publicationMutex = std::make_shared<std::mutex>();
    exportStarted = false;

    const Export request = Mirlec::Json::Deserialize<Export>(requestText);

    API_Guid ifcView{};
    if (request.IfcId.HasValue()) ifcView = APIGuidFromString(request.IfcId.Get().ToUtf8().c_str());

    // The list releases its handles; the exporter keeps a copy of the chosen one.
    const publishing::IfcTranslatorList translators;
    const API_IFCTranslatorIdentifier* translator =
        translators.Entries().IsEmpty() ? nullptr : &translators.Entries()[0];
    if (request.TranslatorId.HasValue()) {
        for (const API_IFCTranslatorIdentifier& entry : translators.Entries()) {
            if (entry.name == request.TranslatorId.Get()) {
                translator = &entry;
                break;
            }
        }
    }

    GS::Array<API_Guid> layouts;
    for (const GS::UniString& id : request.Pdfs)
        layouts.Push(APIGuidFromString(id.ToUtf8().c_str()));

    const Int32 revision = request.RevisionId.HasValue() ? request.RevisionId.Get() : -1;
    std::optional<Int32> targetFolder;
    if (request.TargetFolderId.HasValue()) targetFolder = request.TargetFolderId.Get();
    // A request without a model name publishes under the name the page would have proposed.
    const GS::UniString modelName =
        request.ModelName.HasValue() ? request.ModelName.Get() : ProjectModelNameProposal();
    GS::Array<Int32> disciplines;
    for (const Int32 id : request.Disciplines) disciplines.Push(id);

    const auto exporter = RawExporter::GetInstance();
    if (!exporter->Configure(ifcView, disciplines, layouts, modelName, translator, revision,
                             targetFolder)) {
        // Nothing may be written without a folder of its own: the publication ends here.
        publishing::CloseProcessWindow();
        publicationMutex.reset();
        return false;
    }

    publishing::BeginProcessPhase("Exporting IFC", 2);
    if (!IsNullAPIGuid(exporter->IfcViewGuid())) {
        publishing::SetProcessValue(1);
        exporter->ExportIfc(exporter->IfcViewGuid());
        publishing::SetProcessValue(2);
    }
    exporter->PrepareLayouts();

    if (const auto manager = controllers::IWindowManager::Installed())
        manager->Close(PaletteIdentifiers::Export);

    messageloop::MessageLoopExt::GetInstance()->Post(
        [] {
            stallCounter = 10;
            RunInMainPalette("exp_WaitForPublication();");
        },
        GS::Message::NormalPriority);
    return true;
}

bool GetProgress() {
    const std::shared_ptr<std::mutex> mutex = publicationMutex;
    if (mutex == nullptr) return false;

    const auto exporter = RawExporter::GetInstance();
    const bool ready = exporter->AreDrawingsUpToDate() || stallCounter > 10;
    if (ready) {
        std::lock_guard lock(*mutex);
        if (!exportStarted) {
            exportStarted = true;
            messageloop::MessageLoopExt::GetInstance()->Post(ExportAndUpload,
                                                             GS::Message::NormalPriority);
        }
        return true;
    }

    const auto readyCount = static_cast<Int32>(exporter->ReadyDrawings().GetSize());
    if (readyCount == exporter->lastReadyCount) {
        ++stallCounter;
    } else {
        exporter->lastReadyCount = readyCount;
        stallCounter = 0;
    }
    messageloop::MessageLoopExt::GetInstance()->Post(
        [] { RunInMainPalette("exp_WaitForPublication();"); }, GS::Message::HighPriority);
    return false;
}

void ResetPublicationForTesting() {
    publicationMutex.reset();
    exportStarted = false;
    stallCounter = 0;
}

GS::UniString ProgressUpdate() {
    return GetProgress() ? "true" : "false";
}

}  // namespace mirlec::services::RawExporterns::Web::WebInteractions
