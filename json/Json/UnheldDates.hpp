#pragma once

#include <string>
#include <vector>

#include "GSRoot/TimeFunctions.hpp"
#include "GSRoot/UniString.hpp"

namespace Mirlec::Json {

// A date member whose text names a date the host's time value cannot hold is read as no date,
// like any text that is not one. Where that would drop what a person gave (a date to save or to
// filter by), the reader of the text keeps one of these while it reads: every such date read on
// this thread meanwhile is noted here, so the caller can refuse the text instead of acting without
// the date. Only the innermost of nested notes notes. A text that is no date at all (a day or an
// hour out of range, letters in a field) is not noted.
class UnheldDates {
public:
    UnheldDates() noexcept;
    ~UnheldDates();
    UnheldDates(const UnheldDates&) = delete;
    UnheldDates& operator=(const UnheldDates&) = delete;

    bool IsEmpty() const noexcept { return dates_.empty(); }
    // The dates noted, in reading order, each as "YYYY-MM-DDTHH:MM:SSZ" from its text's fields.
    const std::vector<std::string>& Dates() const noexcept { return dates_; }

    // The first and the last date the host's time value holds, as date members write them.
    static GS::UniString FirstHeld();
    static GS::UniString LastHeld();

    // The reading side: the date of these fields, a date the host's time value cannot hold, goes
    // into the innermost note of this thread, if there is one.
    static void Note(const GSTimeRecord& fields);
    // Whether a note is kept on this thread.
    static bool Noting() noexcept;

private:
    UnheldDates* previous_;
    std::vector<std::string> dates_;
};

}  // namespace Mirlec::Json
