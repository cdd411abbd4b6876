#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "ScriptLine.hpp"

namespace devhost {

class Session;

// One kind of script line: the first word and the function that plays it. A line whose word
// count is outside [minWords, maxWords] (the verb counted) is an "unknown line"; a verb that
// works without a loaded add-on says so with whenUnloaded.
struct Verb {
    const char* name;
    bool (*play)(Session& session, const ScriptLine& line);
    std::size_t minWords = 1;
    std::size_t maxWords = std::numeric_limits<std::size_t>::max();
    bool whenUnloaded = false;
};

// The rows, one group per file: each file holds its verbs' functions and, at its end, its rows.
std::vector<Verb> AddOnLines();    // AddOnLines.cpp: menu, commands, project events
std::vector<Verb> ModelLines();    // ModelLines.cpp: elements, selection, views, translators
std::vector<Verb> WindowLines();   // WindowLines.cpp: browser, page calls, windows
std::vector<Verb> SessionLines();  // SessionLines.cpp: echo, pump, wait, channels, (un)load
std::vector<Verb> ViewLines();     // ViewLines.cpp: boxes, camera, cuts, stories, snapshots
std::vector<Verb> LayoutLines();   // LayoutLines.cpp: layouts, drawings, schedules, markers
std::vector<Verb> EngineLines();   // EngineLines.cpp: js, click, screenshot in the engine's pages

// "wait js <window> <expression> <timeout ms>", the engine's part of the "wait" line.
bool WaitForPageCondition(Session& session, const ScriptLine& line);

// The verb named `name`, or nullptr. The table is built once; a name twice is a fault of ours
// and ends devhost on its first line.
const Verb* FindVerb(const std::string& name);

}  // namespace devhost
