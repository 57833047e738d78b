// The main window's panes and input: the object panel's edits, the scroll bars in
// both modes, keys left of and over the side panel, hiding and showing the preview,
// and how pending preview requests combine before the idle pass.
#include "tests/app/uMainFrmFixture.h"

#include "app/controls/BMDSpinEdit.h"
#include "app/uLayerPanel.h"
#include "app/uObjectInfoPanel.h"
#include "app/uSidePanel.h"
#include "preview/uPreviewScene.h"
#include "preview/uPreviewWidget.h"

#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QSplitter>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QWheelEvent>

namespace {

// Each row holds the pending kind, the newly requested kind and the kind they must merge into. The
// result is not simply the larger number: 2 then 0 gives 3, and 1 then 2 gives 3, while 2 then 2
// stays 2. A -1 on either side leaves the other unchanged, e.g. -1 then 4 gives 4 and 2 then -1
// gives 2.
TEST(CombinePreviewKinds, LaterRequestsNeverLoseWork)
{
    // Order does not change the result in the pairs shown both ways: 0 and 4 give 4 either way, 0
    // and 3 give 3, and 0 and 1 give 1.
    const struct {
        int Pending, Kind, Combined;
    } cases[] = {
        {-1, 0, 0},
        {-1, 4, 4},
        {2, -1, 2},
        {4, 0, 4},
        {0, 4, 4},
        {3, 0, 3},
        {0, 3, 3},
        {0, 1, 1},
        {1, 0, 1},
        {2, 0, 3},
        {1, 2, 3},
        {2, 2, 2},
        {3, 4, 4},
        {2, 3, 3},
    };
    // The table gives the kinds by their numbers, -1 for none.
    const auto kind = [](int n) { return static_cast<TPreviewUpdate>(n); };
    for (const auto& c : cases) {
        // The trace reads like "2 then 0", so a failure points at one row of the table.
        SCOPED_TRACE(std::to_string(c.Pending) + " then " + std::to_string(c.Kind));
        EXPECT_EQ(CombinePreviewKinds(kind(c.Pending), kind(c.Kind)), kind(c.Combined));
    }
}

// Two requests made before one idle pass must both take effect. The second request must not
// replace the first, or the two objects added here would never reach the preview.
TEST_F(MainFrmTest, RebuildThenTextureRequestStillRebuilds)
{
    // One map on the command line gives one preview form to compare against.
    TMainFrm& frm = Start({WriteSculptMap("a.tga")});
    ASSERT_EQ(frm.Preview()->Scene().FormCount(), 1);
    // Objects added behind the document's back, then a rebuild and a texture
    // refresh requested before the idle pass.
    Project().AddObject("b", WriteSculptMap("b.tga").toStdString(), nullptr, stAutoDetect);
    Project().AddObject("c", WriteSculptMap("c.tga").toStdString(), nullptr, stAutoDetect);
    // Both requests are made before WaitIdle, so the document holds one merged pending kind. A
    // form count of 3 shows that the rebuild survived the later request.
    frm.Doc().RequestPreview(TPreviewUpdate::Rebuild);
    frm.Doc().RequestPreview(TPreviewUpdate::Textures);
    WaitIdle();
    EXPECT_EQ(frm.Preview()->Scene().FormCount(), 3);
}

// Object 0 is locked and object 1 is not. With both selected, the panel shows the unlocked
// object's values (x = 2), and an edit writes to every selected object, the locked one included.
TEST_F(MainFrmTest, ObjectInfoShowsTheUnlockedAndEditsEverySelected)
{
    TMainFrm& frm = Start({WriteSculptMap("a.tga"), WriteSculptMap("b.tga")});
    Project()[0].Position = {1.0, 0.0, 0.0};
    Project()[0].Locked = true;
    Project()[1].Position = {2.0, 0.0, 0.0};
    Project().SelectAllObjects(true);
    frm.Doc().RefreshAll();
    frm.Doc().RefreshAll();
    TObjectInfoPanel* info = frm.SidePanel()->ObjectInfo();
    EXPECT_TRUE(info->Edit(1)->isEnabled());
    EXPECT_DOUBLE_EQ(info->Edit(1)->Value(), 2.0);

    // The up button adds one Increment to the shown 2.0. The same new x is stored in both objects,
    // so object 0 jumps from 1.0 to that value instead of moving by the same offset.
    info->Edit(1)->UpButton()->click();
    const double x = 2.0 + info->Edit(1)->Increment();
    EXPECT_DOUBLE_EQ(Project()[0].Position[0], x);
    EXPECT_DOUBLE_EQ(Project()[1].Position[0], x);
    // The click leaves a change pending. WaitIdle records it as its own step before the undo
    // position is read below.
    EXPECT_TRUE(frm.Doc().ChangePending());
    WaitIdle();

    // Typing 20 into a size field stores the largest size, 10, once the edit is
    // finished: one undo step, and the keys go back to the view.
    const int pos = frm.Doc().History().UndoPos();
    QLineEdit* field = info->Edit(4)->Field();
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, "20");
    // Nothing is stored while the digits are typed; only Return commits the value.
    EXPECT_DOUBLE_EQ(Project()[1].Scale[0], 1.0) << "applied before the edit finished";
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(Project()[1].Scale[0], 10.0);
    WaitIdle();
    // The whole edit is a single undo step, with no step for each typed digit.
    EXPECT_EQ(frm.Doc().History().UndoPos(), pos + 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !field->hasFocus(); }));
    // Ctrl+Z, with the keys where Enter left them, undoes the edit.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(Project()[1].Scale[0], 1.0);
    WaitIdle();
    EXPECT_DOUBLE_EQ(info->Edit(4)->Value(), 1.0);

    // Only a locked object selected: the edits are disabled.
    Project()[1].Selected = false;
    // With object 1 deselected, only the locked object 0 is selected, so the panel has nothing it
    // may edit.
    frm.Doc().RefreshAll();
    frm.Doc().RefreshAll();
    EXPECT_FALSE(info->Edit(1)->isEnabled());
}

// In smart mode each bar has the range 0 to 4 and rests at 2. A single step scrolls the view, yet
// the bar reads 2 again right afterwards, and so does a page step the other way.
TEST_F(MainFrmTest, SmartScrollBarsReturnToTheMiddle)
{
    // The setting is saved before Start, so the window is built in smart mode.
    Settings.SmartScrollBar = true;
    SaveSettings(false);
    TMainFrm& frm = Start();
    QScrollBar* bars[] = {frm.Centre()->ScrollBarW(), frm.Centre()->ScrollBarH()};
    for (QScrollBar* bar : bars) {
        SCOPED_TRACE(bar->objectName().toStdString());
        EXPECT_EQ(bar->maximum(), 4);
        const TTsuchiView& view = frm.Doc().Tsuchi.View;
        // The scroll pair is kept because the bar value alone cannot show movement, since it ends
        // where it began.
        const auto scroll = std::make_pair(view.ViewScrollX, view.ViewScrollY);
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        EXPECT_EQ(bar->value(), 2);
        EXPECT_NE(std::make_pair(view.ViewScrollX, view.ViewScrollY), scroll);
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        EXPECT_EQ(bar->value(), 2);
    }
}

// In absolute mode the bar has the range 0 to 100 with 50 as the centre. Bar value 75 maps to the
// view scroll through ScrollFromBar, and centring puts the bar back at 50.
TEST_F(MainFrmTest, AbsoluteScrollBarsFollowTheView)
{
    TMainFrm& frm = Start();
    QScrollBar* w = frm.Centre()->ScrollBarW();
    EXPECT_EQ(w->maximum(), 100);
    EXPECT_EQ(w->value(), 50);
    w->setValue(75);
    const TTsuchiView& view = frm.Doc().Tsuchi.View;
    EXPECT_EQ(view.ViewScrollX, view.ScrollFromBar(75));
    Act("ViewCentering")->trigger();
    EXPECT_EQ(w->value(), 50);
}

// An arrow key moves the selection only while the pointer is over the 2D view. Over the side panel
// the same key leaves the object where it is, so each case first places the cursor.
TEST_F(MainFrmTest, ArrowKeysActOnlyLeftOfTheSidePanel)
{
    TMainFrm& frm = Start({WriteSculptMap("a.tga")});
    Project().SelectAllObjects(true);
    Project().UpdateSelection();
    WaitIdle();
    QWidget* side = frm.SidePanel();
    const struct {
        const char* Where;
        QWidget* Widget;
        bool Moves;
    } cases[] = {
        {"side panel", side, false},
        {"2D view", frm.Centre()->Image(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Where);
        QCursor::setPos(c.Widget->mapToGlobal(c.Widget->rect().center()));
        // The key is sent only once the cursor position, read back, lies inside the widget.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return c.Widget->rect().contains(c.Widget->mapFromGlobal(QCursor::pos())); }));
        const TDbl3D before = Project()[0].Position;
        QTest::keyClick(
            QApplication::focusWidget() ? QApplication::focusWidget() : &frm, Qt::Key_Right);
        // Only whether the position changed is compared, not by how much.
        EXPECT_EQ(Project()[0].Position != before, c.Moves);
        // Each case waits for idle, so a move's pending change is recorded before the next case.
        WaitIdle();
    }
}

// The preview pane's width after a splitter drag is remembered. Hidden, the pane shrinks to a
// strip 6 pixels wide, and a click on that strip restores the 300 pixels.
TEST_F(MainFrmTest, HidingAndShowingThePreviewKeepsItsWidth)
{
    TMainFrm& frm = Start();
    // setSizes alone emits no splitterMoved, so the signal is emitted by hand.
    frm.Splitter1()->setSizes({300, frm.Splitter1()->width() - 300});
    // What a drag of the splitter reports.
    emit frm.Splitter1()->splitterMoved(300, 1);
    ASSERT_EQ(frm.PreviewPane()->width(), 300);
    Act("ActWindowPreview")->trigger();
    EXPECT_FALSE(Act("ActWindowPreview")->isChecked());
    EXPECT_EQ(frm.PreviewPane()->width(), 6);
    EXPECT_FALSE(frm.Preview()->isVisible());
    // A click on the strip shows it again.
    QTest::mouseClick(frm.PreviewPane(), Qt::LeftButton, {}, QPoint(3, 100));
    EXPECT_TRUE(Act("ActWindowPreview")->isChecked());
    EXPECT_EQ(frm.PreviewPane()->width(), 300);
    EXPECT_TRUE(frm.Preview()->isVisible());
}

// The cursor is placed over the 2D view and waited for first. Only an increase in ViewZoom is
// checked, not the size of the step.
TEST_F(MainFrmTest, WheelZoomsTheViewRightOfThePreview)
{
    TMainFrm& frm = Start();
    const double zoom = frm.Doc().Tsuchi.View.ViewZoom;
    QWidget* image = frm.Centre()->Image();
    QCursor::setPos(image->mapToGlobal(image->rect().center()));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return image->rect().contains(image->mapFromGlobal(QCursor::pos())); }));
    // Every third wheel event makes one zoom step.
    for (int i = 0; i < 3; ++i) {
        const QPoint p = image->rect().center();
        // An angle delta of (0, 120) is one standard wheel notch forward. Three of them reach the
        // three-event threshold exactly once.
        QWheelEvent wheel(p, image->mapToGlobal(p), {}, QPoint(0, 120), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(image, &wheel);
    }
    EXPECT_GT(frm.Doc().Tsuchi.View.ViewZoom, zoom);
}

// Files dropped on the tabs are opened like command-line maps: two URLs give two objects in their
// order, and both appear in the layer list.
TEST_F(MainFrmTest, FilesDroppedOnTheTabsAreOpened)
{
    TMainFrm& frm = Start();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(WriteSculptMap("a.tga")),
        QUrl::fromLocalFile(WriteSculptMap("b.tga"))});
    QWidget* tabs = frm.TabControl();
    const QPoint p = tabs->rect().center();
    // The drag enter goes before the drop, in the order a real drag delivers them.
    QDragEnterEvent enter(p, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tabs, &enter);
    QDropEvent drop(p, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tabs, &drop);
    ASSERT_EQ(Project().Count(), 2);
    EXPECT_EQ(Project()[1].Name, "b");
    EXPECT_EQ(frm.SidePanel()->Layer()->List()->topLevelItemCount(), 2);
}

TEST_F(MainFrmTest, WindowSizesAndPanes)
{
    TMainFrm& frm = Start();
    EXPECT_GE(frm.width(), 1024);
    EXPECT_GE(frm.height(), 710);
    // 800 x 500 is below the window's minimum, and the checks that follow show the window keeps at
    // least 1024 x 710.
    frm.resize(800, 500);
    EXPECT_GE(frm.width(), 1024);
    EXPECT_GE(frm.height(), 710);
    EXPECT_EQ(frm.PreviewPane()->width(), Settings.PreViewWidth);
    // The side panel is never narrower than its controls need.
    EXPECT_EQ(frm.SidePanel()->width(),
        std::max(Settings.ToolWidth, frm.SidePanel()->minimumSizeHint().width()));
    EXPECT_EQ(frm.Tabs()->tabText(0), "TSUCHI");
    EXPECT_EQ(frm.Tabs()->tabText(1), "Bitmap");
}

} // namespace
