#pragma once

// Reports a printf-style message to the user through the host's report facility.
void ReportMessage(const char* format, ...);
