// What reading the service's answers may cost: for texts made to be cheap to send and dear to
// hold (a long array of zeros or of empty objects), the records the reads would build are refused
// before the memory alive rises past a few times the text, and the allocator refuses anything
// past that (an address-space limit that the sanitizers leave working).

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
// and `after`: true when what comes out is empty (refused). The memory the read may take is
// `multiple` times its text: an array of records is read one element at a time, while a record
// whose member holds the array has the whole text's JSON values in memory at once (no more than
// the default count of values allows).
struct Reading {
    const char* as;
    const char* before;
    const char* after;
    std::size_t multiple;
    std::function<bool(const GS::UniString&)> refused;
};

const Reading readings[] = {
    {"issues", "", "", 8,
     [](const GS::UniString& t) { return DeserializeArray<models::Issue>(t).IsEmpty(); }},
    {"hubs", "", "", 8,
     [](const GS::UniString& t) { return DeserializeArray<models::Hub>(t).IsEmpty(); }},
    {"projects", "", "", 8,
     [](const GS::UniString& t) { return DeserializeArray<models::ShortProject>(t).IsEmpty(); }},
    {"a project's attributes", R"({"ProjectCustomAttributes":)", "}", 32,
     [](const GS::UniString& t) { return !TryDeserialize<models::Project>(t).has_value(); }},
};

TEST(ReadMemory, CheapTextsForDearRecordsAreRefusedWithinAFewTimesTheirSize) {
    constexpr std::size_t MB = 1'000'000;
    struct Input {
        const char* name;
        std::string text;
    };
    // 8 MB of zeros stays just within the default count of JSON values; 8 MB + 2 passes it.
    const Input inputs[] = {
        {"8 MB of [0,...]", Repeated("0", 8 * MB)},
        {"8 MB + 2 of [0,...]", Repeated("0", 8 * MB + 2)},
        {"8 MB of [{},...]", Repeated("{}", 8 * MB)},
    };
    for (const Input& input : inputs) {
        for (const Reading& reading : readings) {
            SCOPED_TRACE(std::string(input.name) + " as " + reading.as);
            const GS::UniString text(reading.before + input.text + reading.after);
            const std::size_t bytes = text.ToUtf8().size();
            bool refused = false;
            std::size_t rise = 0;
            bool limitReached = false;
            {
                const counting::Window window(reading.multiple * bytes);
                refused = reading.refused(text);
                rise = window.Rise();
                limitReached = window.LimitReached();
            }
            EXPECT_TRUE(refused);
            EXPECT_FALSE(limitReached)
                << "the read asked for more than " << reading.multiple << " times its text";
            EXPECT_LT(rise, reading.multiple * bytes);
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
