/*
 * Holds the process-wide list of page-function rows behind a mutex, seeded with the bridge's rows
 * on first use. Compose checks and merges layers before touching the table, then swaps the result
 * in under the lock, so a refused composition leaves the table as it was. Rows hands back a copy
 * taken under the lock, so a reader never sees a half-replaced list.
 */
#include "PageObject/PageFunctionTable.hpp"

#include <algorithm>
#include <iterator>
#include <memory>
#include <mutex>
#include <utility>

#include "GSRoot/GSException.hpp"
#include "GSRoot/UniString.hpp"
#include "PageObject/BridgePageFunctions.hpp"
#include "Shared/Singleton.hpp"

namespace mirlec::controllers {

namespace {

struct Table {
    std::mutex mutex;
    std::vector<PageFunctionRow> rows;
};

// Kept until the add-on is unloaded, as every singleton; a caller holds it while it reads.
std::shared_ptr<Table> TheTable() {
    // The first caller builds the table from the bridge layer, so Rows answers even when Compose
    // is never called.
    return shared::Singleton<Table>::Get([] {
        auto made = std::make_shared<Table>();
        const PageFunctionTable::Layer bridge = BridgePageFunctions();
        made->rows.assign(bridge.begin(), bridge.end());
        return made;
    });
}

[[noreturn]] void Refuse(const PageFunctionRow& row, const char* why) {
    throw GS::IllegalArgumentException(GS::UniString::Printf(
        "page function %d \"%s\": %s", static_cast<int>(row.number), row.name, why));
}

std::vector<PageFunctionRow> Merge(std::initializer_list<PageFunctionTable::Layer> layers) {
    std::vector<PageFunctionRow> rows;
    for (const PageFunctionTable::Layer& layer : layers) {
        const PageFunctionRow* previous = nullptr;
        for (const PageFunctionRow& row : layer) {
            if (row.number < 1 || row.number > PageFunctionTable::FunctionCount)
                Refuse(row, "number outside the table");
            // Each layer is checked on its own: a layer with rows 3 then 3, or 5 then 4, is
            // refused at the second row.
            if (previous != nullptr && row.number <= previous->number)
                Refuse(row, "number not above the row before it");
            rows.push_back(row);
            previous = &row;
        }
    }
    // After the stable sort, rows sharing a number sit side by side: if two layers both give 65,
    // the one from the later layer comes second and is the one named in the refusal.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.number < b.number; });
    const auto taken =
        std::adjacent_find(rows.begin(), rows.end(),
                           [](const auto& a, const auto& b) { return a.number == b.number; });
    if (taken != rows.end()) Refuse(*std::next(taken), "number taken by another layer");
    return rows;
}

}  // namespace

void PageFunctionTable::Compose(std::initializer_list<Layer> layers) {
    // Merged before the lock is taken, so a thrown refusal neither holds the mutex nor replaces
    // the rows.
    std::vector<PageFunctionRow> rows = Merge(layers);
    const std::shared_ptr<Table> table = TheTable();
    std::lock_guard lock(table->mutex);
    table->rows = std::move(rows);
}

std::vector<PageFunctionRow> PageFunctionTable::Rows() {
    const std::shared_ptr<Table> table = TheTable();
    std::lock_guard lock(table->mutex);
    return table->rows;
}

void PageFunctionTable::ResetForTesting() {
    Compose({BridgePageFunctions()});
}

}  // namespace mirlec::controllers
