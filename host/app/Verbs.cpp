/*
 * Merges every group's verbs into one table keyed by name. The table is built once, on the first
 * FindVerb call, as a function-local static. A name that appears twice throws logic_error from
 * that call. FindVerb answers a pointer into the table, or nullptr for an unknown name.
 */
#include "detail/Verbs.hpp"

#include <map>
#include <stdexcept>

namespace devhost {

namespace {

std::map<std::string, Verb> BuildTable() {
    std::map<std::string, Verb> table;
    for (auto group :
         {AddOnLines, ModelLines, WindowLines, SessionLines, ViewLines, LayoutLines, EngineLines}) {
        for (const Verb& verb : group()) {
            if (!table.emplace(verb.name, verb).second)
                throw std::logic_error(std::string("devhost: the verb \"") + verb.name +
                                       "\" is in the table twice");
        }
    }
    return table;
}

}  // namespace

const Verb* FindVerb(const std::string& name) {
    static const std::map<std::string, Verb> table = BuildTable();
    const auto it = table.find(name);
    return it == table.end() ? nullptr : &it->second;
}

}  // namespace devhost
