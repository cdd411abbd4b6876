/*
 * Checks base64 in both directions: round trips over short and long inputs, including data that
 * ends in zero bytes, and decoding of text without its padding. Each listed malformed text must
 * raise the host exception with its fixed message.
 */
#include <gtest/gtest.h>

#include <string>

#include "GSRoot/GSException.hpp"
#include "Json/Base64.hpp"

namespace {

using namespace std::string_literals;

TEST(Base64, EncodeAndDecodeRoundTrip) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"", ""},
        {"A", "QQ=="},
        {"AB", "QUI="},
        {"ABC", "QUJD"},
        {"ABCD", "QUJDRA=="},
        {"\xff\xfe\xfd", "//79"},
        {"\xfb\xef\xbe", "++++"},
        // data ending in zero bytes stays intact
        {"A\0"s, "QQA="},
        {"AB\0"s, "QUIA"},
        {"\0\0\0\0"s, "AAAAAA=="},
        {"\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s, "iVBORw0KGgoAAAANSUhEUg=="},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Base64Encode(c.bytes), c.text);
        EXPECT_EQ(Base64Decode(c.text), c.bytes) << c.text;
    }
}

TEST(Base64, LongInputRoundTrips) {
    std::string bytes;
    for (int i = 0; i < 100'000; ++i) bytes.push_back(static_cast<char>(i * 7 + i / 256));
    // 100,000 is a multiple of 3 plus 1, so cutting 0, 1 or 2 bytes leaves a last group of 1, 3
    // and 2 bytes. That meets two pads, no pad and one pad in turn.
    for (std::size_t cut : {0u, 1u, 2u}) {
        const std::string part = bytes.substr(0, bytes.size() - cut);
        EXPECT_EQ(Base64Decode(Base64Encode(part)), part);
    }
}

TEST(Base64, UnpaddedTextDecodesLikePadded) {
    EXPECT_EQ(Base64Decode("QQ"), "A");
    EXPECT_EQ(Base64Decode("QUI"), "AB");
    EXPECT_EQ(Base64Decode("QQA"), "A\0"s);
}

// Each text breaks one rule: a trailing newline, a blank, the URL-safe letters, a length of 5 or
// 1, data after a pad, too many pads, bytes outside ASCII, and zero bytes.
TEST(Base64, InvalidTextRaisesHostException) {
    for (const std::string& text : {"QQ==\n"s, "QU I="s, "QQ-_"s, "QUJDR"s, "Q"s, "QQ=A"s, "Q==="s,
                                    "QUJD\xc3\xa9=="s, "\0\0\0\0"s}) {
        try {
            Base64Decode(text);
            ADD_FAILURE() << "decoded " << text;
        } catch (const GS::GeneralException& e) {
            EXPECT_EQ(e.GetMessage(),
                      GS::UniString("attempt to decode a value not in base64 char set"));
        }
    }
}

}  // namespace
