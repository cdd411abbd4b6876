/*
 * Renders any JS value as short JavaScript-like text. It tests the reference against each concrete
 * type in turn and recurses into array elements and object properties. Plain values go through
 * DescribeValue and texts through Quote. A type not tested for here is shown as "object".
 */
#include "JS/detail/Describe.hpp"

#include <charconv>
#include <cstdio>

#include "JS/Array.hpp"
#include "JS/Function.hpp"
#include "JS/Object.hpp"
#include "JS/Value.hpp"

namespace JS {

namespace {

std::string Quote(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

std::string DescribeValue(const Value& value) {
    switch (value.GetType()) {
        case Value::UNDEFINED:
            return "undefined";
        case Value::NULLTYPE:
            return "null";
        case Value::BOOL:
            return value.GetBool() ? "true" : "false";
        case Value::INTEGER:
            return std::to_string(value.GetInteger());
        case Value::DOUBLE: {
            char buffer[32];
            // std::to_chars without a format writes the shortest text that reads back as the same
            // double, e.g. 1.5 as "1.5" and 0.1 as "0.1".
            const auto result = std::to_chars(buffer, buffer + sizeof buffer, value.GetDouble());
            return std::string(buffer, result.ptr);
        }
        case Value::STRING:
            return Quote(value.GetString().ToUtf8());
    }
    // Reached only for a type value outside the enumerators handled above.
    return "undefined";
}

}  // namespace

std::string Describe(const GS::Ref<Base>& value) {
    if (value.IsNull()) return "no value";
    if (const auto* v = dynamic_cast<const Value*>(value.Get())) return DescribeValue(*v);
    if (const auto* a = dynamic_cast<const Array*>(value.Get())) {
        std::string out = "[";
        bool first = true;
        for (const GS::Ref<Base>& item : a->GetItemArray()) {
            if (!first) out += ", ";
            // An empty slot shows as nothing between the commas: elements 1, a null reference and
            // 3 give "[1, , 3]".
            out += item.IsNull() ? "" : Describe(item);
            first = false;
        }
        return out + "]";
    }
    if (const auto* o = dynamic_cast<const Object*>(value.Get())) {
        // A named object without properties shows only its name, and its functions are never
        // listed. An unnamed empty object gives "{}", and a named object with properties shows the
        // properties without its name.
        if (o->GetItems().IsEmpty() && !o->GetName().IsEmpty())
            return "object " + o->GetName().ToUtf8();
        std::string out = "{";
        bool first = true;
        for (const auto& item : o->GetItems()) {
            if (!first) out += ", ";
            out += Quote(item.first.ToUtf8()) + ": " + Describe(item.second);
            first = false;
        }
        return out + "}";
    }
    if (const auto* f = dynamic_cast<const Function*>(value.Get())) {
        return "function " + f->GetName().ToUtf8();
    }
    return "object";
}

}  // namespace JS
