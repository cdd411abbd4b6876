/*
 * Keeps the functions and the properties of an object in two separate ordered lists, each searched
 * linearly by exact name, so a function and a property may share a name.
 */
#include "JS/Object.hpp"

#include "GSRoot/GSException.hpp"

namespace JS {

void Object::AddItem(const GS::Ref<Function>& function) {
    if (function.IsNull()) throw GS::NullPointerException("Null pointer.");
    for (GS::Ref<Function>& existing : functions_) {
        // Stored functions are never null because a null function is refused above. A replaced
        // function keeps its old position.
        if (existing->GetName() == function->GetName()) {
            existing = function;
            return;
        }
    }
    functions_.Push(function);
}

GS::Ref<Function> Object::FindFunction(const GS::UniString& name) const {
    for (const GS::Ref<Function>& function : functions_) {
        if (function->GetName() == name) return function;
    }
    return GS::Ref<Function>();
}

void Object::AddItem(const GS::UniString& name, const GS::Ref<Base>& value) {
    for (GS::Pair<GS::UniString, GS::Ref<Base>>& item : items_) {
        if (item.first == name) {
            item.second = value;
            return;
        }
    }
    items_.Push(GS::Pair<GS::UniString, GS::Ref<Base>>(name, value));
}

// A missing name and a stored null value both give a null reference.
GS::Ref<Base> Object::GetItem(const GS::UniString& name) const {
    for (const GS::Pair<GS::UniString, GS::Ref<Base>>& item : items_) {
        if (item.first == name) return item.second;
    }
    return GS::Ref<Base>();
}

}  // namespace JS
