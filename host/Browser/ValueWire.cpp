#include "Browser/detail/ValueWire.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "GSRoot/GSException.hpp"
#include "JS/Array.hpp"
#include "JS/Function.hpp"
#include "JS/Object.hpp"
#include "JS/Value.hpp"

namespace vhost::browser {

namespace {

[[noreturn]] void Malformed(const char* what) {
    throw GS::IllegalArgumentException(
        GS::UniString((std::string("malformed page value: ") + what).c_str(), CC_UTF8));
}

// A fresh Reader is made for each ReadWireValue call, so nodes_ counts the nodes of one tree only.
class Reader {
public:
    GS::Ref<JS::Base> Read(const rapidjson::Value& tree, int depth) {
        // Depth starts at 0 for the top value and grows by one per array item or object member.
        if (depth > kWireDepthLimit) Malformed("nested too deeply");
        // Every tagged node counts, including nested ones. Array holes do not, since null items
        // never reach Read.
        if (++nodes_ > kWireNodeLimit) Malformed("too many items");
        if (!tree.IsArray() || tree.Empty() || !tree[0].IsString() ||
            tree[0].GetStringLength() != 1)
            Malformed("not a tagged value");
        const char tag = tree[0].GetString()[0];
        const bool hasPayload = tree.Size() == 2;
        // "u" and "n" take exactly one element and every other tag exactly two. So ["n",1] and
        // ["b"] both fail.
        if ((tag == 'u' || tag == 'n') ? tree.Size() != 1 : !hasPayload) Malformed("bad length");
        switch (tag) {
            case 'u':
                return Wrap(JS::Value());
            case 'n':
                return Wrap(JS::Value::Null());
            case 'b':
                if (!tree[1].IsBool()) Malformed("bad boolean");
                return Wrap(JS::Value(tree[1].GetBool()));
            case 'i':
                // rapidjson's IsInt holds only for values that fit a 32-bit int. Otherwise any
                // number is kept as a double, so ["i",3000000000] reads as 3e9.
                if (tree[1].IsInt()) return Wrap(JS::Value(static_cast<Int32>(tree[1].GetInt())));
                if (!tree[1].IsNumber()) Malformed("bad integer");
                return Wrap(JS::Value(tree[1].GetDouble()));
            case 'd':
                return Wrap(JS::Value(ReadDouble(tree[1])));
            case 's':
                if (!tree[1].IsString()) Malformed("bad text");
                return Wrap(JS::Value(GS::UniString(
                    std::string(tree[1].GetString(), tree[1].GetStringLength()), CC_UTF8)));
            case 'a':
                return ReadArray(tree[1], depth);
            case 'o':
                return ReadObject(tree[1], depth);
            default:
                Malformed("unknown tag");
        }
    }

private:
    static GS::Ref<JS::Base> Wrap(JS::Value value) {
        return GS::Ref<JS::Base>(new JS::Value(std::move(value)));
    }

    // Non-finite numbers arrive as the strings the writer and the page use, since JSON numbers
    // cannot express them.
    static double ReadDouble(const rapidjson::Value& payload) {
        if (payload.IsNumber()) return payload.GetDouble();
        if (!payload.IsString()) Malformed("bad number");
        const std::string_view text(payload.GetString(), payload.GetStringLength());
        if (text == "NaN") return std::nan("");
        if (text == "Infinity") return HUGE_VAL;
        if (text == "-Infinity") return -HUGE_VAL;
        // Malformed never returns, so no value is needed after it.
        Malformed("bad number");
    }

    GS::Ref<JS::Base> ReadArray(const rapidjson::Value& items, int depth) {
        if (!items.IsArray()) Malformed("bad array");
        GS::Ref<JS::Array> array(new JS::Array());
        for (const rapidjson::Value& item : items.GetArray())
            array->AddItem(item.IsNull() ? GS::Ref<JS::Base>() : Read(item, depth + 1));
        return array;
    }

    GS::Ref<JS::Base> ReadObject(const rapidjson::Value& members, int depth) {
        if (!members.IsArray()) Malformed("bad object");
        GS::Ref<JS::Object> object(new JS::Object(GS::UniString()));
        for (const rapidjson::Value& member : members.GetArray()) {
            // A member must be a pair whose first element is a string key; its value is validated
            // by Read.
            if (!member.IsArray() || member.Size() != 2 || !member[0].IsString())
                Malformed("bad object member");
            const std::string key(member[0].GetString(), member[0].GetStringLength());
            object->AddItem(GS::UniString(key, CC_UTF8), Read(member[1], depth + 1));
        }
        return object;
    }

    int nodes_ = 0;
};

void AppendEscape(std::string& out, std::uint32_t unit) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(unit));
    out += escaped;
}

// Decodes one UTF-8 sequence at `i`; a malformed one (overlong, surrogate, beyond U+10FFFF,
// cut short) counts as one byte of U+FFFD.
std::uint32_t DecodeOne(std::string_view text, std::size_t& i) {
    // The caller keeps i below text.size(), and the bounds check below guards the continuation
    // bytes.
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    int length = 0;
    std::uint32_t code = 0;
    std::uint32_t minimum = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, minimum = 0x10000;
    } else {
        // A stray continuation byte, or a lead of 0xF8 or above, is rejected.
        ++i;
        return 0xFFFD;
    }
    if (i + length > text.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // Overlong forms fall below `minimum`. For example, C0 80 decodes to 0, which is less than
    // 0x80.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        // Only the lead is consumed, so the following bytes are re-read as leads. C0 80 thus
        // yields two U+FFFD.
        ++i;
        return 0xFFFD;
    }
    i += length;
    return code;
}

void WriteTree(std::string& out, const GS::Ref<JS::Base>& value);

void WriteValue(std::string& out, const JS::Value& value) {
    switch (value.GetType()) {
        case JS::Value::UNDEFINED:
            out += "[\"u\"]";
            return;
        case JS::Value::NULLTYPE:
            out += "[\"n\"]";
            return;
        case JS::Value::BOOL:
            out += value.GetBool() ? "[\"b\",true]" : "[\"b\",false]";
            return;
        case JS::Value::INTEGER:
            // INTEGER values are written as plain numbers under the "i" tag.
            out += "[\"i\"," + std::to_string(value.GetInteger()) + "]";
            return;
        case JS::Value::DOUBLE: {
            const double number = value.GetDouble();
            // NaN and the infinities are written as strings, which ReadDouble and the page's
            // decode turn back into numbers.
            if (std::isnan(number)) {
                out += "[\"d\",\"NaN\"]";
            } else if (std::isinf(number)) {
                out += number > 0 ? "[\"d\",\"Infinity\"]" : "[\"d\",\"-Infinity\"]";
            } else {
                char buffer[32];
                // std::to_chars gives the shortest text that reads back as the same double, well
                // within 32 characters.
                const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
                out += "[\"d\"," + std::string(buffer, result.ptr) + "]";
            }
            return;
        }
        case JS::Value::STRING:
            out += "[\"s\"," + JsonStringLiteral(value.GetString().ToUtf8()) + "]";
            return;
    }
    // A type not handled above is written as undefined.
    out += "[\"u\"]";
}

void WriteTree(std::string& out, const GS::Ref<JS::Base>& value) {
    // Plain values are tried first, then arrays, then objects.
    if (const auto* plain = dynamic_cast<const JS::Value*>(value.Get())) {
        WriteValue(out, *plain);
    } else if (const auto* array = dynamic_cast<const JS::Array*>(value.Get())) {
        out += "[\"a\",[";
        bool first = true;
        for (const GS::Ref<JS::Base>& item : array->GetItemArray()) {
            if (!first) out += ',';
            first = false;
            if (item.IsNull())
                out += "null";
            else
                WriteTree(out, item);
        }
        out += "]]";
    } else if (const auto* object = dynamic_cast<const JS::Object*>(value.Get())) {
        out += "[\"o\",[";
        bool first = true;
        for (const auto& item : object->GetItems()) {
            if (!first) out += ',';
            first = false;
            out += "[" + JsonStringLiteral(item.first.ToUtf8()) + ",";
            // Object members have no hole form, so an empty Ref is written as undefined rather
            // than null.
            if (item.second.IsNull())
                out += "[\"u\"]";
            else
                WriteTree(out, item.second);
            out += "]";
        }
        out += "]]";
    } else {
        out += "[\"u\"]";  // a function, or a value kind pages do not see
    }
}

}  // namespace

GS::Ref<JS::Base> ReadWireValue(const rapidjson::Value& tree) {
    // A JSON null, such as a call's absent argument, maps to an empty Ref and not to a JS null.
    if (tree.IsNull()) return GS::Ref<JS::Base>();
    return Reader().Read(tree, 0);
}

std::string WriteWireValue(const GS::Ref<JS::Base>& value) {
    // An empty Ref becomes the literal null, which the page decodes as undefined.
    if (value.IsNull()) return "null";
    std::string out;
    WriteTree(out, value);
    return out;
}

std::string JsonStringLiteral(std::string_view utf8) {
    std::string out = "\"";
    // Reserves only the minimum size, since escapes lengthen the output.
    out.reserve(utf8.size() + 2);
    std::size_t i = 0;
    while (i < utf8.size()) {
        const std::uint32_t code = DecodeOne(utf8, i);
        if (code == '"') {
            out += "\\\"";
        } else if (code == '\\') {
            out += "\\\\";
        } else if (code >= 0x20 && code < 0x7F) {
            out += static_cast<char>(code);
        } else if (code < 0x10000) {
            AppendEscape(out, code);
        } else {
            const std::uint32_t offset = code - 0x10000;
            AppendEscape(out, 0xD800 + (offset >> 10));
            AppendEscape(out, 0xDC00 + (offset & 0x3FF));
        }
    }
    return out + "\"";
}

}  // namespace vhost::browser
