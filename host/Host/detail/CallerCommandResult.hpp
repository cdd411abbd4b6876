#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace vhost {

// The answer object a calling add-on passes to a module command in its pointer parameter
// "result": the layout the calling add-ons declare (a mutex, a condition variable, a ready flag,
// then the answer's text and ok flag), so the command answers into it under the mutex and wakes
// the waiters. devhost and the host's tests play the calling add-on with it.
struct CallerCommandResultValue {
    std::string text;
    bool ok = false;
};

struct CallerCommandResult {
    std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
    std::shared_ptr<std::condition_variable> condition =
        std::make_shared<std::condition_variable>();
    bool ready = false;
    CallerCommandResultValue value;
};

}  // namespace vhost
