#pragma once

#include <cstddef>

// One piece of a request body sent in parts; the bytes are the caller's and are not copied.
struct HttpsBodyPiece {
    const char* data = nullptr;
    std::size_t size = 0;
};
