#pragma once

#include <memory>
#include <utility>

namespace GS {

// Work that can be run once or more; subclasses hold what the work needs.
class Runnable {
public:
    virtual ~Runnable() = default;
    virtual void Run() = 0;
};

// Assumed: main-thread posting.
// A unit of work an executor runs.
class Task {
public:
    virtual ~Task() = default;
    virtual void Execute() = 0;
};

// A task that owns a runnable and runs it. The runnable is destroyed with the task, after the
// executor has run it and let the task go.
class RunnableTask : public Task {
public:
    explicit RunnableTask(Runnable* runnable) : runnable_(runnable) {}  // takes ownership
    explicit RunnableTask(std::unique_ptr<Runnable> runnable) : runnable_(std::move(runnable)) {}

    void Execute() override {
        if (runnable_) runnable_->Run();
    }

private:
    std::unique_ptr<Runnable> runnable_;
};

}  // namespace GS
