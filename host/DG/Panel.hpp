#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DG/detail/Links.hpp"
#include "DG/detail/Records.hpp"
#include "GSRoot/Definitions.hpp"
#include "GSRoot/Guid.hpp"
#include "GSRoot/detail/ResourceModules.hpp"

namespace DG {

class Item;
class Panel;

class PanelEvent {
public:
    explicit PanelEvent(Panel* source) : source_(source) {}
    Panel* GetSource() const { return source_; }

private:
    Panel* source_;
};

// Assumed: panel observers.
class PanelOpenEvent : public PanelEvent {
public:
    using PanelEvent::PanelEvent;
};

// Assumed: panel observers.
class PanelCloseRequestEvent : public PanelEvent {
public:
    using PanelEvent::PanelEvent;
};

class PanelCloseEvent : public PanelEvent {
public:
    PanelCloseEvent(Panel* source, bool accepted) : PanelEvent(source), accepted_(accepted) {}
    bool IsAccepted() const { return accepted_; }
    bool IsCancelled() const { return !accepted_; }

private:
    bool accepted_;
};

// Assumed: panel observers.
// A change of the panel's client size by the user, in pixels.
class PanelResizeEvent : public PanelEvent {
public:
    PanelResizeEvent(Panel* source, short horizontal, short vertical)
        : PanelEvent(source), horizontal_(horizontal), vertical_(vertical) {}
    short GetHorizontalChange() const { return horizontal_; }
    short GetVerticalChange() const { return vertical_; }

private:
    short horizontal_;
    short vertical_;
};

// Receives a panel's notifications; every handler does nothing unless overridden.
class PanelObserver {
public:
    PanelObserver() : link_(this) {}
    virtual ~PanelObserver();
    PanelObserver(const PanelObserver&) = delete;
    PanelObserver& operator=(const PanelObserver&) = delete;

    // A modal dialog opened inside its Invoke, before its loop runs.
    virtual void PanelOpened(const PanelOpenEvent& ev);
    // The user asked to close the panel with its close control. Leave *accepted true to let
    // the close happen (a palette is hidden, a modal dialog ends with Cancel).
    virtual void PanelCloseRequested(const PanelCloseRequestEvent& ev, bool* accepted);

    // Assumed: panel observers.
    // A modal dialog closed, just before its Invoke returns.
    virtual void PanelClosed(const PanelCloseEvent& ev);
    // Sent while the user resizes the panel, then PanelResized once the new size is set.
    virtual void PanelResizing(const PanelResizeEvent& ev);

    virtual void PanelResized(const PanelResizeEvent& ev);

private:
    friend class Panel;
    detail::LinkEnd link_;
};

// The base of every window: its identity, items and observers, and its record.
class Panel {
public:
    virtual ~Panel();
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    // Assumed: panel observers.
    // The window's identity among the host's windows; unique while the host runs.
    short GetId() const { return record_->id; }
    GSResModule GetResourceModule() const { return record_->resModule; }
    GSResID GetResourceId() const { return record_->resourceId; }

    // Assumed: panel observers.
    void Attach(PanelObserver& observer) { observers_.Link(observer.link_); }
    void Detach(PanelObserver& observer) { observers_.Unlink(observer.link_); }

    // The item with that number, or null.
    Item* GetItem(short itemId) const;
    const std::vector<Item*>& GetItems() const { return items_; }

    const PanelRecord& GetRecord() const { return *record_; }
    std::shared_ptr<const PanelRecord> GetRecordPtr() const { return record_; }

protected:
    // Takes title, client size and items from the module's dialog description `resourceId`.
    Panel(PanelKind kind, GSResModule module, GSResID resourceId, const GS::Guid& guid);

    PanelRecord& MutableRecord() { return *record_; }
    void AddEvent(std::string event) { record_->events.push_back(std::move(event)); }
    const std::optional<RSDialogDescription>& GetResource() const { return resource_; }

    template <typename F>
    void NotifyObservers(F&& f) {
        observers_.ForEachPeer<PanelObserver>(f);
    }

private:
    friend class Item;
    void AddItem(Item* item) { items_.push_back(item); }
    void RemoveItem(Item* item);

    std::shared_ptr<PanelRecord> record_;
    std::optional<RSDialogDescription> resource_;
    std::vector<Item*> items_;
    detail::LinkEnd observers_;
};

}  // namespace DG
