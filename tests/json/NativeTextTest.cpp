// UTF-8 text as the platform's wide calls take it. Builds for Windows too (GoogleTest and a
// product header only): under Wine the text goes through MinGW's conversion to UTF-16, which on
// its own turns an encoded surrogate into a UTF-16 one instead of refusing it.

#include <gtest/gtest.h>

#include <string>

#include "Shared/NativeText.hpp"

namespace {

using mirlec::shared::NativeText;
using mirlec::shared::PathFromUtf8;

TEST(NativeTextTest, WellFormedUtf8ArrivesWholeAndAnythingElseIsRefused) {
    struct Row {
        std::string utf8;
        bool taken;
        std::u16string utf16;  // what Windows gets, when taken
    };
    const Row rows[] = {
        {"", true, u""},
        {"https://example.com/edit", true, u"https://example.com/edit"},
        {"J\xC3\xBCrgen \xE2\x82\xAC", true, u"J\u00FCrgen \u20AC"},
        {"\xF0\x9F\x98\x80", true, u"\U0001F600"},            // a pair in UTF-16
        {"\xED\x9F\xBF\xEE\x80\x80", true, u"\uD7FF\uE000"},  // either side of the surrogates
        {"\xF4\x8F\xBF\xBF", true, u"\U0010FFFF"},            // the last code point
        // Not UTF-8: a byte no sequence starts or holds, a stray or missing continuation.
        {"https://example.com/\xFF", false, u""},
        {"\x80", false, u""},
        {"\xE2\x82", false, u""},
        {"\xE2\x82x", false, u""},
        {"\xF0\x9F\x98", false, u""},
        // Overlong forms.
        {"\xC0\x80", false, u""},
        {"\xC1\xBF", false, u""},
        {"\xE0\x80\xAF", false, u""},
        {"\xF0\x80\x80\xAF", false, u""},
        // Encoded surrogates: alone, low alone, or a pair encoded as two sequences.
        {"https://example.com/\xED\xA0\x80", false, u""},
        {"\xED\xB0\x80", false, u""},
        {"\xED\xA0\xBD\xED\xB8\x80", false, u""},
        // Past U+10FFFF.
        {"\xF4\x90\x80\x80", false, u""},
        {"\xF5\x80\x80\x80", false, u""},
        {"\xF8\x88\x80\x80\x80", false, u""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.utf8));
        const auto native = NativeText(row.utf8);
        EXPECT_EQ(native.has_value(), row.taken);
        EXPECT_EQ(PathFromUtf8(row.utf8).has_value(), row.taken);
        if (!native || !row.taken) continue;
#ifdef _WIN32
        EXPECT_EQ(*native, std::wstring(row.utf16.begin(), row.utf16.end()));
#else
        EXPECT_EQ(*native, row.utf8);
#endif
    }
}

}  // namespace
