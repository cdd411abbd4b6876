#include "Posting/MessageLoopExt.hpp"

#include "Shared/Boundary.hpp"
#include "Shared/Singleton.hpp"

namespace mirlec::services::messageloop {

std::shared_ptr<MessageLoopExt> MessageLoopExt::GetInstance() {
    return shared::Singleton<MessageLoopExt>::Get();
}

void MessageLoopExt::Post(std::function<void()> work, GS::Message::Priority priority) {
    // Posters on other threads may race the first post, so the executor is made under a lock.
    std::shared_ptr<GS::MessageLoopExecutor> target;
    std::shared_ptr<const std::atomic<bool>> live;
    {
        std::lock_guard lock(executorMutex);
        if (!executor) executor = std::make_shared<GS::MessageLoopExecutor>();
        target = executor;
        live = current;
    }
    // The host's loop cannot act on an exception, and a task queued before DropQueued belongs to
    // an add-on that is going away: it must not touch what that add-on left behind.
    auto guarded = [live = std::move(live), work = std::move(work)] {
        if (!live->load()) return;
        shared::RunGuarded("posted task", shared::ToDebugOutput, work);
    };
    GS::Ref<GS::Task> task(new GS::RunnableTask(new GenEx(std::move(guarded))));
    target->Execute(task, priority);
}

void MessageLoopExt::DropQueued() {
    auto next = std::make_shared<std::atomic<bool>>(true);
    std::lock_guard lock(executorMutex);
    current->store(false);
    current = std::move(next);
}

}  // namespace mirlec::services::messageloop
