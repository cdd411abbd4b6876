#pragma once

#include <initializer_list>
#include <span>
#include <vector>

#include "GSRoot/Definitions.hpp"
#include "PageObject/PageFunctionRow.hpp"

namespace mirlec::controllers {

// The rows every new "ACAPI" object is built from, in number order. Layers above the bridge
// cannot be included by it, so plugin/src composes the table at start-up from the bridge's rows
// and theirs. Until a table is composed (tests of the bridge alone) it holds the bridge's rows.
class PageFunctionTable {
public:
    // The page object's functions are numbered 1 to FunctionCount.
    static constexpr Int32 FunctionCount = 74;
    // One layer's rows, in increasing order of number.
    using Layer = std::span<const PageFunctionRow>;

    PageFunctionTable() = delete;

    // Makes the table the rows of `layers`, merged in number order. Refuses, with
    // GS::IllegalArgumentException naming the row and leaving the table as it was, a number
    // outside 1 to FunctionCount, a layer whose numbers do not increase, and a number two rows
    // share.
    static void Compose(std::initializer_list<Layer> layers);

    static std::vector<PageFunctionRow> Rows();

    // Back to the bridge's rows alone.
    static void ResetForTesting();
};

}  // namespace mirlec::controllers
