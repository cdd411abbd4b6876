/*
 * Table-driven tests for the query helpers (splitting, parsing and percent-decoding), for the
 * answer page and for the request accessors, each checked on its own without a server. Each case
 * table pairs an input with its exact expected result, and the failure message names the input
 * that failed.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ztEngine/AnswerPage.hpp"
#include "ztEngine/QueryParsing.hpp"
#include "ztEngine/RoutedHttpRequest.hpp"

namespace mirlec::ztEngine {
namespace {

using Pieces = std::vector<std::string>;
using Query = std::map<std::string, std::string>;

// n separators always give n + 1 pieces, so "" gives one empty piece and "&" gives two.
TEST(Split, KeepsEveryPieceBetweenSeparatorsIncludingEmptyOnes) {
    const struct {
        std::string text;
        Pieces expected;
    } cases[] = {
        {"", {""}},        {"a", {"a"}},      {"a&b", {"a", "b"}},
        {"a&", {"a", ""}}, {"&a", {"", "a"}}, {"a&&b", {"a", "", "b"}},
        {"&", {"", ""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(split(c.text, '&'), c.expected) << "text: " << c.text;
    }
}

TEST(Split, SplitAllAppendsThePiecesOfEveryPieceInOrder) {
    // Each input piece is split on its own and the results are joined in order: "?w" adds "" and
    // "w", and no input gives no pieces.
    EXPECT_EQ(split_all({"x=1?y=2", "z", "?w"}, '?'), (Pieces{"x=1", "y=2", "z", "", "w"}));
    EXPECT_EQ(split_all({}, '?'), Pieces{});
}

// A piece with "=" maps its raw name to its decoded value; one without "=" maps to "1", or to "0"
// with a leading "!" removed; a name seen again keeps its first value, even when that value is
// empty.
TEST(ParseQuery, BuildsTheMapByTheRulesForEachPiece) {
    const struct {
        Pieces pieces;
        Query expected;
    } cases[] = {
        {{"code=a%20b", "state=x"}, {{"code", "a b"}, {"state", "x"}}},
        {{"state=x", "state=y"}, {{"state", "x"}}},  // first occurrence wins
        {{"flag", "!other"}, {{"flag", "1"}, {"other", "0"}}},
        {{"a=1", ""}, {{"a", "1"}, {"", "1"}}},  // trailing "&" gives the empty name
        {{"=v"}, {{"", "v"}}},
        {{"!"}, {{"", "0"}}},
        {{"a=b=c"}, {{"a", "b=c"}}},      // split at the first "=" only
        {{"!x=1"}, {{"!x", "1"}}},        // "=" decides before "!"
        {{"n%41=%41"}, {{"n%41", "A"}}},  // names are taken as sent
        {{"a=", "a=late"}, {{"a", ""}}},
        {{"flag", "flag=0"}, {{"flag", "1"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_query(c.pieces), c.expected)
            << "first piece: " << (c.pieces.empty() ? "" : c.pieces.front());
    }
}

// An escape needs "%" and two hex digits in either case; anything shorter or non-hex is copied as
// sent. Output is decoded once, and bytes are kept as they come, even invalid UTF-8 or NUL.
TEST(UrlDecode, DecodesWellFormedEscapesAndKeepsEverythingElse) {
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"a%20b", "a b"},
        {"%4a%4A", "JJ"},
        {"a+b", "a+b"},    // "+" is not a blank here
        {"%41%4", "A%4"},  // one digit only: kept as sent
        {"%", "%"},        // lone "%"
        {"100%", "100%"},
        {"%2", "%2"},
        {"%zz", "%zz"},
        {"%4z", "%4z"},
        {"%z4", "%z4"},
        {"%%41", "%A"},
        {"%2541", "%41"},  // decoded once, not twice
        {"%ff%C3%A9", "\xff\xc3\xa9"},
        {"%00x", std::string("\0x", 2)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(url_decode(c.text), c.expected) << "text: " << c.text;
    }
}

TEST(AnswerPage, RedirectsToTheProvidersLoggedInPage) {
    const std::string host = "id.example.test";
    const std::string page = make_answer_page(host);
    EXPECT_EQ(page,
              "<!doctype html><html lang=\"en\"><head><meta http-equiv=\"Refresh\" "
              "content=\"0; URL =https://id.example.test/Account/LoggedIn?ui_locales=en\" "
              "/></head></html>");
    // The page is 138 fixed characters plus the host, so "id.example.test" (15) gives 153.
    EXPECT_EQ(page.size(), 138 + host.size());
}

// Passing each getter's result back to its setter must leave the value as it was.
TEST(RoutedHttpRequest, GettersReturnWhatWasSetAndSettingItselfChangesNothing) {
    RoutedHttpRequest request;
    EXPECT_EQ(request.GetBody(), "");
    const std::string body("a\0b", 3);
    // The body is given as a pointer and a length, so the embedded NUL and the "b" after it must
    // come back too.
    request.SetBody(body.data(), static_cast<unsigned int>(body.size()));
    EXPECT_EQ(request.GetBody(), body);

    request.SetPath("?code=1");
    request.SetPath(request.GetPath());
    request.SetQuery({{"code", "1"}});
    request.SetQuery(request.GetQuery());
    request.SetMethod("GET");
    request.SetMethod(request.GetMethod());
    EXPECT_EQ(request.GetPath(), "?code=1");
    EXPECT_EQ(request.GetQuery(), (Query{{"code", "1"}}));
    EXPECT_EQ(request.GetMethod(), "GET");

    // A null pointer with length 0 clears the body to empty.
    request.SetBody(nullptr, 0);
    EXPECT_EQ(request.GetBody(), "");
}

}  // namespace
}  // namespace mirlec::ztEngine
