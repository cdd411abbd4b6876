#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The page side of registered objects in the browser engine: a script that gives the top
// frame's window one object per registered object, each with one function per registered
// function. A function takes at most one argument and answers a Promise; the call goes to the
// host through one protocol binding as {"id", "object", "function", "argument"} (the argument a
// tagged value tree, see ValueWire.hpp), and the host settles the Promise with SettleScript.
namespace vhost::browser {

inline constexpr const char* kBindingName = "__vhostCall";

struct PageObjectNames {
    std::string object;
    std::vector<std::string> functions;
};

// The script for these objects. Names go in as JSON text, never as raw script.
std::string PageObjectsScript(const std::vector<PageObjectNames>& objects);

// The script that resolves call `id` with the value tree `wire`, or, with resolve false, rejects
// it with an Error whose message is `message`.
std::string ResolveScript(std::int64_t id, const std::string& wire);
std::string RejectScript(std::int64_t id, const std::string& message);

}  // namespace vhost::browser
