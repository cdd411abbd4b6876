#pragma once

#include "PageObject/PageFunctionTable.hpp"

namespace mirlec::controllers {

// The page functions the bridge serves itself, in number order.
PageFunctionTable::Layer BridgePageFunctions();

}  // namespace mirlec::controllers
