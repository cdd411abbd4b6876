#pragma once

// The shapes of the tables the record tests are written as, and how a row is checked.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "Manifest.hpp"
#include "RecordRegistry.hpp"

namespace modelstest {

// A fixture file read into its record and written back as the pages would receive it (members
// without a value left out), against "<fixture>.expected.json".
struct Golden {
    const char* fixture;  // under fixtures/, without ".json"
    const char* record;
    bool array;
    const char* shows;
};

inline void PrintTo(const Golden& golden, std::ostream* out) {
    *out << golden.fixture;
}

inline void CheckGolden(const Golden& golden) {
    SCOPED_TRACE(golden.fixture);
    const RecordOps& ops = OpsFor(golden.record);
    const std::string input = ReadFixture(std::string(golden.fixture) + ".json");
    const std::string expected =
        Minify(ReadFixture(std::string(golden.fixture) + ".expected.json"));
    const std::string written = golden.array ? ops.roundTripArray(input) : ops.roundTrip(input);
    EXPECT_EQ(written, expected) << golden.shows;
    // What the pages receive reads back to the same text.
    EXPECT_EQ(golden.array ? ops.roundTripArray(written) : ops.roundTrip(written), written);
}

inline std::string GoldenName(const ::testing::TestParamInfo<Golden>& info) {
    std::string name = info.param.fixture;
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    return name;
}

// A record read from a text and written back with unset members left out.
struct ReadCase {
    const char* record;
    const char* input;
    const char* written;
};

inline void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << c.record << " " << c.input;
}

inline void CheckReadCase(const ReadCase& c) {
    EXPECT_EQ(OpsFor(c.record).roundTrip(c.input), c.written);
}

// A conversion: an input record's text and the converted record's text (blanks are dropped).
struct Row {
    const char* name;
    std::string input;
    std::string expected;
};

inline void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

inline std::string Text(const std::string& json) {
    return Minify(json);
}

}  // namespace modelstest
