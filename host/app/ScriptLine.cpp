/*
 * Splits script lines into whitespace-separated words and parses them: strict 32-bit integers,
 * rejoining a range of words, and finding a trailing "as <name>".
 */
#include "detail/ScriptLine.hpp"

#include <cstdint>
#include <cstdlib>
#include <sstream>

namespace devhost {

std::vector<std::string> SplitWords(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    std::string word;
    while (in >> word) words.push_back(word);
    return words;
}

bool ParseInt(const std::string& text, Int32* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    // Base 0 reads "0x10" as 16 and "010" as octal 8.
    const long long v = std::strtoll(text.c_str(), &end, 0);
    if (*end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
    *value = static_cast<Int32>(v);
    return true;
}

std::string Join(const std::vector<std::string>& words, std::size_t from, std::size_t to) {
    std::string text;
    for (std::size_t i = from; i < to && i < words.size(); ++i) {
        if (!text.empty()) text += ' ';
        text += words[i];
    }
    return text;
}

// Returns the index of "as" only when it is the second-to-last word at or after from; otherwise it
// returns the word count.
std::size_t FindAs(const std::vector<std::string>& words, std::size_t from) {
    for (std::size_t i = from; i + 1 < words.size(); ++i) {
        if (words[i] == "as" && i + 2 == words.size()) return i;
    }
    return words.size();
}

}  // namespace devhost
