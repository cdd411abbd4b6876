#pragma once

#include <initializer_list>

#include "GSRoot/Array.hpp"
#include "GSRoot/Ref.hpp"
#include "JS/Base.hpp"
#include "JS/Value.hpp"

namespace JS {

// A JavaScript array: elements in order, each any value or none at all (an empty slot).
class Array : public Base {
public:
    Array() = default;
    Array(std::initializer_list<Value> values);

    void AddItem(const GS::Ref<Base>& item) { items_.Push(item); }
    const GS::Array<GS::Ref<Base>>& GetItemArray() const { return items_; }
    USize GetSize() const { return items_.GetSize(); }

private:
    GS::Array<GS::Ref<Base>> items_;
};

}  // namespace JS
