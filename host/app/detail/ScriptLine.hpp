#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "GSRoot/Definitions.hpp"

namespace devhost {

// One script line as a verb sees it: its blank-separated words (the verb first) and the line as
// written, for verbs that read JSON or a quoted title from it.
struct ScriptLine {
    const std::vector<std::string>& words;
    const std::string& text;
};

std::vector<std::string> SplitWords(const std::string& line);

// A whole decimal, hex ("0x") or octal number that fits 32 bits.
bool ParseInt(const std::string& text, Int32* value);

// The words [from, to) joined by single blanks.
std::string Join(const std::vector<std::string>& words, std::size_t from, std::size_t to);

// Where a closing "as <name>" starts in the words (searched from `from`), or words.size().
std::size_t FindAs(const std::vector<std::string>& words, std::size_t from);

}  // namespace devhost
