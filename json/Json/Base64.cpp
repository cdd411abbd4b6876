/*
 * Encodes and decodes standard Base64 with boost's dataflow iterators, which only regroup bits.
 * Encoding therefore adds the "=" padding itself. Decoding strips at most two "=", checks the
 * length and the alphabet before converting, and turns boost's dataflow errors into
 * GS::IllegalArgumentException.
 */
#include "Json/Base64.hpp"

#include <boost/archive/iterators/base64_from_binary.hpp>
#include <boost/archive/iterators/binary_from_base64.hpp>
#include <boost/archive/iterators/dataflow_exception.hpp>
#include <boost/archive/iterators/transform_width.hpp>

#include "GSRoot/GSException.hpp"

namespace {

using namespace boost::archive::iterators;

using EncodeIterator = base64_from_binary<transform_width<std::string::const_iterator, 6, 8>>;
using DecodeIterator = transform_width<binary_from_base64<std::string::const_iterator>, 8, 6>;

constexpr const char* NotBase64 = "attempt to decode a value not in base64 char set";

bool IsAlphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

}  // namespace

std::string Base64Encode(const std::string& bytes) {
    std::string text(EncodeIterator(bytes.begin()), EncodeIterator(bytes.end()));
    // Pads to a multiple of four characters: 4 bytes leave 1 over, so (3 - 1) % 3 = 2 signs are
    // added, while 3 bytes add none.
    text.append((3 - bytes.size() % 3) % 3, '=');
    return text;
}

std::string Base64Decode(const std::string& text) {
    std::size_t dataLength = text.size();
    std::size_t padding = 0;
    while (padding < 2 && dataLength > 0 && text[dataLength - 1] == '=') {
        --dataLength;
        ++padding;
    }
    if (text.size() % 4 == 1) {
        throw GS::IllegalArgumentException(NotBase64);
    }
    for (std::size_t i = 0; i < dataLength; ++i) {
        if (!IsAlphabet(text[i])) throw GS::IllegalArgumentException(NotBase64);
    }
    // Every 4 characters carry 3 bytes; 2 or 3 characters at the end carry 1 or 2.
    const std::size_t byteCount =
        dataLength / 4 * 3 + (dataLength % 4 == 0 ? 0 : dataLength % 4 - 1);
    std::string bytes;
    bytes.reserve(byteCount);
    try {
        DecodeIterator it(text.begin());
        // Reading exactly byteCount bytes stops before the leftover bits of the last group; 6
        // characters give 6 / 4 * 3 + (2 - 1) = 4 bytes.
        for (std::size_t i = 0; i < byteCount; ++i, ++it) bytes.push_back(static_cast<char>(*it));
    } catch (const dataflow_exception&) {
        throw GS::IllegalArgumentException(NotBase64);
    }
    return bytes;
}
