#pragma once

// Records to JSON text and back.

#include <rapidjson/document.h>

#include <cstddef>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "GSRoot/Array.hpp"
#include "GSRoot/UniString.hpp"
#include "Json/BaseObject.hpp"
#include "Json/MemberRules.hpp"

namespace Mirlec::Json {

// Bounds of one read; a text beyond either is refused like a text that does not parse. By
// default both grow with the text, so that what an honest service sends is read whole however
// large it is, and what a read takes stays within a small multiple of its text.
struct ReadLimits {
    // The default of each limit: set by the text's length.
    static constexpr std::size_t ByText = std::numeric_limits<std::size_t>::max();
    // What the records may cost by default: this many bytes for each byte of text, and
    // BaseRecordBytes besides. An honest page of the service's records costs about twice its
    // text; the records of a cheap text such as [{},{},...] would cost over a hundred times it.
    static constexpr std::size_t RecordBytesPerTextByte = 4;
    static constexpr std::size_t BaseRecordBytes = std::size_t{64} << 20;

    // How many values a text may hold by default: one for every TextBytesPerValue bytes of it,
    // and BaseValues besides. An honest answer's values are fewer (one for every 13 to 18 bytes
    // of projects and pages of issues, one for every 31 bytes of a viewpoint's elements), while
    // [0,0,...] holds one for every 2 bytes, and the parse takes room for each value it holds.
    static constexpr std::size_t TextBytesPerValue = 16;
    static constexpr std::size_t BaseValues = 4'000'000;

    // JSON values (objects, arrays, members' values and array elements, the root included).
    // ByText: one for every TextBytesPerValue bytes of the text plus BaseValues.
    std::size_t maxValues = ByText;
    // Bytes the records made from the text may cost: the elements of the root array and of array
    // members (the storage of the arrays, as it grows), nested records held apart from their
    // record, and texts held apart from their member. Counted as each is made, so a text that
    // passes it is refused before its records grow further. ByText: RecordBytesPerTextByte times
    // the text's length plus BaseRecordBytes.
    std::size_t maxRecordBytes = ByText;

    // The bound on the values of a text of `textBytes` bytes.
    constexpr std::size_t ValuesFor(std::size_t textBytes) const noexcept {
        return maxValues != ByText ? maxValues : textBytes / TextBytesPerValue + BaseValues;
    }
    // The bound on what the records of a text of `textBytes` bytes may cost.
    constexpr std::size_t RecordBytesFor(std::size_t textBytes) const noexcept {
        if (maxRecordBytes != ByText) return maxRecordBytes;
        constexpr std::size_t most = (ByText - BaseRecordBytes) / RecordBytesPerTextByte;
        return textBytes > most ? ByText : textBytes * RecordBytesPerTextByte + BaseRecordBytes;
    }
};

namespace detail {

// A writer over a text buffer, set up as every record text is written.
class TextMaker {
public:
    TextMaker() : writer_(buffer_) { writer_.SetMaxDecimalPlaces(10); }
    TextWriter& Writer() noexcept { return writer_; }
    GS::UniString Text() const;

private:
    rapidjson::StringBuffer buffer_;
    TextWriter writer_;
};

// The JSON text of one read, parsed in place in a private copy: strings are not copied again, and
// the values come from one block sized for the text up front, so that running out of memory is a
// failed read (std::bad_alloc) and never a null pointer inside the parser.
class ParsedText {
public:
    ParsedText();
    ~ParsedText();
    ParsedText(const ParsedText&) = delete;
    ParsedText& operator=(const ParsedText&) = delete;

    // False when the text (up to its first NUL byte) is not one JSON value between blanks, or
    // holds more values than the limit. Throws std::bad_alloc when memory runs out.
    bool Parse(const char* text, const ReadLimits& limits);
    // The same for the text up to its first NUL byte, or all of it when it has none.
    bool Parse(std::string_view text, const ReadLimits& limits);
    const rapidjson::Value& Root() const noexcept;
    // True when the text parsed was well-formed UTF-8 as a whole.
    bool WellFormed() const noexcept;
    // Bytes of the text last read, up to its first NUL byte.
    std::size_t Size() const noexcept;

    enum class Elements { Done, Failed, Whole };
    using TakeElement = void (*)(void* context, const rapidjson::Value& element);
    // Reads a text whose root is an array one element at a time, handing each to `take` in
    // order, so that each element's values are still in the cache when they are read. Done when
    // the whole text is one array within the limits; Failed when it is not (elements already
    // handed over are then to be dropped); Whole when an element is nested deeper, or has more
    // values, than this reading takes, which Parse does take (elements already handed over are
    // then to be dropped as well).
    // The text ends at its first NUL byte, if it holds one.
    Elements ForEachElement(std::string_view text, const ReadLimits& limits, TakeElement take,
                            void* context);

private:
    // A private copy of the text (up to its first NUL byte) and a pool for its values, starting
    // with room for all of them or `maxPoolBlock` bytes, whichever is less; notes whether the
    // text is well-formed UTF-8.
    void Prepare(std::string_view text, const ReadLimits& limits, std::size_t maxPoolBlock);
    bool Attempt(std::string_view text, const ReadLimits& limits, bool iterative, bool& tooDeep);

    struct State;
    std::unique_ptr<State> state_;
};

// Runs a read; a read that runs out of memory, or whose records cost more than it allows,
// answers `failed` instead.
template <typename Result, typename ReadFn>
Result GuardedRead(ReadFn&& read, Result (*failed)()) {
    try {
        return read();
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
        // A container asked to grow past what it can hold.
    } catch (const RecordCostExceeded&) {
    }
    return failed();
}

// Reads the record from NUL-terminated UTF-8 text (up to the first NUL byte) when the text is
// one JSON object within the limits; false, with the record untouched, otherwise.
template <Record T>
bool ReadObject(const char* text, const ReadLimits& limits, T& record) {
    ParsedText parsed;
    if (!parsed.Parse(text, limits) || !parsed.Root().IsObject()) return false;
    const WellFormedTextScope scope(parsed.WellFormed());
    const RecordCostScope cost(limits.RecordBytesFor(parsed.Size()));
    record.Read(parsed.Root());
    return true;
}

// Appends a default record, counting the array's storage as what the records being read cost
// each time it grows (the new block while the old one is still held).
template <Record T>
T& AppendCounted(std::vector<T>& records) {
    if (records.size() == records.capacity()) {
        const std::size_t held = records.capacity();
        const std::size_t grown = held == 0 ? 8 : held * 2;
        ChargeRecordBytes(grown * sizeof(T));
        records.reserve(grown);
        RefundRecordBytes(held * sizeof(T));
    }
    return records.emplace_back();
}

}  // namespace detail

// JSON text of one record as an object. omitUnset true leaves members without a value out;
// false writes them as null and empty arrays as [].
template <Record T>
GS::UniString Serialize(const T& record, bool omitUnset) {
    detail::TextMaker maker;
    maker.Writer().StartObject();
    record.StreamTo(maker.Writer(), !omitUnset);
    maker.Writer().EndObject();
    return maker.Text();
}

// JSON text of records as an array of objects, in array order.
template <Record T>
GS::UniString SerializeArray(const GS::Array<T>& records, bool omitUnset) {
    detail::TextMaker maker;
    maker.Writer().StartArray();
    for (const T& record : records) {
        maker.Writer().StartObject();
        record.StreamTo(maker.Writer(), !omitUnset);
        maker.Writer().EndObject();
    }
    maker.Writer().EndArray();
    return maker.Text();
}

namespace detail {

// The record of JSON text whose root is an object; nothing when the text (up to its first NUL
// byte) does not parse, its root is not an object, it passes the limits, or its reading runs out
// of memory.
template <Record T>
std::optional<T> ReadRecord(const char* text, const ReadLimits& limits) {
    return GuardedRead<std::optional<T>>(
        [&] {
            std::optional<T> result(std::in_place);
            if (!ReadObject(text, limits, *result)) result.reset();
            return result;
        },
        +[] { return std::optional<T>(); });
}

}  // namespace detail

// A record read from NUL-terminated UTF-8 JSON text (up to the first NUL byte). Text that does
// not parse, whose root is not an object, that passes the limits, or whose reading runs out of
// memory, gives the default record.
template <Record T>
T Deserialize(const char* text, const ReadLimits& limits = {}) {
    return detail::GuardedRead<T>(
        [&] {
            T result;
            detail::ReadObject(text, limits, result);
            return result;
        },
        +[] { return T(); });
}

template <Record T>
T Deserialize(const GS::UniString& text, const ReadLimits& limits = {}) {
    return Deserialize<T>(text.ToCStr(0, text.GetLength(), CC_UTF8, 0).Get(), limits);
}

// The record of the whole text, for input that must be read as given or refused: nothing when
// the text does not parse (a zero byte anywhere in it, which JSON text never holds, included),
// its root is not an object, it passes the limits, or its reading runs out of memory.
template <Record T>
std::optional<T> TryDeserialize(const GS::UniString& text, const ReadLimits& limits = {}) {
    const std::string& utf8 = text.ToUtf8();
    if (utf8.find('\0') != std::string::npos) return std::nullopt;
    return detail::ReadRecord<T>(utf8.c_str(), limits);
}

// Records read from the text of a JSON array, one per element in order. Text that does not parse,
// whose root is not an array, that passes the limits, or whose reading runs out of memory, gives
// an empty array. An element that is not an object (null included) gives a record with no member
// set.
template <Record T>
GS::Array<T> DeserializeArray(const GS::UniString& text, const ReadLimits& limits = {}) {
    return detail::GuardedRead<GS::Array<T>>(
        [&] {
            // The text ends at its first NUL byte, as a C text would.
            const std::string_view utf8(text.ToUtf8());
            std::vector<T> records;
            detail::ParsedText parsed;
            detail::RecordCostScope cost(limits.RecordBytesFor(utf8.size()));
            const auto take = [](void* context, const rapidjson::Value& element) {
                T& record = detail::AppendCounted(*static_cast<std::vector<T>*>(context));
                if (element.IsObject()) record.Read(element);
            };
            switch (parsed.ForEachElement(utf8, limits, take, &records)) {
                case detail::ParsedText::Elements::Done:
                    return GS::Array<T>(std::move(records));
                case detail::ParsedText::Elements::Failed:
                    return GS::Array<T>();
                case detail::ParsedText::Elements::Whole:
                    break;
            }
            records = std::vector<T>();
            cost.Restart();
            if (!parsed.Parse(utf8, limits) || !parsed.Root().IsArray()) return GS::Array<T>();
            const detail::WellFormedTextScope scope(parsed.WellFormed());
            detail::ChargeRecordBytes(std::size_t{parsed.Root().Size()} * sizeof(T));
            records.reserve(parsed.Root().Size());
            for (const rapidjson::Value& element : parsed.Root().GetArray()) {
                T& record = records.emplace_back();
                if (element.IsObject()) record.Read(element);
            }
            return GS::Array<T>(std::move(records));
        },
        +[] { return GS::Array<T>(); });
}

}  // namespace Mirlec::Json
