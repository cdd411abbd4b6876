/*
 * Stores a named native function and forwards the single argument of each call to the stored
 * callable.
 */
#include "JS/Function.hpp"

#include <utility>

namespace JS {

Function::Function(const GS::UniString& name, Callable callable)
    : name_(name), callable_(std::move(callable)) {}

GS::Ref<Base> Function::Invoke(GS::Ref<Base> argument) const {
    return callable_(std::move(argument));
}

}  // namespace JS
