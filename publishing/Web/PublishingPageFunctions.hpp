#pragma once

#include "PageObject/PageFunctionTable.hpp"

namespace mirlec::publishing {

// Publishing's rows of the "ACAPI" object, for the page function table's composition.
controllers::PageFunctionTable::Layer PageFunctions();

}  // namespace mirlec::publishing
