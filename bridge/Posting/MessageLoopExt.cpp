#include "Posting/MessageLoopExt.hpp"

namespace mirlec::services::messageloop {

namespace {

std::mutex instanceMutex;
std::shared_ptr<MessageLoopExt> instance;

}  // namespace

std::shared_ptr<MessageLoopExt> MessageLoopExt::GetInstance() {
    std::lock_guard lock(instanceMutex);
    if (!instance) instance = std::make_shared<MessageLoopExt>();
    return instance;
}

void MessageLoopExt::Post(std::function<void()> work, GS::Message::Priority priority) {
    // Posters on other threads may race the first post, so the executor is made under a lock.
    std::shared_ptr<GS::MessageLoopExecutor> target;
    {
        std::lock_guard lock(executorMutex);
        if (!executor) executor = std::make_shared<GS::MessageLoopExecutor>();
        target = executor;
    }
    GS::Ref<GS::Task> task(new GS::RunnableTask(new GenEx(std::move(work))));
    target->Execute(task, priority);
}

}  // namespace mirlec::services::messageloop
