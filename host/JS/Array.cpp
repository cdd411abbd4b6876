/*
 * Copies each listed value into a new referenced element, keeping the order.
 */
#include "JS/Array.hpp"

namespace JS {

Array::Array(std::initializer_list<Value> values) {
    for (const Value& value : values) items_.Push(GS::Ref<Base>(new Value(value)));
}

}  // namespace JS
