/*
 * Answers the environment queries through a fixed table. Each entry maps a four-character code to
 * the operation name that failures are injected under and to the function that answers it. The
 * host description is a function-local string guarded by a mutex; SetHostDescription writes it and
 * the "GMAP" answer reads it.
 */
#include "ACAPI/Environment.hpp"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "ACAPI/APIErrors.hpp"
#include "GSRoot/UniString.hpp"
#include "GSRoot/detail/Windows1252.hpp"
#include "Host/detail/Host.hpp"
#include "Host/detail/Model.hpp"

namespace {

constexpr std::size_t DescriptionBufferSize = 512;

std::mutex descriptionMutex;
std::string& Description() {
    static std::string description = "Archicad 29.0.0 (stand-in host)";
    return description;
}

// The text is converted before it is measured, so the 512-byte limit applies to encoded bytes. A
// 600-byte text fills all 512 bytes with no terminator; a 20-byte text gets its 0 byte at index
// 20.
GSErrCode WriteDescription(void* param1) {
    std::lock_guard lock(descriptionMutex);
    // The host's own text, in its default code.
    const std::string text = vhost::Windows1252FromUtf8(Description());
    char* buffer = static_cast<char*>(param1);
    const std::size_t count = std::min(text.size(), DescriptionBufferSize);
    std::memcpy(buffer, text.data(), count);
    if (count < DescriptionBufferSize) buffer[count] = '\0';
    return NoError;
}

GSErrCode ReadGeoLocation(void* param1) {
    *static_cast<API_GeoLocation*>(param1) = vhost::CurrentModel().GetSettings().GetGeoLocation();
    return NoError;
}

struct Query {
    const char* code;
    const char* operation;  // the name failures are injected under
    GSErrCode (*answer)(void* param1);
};

constexpr Query Queries[] = {
    {"GMAP", "ACAPI_Environment GMAP", WriteDescription},
    {"GGEO", "ACAPI_Environment GGEO", ReadGeoLocation},
};

}  // namespace

// The code is looked up before failure injection, so an unknown code answers APIERR_BADPARS even
// when a failure is injected. A null param1 is checked only after injection.
GSErrCode ACAPI_Environment(const char* query, void* param1, void*) {
    if (query == nullptr) return APIERR_BADPARS;
    const auto* found =
        std::find_if(std::begin(Queries), std::end(Queries),
                     [query](const Query& q) { return std::strcmp(q.code, query) == 0; });
    if (found == std::end(Queries)) return APIERR_BADPARS;
    if (const GSErrCode err = vhost::EnterOperation(found->operation)) return err;
    if (param1 == nullptr) return APIERR_BADPARS;
    return found->answer(param1);
}

namespace vhost {

void SetHostDescription(const std::string& description) {
    std::lock_guard lock(descriptionMutex);
    Description() = description;
}

}  // namespace vhost
