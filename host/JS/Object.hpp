#pragma once

#include "GSRoot/Array.hpp"
#include "GSRoot/Ref.hpp"
#include "GSRoot/UniString.hpp"
#include "JS/Base.hpp"
#include "JS/Function.hpp"

namespace JS {

// A named JavaScript object whose items are functions, as a browser control offers it to its
// pages (for example "ACAPI").
class Object : public Base {
public:
    explicit Object(const GS::UniString& name) : name_(name) {}

    const GS::UniString& GetName() const { return name_; }

    // Adds the function; a function of the same name is replaced in its place, as assigning a
    // property twice does in a page. A null function raises GS::NullPointerException.
    void AddItem(const GS::Ref<Function>& function);
    // The function of that name, or a null reference.
    GS::Ref<Function> FindFunction(const GS::UniString& name) const;
    // The functions in the order they were added.
    const GS::Array<GS::Ref<Function>>& GetFunctions() const { return functions_; }

private:
    GS::UniString name_;
    GS::Array<GS::Ref<Function>> functions_;
};

}  // namespace JS
