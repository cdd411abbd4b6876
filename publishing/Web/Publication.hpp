#pragma once

#include <memory>
#include <mutex>

#include "Exporter/RawExporter.hpp"
#include "GSRoot/Definitions.hpp"
#include "WebModels/ExportRecords.hpp"

namespace mirlec::services::RawExporterns::Web {

// One publication, from the export page's request to the upload, through its phases in order:
// configure (the exporter reset to the page's choices), export (the IFC file, the layouts opened
// for update), progress (the page's polls while the host brings the drawings up to date) and
// upload (every layout's PDF, the upload, "Export Overview" shown). It holds all of the
// publication's state: its exporter (choices, files, work items) and the counters the polls need.
// Each Start makes a new one that replaces the publication under way; a task an earlier one
// posted acts on that earlier publication. Main thread only.
class Publication : public std::enable_shared_from_this<Publication> {
public:
    // Starts a publication of the request and makes it the one under way. False, with the
    // exporter's report, when it cannot start (no export folder): nothing was written, the
    // process window is closed and no publication is under way.
    static bool Start(const Export& request);
    // The publication under way; null before the first one and after one that could not start.
    static std::shared_ptr<Publication> Current();
    // No publication under way any more (tests, and a publication that could not start).
    static void Forget();

    // The exporter of this publication, as its phases left it.
    const RawExporter& Exporter() const { return exporter; }

    // One progress poll: true once the publication has left the waiting stage (every drawing up
    // to date, or no change for long enough); the first true posts the upload phase, once.
    bool Poll();

private:
    // The phases, in order.
    bool Configure(const Export& request);
    void ExportIfcAndLayouts();
    void BeginWaiting();
    void ExportPdfsAndUpload();

    RawExporter exporter;
    // Guards the test-and-set of `uploadPosted`.
    std::mutex uploadMutex;
    bool uploadPosted = false;
    // Polls in a row that saw the count of up-to-date drawings unchanged.
    Int32 stallCounter = 0;
    // The count of up-to-date drawings at the previous poll.
    Int32 lastReadyCount = 0;
};

}  // namespace mirlec::services::RawExporterns::Web
