#include "JS/Object.hpp"

#include "GSRoot/GSException.hpp"

namespace JS {

void Object::AddItem(const GS::Ref<Function>& function) {
    if (function.IsNull()) throw GS::NullPointerException("Null pointer.");
    for (GS::Ref<Function>& existing : functions_) {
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

}  // namespace JS
