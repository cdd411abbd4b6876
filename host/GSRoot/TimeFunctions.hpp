#pragma once

#include "GSRoot/Definitions.hpp"
#include "GSRoot/UniString.hpp"

// A broken-down date and time (UTC). The third field is unused and stays 0.
struct GSTimeRecord {
    UInt16 year = 0;
    UInt16 month = 0;
    UInt16 dayOfWeek = 0;
    UInt16 day = 0;
    UInt16 hour = 0;
    UInt16 minute = 0;
    UInt16 second = 0;
    UInt16 millisecond = 0;
};

// The host clock in whole seconds (UTC), as a 32-bit time value: it counts on past its last
// second from 0 again. Tests move it with TISetClockOffsetForTesting.
GSTime TIGetTime();
void TISetClockOffsetForTesting(Int64 seconds);

// Makes a time value of a broken-down date; answers non-zero for a field out of range and for a
// date the time value cannot hold (before 1970, after 2106-02-07T06:28:15).
GSErrCode TIGetGSTime(const GSTimeRecord* record, GSTime* time, Int32 flags);
GSErrCode TIGetTimeRecord(GSTime time, GSTimeRecord* record);

// "YYYY-MM-DDTHH:MM:SS" of the value; with the zone flag "Z" follows.
GS::UniString TIGetISO8601TimeString(GSTime time, bool withZone);

namespace GS {

// Decimal text to an unsigned number: optional leading blanks, then at least one digit, then
// nothing else. Answers false (value unchanged) for anything else or on overflow.
bool strtovalue(const char* text, UInt64& value, Int32 mode, Int32 flags);

}  // namespace GS
