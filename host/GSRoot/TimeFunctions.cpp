/*
 * Converts between the host's 32-bit seconds count and broken-down UTC dates, and parses unsigned
 * decimals. Dates go through a day number counted from 1970-01-01 and computed with 400-year
 * Gregorian eras, so no year table is needed. TIGetTime adds a test offset to the system clock.
 * TIGetISO8601TimeString formats from the record that TIGetTimeRecord produces.
 */
#include "GSRoot/TimeFunctions.hpp"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <limits>

namespace {

// Seconds added to every TIGetTime reading; only TISetClockOffsetForTesting changes it.
std::atomic<Int64> clockOffset{0};

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
Int64 DaysFromCivil(Int64 y, unsigned m, unsigned d) {
    // Years are counted from March, so February and its leap day end the year; January and
    // February therefore count toward the previous year.
    y -= m <= 2;
    // An era is a 400-year cycle of exactly 146097 days; the subtraction makes the division round
    // down for negative years.
    const Int64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<Int64>(doe) - 719468;
}

void CivilFromDays(Int64 z, Int64& y, unsigned& m, unsigned& d) {
    // Inverse of DaysFromCivil: z = 0 maps back to year 1970, month 1, day 1, since DaysFromCivil
    // gives 0 for that date.
    z += 719468;
    const Int64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<Int64>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // Months counted from March (mp 0) map back to calendar months, and January and February move
    // forward to the next year.
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

bool IsLeap(unsigned y) {
    // A year is leap every fourth year, except a year divisible by 100, which is leap only when it
    // is also divisible by 400.
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

unsigned DaysInMonth(unsigned y, unsigned m) {
    static constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

}  // namespace

GSTime TIGetTime() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const Int64 seconds =
        std::chrono::duration_cast<std::chrono::seconds>(now).count() + clockOffset.load();
    // The low 32 bits: the clock wraps as a 32-bit counter does.
    return static_cast<GSTime>(static_cast<UInt64>(seconds));
}

void TISetClockOffsetForTesting(Int64 seconds) {
    clockOffset.store(seconds);
}

GSErrCode TIGetGSTime(const GSTimeRecord* record, GSTime* time, Int32) {
    if (record == nullptr || time == nullptr) return GS::Error;
    const GSTimeRecord& r = *record;
    // Each field is checked against its range, including the month's real length, so day 29 of
    // month 2 passes only in a leap year. Millisecond is validated but does not enter the result.
    if (r.year < 1 || r.month < 1 || r.month > 12 || r.day < 1 ||
        r.day > DaysInMonth(r.year, r.month) || r.hour > 23 || r.minute > 59 || r.second > 59 ||
        r.millisecond > 999) {
        return GS::Error;
    }
    const Int64 seconds =
        DaysFromCivil(r.year, r.month, r.day) * 86400 + r.hour * 3600 + r.minute * 60 + r.second;
    // A negative total (a date before 1970) or one beyond the largest GSTime fails instead of
    // wrapping. For example, 12:00:00 on the epoch day gives 43200.
    if (seconds < 0 || seconds > std::numeric_limits<GSTime>::max()) return GS::Error;
    *time = static_cast<GSTime>(seconds);
    return NoError;
}

GSErrCode TIGetTimeRecord(GSTime time, GSTimeRecord* record) {
    if (record == nullptr) return GS::Error;
    // Splits the value into whole days and the seconds into the last day. For example, 90061 is
    // day 1 with 3661 seconds left, which is 01:01:01 on the second day.
    const Int64 days = time / 86400;
    const Int64 rest = time % 86400;
    Int64 y = 0;
    unsigned m = 0;
    unsigned d = 0;
    CivilFromDays(days, y, m, d);
    *record = GSTimeRecord{};
    record->year = static_cast<UInt16>(y);
    record->month = static_cast<UInt16>(m);
    record->day = static_cast<UInt16>(d);
    record->hour = static_cast<UInt16>(rest / 3600);
    record->minute = static_cast<UInt16>(rest % 3600 / 60);
    record->second = static_cast<UInt16>(rest % 60);
    return NoError;
}

GS::UniString TIGetISO8601TimeString(GSTime time, bool withZone) {
    GSTimeRecord r;
    if (TIGetTimeRecord(time, &r) != NoError) return {};
    // Written digit by digit: record texts write many dates, and the fields are fixed-width.
    char text[20];
    // Writes the value right-aligned in width digits, from the last position back, keeping only
    // the low digits; for example, month 3 at width 2 becomes "03".
    const auto put = [&text](std::size_t at, unsigned value, std::size_t width) {
        for (std::size_t i = width; i-- > 0; value /= 10)
            text[at + i] = static_cast<char>('0' + value % 10);
    };
    put(0, r.year, 4);
    text[4] = '-';
    put(5, r.month, 2);
    text[7] = '-';
    put(8, r.day, 2);
    text[10] = 'T';
    put(11, r.hour, 2);
    text[13] = ':';
    put(14, r.minute, 2);
    text[16] = ':';
    put(17, r.second, 2);
    text[19] = 'Z';
    // Without the zone flag, the length 19 drops the trailing 'Z'.
    return GS::UniString(text, withZone ? 20 : 19, CC_Default);
}

namespace GS {

bool strtovalue(const char* text, UInt64& value, Int32, Int32) {
    if (text == nullptr) return false;
    while (*text == ' ' || *text == '\t') ++text;
    if (*text == '\0') return false;
    UInt64 result = 0;
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9') return false;
        const UInt64 digit = static_cast<UInt64>(*text - '0');
        // Checks for overflow before multiplying: result*10+digit fits only when result <=
        // (max-digit)/10, and this form of the test cannot overflow itself.
        if (result > (std::numeric_limits<UInt64>::max() - digit) / 10) return false;
        result = result * 10 + digit;
    }
    // Written only on success, so each failing path leaves value as it was.
    value = result;
    return true;
}

}  // namespace GS
