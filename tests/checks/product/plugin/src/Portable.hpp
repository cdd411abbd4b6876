#pragma once

// Host interfaces, standard headers and the portable attribute form are what product code uses.
#include <string>

#include "Windows/FileApi.hpp"

[[gnu::always_inline]] inline int Twice(int value) {
    return 2 * value;
}
