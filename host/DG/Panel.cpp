/*
 * Builds each window's shared record, finds its items and keeps the links to its observers. The
 * constructor registers the record with the host, so the record outlives the window. The
 * destructor cuts the back pointers from items and marks the record dead.
 */
#include "DG/Panel.hpp"

#include <algorithm>

#include "DG/Item.hpp"
#include "DG/detail/UiRegistry.hpp"
#include "Host/detail/HostLog.hpp"

namespace DG {

PanelObserver::~PanelObserver() = default;
void PanelObserver::PanelOpened(const PanelOpenEvent&) {}
void PanelObserver::PanelCloseRequested(const PanelCloseRequestEvent&, bool*) {}
void PanelObserver::PanelClosed(const PanelCloseEvent&) {}
void PanelObserver::PanelResizing(const PanelResizeEvent&) {}
void PanelObserver::PanelResized(const PanelResizeEvent&) {}

namespace {

// A failed lookup yields no description rather than an empty one.
std::optional<RSDialogDescription> FindDescription(GSResModule module, GSResID resourceId) {
    RSDialogDescription description;
    if (!RSGetDialogDescription(&description, resourceId, module)) return std::nullopt;
    return description;
}

}  // namespace

Panel::Panel(PanelKind kind, GSResModule module, GSResID resourceId, const GS::Guid& guid)
    : record_(std::make_shared<PanelRecord>()),
      resource_(FindDescription(module, resourceId)),
      observers_(this) {
    // Fresh id for each panel; the record is filled before the host sees it.
    record_->id = vhost::ui::detail::NewPanelId();
    record_->kind = kind;
    record_->resModule = module;
    record_->resourceId = resourceId;
    record_->guid = guid;
    if (resource_) {
        record_->title = resource_->title;
        record_->clientWidth = static_cast<short>(resource_->width);
        record_->clientHeight = static_cast<short>(resource_->height);
    } else {
        vhost::Record(vhost::channel::Debug, "missing dialog resource: module " +
                                                 std::to_string(module) + " id " +
                                                 std::to_string(resourceId));
    }
    // The host shares ownership, so the record stays readable after the panel is destroyed.
    vhost::ui::detail::AddPanelRecord(record_);
}

Panel::~Panel() {
    // Items that outlive the panel then see a null panel instead of a dead one.
    for (Item* item : items_) item->panel_ = nullptr;
    // The record shows the window as gone, hidden and not running a modal loop.
    record_->alive = false;
    record_->visible = false;
    record_->modalRunning = false;
}

Item* Panel::GetItem(short itemId) const {
    // Linear search; if two items share an id, the first one added is returned.
    const auto it = std::find_if(items_.begin(), items_.end(),
                                 [itemId](const Item* item) { return item->GetId() == itemId; });
    return it == items_.end() ? nullptr : *it;
}

void Panel::RemoveItem(Item* item) {
    // Removes every occurrence of the pointer.
    std::erase(items_, item);
}

}  // namespace DG
