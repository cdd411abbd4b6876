#pragma once

#include <cstdint>

namespace mirlec::ztEngine {

struct ServerSettings {
    // Threads that run the I/O context; anything below 1 counts as 1.
    std::int32_t threadCount = 1;
    // TCP port on 127.0.0.1; 0 lets the system choose (read it back from the server).
    std::int32_t port = 0;
    // Kept for the owner's settings layout; the server does not read it.
    std::int32_t reserved = 0;
};

}  // namespace mirlec::ztEngine
