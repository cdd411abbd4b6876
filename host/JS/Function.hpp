#pragma once

#include <functional>

#include "GSRoot/Ref.hpp"
#include "GSRoot/UniString.hpp"
#include "JS/Base.hpp"

namespace JS {

// A named native function a page can call with one argument; it answers one value, or an empty
// reference for no value at all.
class Function : public Base {
public:
    // Assumed: page functions.
    using Callable = std::function<GS::Ref<Base>(GS::Ref<Base>)>;

    Function(const GS::UniString& name, Callable callable);

    // Assumed: page functions.
    const GS::UniString& GetName() const { return name_; }
    // Runs the callable; exceptions leave to the caller (the browser control catches them).
    GS::Ref<Base> Invoke(GS::Ref<Base> argument) const;

private:
    GS::UniString name_;
    Callable callable_;
};

}  // namespace JS
