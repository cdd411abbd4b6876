#pragma once

#include <cstddef>

namespace vhost {

// How many GS::MessageLoopExecutor objects this process has made: tests see whether a caller
// that should make one made two.
std::size_t MessageLoopExecutorsMade();

}  // namespace vhost
