#pragma once

#include <functional>
#include <string>

namespace vhost::browser {

// What a page made of an expression it was asked to evaluate: the JSON text of the value
// ("undefined" when it has none, as for a function or undefined itself), or why there is none
// (the exception the page raised, or the engine's failure).
struct Evaluation {
    bool ok = false;
    std::string json;
    std::string error;
};

using EvaluationHandler = std::function<void(const Evaluation& evaluation)>;

}  // namespace vhost::browser
