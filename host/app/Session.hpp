#pragma once

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "GSRoot/Guid.hpp"
#include "Host/AddOnModule.hpp"
#include "Host/Host.hpp"

namespace devhost {

// One devhost run: loads the add-on module, starts it, and plays a session script line by line
// on the host's event loop, printing a transcript.
//
// Script lines are fed from the loop's idle handler, so every task the previous line posted has
// run before the next line starts, and a modal dialog's nested loop plays the following lines
// too. The lines are listed in host/README.md ("devhost").
class Session {
public:
    enum ExitCode { Ok = 0, LoadFailed = 1, ScriptFailed = 2 };

    Session(vhost::Host& host, std::ostream& out);
    ~Session();

    // Opens the module and calls CheckEnvironment, RegisterInterface and Initialize.
    bool Load(const std::string& modulePath);
    // Plays the script, then unloads the add-on unless a line did. Answers the exit code.
    int Run(const std::vector<std::string>& lines);

private:
    bool FeedNextLine();
    bool Execute(const std::vector<std::string>& words, const std::string& line);
    bool Fail(const std::string& message);
    void PrintNewActivity();
    void Dump(const std::string& channel);
    void Unload();
    bool ResolveGuid(const std::string& word, GS::Guid* guid);
    std::string ExpandNames(const std::string& text) const;
    void Remember(const std::vector<std::string>& words, std::size_t asIndex, const GS::Guid& guid);

    bool Menu(const std::vector<std::string>& words);
    bool Command(const std::vector<std::string>& words, const std::string& line);
    bool QueueCommand(const std::vector<std::string>& words);
    bool ProjectEvent(const std::vector<std::string>& words);
    bool ElementLine(const std::vector<std::string>& words);
    bool Select(const std::vector<std::string>& words);
    bool ViewLine(const std::vector<std::string>& words);
    bool Wait(const std::vector<std::string>& words);
    bool BrowserLine(const std::vector<std::string>& words);
    bool Page(const std::string& line);
    void Windows();

    vhost::Host& host_;
    std::ostream& out_;
    std::unique_ptr<vhost::AddOnModule> module_;
    bool running_ = false;
    std::vector<std::string> lines_;
    std::size_t next_ = 0;
    bool failed_ = false;
    int feedingSuspended_ = 0;
    std::map<std::string, std::size_t> seen_;
    std::map<std::string, GS::Guid> names_;
};

}  // namespace devhost
