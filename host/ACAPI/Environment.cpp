#include "ACAPI/Environment.hpp"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "ACAPI/APIErrors.hpp"
#include "GSRoot/UniString.hpp"
#include "GSRoot/detail/Windows1252.hpp"
#include "Host/detail/Host.hpp"

namespace {

constexpr std::size_t DescriptionBufferSize = 512;

std::mutex descriptionMutex;
std::string& Description() {
    static std::string description = "Archicad 29.0.0 (stand-in host)";
    return description;
}

}  // namespace

GSErrCode ACAPI_Environment(const char* query, void* param1, void*) {
    if (query == nullptr || std::strcmp(query, "GMAP") != 0) return APIERR_BADPARS;
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_Environment GMAP")) return err;
    if (param1 == nullptr) return APIERR_BADPARS;
    std::lock_guard lock(descriptionMutex);
    // The host's own text, in its default code.
    const std::string text = vhost::Windows1252FromUtf8(Description());
    char* buffer = static_cast<char*>(param1);
    const std::size_t count = std::min(text.size(), DescriptionBufferSize);
    std::memcpy(buffer, text.data(), count);
    if (count < DescriptionBufferSize) buffer[count] = '\0';
    return NoError;
}

namespace vhost {

void SetHostDescription(const std::string& description) {
    std::lock_guard lock(descriptionMutex);
    Description() = description;
}

}  // namespace vhost
