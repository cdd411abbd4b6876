/*
 * Keeps a per-thread stack of notes linked through previous_, so scopes must end in reverse order
 * of their start. Note formats fields only into the innermost note. FirstHeld and LastHeld write
 * the smallest and largest GSTime values.
 */
#include "Json/UnheldDates.hpp"

#include <cstdio>
#include <limits>

#include "Json/DateTime.hpp"
#include "Json/MemberRules.hpp"

namespace Mirlec::Json {

namespace {
thread_local UnheldDates* innermost = nullptr;
}  // namespace

UnheldDates::UnheldDates() noexcept : previous_(innermost) {
    innermost = this;
}

UnheldDates::~UnheldDates() {
    innermost = previous_;
}

GS::UniString UnheldDates::FirstHeld() {
    return detail::WriteDateTime(DateTime(std::numeric_limits<GSTime>::min()));
}

GS::UniString UnheldDates::LastHeld() {
    return detail::WriteDateTime(DateTime(std::numeric_limits<GSTime>::max()));
}

void UnheldDates::Note(const GSTimeRecord& fields) {
    if (innermost == nullptr) return;
    char text[48];
    // Fields wider than their padded width print in full; snprintf cuts at the buffer's end rather
    // than overflowing it.
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02uZ", unsigned{fields.year},
                  unsigned{fields.month}, unsigned{fields.day}, unsigned{fields.hour},
                  unsigned{fields.minute}, unsigned{fields.second});
    innermost->dates_.emplace_back(text);
}

bool UnheldDates::Noting() noexcept {
    return innermost != nullptr;
}

}  // namespace Mirlec::Json
