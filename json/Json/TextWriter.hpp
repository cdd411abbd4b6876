#pragma once

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstddef>
#include <cstring>
#include <string_view>

namespace Mirlec::Json {

// The compact text writer records are streamed into: RapidJSON's writer, plus two ways of
// writing strings that give the same bytes with less work per byte.
class TextWriter : public rapidjson::Writer<rapidjson::StringBuffer> {
public:
    explicit TextWriter(rapidjson::StringBuffer& buffer) : Writer(buffer) {}

    // A member name already between double quotes, with nothing in it to escape.
    void QuotedName(std::string_view quoted) {
        Prefix(rapidjson::kStringType);
        Append(quoted.data(), quoted.size());
    }

    // A string (value or member name) escaped exactly as String escapes it: the double quote,
    // the backslash and the control characters; every other byte is copied, runs of them at once.
    void PlainString(std::string_view text) {
        Prefix(rapidjson::kStringType);
        os_->Put('"');
        std::size_t run = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c >= 0x20 && c != '"' && c != '\\') continue;
            Append(text.data() + run, i - run);
            run = i + 1;
            Escape(c);
        }
        Append(text.data() + run, text.size() - run);
        os_->Put('"');
        EndValue(true);
    }

private:
    void Append(const char* data, std::size_t size) {
        if (size > 0) std::memcpy(os_->Push(size), data, size);
    }

    void Escape(unsigned char c) {
        static constexpr char hex[] = "0123456789ABCDEF";
        char* out = os_->Push(2);
        out[0] = '\\';
        switch (c) {
            case '"':
                out[1] = '"';
                return;
            case '\\':
                out[1] = '\\';
                return;
            case '\b':
                out[1] = 'b';
                return;
            case '\t':
                out[1] = 't';
                return;
            case '\n':
                out[1] = 'n';
                return;
            case '\f':
                out[1] = 'f';
                return;
            case '\r':
                out[1] = 'r';
                return;
            default:
                break;
        }
        out[1] = 'u';
        char* digits = os_->Push(4);
        digits[0] = '0';
        digits[1] = '0';
        digits[2] = hex[c >> 4];
        digits[3] = hex[c & 0xF];
    }
};

}  // namespace Mirlec::Json
