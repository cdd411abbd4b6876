/*
 * Runs one publication for the export page: Start, then a posted BeginWaiting, then the page's
 * repeated Poll calls, then a posted ExportPdfsAndUpload. The publication under way lives in a
 * process-wide Singleton<UnderWay>, so Current and the progress handler find it and Forget drops
 * it. Posted tasks hold their own shared pointer, so they act on the publication that posted them
 * even after a later Start replaces it. The waiting ends either when the exporter reports every
 * drawing up to date or when the stall counter passes StallLimit.
 */
#include "Web/Publication.hpp"

#include "ACAPI/APIGuid.hpp"
#include "GSRoot/MessageLoopExecutor.hpp"
#include "Posting/MessageLoopExt.hpp"
#include "Process/ProcessWindow.hpp"
#include "Shared/Singleton.hpp"
#include "Web/WebInteractions.hpp"
#include "Windows/IWindowManager.hpp"
#include "Windows/PaletteIdentifiers.hpp"

namespace mirlec::services::RawExporterns::Web {

namespace {

using ztWebEngine::PaletteIdentifiers;

// A poll that finds the stall counter above this ends the waiting.
constexpr Int32 StallLimit = 10;

// The one place the publication under way is kept: a process-wide service, so the add-on's
// unload releases it with the others.
struct UnderWay {
    std::shared_ptr<Publication> publication;
};

// Does nothing when no window manager is installed or the main palette is not open.
void RunInMainPalette(const char* script) {
    const auto manager = controllers::IWindowManager::Installed();
    if (manager == nullptr) return;
    if (const auto window = manager->GetOpenWindow(PaletteIdentifiers::MainPalette))
        window->ExecuteJS(script);
}

}  // namespace

bool Publication::Start(const Export& request) {
    const auto publication = std::make_shared<Publication>();
    // The new publication replaces any earlier one before it is configured. When configuring
    // fails, Forget drops it again.
    mirlec::shared::Singleton<UnderWay>::Get()->publication = publication;
    if (!publication->Configure(request)) {
        // Nothing may be written without a folder of its own: the publication ends here.
        publishing::CloseProcessWindow();
        Forget();
        return false;
    }
    publication->ExportIfcAndLayouts();
    if (const auto manager = controllers::IWindowManager::Installed())
        manager->Close(PaletteIdentifiers::Export);
    // BeginWaiting is posted rather than called, so it runs later from the message loop, after the
    // Export palette has been closed.
    messageloop::MessageLoopExt::GetInstance()->Post([publication] { publication->BeginWaiting(); },
                                                     GS::Message::NormalPriority);
    return true;
}

std::shared_ptr<Publication> Publication::Current() {
    const std::shared_ptr<UnderWay> held = mirlec::shared::Singleton<UnderWay>::Peek();
    return held != nullptr ? held->publication : nullptr;
}

void Publication::Forget() {
    mirlec::shared::Singleton<UnderWay>::Reset();
}

bool Publication::Configure(const Export& request) {
    // A request without a model name publishes under the name the page would have proposed.
    Export choices = request;
    if (!choices.ModelName.HasValue())
        choices.ModelName.Set(WebInteractions::ProjectModelNameProposal());
    return exporter.Configure(choices);
}

void Publication::ExportIfcAndLayouts() {
    publishing::BeginProcessPhase("Exporting IFC", 2);
    // A null IFC view guid skips the IFC export and its progress values, but the layouts are still
    // prepared.
    if (!IsNullAPIGuid(exporter.IfcViewGuid())) {
        publishing::SetProcessValue(1);
        exporter.ExportIfc(exporter.IfcViewGuid());
        publishing::SetProcessValue(2);
    }
    exporter.PrepareLayouts();
}

void Publication::BeginWaiting() {
    // The first poll that sees no change ends the waiting.
    stallCounter = StallLimit;
    RunInMainPalette("exp_WaitForPublication();");
}

bool Publication::Poll() {
    // Once the waiting is over, every later poll returns true. The mutex-guarded flag lets only
    // the first of them post the upload phase.
    if (exporter.AreDrawingsUpToDate() || stallCounter > StallLimit) {
        std::lock_guard lock(uploadMutex);
        if (!uploadPosted) {
            uploadPosted = true;
            messageloop::MessageLoopExt::GetInstance()->Post(
                [publication = shared_from_this()] { publication->ExportPdfsAndUpload(); },
                GS::Message::NormalPriority);
        }
        return true;
    }

    const auto readyCount = static_cast<Int32>(exporter.ReadyDrawings().GetSize());
    // A change in the ready count resets the counter. For example, counts 3, 3, 5 raise the
    // counter by one and then set it to 0, so 11 further unchanged polls are needed.
    if (readyCount == lastReadyCount) {
        ++stallCounter;
    } else {
        lastReadyCount = readyCount;
        stallCounter = 0;
    }
    // Each poll that is not done asks the page, at high priority, to poll again.
    messageloop::MessageLoopExt::GetInstance()->Post(
        [] { RunInMainPalette("exp_WaitForPublication();"); }, GS::Message::HighPriority);
    return false;
}

void Publication::ExportPdfsAndUpload() {
    exporter.ExportPdfs();
    if (const auto manager = controllers::IWindowManager::Installed()) {
        manager->Reload(PaletteIdentifiers::ExportOverview, nullptr);
        manager->Show(PaletteIdentifiers::ExportOverview);
    }
}

namespace WebInteractions {

bool Publish(const Export& request) {
    return Publication::Start(request);
}

bool GetProgress() {
    const std::shared_ptr<Publication> publication = Publication::Current();
    // Before any publication this returns false without polling, so nothing is posted.
    return publication != nullptr && publication->Poll();
}

GS::UniString ProgressUpdate() {
    return GetProgress() ? "true" : "false";
}

void ResetPublicationForTesting() {
    Publication::Forget();
}

}  // namespace WebInteractions

}  // namespace mirlec::services::RawExporterns::Web
