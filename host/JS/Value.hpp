#pragma once

#include <variant>

#include "GSRoot/Definitions.hpp"
#include "GSRoot/UniString.hpp"
#include "JS/Base.hpp"

namespace JS {

// One plain JavaScript value: undefined, null, a boolean, a number or a text. A page's whole
// number arrives as INTEGER, any other number as DOUBLE.
class Value : public Base {
public:
    enum ValueType {
        // Assumed: page argument values.
        UNDEFINED = 0,
        BOOL = 1,
        INTEGER = 2,
        DOUBLE = 3,
        NULLTYPE = 4,
        STRING = 5
    };

    Value() = default;  // undefined: holds no data
    explicit Value(bool value) : data_(value) {}
    explicit Value(Int32 value) : data_(value) {}
    explicit Value(double value) : data_(value) {}
    explicit Value(const GS::UniString& value) : data_(value) {}
    explicit Value(const char* value) : data_(GS::UniString(value)) {}
    static Value Null();

    ValueType GetType() const;

    // Assumed: page argument values.
    // Each getter answers for its own type only; asking a value of another type is a
    // programming error and raises GS::ClassCastException.
    bool GetBool() const;

    Int32 GetInteger() const;

    // Assumed: page argument values.
    double GetDouble() const;

    const GS::UniString& GetString() const;

private:
    struct NullTag {
        bool operator==(const NullTag&) const = default;
    };
    using Data = std::variant<std::monostate, bool, Int32, double, GS::UniString, NullTag>;

    explicit Value(NullTag tag) : data_(tag) {}
    template <typename T>
    const T& Get(const char* getter) const;

    Data data_;
};

}  // namespace JS
