// RapidJSON scans strings and blanks 16 bytes at a time where the processor allows. Only this
// file parses in place with its own allocator, so the reader it instantiates is its own; every
// other parse in the program keeps RapidJSON's plain code. (Defined before any RapidJSON header.)
#if defined(__SSE2__) && !defined(RAPIDJSON_SSE2)
#define RAPIDJSON_SSE2
#endif

#include <rapidjson/reader.h>

#include "Json/Serialization.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

#include "Json/NumberText.hpp"
#include "Json/Utf8Repair.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Mirlec::Json::detail {

// RapidJSON's allocator over operator new: running out of memory throws std::bad_alloc instead of
// answering a null pointer that the parser would write through.
class ThrowingAllocator {
public:
    static const bool kNeedFree = true;

    void* Malloc(std::size_t size) { return size == 0 ? nullptr : ::operator new(size); }
    void* Realloc(void* original, std::size_t originalSize, std::size_t newSize) {
        if (newSize == 0) {
            Free(original);
            return nullptr;
        }
        void* block = ::operator new(newSize);
        if (original != nullptr) std::memcpy(block, original, std::min(originalSize, newSize));
        Free(original);
        return block;
    }
    static void Free(void* block) { ::operator delete(block); }
};

// The allocator of a document's stack: one block, kept from one parse to the next and freed with
// the allocator, so that a text read one element at a time does not ask for a stack for every
// element. The stack hands its memory back through the static Free, which leaves the block where
// it is; the block only ever grows to the size asked for.
class KeptStackAllocator {
public:
    static const bool kNeedFree = true;

    KeptStackAllocator() = default;
    KeptStackAllocator(const KeptStackAllocator&) = delete;
    KeptStackAllocator& operator=(const KeptStackAllocator&) = delete;
    ~KeptStackAllocator() { ::operator delete(block_); }

    void* Malloc(std::size_t size) { return Realloc(nullptr, 0, size); }
    // `original` is null or the kept block, the only memory this allocator hands out.
    void* Realloc(void* original, std::size_t originalSize, std::size_t newSize) {
        if (newSize <= capacity_) return block_;
        void* block = ::operator new(newSize);
        if (original != nullptr) std::memcpy(block, original, std::min(originalSize, newSize));
        ::operator delete(block_);
        block_ = block;
        capacity_ = newSize;
        return block_;
    }
    static void Free(void*) {}

    // Frees the block when it holds more than `bytes`; only between parses.
    void Trim(std::size_t bytes) noexcept {
        if (capacity_ <= bytes) return;
        ::operator delete(block_);
        block_ = nullptr;
        capacity_ = 0;
    }

private:
    void* block_ = nullptr;
    std::size_t capacity_ = 0;
};

}  // namespace Mirlec::Json::detail

#if defined(__SSE2__)
// The text parsed here is always followed by 16 zero bytes (ScanPadding), so a 16-byte block that
// starts inside it never reaches past the memory that holds it: strings are scanned a block at a
// time from their first byte. RapidJSON's own scan takes the bytes up to the next aligned block
// one at a time, which for the short strings of a record (names, identifiers) is most of them.
template <>
inline RAPIDJSON_FORCEINLINE void rapidjson::GenericReader<
    rapidjson::UTF8<>, rapidjson::UTF8<>,
    Mirlec::Json::detail::ThrowingAllocator>::ScanCopyUnescapedString(InsituStringStream& is,
                                                                      InsituStringStream& os) {
    (void)os;  // the same stream: escapes already taken have moved the write position back
    char* p = is.src_;
    char* q = is.dst_;
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i control = _mm_set1_epi8(0x19);
    for (;;) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // A byte below 0x20 is one whose unsigned maximum with 0x19 is 0x19.
        const __m128i stops = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, backslash)),
            _mm_cmpeq_epi8(_mm_max_epu8(block, control), control));
        const auto found = static_cast<unsigned>(_mm_movemask_epi8(stops));
        if (found != 0) {
            const auto length = static_cast<std::size_t>(std::countr_zero(found));
            if (p != q) std::memmove(q, p, length);
            p += length;
            q += length;
            break;
        }
        if (p != q) _mm_storeu_si128(reinterpret_cast<__m128i*>(q), block);
        p += 16;
        q += 16;
    }
    is.src_ = p;
    is.dst_ = q;
}
#endif

namespace Mirlec::Json::detail {

namespace {

using Pool = rapidjson::MemoryPoolAllocator<rapidjson::CrtAllocator>;
using ParseDocument = rapidjson::GenericDocument<rapidjson::UTF8<>, Pool, KeptStackAllocator>;
using Reader = rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, ThrowingAllocator>;

// Parsed in place; numbers are read exactly by ParseNumberInPlace below.
constexpr unsigned ReadFlags = rapidjson::kParseInsituFlag;

// Builds the document from the parser's events and counts the values on the way. The pool is
// written only when a container ends (its members or elements are moved there from the
// document's stack), and never past `poolRoom` bytes: the pool would ask malloc for more, and
// the document write through what a failure answers.
class CountingHandler {
public:
    CountingHandler(ParseDocument& document, std::size_t maxValues, std::size_t maxDepth,
                    std::size_t poolRoom)
        : document_(document), left_(maxValues), depthLeft_(maxDepth), poolRoom_(poolRoom) {}

    // True when the parse stopped at a container nested deeper than the handler takes.
    bool TooDeep() const noexcept { return tooDeep_; }
    // True when the parse stopped at a container whose values the pool has no room for.
    bool OutOfRoom() const noexcept { return outOfRoom_; }
    // How many more values the limit allows.
    std::size_t Left() const noexcept { return left_; }

    bool Null() { return Count() && document_.Null(); }
    bool Bool(bool b) { return Count() && document_.Bool(b); }
    bool Int(int i) { return Count() && document_.Int(i); }
    bool Uint(unsigned i) { return Count() && document_.Uint(i); }
    bool Int64(std::int64_t i) { return Count() && document_.Int64(i); }
    bool Uint64(std::uint64_t i) { return Count() && document_.Uint64(i); }
    bool Double(double d) { return Count() && document_.Double(d); }
    bool RawNumber(const char* s, rapidjson::SizeType n, bool copy) {
        return Count() && document_.RawNumber(s, n, copy);
    }
    bool String(const char* s, rapidjson::SizeType n, bool copy) {
        return Count() && document_.String(s, n, copy);
    }
    bool StartObject() { return Count() && Enter() && document_.StartObject(); }
    bool Key(const char* s, rapidjson::SizeType n, bool copy) { return document_.Key(s, n, copy); }
    bool EndObject(rapidjson::SizeType n) {
        ++depthLeft_;
        return Room(std::size_t{n} * sizeof(rapidjson::Value::Member)) && document_.EndObject(n);
    }
    bool StartArray() { return Count() && Enter() && document_.StartArray(); }
    bool EndArray(rapidjson::SizeType n) {
        ++depthLeft_;
        return Room(std::size_t{n} * sizeof(rapidjson::Value)) && document_.EndArray(n);
    }

private:
    bool Count() {
        if (left_ == 0) return false;
        --left_;
        return true;
    }

    bool Enter() {
        if (depthLeft_ == 0) {
            tooDeep_ = true;
            return false;
        }
        --depthLeft_;
        return true;
    }

    bool Room(std::size_t bytes) {
        bytes = RAPIDJSON_ALIGN(bytes);
        if (bytes > poolRoom_) {
            outOfRoom_ = true;
            return false;
        }
        poolRoom_ -= bytes;
        return true;
    }

    ParseDocument& document_;
    std::size_t left_;
    std::size_t depthLeft_;
    std::size_t poolRoom_;
    bool tooDeep_ = false;
    bool outOfRoom_ = false;
};

// An integer as RapidJSON hands it on: an int or unsigned where it fits, as RapidJSON has it.
inline bool TakeInteger(CountingHandler& handler, bool minus, std::uint64_t magnitude) {
    if (!minus) {
        return magnitude <= std::numeric_limits<unsigned>::max()
                   ? handler.Uint(static_cast<unsigned>(magnitude))
                   : handler.Uint64(magnitude);
    }
    // Down to -2^31 an int; the magnitude's two's complement is the value (C++20 converts
    // modulo 2^64).
    return magnitude <= std::uint64_t{1} << 31
               ? handler.Int(static_cast<int>(-static_cast<std::int64_t>(magnitude)))
               : handler.Int64(static_cast<std::int64_t>(0 - magnitude));
}

// One number of a text parsed in place, read by ReadNumber: integers as RapidJSON hands them on,
// every other number to the nearest double. RapidJSON's own reading takes a zero with a large
// exponent for a huge number and refuses a zero with an exponent past 308. Answers the error, and
// where it lies, or kParseErrorNone.
rapidjson::ParseErrorCode ReadNumberInPlace(rapidjson::InsituStringStream& stream,
                                            CountingHandler& handler, std::size_t& offset) {
    using Kind = ReadNumberResult::Kind;
    const std::size_t start = stream.Tell();
    const ReadNumberResult number = ReadNumber(stream.src_);
    offset = start + static_cast<std::size_t>(number.end - stream.src_);
    bool taken = false;
    switch (number.kind) {
        case Kind::Unsigned:
            taken = TakeInteger(handler, false, number.magnitude);
            break;
        case Kind::Negative:
            taken = TakeInteger(handler, true, number.magnitude);
            break;
        case Kind::Double:
            taken = handler.Double(number.value);
            break;
        case Kind::Invalid:
            return rapidjson::kParseErrorValueInvalid;
        case Kind::MissingFraction:
            return rapidjson::kParseErrorNumberMissFraction;
        case Kind::MissingExponent:
            return rapidjson::kParseErrorNumberMissExponent;
        case Kind::TooBig:
            return rapidjson::kParseErrorNumberTooBig;
    }
    stream.src_ = const_cast<char*>(number.end);
    offset = start;
    return taken ? rapidjson::kParseErrorNone : rapidjson::kParseErrorTermination;
}

inline bool IsDigit(char c) noexcept {
    return static_cast<unsigned char>(c - '0') <= 9;
}

// The numbers records hold (integers, and decimals with few digits) read in one pass over their
// digits, without a call: integers of up to 19 digits, and numbers whose digits make an exact
// double and whose power of ten is an exact double too, so that one multiplication or division
// rounds correctly (Clinger's fast path). Every other number, and every error, is left to
// ReadNumberInPlace, which gives the same values.
inline rapidjson::ParseErrorCode ParseNumberInPlace(rapidjson::InsituStringStream& stream,
                                                    CountingHandler& handler, std::size_t& offset) {
    const char* p = stream.src_;
    const bool minus = *p == '-';
    if (minus) ++p;
    const char* const integer = p;
    std::uint64_t digits = 0;
    if (*p == '0') {
        ++p;
    } else if (*p >= '1' && *p <= '9') {
        // Past 19 digits the sum wraps; such numbers are read again below.
        for (; IsDigit(*p); ++p) digits = digits * 10 + static_cast<unsigned>(*p - '0');
    } else {
        return ReadNumberInPlace(stream, handler, offset);
    }
    const auto integerDigits = p - integer;
    if (integerDigits > 19) return ReadNumberInPlace(stream, handler, offset);

    if (*p != '.' && *p != 'e' && *p != 'E') {
        if (minus && digits > std::uint64_t{1} << 63)
            return ReadNumberInPlace(stream, handler, offset);
        const bool taken = TakeInteger(handler, minus, digits);
        offset = stream.Tell();
        stream.src_ = const_cast<char*>(p);
        return taken ? rapidjson::kParseErrorNone : rapidjson::kParseErrorTermination;
    }

    long long fractionDigits = 0;
    if (*p == '.') {
        const char* const fraction = ++p;
        for (; IsDigit(*p); ++p) digits = digits * 10 + static_cast<unsigned>(*p - '0');
        fractionDigits = p - fraction;
        if (fractionDigits == 0 || integerDigits + fractionDigits > 19)
            return ReadNumberInPlace(stream, handler, offset);
    }
    long long exponent = 0;
    if (*p == 'e' || *p == 'E') {
        ++p;
        const bool exponentMinus = *p == '-';
        if (*p == '+' || *p == '-') ++p;
        const char* const exponentDigits = p;
        // Only as many digits as the exact reader keeps: an exponent of any length must not
        // overflow before its length sends the number there.
        for (; IsDigit(*p); ++p) {
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (*p - '0');
        }
        if (p == exponentDigits || p - exponentDigits > 4)
            return ReadNumberInPlace(stream, handler, offset);
        if (exponentMinus) exponent = -exponent;
    }
    constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const long long power = exponent - fractionDigits;
    if (digits > std::uint64_t{1} << 53 || power < -22 || power > 22)
        return ReadNumberInPlace(stream, handler, offset);
    const auto magnitude = static_cast<double>(digits);
    const double value = power < 0 ? magnitude / powers[-power] : magnitude * powers[power];
    const bool taken = handler.Double(minus ? -value : value);
    offset = stream.Tell();
    stream.src_ = const_cast<char*>(p);
    return taken ? rapidjson::kParseErrorNone : rapidjson::kParseErrorTermination;
}

}  // namespace

}  // namespace Mirlec::Json::detail

// Every parse of this file reads its numbers with ParseNumberInPlace.
#define VESSIK_JSON_READ_NUMBERS_IN_PLACE(flags)                                        \
    template <>                                                                         \
    template <>                                                                         \
    inline void rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>,          \
                                         Mirlec::Json::detail::ThrowingAllocator>::     \
        ParseNumber<(flags), rapidjson::InsituStringStream,                             \
                    Mirlec::Json::detail::CountingHandler>(                             \
            InsituStringStream & is, Mirlec::Json::detail::CountingHandler & handler) { \
        std::size_t offset = 0;                                                         \
        const ParseErrorCode error =                                                    \
            Mirlec::Json::detail::ParseNumberInPlace(is, handler, offset);              \
        if (error != kParseErrorNone) SetParseError(error, offset);                     \
    }

VESSIK_JSON_READ_NUMBERS_IN_PLACE(Mirlec::Json::detail::ReadFlags)
VESSIK_JSON_READ_NUMBERS_IN_PLACE(Mirlec::Json::detail::ReadFlags |
                                  rapidjson::kParseStopWhenDoneFlag)
VESSIK_JSON_READ_NUMBERS_IN_PLACE(Mirlec::Json::detail::ReadFlags | rapidjson::kParseIterativeFlag)
#undef VESSIK_JSON_READ_NUMBERS_IN_PLACE

namespace Mirlec::Json::detail {

namespace {

constexpr std::size_t ScanPadding = 16;

// Recursive parsing is the faster one; it takes texts nested up to this depth, which bounds the
// call stack it uses. Deeper texts are parsed again iteratively.
constexpr std::size_t RecursiveDepth = 200;

// The values of a text parsed in place never need more than 8 bytes of the pool per byte of text:
// every value but the root takes a separator byte and at least one byte of its own (a scalar's
// text or a container's closing bracket) and costs 16 bytes as an array element, and a member
// (32 bytes) has at least a quoted name and a colon besides. `maxValues` bounds it too.
std::size_t PoolBytesFor(std::size_t textSize, std::size_t maxValues) {
    constexpr std::size_t most = std::numeric_limits<std::size_t>::max() / 64;
    const std::size_t byText =
        textSize < most ? textSize * 8 : std::numeric_limits<std::size_t>::max();
    const std::size_t byValues = maxValues < most ? (maxValues + 1) * 32 : byText;
    return std::min(byText, byValues) + 64;
}

// An array text read one element at a time needs room for one element's values only: the pool
// has this much (or less, for a small text); a text with an element whose values need more is
// parsed whole instead.
constexpr std::size_t ElementPoolBytes = std::size_t{1} << 20;

// The document's stack starts with room for this many bytes of values, as RapidJSON's own does.
// Between the elements of an array text a stack of up to KeptStackBytes is kept; a bigger one, and
// the stack of a whole text, is freed once its parse is done.
constexpr std::size_t DocumentStackBytes = 1024;
constexpr std::size_t KeptStackBytes = std::size_t{64} << 10;

// Room the pool keeps for its own header at the start of its block (more than it needs).
constexpr std::size_t PoolHeaderBytes = 64;

// What one pass over the text finds while copying it.
struct CopiedText {
    std::size_t size = 0;        // up to the first NUL byte
    bool ascii = true;           // no byte of 0x80 or above
    bool unicodeEscape = false;  // a backslash followed by "u" somewhere
};

// Copies the text up to its first NUL byte (or its end) into `out`, noting what the later steps
// need, so that the text is read once instead of once for each of them.
CopiedText CopyText(const char* text, std::size_t size, char* out) noexcept {
    CopiedText found;
    std::size_t i = 0;
    bool backslashBefore = false;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i u = _mm_set1_epi8('u');
    __m128i bytes = zero;  // every byte seen, or-ed together
    unsigned escapes = 0;
    for (;;) {
        // Four blocks at a time while none holds a NUL or a backslash (the usual case); the
        // block-by-block loop below looks closer at the rest.
        for (; i + 64 <= size; i += 64) {
            const auto* from = reinterpret_cast<const __m128i*>(text + i);
            auto* to = reinterpret_cast<__m128i*>(out + i);
            const __m128i b0 = _mm_loadu_si128(from);
            const __m128i b1 = _mm_loadu_si128(from + 1);
            const __m128i b2 = _mm_loadu_si128(from + 2);
            const __m128i b3 = _mm_loadu_si128(from + 3);
            const __m128i nuls =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b0, zero), _mm_cmpeq_epi8(b1, zero)),
                             _mm_or_si128(_mm_cmpeq_epi8(b2, zero), _mm_cmpeq_epi8(b3, zero)));
            const __m128i slashes = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(b0, backslash), _mm_cmpeq_epi8(b1, backslash)),
                _mm_or_si128(_mm_cmpeq_epi8(b2, backslash), _mm_cmpeq_epi8(b3, backslash)));
            if (backslashBefore || _mm_movemask_epi8(_mm_or_si128(nuls, slashes)) != 0) break;
            _mm_storeu_si128(to, b0);
            _mm_storeu_si128(to + 1, b1);
            _mm_storeu_si128(to + 2, b2);
            _mm_storeu_si128(to + 3, b3);
            bytes = _mm_or_si128(bytes, _mm_or_si128(_mm_or_si128(b0, b1), _mm_or_si128(b2, b3)));
        }
        if (i + 16 > size) break;
        // One block at a time up to the next 64-byte step (or the end).
        const std::size_t stop = std::min(size, i + 64);
        bool ended = false;
        for (; i + 16 <= stop; i += 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), block);
            const auto nul = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, zero)));
            if (nul != 0) {
                size = i + static_cast<std::size_t>(std::countr_zero(nul));
                ended = true;
                break;
            }
            bytes = _mm_or_si128(bytes, block);
            const auto slashes =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, backslash)));
            // Backslashes are few: the letters after them are looked at only where there are some.
            if ((slashes | (backslashBefore ? 1u : 0u)) == 0) continue;
            const auto us = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, u)));
            escapes |= ((slashes << 1) | (backslashBefore ? 1u : 0u)) & us;
            backslashBefore = (slashes & 0x8000u) != 0;
        }
        if (ended || i + 16 > size) break;
    }
    const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(bytes));
    found.ascii = high == 0;
    found.unicodeEscape = escapes != 0;
#endif
    for (; i < size; ++i) {
        const char c = text[i];
        if (c == '\0') break;
        out[i] = c;
        if (static_cast<unsigned char>(c) >= 0x80) found.ascii = false;
        if (c == 'u' && backslashBefore) found.unicodeEscape = true;
        backslashBefore = c == '\\';
    }
    found.size = std::min(i, size);
    out[found.size] = '\0';
    return found;
}

}  // namespace

struct ParsedText::State {
    ~State() { Release(); }

    void Release() noexcept {
        parsed = false;
        document.reset();
        pool.reset();
        ::operator delete(poolBlock);
        poolBlock = nullptr;
        poolBytes = 0;
        text.reset();
        size = 0;
    }

    // What the pool's block holds for values: all of it but the pool's own header.
    std::size_t PoolRoom() const noexcept { return poolBytes - PoolHeaderBytes; }

    std::unique_ptr<char[]> text;
    std::size_t size = 0;  // of the text, up to its first NUL byte
    // Declared before the document, which uses it until its end.
    KeptStackAllocator stackAllocator;
    void* poolBlock = nullptr;
    std::size_t poolBytes = 0;
    std::optional<Pool> pool;
    std::optional<ParseDocument> document;
    bool parsed = false;
    bool wellFormed = false;
};

ParsedText::ParsedText() : state_(std::make_unique<State>()) {}

ParsedText::~ParsedText() = default;

bool ParsedText::Parse(const char* text, const ReadLimits& limits) {
    if (text == nullptr) return false;
    return Parse(std::string_view(text), limits);
}

bool ParsedText::Parse(std::string_view text, const ReadLimits& limits) {
    bool tooDeep = false;
    if (Attempt(text, limits, false, tooDeep)) return true;
    return tooDeep && Attempt(text, limits, true, tooDeep);
}

namespace {

bool IsBlank(char c) noexcept {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

char* SkipBlanks(char* p) noexcept {
    while (IsBlank(*p)) ++p;
    return p;
}

}  // namespace

ParsedText::Elements ParsedText::ForEachElement(std::string_view text, const ReadLimits& limits,
                                                TakeElement take, void* context) {
    State& state = *state_;
    Prepare(text, limits, ElementPoolBytes);

    // The root array is read here by hand; each element is parsed on its own into the same
    // pool, emptied in between, so the values of one element are all that the pool holds.
    char* p = SkipBlanks(state.text.get());
    const std::size_t maxValues = limits.ValuesFor(state.size);
    if (*p != '[' || maxValues == 0) return Elements::Failed;
    std::size_t left = maxValues - 1;  // the root array itself
    p = SkipBlanks(p + 1);
    const WellFormedTextScope scope(state.wellFormed);
    if (*p == ']') {
        p = SkipBlanks(p + 1);
    } else {
        Reader reader;
        while (true) {
            state.pool->Clear();
            state.document.emplace(&*state.pool, DocumentStackBytes, &state.stackAllocator);
            constexpr unsigned flags = ReadFlags | rapidjson::kParseStopWhenDoneFlag;
            rapidjson::InsituStringStream stream(p);
            bool parsed = false;
            bool whole = false;
            auto generate = [&](ParseDocument& document) {
                CountingHandler handler(document, left, RecursiveDepth - 1, state.PoolRoom());
                parsed = !reader.Parse<flags>(stream, handler).IsError();
                whole = handler.TooDeep() || handler.OutOfRoom();
                left = handler.Left();
                return parsed;
            };
            state.document->Populate(generate);
            state.stackAllocator.Trim(KeptStackBytes);
            if (!parsed) return whole ? Elements::Whole : Elements::Failed;
            take(context, *state.document);
            p = SkipBlanks(stream.src_);
            if (*p == ',') {
                ++p;
                continue;
            }
            if (*p != ']') return Elements::Failed;
            p = SkipBlanks(p + 1);
            break;
        }
    }
    return *p == '\0' ? Elements::Done : Elements::Failed;
}

void ParsedText::Prepare(std::string_view text, const ReadLimits& limits,
                         std::size_t maxPoolBlock) {
    State& state = *state_;
    state.Release();
    // The scanner reads whole aligned 16-byte blocks, so the block holding the final NUL may
    // reach up to 15 bytes past it: those bytes are ours and zero.
    state.text.reset(new char[text.size() + 1 + ScanPadding]);
    const CopiedText copied = CopyText(text.data(), text.size(), state.text.get());
    state.size = copied.size;
    std::memset(state.text.get() + copied.size + 1, 0, ScanPadding);
    state.wellFormed = copied.ascii || IsValidUtf8(std::string_view(state.text.get(), copied.size));
    // A lone surrogate escape would make the whole text fail to parse; it reads as U+FFFD.
    if (copied.unicodeEscape) RepairSurrogateEscapes(state.text.get(), copied.size);

    // The pool lives in one block taken here, so that it never asks for more memory in the
    // middle of a parse; the handler stops a parse that would need more (PoolRoom).
    const std::size_t poolBytes =
        std::min(PoolBytesFor(copied.size, limits.ValuesFor(copied.size)), maxPoolBlock);
    state.poolBlock = ::operator new(poolBytes);
    state.poolBytes = poolBytes;
    state.pool.emplace(state.poolBlock, poolBytes, poolBytes);
    state.document.emplace(&*state.pool, DocumentStackBytes, &state.stackAllocator);
}

bool ParsedText::Attempt(std::string_view text, const ReadLimits& limits, bool iterative,
                         bool& tooDeep) {
    State& state = *state_;
    Prepare(text, limits, std::numeric_limits<std::size_t>::max());
    bool parsed = false;
    auto generate = [&](ParseDocument& document) {
        constexpr unsigned flags = ReadFlags;
        CountingHandler handler(
            document, limits.ValuesFor(state.size),
            iterative ? std::numeric_limits<std::size_t>::max() : RecursiveDepth, state.PoolRoom());
        Reader reader;
        rapidjson::InsituStringStream stream(state.text.get());
        // Iterative parsing keeps deeply nested input off the call stack; the result is the same.
        parsed = !(iterative ? reader.Parse<flags | rapidjson::kParseIterativeFlag>(stream, handler)
                             : reader.Parse<flags>(stream, handler))
                      .IsError();
        tooDeep = handler.TooDeep();
        return parsed;
    };
    state.document->Populate(generate);
    state.stackAllocator.Trim(0);
    state.parsed = parsed;
    return parsed;
}

bool ParsedText::WellFormed() const noexcept {
    return state_->parsed && state_->wellFormed;
}

std::size_t ParsedText::Size() const noexcept {
    return state_->size;
}

const rapidjson::Value& ParsedText::Root() const noexcept {
    static const rapidjson::Value null;
    if (!state_->parsed) return null;
    return *state_->document;
}

}  // namespace Mirlec::Json::detail
