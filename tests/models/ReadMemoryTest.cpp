// What reading the service's answers may cost: for texts made to be cheap to send and dear to
// hold (a long array of zeros or of empty objects), the records the reads would build are refused
// before the memory alive rises past 32 times the text and 64 MB, and the allocator refuses
// anything past that (an address-space limit that the sanitizers leave working).

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

#include "../json/CountingAllocator.hpp"
#include "Json/Serialization.hpp"
#include "Models/HubProjectUser.hpp"
#include "Models/IssueRecords.hpp"

namespace {

using Mirlec::Json::DeserializeArray;
using Mirlec::Json::TryDeserialize;
namespace models = pellaro::models;

// An array of `element`, separated by commas, of `bytes` bytes at least; `prefix` and `suffix`
// around it.
std::string Repeated(const std::string& element, std::size_t bytes, const std::string& prefix = "",
                     const std::string& suffix = "") {
    std::string text = prefix + "[" + element;
    text.reserve(bytes + element.size() + suffix.size() + 2);
    while (text.size() + suffix.size() + 1 < bytes) text += "," + element;
    return text + "]" + suffix;
}

// Reads as each of the service's answers that hold records, of the text put between `before`
// and `after`: true when what comes out is empty (refused).
struct Reading {
    const char* as;
    const char* before;
    const char* after;
    std::function<bool(const GS::UniString&)> refused;
};

const Reading readings[] = {
    {"issues", "", "",
     [](const GS::UniString& t) { return DeserializeArray<models::Issue>(t).IsEmpty(); }},
    {"hubs", "", "",
     [](const GS::UniString& t) { return DeserializeArray<models::Hub>(t).IsEmpty(); }},
    {"projects", "", "",
     [](const GS::UniString& t) { return DeserializeArray<models::ShortProject>(t).IsEmpty(); }},
    {"a project's attributes", R"({"ProjectCustomAttributes":)", "}",
     [](const GS::UniString& t) { return !TryDeserialize<models::Project>(t).has_value(); }},
};

TEST(ReadMemory, CheapTextsForDearRecordsAreRefusedWithinAFewTimesTheirSize) {
    constexpr std::size_t MB = 1'000'000;
    struct Input {
        const char* name;
        std::string text;
        bool refused;  // by every reading; otherwise only the memory is checked
    };
    // An array of records is read one element at a time; a record whose member holds the array
    // has all the text's values in memory at once. Near 300 KB the fixed allowance of what records
    // may cost counts most against the text.
    const Input inputs[] = {
        {"300 KB of [0,...]", Repeated("0", 300'000), false},
        {"8 MB of [0,...]", Repeated("0", 8 * MB), true},
        {"8 MB + 2 of [0,...]", Repeated("0", 8 * MB + 2), true},
        {"8 MB of [{},...]", Repeated("{}", 8 * MB), true},
    };
    for (const Input& input : inputs) {
        for (const Reading& reading : readings) {
            SCOPED_TRACE(std::string(input.name) + " as " + reading.as);
            const GS::UniString text(reading.before + input.text + reading.after);
            const std::size_t bytes = text.ToUtf8().size();
            const std::size_t bound = 32 * bytes + 64 * MB;
            bool refused = false;
            std::size_t rise = 0;
            bool limitReached = false;
            {
                const counting::Window window(bound);
                refused = reading.refused(text);
                rise = window.Rise();
                limitReached = window.LimitReached();
            }
            if (input.refused) {
                EXPECT_TRUE(refused);
            }
            EXPECT_FALSE(limitReached) << "the read asked for more than 32 times its text + 64 MB";
            EXPECT_LT(rise, bound);
            std::printf("%s as %s: %.2f times the text\n", input.name, reading.as,
                        static_cast<double>(rise) / static_cast<double>(bytes));
        }
    }
}

// The limit takes what the service honestly sends: many records, each with something in it.
TEST(ReadMemory, ListsOfFilledRecordsAreRead) {
    const std::string issue =
        R"({"Id":1,"Title":"Door clashes with the duct in the corridor","Number":7,)"
        R"("Author":{"Id":3,"UserName":"user3","Email":"user3@example.com"},)"
        R"("Disciplines":[{"Id":1,"Name":"Architecture"},{"Id":2,"Name":"HVAC"}]})";
    const GS::UniString issues(Repeated(issue, 4'000'000));
    EXPECT_GT(DeserializeArray<models::Issue>(issues).GetSize(), 15'000u);
    const GS::UniString hubs(Repeated(R"({"Id":"hub-north","Name":"North office"})", 4'000'000));
    EXPECT_GT(DeserializeArray<models::Hub>(hubs).GetSize(), 90'000u);
}

}  // namespace
