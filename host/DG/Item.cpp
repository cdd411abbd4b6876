/*
 * Binds each item to its panel when it is constructed. The item takes its starting rectangle from
 * the matching item of the panel's dialog resource, logs a debug entry when that item is missing
 * or has another kind, and registers with the panel; the destructor unregisters it. Size changes
 * are clamped at zero and then reported through SizeChanged. A ButtonItem links observers through
 * LinkEnd and calls each one on UserClick.
 */
#include "DG/Item.hpp"

#include <algorithm>
#include <string>

#include "DG/Panel.hpp"
#include "Host/detail/Host.hpp"
#include "Host/detail/HostLog.hpp"

namespace DG {

Item::Item(Panel& panel, short itemId, const char* kind) : panel_(&panel), id_(itemId) {
    const std::optional<RSDialogDescription>& resource = panel.GetResource();
    const RSDialogItem* found = nullptr;
    // Item ids count from 1, so itemId 3 reads items[2]; 0, negative ids or ids past the end find
    // nothing.
    if (resource && itemId >= 1 && static_cast<std::size_t>(itemId) <= resource->items.size()) {
        found = &resource->items[static_cast<std::size_t>(itemId) - 1];
    }
    // Without a resource there is no debug entry, and the rectangle stays 0,0,0,0.
    if (found != nullptr) {
        x_ = static_cast<short>(found->x);
        y_ = static_cast<short>(found->y);
        width_ = static_cast<short>(found->width);
        height_ = static_cast<short>(found->height);
        // A kind mismatch is only logged; the resource's rectangle is still used.
        if (found->kind != kind) {
            vhost::Record(vhost::channel::Debug,
                          "item kind differs from dialog resource: resource " +
                              std::to_string(panel.GetResourceId()) + " item " +
                              std::to_string(itemId));
        }
    } else if (resource) {
        vhost::Record(vhost::channel::Debug, "no such item in dialog resource: resource " +
                                                 std::to_string(panel.GetResourceId()) + " item " +
                                                 std::to_string(itemId));
    }
    panel.AddItem(this);
}

Item::~Item() {
    // panel_ is null once the panel is gone, so the item unregisters only from a panel that still
    // exists.
    if (panel_ != nullptr) panel_->RemoveItem(this);
}

void Item::SetSize(short width, short height) {
    if (vhost::EnterOperation("DG::Item::SetSize") != NoError) return;
    // Negative sizes are stored as 0.
    width_ = std::max<short>(width, 0);
    height_ = std::max<short>(height, 0);
    SizeChanged();
}

void Item::Resize(short horizontal, short vertical) {
    if (vhost::EnterOperation("DG::Item::Resize") != NoError) return;
    // The sum is taken in int before the clamp: width 10 with horizontal -30 gives -20, stored as
    // 0.
    width_ = static_cast<short>(std::max(width_ + horizontal, 0));
    height_ = static_cast<short>(std::max(height_ + vertical, 0));
    SizeChanged();
}

ButtonItemObserver::~ButtonItemObserver() = default;
void ButtonItemObserver::ButtonClicked(const ButtonClickEvent&) {}

ButtonItem::ButtonItem(Panel& panel, short itemId)
    : Item(panel, itemId, "button"), observers_(this) {}

void ButtonItem::UserClick() {
    if (vhost::EnterOperation("DG::ButtonItem::UserClick") != NoError) return;
    const ButtonClickEvent ev(this);
    // Each observer linked through Attach receives the same event, whose source is this button.
    observers_.ForEachPeer<ButtonItemObserver>(
        [&ev](ButtonItemObserver& observer) { observer.ButtonClicked(ev); });
}

}  // namespace DG
