#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "GSRoot/Guid.hpp"
#include "Host/detail/AddOnModule.hpp"
#include "Host/detail/Host.hpp"

namespace devhost {

// One devhost run: loads the add-on module, starts it, and plays a session script line by line
// on the host's event loop, printing a transcript.
//
// Script lines are fed from the loop's idle handler, so every task the previous line posted has
// run before the next line starts, and a modal dialog's nested loop plays the following lines
// too. Each line's first word picks its verb from the table (Verbs.hpp); the lines are listed in
// host/README.md ("devhost").
class Session {
public:
    enum ExitCode { Ok = 0, LoadFailed = 1, ScriptFailed = 2 };

    Session(vhost::Host& host, std::ostream& out);
    ~Session();

    // Opens the module and calls CheckEnvironment, RegisterInterface and Initialize.
    bool Load(const std::string& modulePath);
    // Plays the script, then unloads the add-on unless a line did. Answers the exit code.
    int Run(const std::vector<std::string>& lines);

    // For the verbs.
    vhost::Host& GetHost() { return host_; }
    std::ostream& Out() { return out_; }
    // Prints "error: <message>" and answers false, which ends the script.
    bool Fail(const std::string& message);
    // Prints what the activity channels recorded since the last print.
    void PrintNewActivity();
    // Prints a channel's entries and clears it.
    void Dump(const std::string& channel);
    // FreeData, then drops whatever of the module is left and unmaps it.
    void Unload();
    // After Unload: Load of the same module file.
    bool Reload();
    bool IsRunning() const { return running_; }

    // The time-outs of both below are the script's figures times VESSIK_TEST_TIME_SCALE
    // (Testing/detail/TimeScale.hpp; 1 when unset or not from 1 to 100), so that a slow build or
    // a busy machine can play a script written for a plain build at rest.
    // Runs the loop until done() or the time-out, with the script's next lines held back.
    bool RunLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
    // Holds the script's next lines back while the loop runs on, at any depth (a modal dialog's
    // nested loop included), until `poll` answers true (the line is done) or false (it failed,
    // after its own Fail), or the time-out passes (the line fails with `whyTimedOut()`). `poll`
    // runs whenever the loop is idle. For lines whose outcome comes from outside the loop's
    // tasks (the browser engine's page).
    void Await(std::function<std::optional<bool>()> poll, std::chrono::milliseconds timeout,
               std::function<std::string()> whyTimedOut);
    // "$name" (remembered) or a guid text.
    bool ResolveGuid(const std::string& word, GS::Guid* guid) const;
    // Every "$name" in the text replaced by its guid text.
    std::string ExpandNames(const std::string& text) const;
    // Remembers the guid as "$last" and under the name after "as" at asIndex, and prints it.
    void Remember(const std::vector<std::string>& words, std::size_t asIndex, const GS::Guid& guid);

private:
    bool FeedNextLine();
    // Whether an awaited line is still waiting; settles it when it is done or timed out.
    bool StillAwaiting();
    bool Execute(const std::vector<std::string>& words, const std::string& line);
    // "  <channel>: <entry>" as one item of the transcript, however its writer ended it.
    void PrintEntry(const std::string& channel, const std::string& entry);

    vhost::Host& host_;
    std::ostream& out_;
    std::string modulePath_;
    std::unique_ptr<vhost::AddOnModule> module_;
    bool running_ = false;
    std::vector<std::string> lines_;
    std::size_t next_ = 0;
    bool failed_ = false;
    struct Awaited {
        std::function<std::optional<bool>()> poll;
        std::chrono::steady_clock::time_point deadline;
        std::function<std::string()> whyTimedOut;
    };
    std::optional<Awaited> awaited_;
    int feedingSuspended_ = 0;
    std::map<std::string, std::size_t> seen_;
    std::map<std::string, GS::Guid> names_;
    UInt32 scriptHook_ = 0;  // records the scripts the add-on runs in its pages
};

}  // namespace devhost
