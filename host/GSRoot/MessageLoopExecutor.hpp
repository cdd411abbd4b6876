#pragma once

#include "GSRoot/Definitions.hpp"
#include "GSRoot/Ref.hpp"
#include "GSRoot/Runnable.hpp"

namespace GS {

namespace Message {
// Priority of a task on the main message loop: a larger value runs before every smaller one;
// equal values run in posting order. Any Int32 is a valid priority.
enum Priority : Int32 {
    // Assumed: main-thread posting.
    LowPriority = -1,
    NormalPriority = 0,
    HighPriority = 3
};
}  // namespace Message

// Runs tasks on the host's main thread, from its message loop. Execute may be called from any
// thread; it only queues the task, which runs once, later, when the main loop gets to it.
// Without a host instance the task is dropped and a debug entry says so.
class MessageLoopExecutor {
public:
    MessageLoopExecutor();

    void Execute(const Ref<Task>& task, Message::Priority priority);
};

}  // namespace GS
