#pragma once

#include "GSRoot/Array.hpp"
#include "GSRoot/Pair.hpp"
#include "GSRoot/Ref.hpp"
#include "GSRoot/UniString.hpp"
#include "JS/Base.hpp"
#include "JS/Function.hpp"

namespace JS {

// A JavaScript object. A named object whose items are functions is what a browser control offers
// its pages (for example "ACAPI"); a plain object a page passes in has no name and holds named
// values (properties) instead.
class Object : public Base {
public:
    explicit Object(const GS::UniString& name) : name_(name) {}

    // Assumed: the "ACAPI" object.
    const GS::UniString& GetName() const { return name_; }

    // Adds the function; a function of the same name is replaced in its place, as assigning a
    // property twice does in a page. A null function raises GS::NullPointerException.
    void AddItem(const GS::Ref<Function>& function);

    // Assumed: the "ACAPI" object.
    // The function of that name, or a null reference.
    GS::Ref<Function> FindFunction(const GS::UniString& name) const;
    // The functions in the order they were added.
    const GS::Array<GS::Ref<Function>>& GetFunctions() const { return functions_; }

    // Sets a property; one of the same name is replaced in its place.
    void AddItem(const GS::UniString& name, const GS::Ref<Base>& value);
    // The property of that name (a null reference when it is missing or holds no value).
    GS::Ref<Base> GetItem(const GS::UniString& name) const;
    // The properties in the order they were first set.
    const GS::Array<GS::Pair<GS::UniString, GS::Ref<Base>>>& GetItems() const { return items_; }

private:
    GS::UniString name_;
    GS::Array<GS::Ref<Function>> functions_;
    GS::Array<GS::Pair<GS::UniString, GS::Ref<Base>>> items_;
};

}  // namespace JS
