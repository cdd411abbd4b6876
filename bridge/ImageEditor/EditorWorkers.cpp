/*
 * Keeps a list of worker threads, each running its job under RunGuarded and then setting a flag it
 * shares with its list entry. Start first joins the workers whose flag is set and then adds the
 * new one. StopAndJoinAll sets the single manual-reset stop event that every worker is handed,
 * joins all of them and resets the event. The mutex guards the list; the flags are atomics and are
 * read without it.
 */
#include "ImageEditor/EditorWorkers.hpp"

#include <atomic>
#include <system_error>

#include "Shared/Boundary.hpp"
#include "Shared/Singleton.hpp"
#include "Windows/ProcessApi.hpp"

namespace mirlec::services::imageeditor {

namespace {
// One-shot test switch: Start clears it with exchange, so only the next call fails.
std::atomic<bool> failNextStart{false};
}

EditorWorkers& EditorWorkers::Instance() {
    // Kept until the add-on is unloaded, as every singleton: FreeData joins the workers first.
    return *shared::Singleton<EditorWorkers>::Get(
        [] { return std::shared_ptr<EditorWorkers>(new EditorWorkers()); });
}

// Manual-reset (second argument 1) and initially unset, so once set it stays signalled for every
// waiting worker until ResetEvent.
EditorWorkers::EditorWorkers() : stop(CreateEventA(nullptr, 1, 0, nullptr)) {}

EditorWorkers::~EditorWorkers() {
    StopAndJoinAll();
    if (stop != nullptr) CloseHandle(stop);
}

bool EditorWorkers::Start(std::function<void(HANDLE stop)> work) {
    std::list<Worker> done;
    std::lock_guard lock(mutex);
    // Finished workers are joined here, so the list holds only what may still run.
    for (auto it = workers.begin(); it != workers.end();) {
        if (it->finished->load()) {
            // The node is moved with splice, so the thread is never copied. It is joined below
            // while the lock is still held; storing its flag is the worker's last step, so the
            // join only waits for the thread to exit.
            done.splice(done.end(), workers, it++);
        } else {
            ++it;
        }
    }
    for (Worker& worker : done) worker.thread.join();
    if (failNextStart.exchange(false)) return false;

    auto finished = std::make_shared<std::atomic<bool>>(false);
    // The entry is added before its thread exists so that a failing std::thread constructor only
    // needs pop_back. The flag is held through a shared_ptr so the thread can still mark itself
    // finished after its entry has been moved out of the list.
    workers.push_back({std::thread(), finished});
    try {
        workers.back().thread = std::thread([work = std::move(work), finished, stopEvent = stop] {
            shared::RunGuarded("image editor worker", shared::ToDebugOutput,
                               [&] { work(stopEvent); });
            finished->store(true);
        });
    } catch (const std::system_error&) {
        workers.pop_back();
        return false;
    }
    return true;
}

void EditorWorkers::StopAndJoinAll() {
    std::list<Worker> joining;
    {
        std::lock_guard lock(mutex);
        SetEvent(stop);
        // The list is taken out under the lock and joined outside it, so Registered and Running do
        // not block while the joins wait up to EditorGrace per editor.
        joining.swap(workers);
    }
    for (Worker& worker : joining) worker.thread.join();
    std::lock_guard lock(mutex);
    // The event is reset only after every worker taken out above has ended.
    ResetEvent(stop);
}

std::size_t EditorWorkers::Registered() const {
    std::lock_guard lock(mutex);
    return workers.size();
}

std::size_t EditorWorkers::Running() const {
    std::lock_guard lock(mutex);
    std::size_t running = 0;
    for (const Worker& worker : workers) running += worker.finished->load() ? 0 : 1;
    return running;
}

void EditorWorkers::FailNextStartForTesting() {
    failNextStart.store(true);
}

}  // namespace mirlec::services::imageeditor
