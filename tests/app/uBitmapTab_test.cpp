// The Bitmap tab in the editor window: the picture, the rubber band, the tool
// panel's buttons and the keys that click them, the scroll bars in both modes,
// Copy and Paste through the system clipboard, and Magnet.
#include "tests/app/uMainFrmFixture.h"

#include "app/controls/BMDSpinEdit.h"
#include "app/uBitmapActions.h"
#include "app/uBitmapTab.h"
#include "app/uBitmapToolPanel.h"
#include "app/uSidePanel.h"

#include <QClipboard>
#include <QDir>
#include <QMimeData>
#include <QScrollBar>
#include <QTabBar>

namespace {

constexpr int kS = kBitmapCellSize;

class BitmapTab : public MainFrmTest {
protected:
    // An object on a w x h grid of distinct in-range points (X by column, Y by
    // row), added behind the document's back and then shown.
    TScObject& AddGrid(const std::string& name, TStitchType type, int w, int h, double z = 0.0)
    {
        // Each point gets X from its column and Y from its row, both spread evenly over -0.9 ..
        // 0.9, so every point has a different colour. For example, with w = 9 and c = 4, X = -0.9
        // + 1.8 * 4 / 8 = 0. Both w and h must be at least 2, because w - 1 and h - 1 are
        // divisors.
        TADbl3D grid;
        NewGrid(grid, w, h);
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                grid[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = {
                    -0.9 + 1.8 * c / (w - 1), -0.9 + 1.8 * r / (h - 1), z};
        // The prim is registered under the object's name before the object is created, and the
        // object is built on that prim. RefreshAll and WaitIdle then bring the views up to date
        // with the added object.
        Project().Prims().AddLoaded(name, type, grid);
        TScPrim* prim = Project().Prims().FindByName(name);
        prim->Conform();
        TScObject* obj = Project().AddObject(name, name, prim, type);
        EXPECT_NE(obj, nullptr);
        Frm->Doc().RefreshAll();
        WaitIdle();
        return *obj;
    }
    // Selects only the object at index (as a click on its layer row would).
    void SelectOnly(int index)
    {
        // Sets each object's Selected flag directly. UpdateSelection then recomputes the project's
        // selection state from those flags, and the document is refreshed and told of the new
        // state.
        for (int i = 0; i < Project().Count(); ++i)
            Project()[i].Selected = i == index;
        Project().UpdateSelection();
        Frm->Doc().RefreshAll();
        Frm->Doc().RefreshAll();
        Frm->Doc().RedrawView();
        Frm->Doc().NotifyState();
    }
    void ShowBitmapTab()
    {
        // Switching the tab widget must also switch the document's current tab. Later mouse events
        // on Image() rely on the bitmap handler being the active one.
        Frm->Tabs()->setCurrentIndex(kTabBitmap);
        ASSERT_EQ(Frm->Doc().Tab(), kTabBitmap);
    }
    QWidget* Image() const { return Frm->Centre()->Image(); }
    TBitmapView& View() const
    {
        // Relies on the handler registered for kTabBitmap being a TBitmapTab.
        return static_cast<TBitmapTab&>(Frm->Centre()->Handler(kTabBitmap)).View();
    }
    TBitmapToolPanel* Tool() const { return Frm->SidePanel()->BitmapTool(); }
    // Display row i and column j, shifted by one cell because the first row and column hold the
    // headers. On a grid of height h, display row i shows grid row h - 1 - i (see the checks after
    // SelectOnly(0) below).
    static QPoint Cell(int i, int j) { return {(j + 1) * kS + 7, (i + 1) * kS + 7}; }
    // A rubber band with the left button from cell a to cell b.
    void Band(QPoint a, QPoint b, Qt::KeyboardModifiers modifiers = {})
    {
        // Press, move and release with the same modifiers. A band that starts and ends in one cell
        // selects that single cell.
        QTest::mousePress(Image(), Qt::LeftButton, modifiers, a);
        QTest::mouseMove(Image(), b);
        QTest::mouseRelease(Image(), Qt::LeftButton, modifiers, b);
    }
    static QRgb Colour(const TDbl3D& p)
    {
        // The colour a cell is drawn with: each coordinate mapped to one byte through CoordToByte,
        // in the order X, Y, Z as R, G, B.
        return qRgb(CoordToByte(p[0]), CoordToByte(p[1]), CoordToByte(p[2]));
    }
    static const TDbl3D& P(const TScObject& obj, int r, int c)
    {
        return obj.Prim().Grid[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
    }
    void PointerOver(QWidget* widget)
    {
        // Moves the real pointer into the widget and waits until the widget sees it there. The key
        // cases below are sent with the pointer over the picture.
        QCursor::setPos(widget->mapToGlobal(widget->rect().center()));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return widget->rect().contains(widget->mapFromGlobal(QCursor::pos())); }));
    }
};

TEST_F(BitmapTab, ShowsTheGridAndSelectsWithTheMouse)
{
    Start();
    TScObject& obj = AddGrid("p", stPlane, 9, 7);
    ShowBitmapTab();
    // Two objects selected: the message, and the mouse does nothing.
    AddGrid("q", stPlane, 3, 3);
    Project().SelectAllObjects(true);
    Frm->Doc().RedrawView();
    // With two objects selected, a band must select no point, and the first cell stays white.
    Band(Cell(0, 0), Cell(2, 2));
    EXPECT_EQ(obj.SelPointCount, 0);
    QImage shot = Image()->grab().toImage();
    EXPECT_EQ(shot.pixel(Cell(0, 0)), 0xFFFFFFFFu);

    SelectOnly(0);
    shot = Image()->grab().toImage();
    // On a 9 x 7 grid, display row 0 is grid row 6 and display row 6 is grid row 0, with columns
    // unflipped.
    EXPECT_EQ(shot.pixel(Cell(0, 0)), Colour(P(obj, 6, 0)));
    EXPECT_EQ(shot.pixel(Cell(6, 8)), Colour(P(obj, 0, 8)));

    // Display rows 1 .. 2 are grid rows 5 .. 4, and columns 1 .. 3 are three columns: 2 x 3 = 6
    // points. The two checks are opposite corners of that block.
    Band(Cell(1, 1), Cell(2, 3));
    EXPECT_EQ(obj.SelPointCount, 6);
    EXPECT_TRUE(obj.PointSelected[5][1] && obj.PointSelected[4][3]);
    EXPECT_TRUE(Frm->Doc().ChangePending());
    shot = Image()->grab().toImage();
    // The pixel 7 left and 7 up of the click point is read as the cell's outline, which takes the
    // selected colour.
    EXPECT_EQ(shot.pixel(Cell(1, 1) - QPoint(7, 7)), kBitmapSelectedColour);
    // With several points selected the step buttons work, but Update needs exactly one point.
    EXPECT_TRUE(Tool()->StepButton(0, 1)->isEnabled());
    EXPECT_FALSE(Tool()->UpdateButton()->isEnabled());
    WaitIdle();

    // One cell: the tool shows its channel values.
    Band(Cell(3, 4), Cell(3, 4));
    ASSERT_EQ(obj.SelPointCount, 1);
    EXPECT_TRUE(Tool()->UpdateButton()->isEnabled());
    // Channel value = coordinate * 128 + 127.
    EXPECT_NEAR(Tool()->ValueEdit(0)->Value(), P(obj, 3, 4)[0] * 128 + 127, 5e-4);
    WaitIdle();

    // Ctrl+Shift on a column header turns that edit line off; the header turns silver.
    Band(QPoint(2 * kS + 7, 7), QPoint(2 * kS + 7, 7), Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(obj.ColLines[1]);
    EXPECT_TRUE(obj.ColLines[0]);
    shot = Image()->grab().toImage();
    EXPECT_EQ(shot.pixel(2 * kS + 2, 2), kBitmapSilver);
    EXPECT_EQ(shot.pixel(kS + 2, 2), 0xFFFFFFFFu);
    WaitIdle();
}

TEST_F(BitmapTab, StepButtonsKeysAndUpdate)
{
    Start();
    TScObject& obj = AddGrid("p", stPlane, 9, 9);
    SelectOnly(0);
    ShowBitmapTab();
    // On a 9 x 9 grid, display row 4 is grid row 8 - 4 = 4.
    Band(Cell(4, 4), Cell(4, 4)); // grid row 4, column 4
    WaitIdle();
    ASSERT_EQ(obj.SelPointCount, 1);
    Tool()->StepEdit()->SetValue(2.0);
    PointerOver(Image());
    struct TCase {
        const char* Name;
        int Key;
        int Axis;
        int Sign;
    };
    const TCase cases[] = {
        {"Page Up: Z up", Qt::Key_PageUp, 2, +1},
        {"Page Down: Z down", Qt::Key_PageDown, 2, -1},
        {"Left: X up", Qt::Key_Left, 0, +1},
        {"Right: X down", Qt::Key_Right, 0, -1},
        {"Up: Y up", Qt::Key_Up, 1, +1},
        {"Down: Y down", Qt::Key_Down, 1, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TDbl3D before = P(obj, 4, 4);
        // Keys go to whichever widget has focus, or to the main window when none has. Each key
        // moves one axis by step / 128, here 2 / 128 = 0.015625.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : Frm.get(),
            static_cast<Qt::Key>(c.Key));
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_DOUBLE_EQ(
                P(obj, 4, 4)[axis] - before[axis], axis == c.Axis ? c.Sign * 2.0 / 128.0 : 0.0);
        EXPECT_TRUE(Frm->Doc().ChangePending());
        WaitIdle();
    }

    // Channel v becomes coordinate (v - 127) / 128: 255 gives 1.0, 0 gives -127/128, and 127 gives
    // 0.
    Tool()->ValueEdit(0)->SetValue(255.0);
    Tool()->ValueEdit(1)->SetValue(0.0);
    Tool()->ValueEdit(2)->SetValue(127.0);
    QTest::mouseClick(Tool()->UpdateButton(), Qt::LeftButton);
    EXPECT_EQ(P(obj, 4, 4), (TDbl3D{1.0, -127.0 / 128.0, 0.0}));
    EXPECT_TRUE(Frm->Doc().ChangePending());
    WaitIdle();

    // Locked object: the buttons are disabled, and so are the keys.
    obj.Locked = true;
    Frm->Doc().RefreshAll();
    const TDbl3D before = P(obj, 4, 4);
    QTest::keyClick(
        QApplication::focusWidget() ? QApplication::focusWidget() : Frm.get(), Qt::Key_PageUp);
    EXPECT_EQ(P(obj, 4, 4), before);
}

TEST_F(BitmapTab, ScrollBarsInBothModes)
{
    Start();
    AddGrid("p", stPlane, 200, 150);
    SelectOnly(0);
    ShowBitmapTab();
    Settings.SmartScrollBar = true;
    Frm->Centre()->ApplyScrollBarMode();
    QScrollBar* w = Frm->Centre()->ScrollBarW();
    QScrollBar* h = Frm->Centre()->ScrollBarH();
    const int page = View().VisibleColumns();
    ASSERT_GT(page, 10);
    struct TCase {
        int Value;
        int Col;
    };
    // In smart mode the bar snaps back to 2 after every move. Value 3 moves one column right, 4
    // moves a page right, 1 moves one left and 0 moves a page left. Traced: 0 → 1 → 2 → 2 + page →
    // 1 + page → 1, and finally 0, clamped at zero.
    const TCase smart[] = {{3, 1}, {3, 2}, {4, 2 + page}, {1, 1 + page}, {0, 1}, {0, 0}};
    for (const TCase& c : smart) {
        SCOPED_TRACE(c.Value);
        w->setValue(c.Value);
        EXPECT_EQ(View().BitmapColOffset, c.Col);
        EXPECT_EQ(w->value(), 2);
    }
    // Value 4 on the vertical bar moves down one page of rows.
    h->setValue(4);
    EXPECT_EQ(View().BitmapRowOffset, View().VisibleRows());

    Settings.SmartScrollBar = false;
    Frm->Centre()->ApplyScrollBarMode();
    w->setValue(25);
    EXPECT_EQ(View().BitmapColOffset, 50); // rnd(25 / 100 * 200)
    EXPECT_EQ(w->value(), 25);
    h->setValue(50);
    // Same proportional rule as the horizontal bar: 50 / 100 * 150 = 75.
    EXPECT_EQ(View().BitmapRowOffset, 75);
    // Past the last column the redraw limits the offset and the bar follows it.
    w->setValue(100);
    // Value 100 would ask for offset 200, but the redraw limits it to the last offset at which a
    // full page still shows: 200 - page + 1.
    const int last = 200 - page + 1;
    EXPECT_EQ(View().BitmapColOffset, last);
    int hBar = 0, vBar = 0;
    View().BitmapBarFromScroll(Project(), hBar, vBar);
    EXPECT_EQ(w->value(), hBar);
}

TEST_F(BitmapTab, CopyAndPasteBetweenObjectsThroughTheClipboard)
{
    Start();
    TScObject& a = AddGrid("a", stPlane, 6, 6, 0.5);
    TScObject& b = AddGrid("b", stPlane, 6, 6, -0.5);
    // Plain text first, so that Paste starts disabled for want of a block.
    QGuiApplication::clipboard()->setText(QStringLiteral("not a block"));
    QAction* copy = Act("EditCopy");
    QAction* paste = Act("EditPaste");
    SelectOnly(0);
    EXPECT_FALSE(copy->isEnabled()); // the TSUCHI tab
    EXPECT_FALSE(paste->isEnabled());
    ShowBitmapTab();
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_FALSE(paste->isEnabled()); // no block on the clipboard

    // Two cells with a hole between them: grid row 4, columns 1 and 3.
    Band(Cell(1, 1), Cell(1, 1));
    // Shift adds the second cell to the first instead of replacing it. On a 6 x 6 grid, display
    // row 1 is grid row 4.
    Band(Cell(1, 3), Cell(1, 3), Qt::ShiftModifier);
    WaitIdle();
    ASSERT_EQ(a.SelPointCount, 2);
    copy->trigger();
    EXPECT_FALSE(Frm->Doc().ChangePending()); // Copy is no undo step
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data && data->hasFormat(QStringLiteral("ROSKA_PELDRO_FORMAT")));
    const std::optional<TBitmapBlock> block =
        DecodeBitmapBlock(data->data(QStringLiteral("ROSKA_PELDRO_FORMAT")), 6, 6);
    ASSERT_TRUE(block);
    // The block spans columns 1 .. 3 of one row. Unselected column 2 is carried as a hole at block
    // column 1.
    EXPECT_EQ(block->Width, 3);
    EXPECT_EQ(block->Height, 1);
    EXPECT_TRUE(block->IsHole(0, 1));
    // The clipboard change reaches the action asynchronously, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return paste->isEnabled(); }));

    // Into the other object at grid row 2, column 2.
    SelectOnly(1);
    // Display row 3 is grid row 2. The selected cell becomes the block's top left on paste.
    Band(Cell(3, 2), Cell(3, 2));
    WaitIdle();
    const TDbl3D hole = P(b, 2, 3);
    ASSERT_TRUE(paste->isEnabled());
    paste->trigger();
    EXPECT_EQ(P(b, 2, 2), P(a, 4, 1));
    // The hole leaves b's own point in place. Only the two copied points are written, and they
    // become the new selection.
    EXPECT_EQ(P(b, 2, 3), hole);
    EXPECT_EQ(P(b, 2, 4), P(a, 4, 3));
    EXPECT_EQ(b.SelPointCount, 2);
    EXPECT_TRUE(Frm->Doc().ChangePending());
    WaitIdle();

    // A block of the right name but unsound content pastes nothing.
    auto* bad = new QMimeData;
    // The clipboard takes ownership of bad. The format name matches, so Paste is offered, but
    // decoding fails.
    bad->setData(BitmapClipMimeType(), QByteArray("\x02\0\0\0\x01\0\0\0", 8));
    QGuiApplication::clipboard()->setMimeData(bad);
    ASSERT_TRUE(QTest::qWaitFor([&] { return paste->isEnabled(); }));
    const TADbl3D before = b.Prim().Grid;
    paste->trigger();
    EXPECT_EQ(b.Prim().Grid, before);
    // A failed paste records no undo step.
    EXPECT_FALSE(Frm->Doc().ChangePending());

    // Text on the clipboard: Paste is offered no more.
    QGuiApplication::clipboard()->setText(QStringLiteral("text"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !paste->isEnabled(); }));
}

TEST_F(BitmapTab, MagnetGathersTheSelectedPoints)
{
    Start();
    TScObject& obj = AddGrid("p", stPlane, 5, 5);
    SelectOnly(0);
    ShowBitmapTab();
    // Display row 0 on a 5 x 5 grid is grid row 4, so columns 0 and 1 of that row are selected.
    Band(Cell(0, 0), Cell(0, 1));
    WaitIdle();
    const TDbl3D a = P(obj, 4, 0);
    const TDbl3D b = P(obj, 4, 1);
    QAction* magnet = Act("EditMagnet");
    ASSERT_TRUE(magnet->isEnabled());
    magnet->trigger();
    // Both selected points are moved to their mean, on every axis.
    const TDbl3D mean{(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 3; ++k)
            EXPECT_DOUBLE_EQ(P(obj, 4, c)[k], mean[k]);
    EXPECT_TRUE(Frm->Doc().ChangePending());
    WaitIdle();
}

TEST_F(BitmapTab, SphereWithSelectionAndLocksAsTheUserSeesIt)
{
    Start();
    TScObject& obj = AddGrid("s", stSphere, 33, 33, 0.2);
    SelectOnly(0);
    ShowBitmapTab();
    // Locks on grid rows 20 .. 22, columns 4 .. 9; a selection over rows 21 .. 25,
    // columns 7 .. 12, partly over the locks.
    for (int r = 20; r <= 22; ++r)
        for (int c = 4; c <= 9; ++c)
            obj.PointLocked[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = true;
    // On the 33-row sphere grid, display row = 32 - grid row. So display rows 7 .. 11 are grid
    // rows 25 .. 21, with columns 7 .. 12.
    Band(Cell(32 - 25, 7), Cell(32 - 21, 12));
    obj.RowLines[30] = false;
    obj.ColLines[15] = false;
    Frm->Doc().RedrawView();
    WaitIdle();
    const QImage shot = Image()->grab().toImage();
    // When ORIVEN_SHOT_DIR is set, a picture of the whole window is saved there.
    if (qEnvironmentVariableIsSet("ORIVEN_SHOT_DIR"))
        Frm->grab().save(QDir(qEnvironmentVariable("ORIVEN_SHOT_DIR")).filePath("bitmap_tab.png"));
    struct TCase {
        const char* Name;
        int Row, Col; // grid
        QRgb Outline;
    };
    const TCase cases[] = {
        {"locked", 20, 4, kBitmapLockedColour},
        {"locked and selected", 21, 8, kBitmapLockedSelectedColour},
        {"selected", 25, 12, kBitmapSelectedColour},
        {"neither", 10, 10, 0xFFFFFFFFu},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QPoint centre = Cell(32 - c.Row, c.Col);
        EXPECT_EQ(shot.pixel(centre - QPoint(7, 7)), c.Outline);
        EXPECT_EQ(shot.pixel(centre), Colour(P(obj, c.Row, c.Col)));
    }
    // Row 30 is display row 2, whose row header sits at y = 3 * kS. Column 15's header sits at x =
    // 16 * kS. Both turn silver once their edit lines are off.
    EXPECT_EQ(shot.pixel(QPoint(2, (32 - 30 + 1) * kS + 2)), kBitmapSilver);
    EXPECT_EQ(shot.pixel(QPoint(16 * kS + 2, 2)), kBitmapSilver);
}

} // namespace
