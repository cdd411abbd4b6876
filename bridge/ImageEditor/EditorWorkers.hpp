#pragma once

#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "Windows/Handles.hpp"

namespace mirlec::services::imageeditor {

// The image-editor worker threads. Every worker is registered here and joined when the add-on
// unloads; until then a worker may wait for its editor as long as the user keeps it open. The
// stop event tells the workers the add-on is going away.
class EditorWorkers {
public:
    // How long a stopping worker leaves its editor to end by itself before ending it.
    static constexpr std::chrono::milliseconds EditorGrace{2000};

    static EditorWorkers& Instance();
    // Joins what still runs (StopAndJoinAll) and closes the stop event.
    ~EditorWorkers();
    EditorWorkers(const EditorWorkers&) = delete;
    EditorWorkers& operator=(const EditorWorkers&) = delete;

    // Runs `work` on a new thread, giving it the stop event to wait on besides its editor.
    // False, and `work` never runs, when the thread cannot be started.
    bool Start(std::function<void(HANDLE stop)> work);
    // Sets the stop event, joins every worker (each ends its editor after EditorGrace at the
    // latest) and clears the event again for an add-on that is started anew. Main thread.
    void StopAndJoinAll();
    // Workers started and not yet joined (finished ones included until the next Start).
    std::size_t Registered() const;
    // Registered workers that have not finished yet (tests wait on it for a worker's end, which
    // nothing else shows).
    std::size_t Running() const;

    // Makes the next Start fail as if the system had no thread to give.
    static void FailNextStartForTesting();

private:
    EditorWorkers();

    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };

    mutable std::mutex mutex;
    std::list<Worker> workers;
    HANDLE stop = nullptr;
};

}  // namespace mirlec::services::imageeditor
