// The centre pane's 2D image with its two scroll bars (Image1, ScrollBarW under it,
// ScrollBarH at its right). What the image shows and how it reacts to the mouse,
// keys, wheel and scroll bars depends on the tab; each tab supplies a TCentreTab.
#pragma once

#include "edit/uTsuchiEdit.h"

#include <QImage>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <utility>

class QMenu;
struct TCursorImage;
class QScrollBar;
class TBitmapToolPanel;
class TScDocument;

// One tab's picture and input. Pixel coordinates are those of the image. The
// centre view has already checked Busy and keeps whether a drag is under way;
// whatever a handler changes goes through the document's Run.
class TCentreTab {
public:
    virtual ~TCentreTab() = default;
    // Redraws the picture at the given size in pixels, with `ratio` device pixels
    // per pixel.
    virtual void Draw(int width, int height, double ratio) = 0;
    virtual const QImage& Image() const = 0;
    // Left button only.
    virtual void MouseDown(int x, int y, TShiftState shift) = 0;
    virtual void MouseDrag(int x, int y, TShiftState shift) = 0;
    virtual void MouseUp(int x, int y, TShiftState shift) = 0;
    // No button down: the pointer's shape for the spot.
    virtual TTsuchiCursor MouseHover(int x, int y, TShiftState shift) = 0;
    // A key released while the pointer is left of the side panel; Qt's key code.
    virtual void KeyUp(int key, TShiftState shift) = 0;
    // The wheel over the centre or side pane (delta in eighths of a degree * 8).
    virtual void Wheel(int delta) = 0;
    // Smart scroll bars: relative steps -2 .. 2.
    virtual void ScrollStep(int h, int v) = 0;
    // Absolute scroll bars: positions 0 .. 100, and the positions of the scroll.
    virtual void ScrollFromBar(int h, int v) = 0;
    virtual void BarFromScroll(int& h, int& v) const = 0;
};

// The TSUCHI tab: the document's TSUCHI view and its drag editing.
class TTsuchiTab final : public TCentreTab {
public:
    explicit TTsuchiTab(TScDocument& doc) : FDoc(doc) { }
    void Draw(int width, int height, double ratio) override;
    const QImage& Image() const override;
    void MouseDown(int x, int y, TShiftState shift) override;
    void MouseDrag(int x, int y, TShiftState shift) override;
    void MouseUp(int x, int y, TShiftState shift) override;
    TTsuchiCursor MouseHover(int x, int y, TShiftState shift) override;
    void KeyUp(int key, TShiftState shift) override;
    void Wheel(int delta) override;
    void ScrollStep(int h, int v) override;
    void ScrollFromBar(int h, int v) override;
    void BarFromScroll(int& h, int& v) const override;

private:
    TScDocument& FDoc;
    // Set while a handler lets queued input run; moves that arrive meanwhile
    // are dropped, so the drag follows the latest position.
    bool FInDrag = false;
};

// The screen cursor of a drawn cursor picture, its hot spot where the platform
// wants it.
QCursor ScreenCursor(const TCursorImage& image);

// Modifier keys of a Qt event (Space is tracked by the view itself).
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, bool space);

class TCentreView final : public QWidget {
    Q_OBJECT
public:
    TCentreView(TScDocument& doc, QWidget* parent = nullptr);
    ~TCentreView() override;

    // The Bitmap tool panel whose step buttons the Bitmap tab's keys click.
    void SetBitmapTool(TBitmapToolPanel* tool);
    TCentreTab& Handler(int tab) const;
    TCentreTab& Current() const;

    QWidget* Image() const { return FImage; }
    QScrollBar* ScrollBarW() const { return FBarW; }
    QScrollBar* ScrollBarH() const { return FBarH; }
    void SetViewMenu(QMenu* menu) { FViewMenu = menu; }
    void SetScrollBarMenu(QMenu* menu);

    // Redraw of the current tab at the image's size and device pixel ratio, then the
    // scroll bars follow.
    void Redraw();
    // "Smart ScrollBar" on: step controls around the middle; off: absolute positions.
    void ApplyScrollBarMode();
    void SyncScrollBars();
    // The device pixel ratio of the last redraw.
    double DrawnRatio() const { return FDrawnRatio; }
    // Key release and wheel routed here by the window.
    void KeyUp(int key, Qt::KeyboardModifiers modifiers);
    void Wheel(int delta);
    // The Space key turns presses into panning while held.
    void SetSpaceDown(bool down) { FSpaceDown = down; }

    // The screen cursor of a TSUCHI cursor (the program's own ones are drawn once).
    QCursor CursorFor(TTsuchiCursor cursor) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BarChanged(bool horizontal, int value);
    void FinishDrag(const QPoint& p, TShiftState shift);

    TScDocument& FDoc;
    QWidget* FImage;
    QScrollBar* FBarW;
    QScrollBar* FBarH;
    QMenu* FViewMenu = nullptr;
    std::array<std::unique_ptr<TCentreTab>, 2> FTabs;
    std::vector<QCursor> FOwnCursors; // by screen index - 1
    double FDrawnRatio = 0.0;
    bool FSmart = false;
    bool FResetting = false; // a smart bar is being put back to the middle
    bool FSpaceDown = false;
    bool FScrollSync = true; // false while the bars are set from the view
    bool FMouseDown = false; // a left-button drag on the image is under way
    // A release that came while the window was busy, acted on when it is not.
    std::optional<std::pair<QPoint, TShiftState>> FPendingRelease;
};
