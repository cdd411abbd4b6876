#include "Shared/Boundary.hpp"

#include "ACAPI/Reporting.hpp"
#include "Json/Report.hpp"

namespace mirlec::shared {

void ToDebugOutput(const char* where, const char* what) noexcept {
    try {
        DBPrintf("%s failed: %s\n", where, what);
    } catch (...) {
        // The last resort; a failure to report has nowhere left to go.
    }
}

void ToUserReport(const char* /*where*/, const char* what) noexcept {
    try {
        ReportMessage("failed\n %s", what);
    } catch (...) {
    }
}

}  // namespace mirlec::shared
