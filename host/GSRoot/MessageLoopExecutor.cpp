#include "GSRoot/MessageLoopExecutor.hpp"

#include "Host/detail/Host.hpp"
#include "Host/detail/HostLog.hpp"

namespace GS {

void MessageLoopExecutor::Execute(const Ref<Task>& task, Message::Priority priority) {
    if (vhost::EnterThreadSafeOperation("GS::MessageLoopExecutor::Execute") != NoError) return;
    vhost::EventLoop* loop = vhost::MainLoop();
    if (loop == nullptr || task == nullptr) return;
    loop->Post([task] { task->Execute(); }, priority);
}

}  // namespace GS
