#pragma once

// Host interfaces, standard headers and the portable attribute form are what product code uses;
// names that only look like refused ones pass.
#include <boost/signals2/signal.hpp>
#include <cstring>
#include <string>

#include "Windows/FileApi.hpp"

[[gnu::always_inline]] inline int Twice(int value) {
    return 2 * value;
}
