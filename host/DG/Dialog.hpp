#pragma once

#include "DG/Panel.hpp"
#include "GSRoot/UniString.hpp"

namespace DG {

// A window frame: title, client size with its minimum, and what the user can do to it.
class Dialog : public Panel {
public:
    // Assumed: window sizes.
    // The corner or middle point that stays in place when the client size changes. This host
    // shows no real frames, so it only records the point.
    enum FixPoint {
        TopLeft = 1,
        TopCenter,
        TopRight,
        CenterLeft,
        Center,
        CenterRight,
        BottomLeft,
        BottomCenter,
        BottomRight
    };

    ~Dialog() override;

    const GS::UniString& GetTitle() const { return GetRecord().title; }
    void SetTitle(const GS::UniString& title);

    short GetClientWidth() const { return GetRecord().clientWidth; }
    short GetClientHeight() const { return GetRecord().clientHeight; }
    // Sets the client size; the minimum client size limits it. `animate` has no effect here.
    void SetClientSize(short width, short height, FixPoint fixPoint, bool animate);

    // Assumed: window sizes.
    short GetMinClientWidth() const { return GetRecord().minClientWidth; }
    short GetMinClientHeight() const { return GetRecord().minClientHeight; }
    // The user cannot make the client area smaller than this; a larger current size stays,
    // a smaller one grows to it.
    void SetMinClientSize(short width, short height);

    // Brackets a batch of item moves and resizes (the host redraws once at the end).
    void BeginMoveResizeItems();
    void EndMoveResizeItems();
    bool IsMovingResizingItems() const { return moveResizeDepth_ > 0; }

    // What the user does with the window; tests and devhost play the user through these.
    // The close control: observers may refuse; an accepted close hides a palette or ends a
    // modal dialog with Cancel. Answers whether the close was accepted.
    bool UserClose();
    // Drags the frame by the given amounts, limited by the minimum client size. Observers hear
    // PanelResizing and then PanelResized with the change that took place. Answers whether
    // the size changed.
    bool UserResize(short horizontal, short vertical);

protected:
    Dialog(PanelKind kind, GSResModule module, GSResID resourceId, const GS::Guid& guid);

    // What an accepted close request does.
    virtual void CloseAccepted() = 0;

private:
    void ApplyClientSize(short width, short height);

    int moveResizeDepth_ = 0;
};

// The live window with that identity (Panel::GetId), or null.
Dialog* GetDialogFromId(short dialogId);

}  // namespace DG
