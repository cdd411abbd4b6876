/*
 * Holds a plain value in a variant whose alternative is its type. std::monostate stands for
 * undefined and the private NullTag for null, which keeps the two apart. GetType maps the held
 * alternative to the enum. Each getter reads only its exact alternative through Get, so an INTEGER
 * value is never read as a double.
 */
#include "JS/Value.hpp"

#include <string>

#include "GSRoot/GSException.hpp"

namespace JS {

Value Value::Null() {
    return Value(NullTag{});
}

Value::ValueType Value::GetType() const {
    struct Visitor {
        ValueType operator()(std::monostate) const { return UNDEFINED; }
        ValueType operator()(bool) const { return BOOL; }
        ValueType operator()(Int32) const { return INTEGER; }
        ValueType operator()(double) const { return DOUBLE; }
        ValueType operator()(const GS::UniString&) const { return STRING; }
        ValueType operator()(NullTag) const { return NULLTYPE; }
    };
    return std::visit(Visitor{}, data_);
}

template <typename T>
const T& Value::Get(const char* getter) const {
    if (const T* held = std::get_if<T>(&data_)) return *held;
    // The message names the getter and the numeric type: GetBool on a text value gives
    // "JS::Value::GetBool on a value of type 5".
    throw GS::ClassCastException(GS::UniString::Printf("JS::Value::%s on a value of type %d",
                                                       getter, static_cast<int>(GetType())));
}

bool Value::GetBool() const {
    return Get<bool>("GetBool");
}

Int32 Value::GetInteger() const {
    return Get<Int32>("GetInteger");
}

double Value::GetDouble() const {
    return Get<double>("GetDouble");
}

const GS::UniString& Value::GetString() const {
    return Get<GS::UniString>("GetString");
}

}  // namespace JS
