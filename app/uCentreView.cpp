/*
 * Hosts the centre pane: an image widget that paints whichever tab is current, with a horizontal
 * and a vertical scroll bar, and routes the image's mouse, key, wheel and scroll-bar input to that
 * tab's TCentreTab. TCentreView holds two handlers indexed by the document's tab number and looks
 * one up through Current on every event, so a tab switch needs no rewiring. An event filter on the
 * image turns left-button presses, moves and releases into MouseDown, MouseDrag and MouseUp, keeps
 * FMouseDown, and holds back a release that comes while the document is busy until BusyChanged
 * reports it idle. TTsuchiTab forwards to the document's TSUCHI editor and view and wraps finished
 * drags and arrow moves in the document's Run.
 */
#include "app/uCentreView.h"

#include "app/uBitmapTab.h"
#include "app/uScDocument.h"
#include "core/uSettings.h"
#include "edit/uTsuchiCursors.h"
#include "preview/uPreviewScene.h"
#include "project/uScObjects.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>

QCursor ScreenCursor(const TCursorImage& image)
{
    QPoint hotSpot = image.HotSpot;
    // X11's cursors take the hot spot in the picture's own pixels (Qt passes it on
    // unscaled there), the other platforms in pixels.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        hotSpot = (QPointF(hotSpot) * image.Image.devicePixelRatio()).toPoint();
    return QCursor(QPixmap::fromImage(image.Image), hotSpot.x(), hotSpot.y());
}

namespace {

// Smart scroll bars rest in the middle of 0 .. 4; a change is a step of -2 .. 2.
constexpr int kSmartMiddle = 2;

// Image1: paints the current tab's picture; its input goes to the centre view.
class TImageWidget final : public QWidget {
public:
    TImageWidget(TCentreView& view, QWidget* parent) : QWidget(parent), FView(view)
    {
        setObjectName(QStringLiteral("Image1"));
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent);
        // A native window of its own would spare drag frames the OpenGL composition
        // the preview forces on the whole window, but Qt 6.4 then leaves the
        // window's other widgets off the screen: the view stays an alien widget.
        setMinimumSize(1, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // A window moved to a screen of another density gets its picture redrawn
        // at the new ratio (this paint shows the old one, scaled).
        if (FView.DrawnRatio() != devicePixelRatioF())
            FView.Redraw();
        QPainter painter(this);
        const QImage& image = FView.Current().Image();
        // The image carries its device pixel ratio, so it is drawn at its device-independent size,
        // the size the fills below compare against.
        painter.drawImage(0, 0, image);
        // Between a resize and the redraw it causes, the picture may be smaller.
        const QSizeF size = image.deviceIndependentSize();
        const int w = static_cast<int>(size.width());
        const int h = static_cast<int>(size.height());
        if (w < width())
            painter.fillRect(w, 0, width() - w, height(), Qt::white);
        if (h < height())
            painter.fillRect(0, h, width(), height() - h, Qt::white);
    }
    // Each resize redraws at the new size, and Redraw also brings the scroll bars up to date.
    void resizeEvent(QResizeEvent*) override { FView.Redraw(); }

private:
    TCentreView& FView;
};

} // namespace

TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, bool space)
{
    // Each of Shift, Alt and Ctrl maps to one bit; other Qt modifiers are ignored.
    TShiftState s = 0;
    if (modifiers & Qt::ShiftModifier)
        s |= ssShift;
    if (modifiers & Qt::AltModifier)
        s |= ssAlt;
    if (modifiers & Qt::ControlModifier)
        s |= ssCtrl;
    if (space)
        s |= ssSpace;
    return s;
}

void TTsuchiTab::Draw(int width, int height, double ratio)
{
    FDoc.Tsuchi.View.DrawTsuchi(FDoc.Project(), width, height, ratio);
}

const QImage& TTsuchiTab::Image() const
{
    return FDoc.Tsuchi.View.Image();
}

void TTsuchiTab::MouseDown(int x, int y, TShiftState shift)
{
    // FInDrag is set while queued events run, so drag moves delivered meanwhile are dropped and
    // the editor sees the press after them.
    FInDrag = true;
    QCoreApplication::processEvents();
    FDoc.Tsuchi.MouseDown(FDoc.Project(), TMouseButton::Left, x, y, shift);
    FInDrag = false;
}

void TTsuchiTab::MouseDrag(int x, int y, TShiftState shift)
{
    if (FInDrag)
        return;
    FInDrag = true;
    // Moves queued meanwhile find FInDrag set and are dropped: the drag follows
    // the latest position instead of working through a backlog.
    QCoreApplication::processEvents();
    // The fast redraw happens only when the editor reports that the move changed something.
    if (FDoc.Tsuchi.MouseMove(FDoc.Project(), x, y, shift))
        FDoc.Tsuchi.View.DrawTsuchiFast(FDoc.Project());
    FInDrag = false;
}

void TTsuchiTab::MouseUp(int x, int y, TShiftState shift)
{
    TTsuchiEdit& tsuchi = FDoc.Tsuchi;
    // The mode is read before the editor's MouseUp runs inside Run, to choose the undo kind,
    // change flags and preview update.
    const TDragMode mode = tsuchi.DragMode;
    // A band picks objects or points: the selection, which no file holds. A
    // handle or move drag changes what the file holds unless the pointer came
    // back to where it was pressed. Panning and the frame's centre change neither.
    TUndoKind undo = TUndoKind::None;
    unsigned changes = chView;
    TPreviewUpdate preview = TPreviewUpdate::None;
    if (mode == TDragMode::RubberBand) {
        undo = TUndoKind::ViewStep;
        changes = chSelection;
        preview = TPreviewUpdate::Selection;
    } else if (mode != TDragMode::Idle && mode != TDragMode::Pan && mode != TDragMode::Centre) {
        // Pressing at (10, 10), dragging and releasing back at (10, 10) records only a ViewStep.
        const bool moved = x != tsuchi.X0 || y != tsuchi.Y0;
        undo = moved ? TUndoKind::Step : TUndoKind::ViewStep;
        changes = chObject | chGrid | chSelection;
        preview = TPreviewUpdate::Meshes;
    }
    // The editor's MouseUp runs inside Run so the undo kind, changes and preview chosen above
    // apply to it.
    FDoc.Run({QStringLiteral("Drag"),
        [this, x, y, shift] {
            FDoc.Tsuchi.MouseUp(FDoc.Project(), TMouseButton::Left, x, y, shift);
            return true;
        },
        preview, changes, undo, true});
}

TTsuchiCursor TTsuchiTab::MouseHover(int x, int y, TShiftState shift)
{
    return FDoc.Tsuchi.MouseHover(FDoc.Project(), x, y, shift);
}

void TTsuchiTab::KeyUp(int key, TShiftState shift)
{
    TScObjects& project = FDoc.Project();
    if (shift & ssCtrl) {
        // Plus and minus of the main keys and of the keypad.
        if (key == Qt::Key_Plus || key == Qt::Key_Equal) {
            FDoc.Tsuchi.View.ZoomStep(+1);
            FDoc.RedrawView();
            return;
        }
        if (key == Qt::Key_Minus) {
            FDoc.Tsuchi.View.ZoomStep(-1);
            FDoc.RedrawView();
            return;
        }
        // Ctrl with an arrow moves by one pixel (below).
    }
    // Up gives dy = -1 because image y grows downward; any key other than the four arrows is
    // ignored here.
    int dx = 0, dy = 0;
    switch (key) {
    case Qt::Key_Left:
        dx = -1;
        break;
    case Qt::Key_Right:
        dx = +1;
        break;
    case Qt::Key_Up:
        dy = -1;
        break;
    case Qt::Key_Down:
        dy = +1;
        break;
    default:
        return;
    }
    // In point edit mode the active object needs a selected point, otherwise at least one object
    // must be selected; with nothing to move no Run happens and no undo step is made.
    const bool movable = project.PointEditMode
        ? project.Active && project.Active->SelPointCount >= 1
        : project.SelCount >= 1;
    if (!movable)
        return;
    FDoc.Run({QStringLiteral("Move"),
        [this, &project, dx, dy, shift] { return FDoc.Tsuchi.ArrowMove(project, dx, dy, shift); },
        TPreviewUpdate::Meshes, chObject | chGrid});
}

void TTsuchiTab::Wheel(int delta)
{
    FDoc.Tsuchi.View.WheelZoom(delta);
    FDoc.RedrawView();
}

void TTsuchiTab::ScrollStep(int h, int v)
{
    FDoc.Tsuchi.View.ScrollStep(h, v);
}

void TTsuchiTab::ScrollFromBar(int h, int v)
{
    FDoc.Tsuchi.View.ViewScrollX = FDoc.Tsuchi.View.ScrollFromBar(h);
    FDoc.Tsuchi.View.ViewScrollY = FDoc.Tsuchi.View.ScrollFromBar(v);
}

void TTsuchiTab::BarFromScroll(int& h, int& v) const
{
    h = FDoc.Tsuchi.View.BarFromScroll(FDoc.Tsuchi.View.ViewScrollX);
    v = FDoc.Tsuchi.View.BarFromScroll(FDoc.Tsuchi.View.ViewScrollY);
}

TCentreView::TCentreView(TScDocument& doc, QWidget* parent) : QWidget(parent), FDoc(doc)
{
    // FTabs is indexed by the document's tab number; the Bitmap tab starts with no tool panel
    // until SetBitmapTool replaces it.
    FTabs[kTabTsuchi] = std::make_unique<TTsuchiTab>(doc);
    FTabs[kTabBitmap] = std::make_unique<TBitmapTab>(doc, nullptr);
    // The program's own cursors are drawn once at the application's device pixel ratio and stored
    // in screen-index order, which CursorFor relies on.
    for (const TCursorImage& c : MakeTsuchiCursors(qApp->devicePixelRatio()))
        FOwnCursors.push_back(ScreenCursor(c));

    FImage = new TImageWidget(*this, this);
    // The view handles the image's input through its own eventFilter, so TImageWidget has no input
    // handlers.
    FImage->installEventFilter(this);
    FBarW = new QScrollBar(Qt::Horizontal, this);
    FBarW->setObjectName(QStringLiteral("ScrollBarW"));
    FBarH = new QScrollBar(Qt::Vertical, this);
    FBarH->setObjectName(QStringLiteral("ScrollBarH"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(FImage, 0, 0);
    grid->addWidget(FBarH, 0, 1);
    grid->addWidget(FBarW, 1, 0);
    connect(FBarW, &QScrollBar::valueChanged, this, [this](int v) { BarChanged(true, v); });
    connect(FBarH, &QScrollBar::valueChanged, this, [this](int v) { BarChanged(false, v); });
    connect(&FDoc, &TScDocument::TabChanged, this, [this] { SyncScrollBars(); });
    connect(&FDoc, &TScDocument::BusyChanged, this, [this](bool busy) {
        if (!busy && FPendingRelease) {
            // The pending release is cleared before FinishDrag so it is acted on only once.
            const auto [p, shift] = *FPendingRelease;
            FPendingRelease.reset();
            FinishDrag(p, shift);
        }
    });
}

TCentreView::~TCentreView() = default;

void TCentreView::SetBitmapTool(TBitmapToolPanel* tool)
{
    // Replacing the handler discards the old Bitmap tab and its TBitmapView; a redraw happens only
    // when that tab is showing.
    FTabs[kTabBitmap] = std::make_unique<TBitmapTab>(FDoc, tool);
    if (FDoc.Tab() == kTabBitmap)
        Redraw();
}

TCentreTab& TCentreView::Handler(int tab) const
{
    // at throws std::out_of_range for a tab number outside 0..1.
    return *FTabs.at(static_cast<std::size_t>(tab));
}

TCentreTab& TCentreView::Current() const
{
    return Handler(FDoc.Tab());
}

void TCentreView::SetScrollBarMenu(QMenu* menu)
{
    for (QScrollBar* bar : {FBarW, FBarH}) {
        bar->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(bar, &QWidget::customContextMenuRequested, this,
            [bar, menu](const QPoint& p) { menu->popup(bar->mapToGlobal(p)); });
    }
}

void TCentreView::Redraw()
{
    // The ratio is recorded before drawing so paintEvent can tell when the screen density has
    // changed since.
    FDrawnRatio = FImage->devicePixelRatioF();
    Current().Draw(FImage->width(), FImage->height(), FDrawnRatio);
    FImage->update();
    SyncScrollBars();
}

void TCentreView::ApplyScrollBarMode()
{
    FSmart = Settings.SmartScrollBar;
    // FResetting makes BarChanged ignore the valueChanged signals that the new ranges and the move
    // to the middle fire.
    FResetting = true;
    for (QScrollBar* bar : {FBarW, FBarH}) {
        if (FSmart) {
            bar->setRange(0, 2 * kSmartMiddle);
            bar->setSingleStep(1);
            bar->setPageStep(2);
            bar->setValue(kSmartMiddle);
        } else {
            bar->setRange(0, 100);
            bar->setSingleStep(1);
            bar->setPageStep(10);
        }
    }
    FResetting = false;
    SyncScrollBars();
}

void TCentreView::SyncScrollBars()
{
    // Smart bars show no position; they stay at the middle.
    if (FSmart)
        return;
    // FScrollSync is off so the setValue calls below do not feed back into ScrollFromBar.
    FScrollSync = false;
    // 50, the middle of 0..100, stays if the tab's BarFromScroll leaves a value unset.
    int h = 50, v = 50;
    Current().BarFromScroll(h, v);
    FBarW->setValue(h);
    FBarH->setValue(v);
    FScrollSync = true;
}

void TCentreView::BarChanged(bool horizontal, int value)
{
    if (FResetting)
        return;
    if (FSmart) {
        const int step = value - kSmartMiddle;
        // While busy the step is dropped, but the bar is still put back to the middle.
        if (!FDoc.Busy() && step != 0) {
            Current().ScrollStep(horizontal ? step : 0, horizontal ? 0 : step);
            FDoc.RedrawView();
        }
        // Putting the bar back fires valueChanged again; FResetting makes that call return at
        // once.
        FResetting = true;
        (horizontal ? FBarW : FBarH)->setValue(kSmartMiddle);
        FResetting = false;
        return;
    }
    if (!FScrollSync || FDoc.Busy())
        return;
    // Both bars' values go to the tab even when only one moved.
    Current().ScrollFromBar(FBarW->value(), FBarH->value());
    FDoc.RedrawView();
}

void TCentreView::KeyUp(int key, Qt::KeyboardModifiers modifiers)
{
    // While busy, key releases are dropped rather than queued.
    if (FDoc.Busy())
        return;
    Current().KeyUp(key, ShiftStateOf(modifiers, FSpaceDown));
}

void TCentreView::Wheel(int delta)
{
    if (FDoc.Busy())
        return;
    Current().Wheel(delta);
}

QCursor TCentreView::CursorFor(TTsuchiCursor cursor) const
{
    // Screen indexes from 1 select the program's own cursors; 0 or an index past the list falls
    // through to Qt's shapes.
    const int own = CursorScreenIndex(cursor);
    if (own >= 1 && own <= static_cast<int>(FOwnCursors.size()))
        return FOwnCursors[static_cast<std::size_t>(own - 1)];
    switch (cursor) {
    case TTsuchiCursor::SizeAll:
        return Qt::SizeAllCursor;
    case TTsuchiCursor::SizeNWSE:
        return Qt::SizeFDiagCursor;
    case TTsuchiCursor::SizeNESW:
        return Qt::SizeBDiagCursor;
    case TTsuchiCursor::SizeNS:
        return Qt::SizeVerCursor;
    case TTsuchiCursor::SizeWE:
        return Qt::SizeHorCursor;
    default:
        return Qt::ArrowCursor;
    }
}

void TCentreView::FinishDrag(const QPoint& p, TShiftState shift)
{
    // A second finish, such as a held-back release after a move already ended the drag, does
    // nothing.
    if (!FMouseDown)
        return;
    FMouseDown = false;
    Current().MouseUp(p.x(), p.y(), shift);
    // The next move with no button pressed sets the hover cursor again on the TSUCHI tab.
    FImage->setCursor(Qt::ArrowCursor);
    FImage->update();
}

bool TCentreView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != FImage)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* e = static_cast<QMouseEvent*>(event);
        // A press while busy, a second press during a drag or another button is passed on
        // unhandled.
        if (e->button() != Qt::LeftButton || FDoc.Busy() || FMouseDown)
            return false;
        const QPoint p = e->position().toPoint();
        Current().MouseDown(p.x(), p.y(), ShiftStateOf(e->modifiers(), FSpaceDown));
        FMouseDown = true;
        FImage->update();
        return true;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        // Moves while busy are swallowed, so neither the drag nor the hover cursor changes.
        if (FDoc.Busy())
            return true;
        const QPoint p = e->position().toPoint();
        const TShiftState shift = ShiftStateOf(e->modifiers(), FSpaceDown);
        // A release the view never saw (it came while the event loop was held up)
        // ends the drag here rather than leaving objects to follow the pointer.
        if (FMouseDown && !(e->buttons() & Qt::LeftButton)) {
            FinishDrag(p, shift);
            return true;
        }
        if (FMouseDown) {
            Current().MouseDrag(p.x(), p.y(), shift);
            FImage->update();
        } else if (FDoc.Tab() == kTabTsuchi) {
            FImage->setCursor(CursorFor(Current().MouseHover(p.x(), p.y(), shift)));
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton || !FMouseDown)
            return false;
        const QPoint p = e->position().toPoint();
        const TShiftState shift = ShiftStateOf(e->modifiers(), FSpaceDown);
        // A later busy release overwrites an earlier one still waiting.
        if (FDoc.Busy())
            FPendingRelease.emplace(p, shift);
        else
            FinishDrag(p, shift);
        return true;
    }
    case QEvent::ContextMenu: {
        auto* e = static_cast<QContextMenuEvent*>(event);
        // The context menu event is consumed even when no menu pops up.
        if (FViewMenu && !FDoc.Busy())
            FViewMenu->popup(e->globalPos());
        return true;
    }
    default:
        return false;
    }
}
