#pragma once

#include <rapidjson/document.h>

#include <cstdint>

#include "Json/NumberText.hpp"
#include "Json/TextWriter.hpp"

namespace Mirlec::Json::detail {

// Writes a RapidJSON value (rapidjson::Value::Accept) through the text writer, doubles in the
// record layer's form (WriteDoubleValue) as the records' own members write them.
class ValueWriter {
public:
    explicit ValueWriter(TextWriter& writer) noexcept : writer_(writer) {}

    bool Null() { return writer_.Null(); }
    bool Bool(bool b) { return writer_.Bool(b); }
    bool Int(int i) { return writer_.Int(i); }
    bool Uint(unsigned i) { return writer_.Uint(i); }
    bool Int64(std::int64_t i) { return writer_.Int64(i); }
    bool Uint64(std::uint64_t i) { return writer_.Uint64(i); }
    bool Double(double d) { return WriteDoubleValue(writer_, d); }
    bool String(const char* s, rapidjson::SizeType n, bool copy) {
        return writer_.String(s, n, copy);
    }
    bool StartObject() { return writer_.StartObject(); }
    bool Key(const char* s, rapidjson::SizeType n, bool copy) { return writer_.Key(s, n, copy); }
    bool EndObject(rapidjson::SizeType n) { return writer_.EndObject(n); }
    bool StartArray() { return writer_.StartArray(); }
    bool EndArray(rapidjson::SizeType n) { return writer_.EndArray(n); }

private:
    TextWriter& writer_;
};

}  // namespace Mirlec::Json::detail
