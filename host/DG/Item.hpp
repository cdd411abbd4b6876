#pragma once

#include "DG/detail/Links.hpp"

namespace DG {

class Panel;

// An item of a panel, bound to item `itemId` (from 1, in the description's order) of the panel's
// dialog description, whose rectangle it starts with. `kind` is the description's item kind
// ("browser", "button").
class Item {
public:
    Item(Panel& panel, short itemId, const char* kind);
    virtual ~Item();
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    // Assumed: the browser item's size, button observers.
    short GetId() const { return id_; }
    // The panel, or null once the panel is gone.
    Panel* GetPanel() const { return panel_; }

    // Assumed: the browser item's size, button observers.
    short GetX() const { return x_; }
    short GetY() const { return y_; }
    short GetWidth() const { return width_; }
    short GetHeight() const { return height_; }

    // Assumed: the browser item's size, button observers.
    void SetSize(short width, short height);

    // Grows the item by the given amounts (negative values shrink it).
    void Resize(short horizontal, short vertical);

protected:
    // Called after every size change; the browser control records it.
    virtual void SizeChanged() {}

private:
    friend class Panel;
    Panel* panel_;
    short id_;
    short x_ = 0;
    short y_ = 0;
    short width_ = 0;
    short height_ = 0;
};

class ButtonItem;

// Assumed: the browser item's size, button observers.
class ButtonClickEvent {
public:
    explicit ButtonClickEvent(ButtonItem* source) : source_(source) {}
    ButtonItem* GetSource() const { return source_; }

private:
    ButtonItem* source_;
};

class ButtonItemObserver {
public:
    ButtonItemObserver() : link_(this) {}
    virtual ~ButtonItemObserver();
    ButtonItemObserver(const ButtonItemObserver&) = delete;
    ButtonItemObserver& operator=(const ButtonItemObserver&) = delete;

    virtual void ButtonClicked(const ButtonClickEvent& ev);

private:
    friend class ButtonItem;
    detail::LinkEnd link_;
};

class ButtonItem : public Item {
public:
    ButtonItem(Panel& panel, short itemId);

    // Assumed: the browser item's size, button observers.
    void Attach(ButtonItemObserver& observer) { observers_.Link(observer.link_); }
    void Detach(ButtonItemObserver& observer) { observers_.Unlink(observer.link_); }

    // The user clicks the button: every attached observer hears of it.
    void UserClick();

private:
    detail::LinkEnd observers_;
};

}  // namespace DG
