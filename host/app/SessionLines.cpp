// Lines about the session itself: echo, running and waiting on the loop, printing the recorded
// channels, unloading and loading the add-on again.

#include "Host/detail/HostChannels.hpp"
#include "Host/detail/HostLog.hpp"
#include "detail/Session.hpp"
#include "detail/Verbs.hpp"

namespace devhost {

namespace {

// echo <text>
bool Echo(Session& session, const ScriptLine& line) {
    session.Out() << "  " << Join(line.words, 1, line.words.size()) << "\n";
    return true;
}

// pump
bool Pump(Session& session, const ScriptLine&) {
    session.Out() << "  ran " << session.GetHost().Loop().RunUntilIdle() << " tasks\n";
    return true;
}

// wait <channel> <text...> [ms]: runs the loop until the channel has an entry holding text.
// wait js ...: until an expression of a page is truthy (EngineLines.cpp).
bool Wait(Session& session, const ScriptLine& line) {
    const std::vector<std::string>& words = line.words;
    if (words.size() >= 2 && words[1] == "js") return WaitForPageCondition(session, line);
    if (words.size() < 3) return session.Fail("wait <channel> <text> [ms]");
    Int32 ms = 5000;
    std::size_t textEnd = words.size();
    if (words.size() >= 4 && ParseInt(words.back(), &ms)) textEnd = words.size() - 1;
    const std::string channel = words[1];
    const std::string text = Join(words, 2, textEnd);
    const auto found = [&] {
        for (const std::string& entry : vhost::Recorded(channel)) {
            if (entry.find(text) != std::string::npos) return true;
        }
        return false;
    };
    if (!session.RunLoopUntil(found, std::chrono::milliseconds(ms)))
        return session.Fail("timed out waiting for \"" + text + "\" on " + channel);
    session.Out() << "  seen\n";
    return true;
}

bool Reports(Session& session, const ScriptLine&) {
    session.Dump(vhost::channel::Report);
    return true;
}

bool Debug(Session& session, const ScriptLine&) {
    session.Dump(vhost::channel::Debug);
    return true;
}

bool Shell(Session& session, const ScriptLine&) {
    session.Dump(vhost::channel::ShellOpen);
    return true;
}

// log <channel>
bool Log(Session& session, const ScriptLine& line) {
    session.Dump(line.words[1]);
    return true;
}

bool UnloadLine(Session& session, const ScriptLine&) {
    // A line inside a nested loop (a modal dialog's) has the add-on's code below it on the
    // stack: unmapping the module now would return into code that is gone.
    if (session.GetHost().Loop().GetDepth() > 1)
        return session.Fail("cannot unload inside a modal loop");
    session.Unload();
    return true;
}

// load: opens and starts the module again after an unload, as a host loads an add-on anew.
bool LoadLine(Session& session, const ScriptLine&) {
    if (session.IsRunning()) return session.Fail("the add-on is loaded");
    if (!session.Reload()) return session.Fail("the add-on did not start");
    return true;
}

}  // namespace

std::vector<Verb> SessionLines() {
    return {
        {.name = "echo", .play = Echo, .whenUnloaded = true},
        {.name = "pump", .play = Pump},
        {.name = "wait", .play = Wait},
        {.name = "reports", .play = Reports, .whenUnloaded = true},
        {.name = "debug", .play = Debug, .whenUnloaded = true},
        {.name = "shell", .play = Shell, .whenUnloaded = true},
        {.name = "log", .play = Log, .minWords = 2, .maxWords = 2, .whenUnloaded = true},
        {.name = "unload", .play = UnloadLine, .maxWords = 1},
        {.name = "load", .play = LoadLine, .maxWords = 1, .whenUnloaded = true},
    };
}

}  // namespace devhost
