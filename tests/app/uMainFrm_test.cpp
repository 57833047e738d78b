// The main window driven as a user would: command-line files, the layer list, a
// drag in the TSUCHI view, undo and redo after the idle pass, saving and opening
// through the file dialogs, the unsaved-changes question.
#include "tests/app/uMainFrmFixture.h"

#include "app/uColladaDlg.h"
#include "app/uLayerPanel.h"
#include "app/uSidePanel.h"
#include "preview/uPreviewScene.h"
#include "preview/uPreviewWidget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>

namespace {

// A pixel inside the selection frame where a press starts a move.
QPoint MovePixel(TMainFrm& frm)
{
    // The search steps diagonally out from the frame centre's screen point, 4 to 58 pixels in
    // steps of 2, and returns the first point HitFrame reports as a move. If none is found, it
    // records a failure and returns the centre.
    const TTsuchiEdit& tsuchi = frm.Doc().Tsuchi;
    const TScObjects& project = frm.Doc().Project();
    const QPoint centre = tsuchi.View.ToScreen(project.FrameCentre);
    for (int d = 4; d < 60; d += 2) {
        const QPoint p = centre + QPoint(d, d);
        if (tsuchi.HitFrame(project, 0, p.x(), p.y()) == TDragMode::Move)
            return p;
    }
    ADD_FAILURE() << "no move spot in the frame";
    return centre;
}

// x selects the zone within the row (LayerRowClickZones shows which x does what), and y is the
// row's vertical centre.
void ClickLayerRow(TMainFrm& frm, int row, int x)
{
    QTreeWidget* list = frm.SidePanel()->Layer()->List();
    const QRect r = list->visualItemRect(list->topLevelItem(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(x, r.center().y()));
}

// A full session in one test: two maps, a selection by name, a drag, undo and redo, saving,
// clearing and reopening as XML, then a Collada export. Any message shown through the reporter
// counts as a failure.
TEST_F(MainFrmTest, NewUserScenario)
{
    const QString a = WriteSculptMap("rock.tga");
    const QString b = WriteSculptMap("tree.tga", "16x16");
    TMainFrm& frm = Start({a, b});
    ASSERT_EQ(Project().Count(), 2);
    QTreeWidget* list = frm.SidePanel()->Layer()->List();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "rock");
    EXPECT_EQ(list->topLevelItem(1)->text(0), "tree");

    // Click the second row in its name column: it alone is selected.
    ClickLayerRow(frm, 1, 30);
    EXPECT_FALSE(Project()[0].Selected);
    ASSERT_TRUE(Project()[1].Selected);
    WaitIdle();

    // Drag the selected object 40 pixels right in the TSUCHI view.
    QWidget* image = frm.Centre()->Image();
    const QPoint from = MovePixel(frm);
    const TDbl3D before = Project()[1].Position;
    const double zoom = frm.Doc().Tsuchi.View.ViewZoom;
    // Two moves of 20 pixels end 40 pixels right. At a zoom of 40, for example, the expected shift
    // is 40 / 40 = 1.0 unit, with 0.26 of slack for the snap.
    QTest::mousePress(image, Qt::LeftButton, {}, from);
    QTest::mouseMove(image, from + QPoint(20, 0));
    QTest::mouseMove(image, from + QPoint(40, 0));
    QTest::mouseRelease(image, Qt::LeftButton, {}, from + QPoint(40, 0));
    const TDbl3D moved = Project()[1].Position;
    EXPECT_NEAR(moved[0] - before[0], 40.0 / zoom, 0.26); // snapped to the 0.25 grid
    EXPECT_GT(moved[0], before[0]);
    // The unselected object stays at the origin, where command-line maps are placed.
    EXPECT_EQ(Project()[0].Position, (TDbl3D{0.0, 0.0, 0.0}));

    // Undo is enabled only after the idle pass has recorded the pending drag.
    EXPECT_TRUE(frm.Doc().ChangePending());
    WaitIdle();
    EXPECT_TRUE(Act("EditUndo")->isEnabled());

    // Undo and redo act on the model at once. The redo returns exactly the moved position, not a
    // recomputed one.
    QTest::keyClick(&frm, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Project()[1].Position, before);
    WaitIdle();
    EXPECT_TRUE(Act("EditRedo")->isEnabled());
    QTest::keyClick(&frm, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Project()[1].Position, moved);
    WaitIdle();

    // Save as project XML and open it again.
    AnswerFileDialog("ORIVEN XML File (*.xml)", Path("scene"));
    Act("FileSaveProject")->trigger();
    ASSERT_TRUE(QFileInfo::exists(Path("scene.xml")));
    EXPECT_EQ(frm.windowTitle(), "scene.xml - ORIVEN");
    // No answer is queued here. Right after saving, the project is unmodified, so clearing it asks
    // nothing.
    Act("FileClearProject")->trigger();
    EXPECT_EQ(Project().Count(), 0);
    WaitIdle();
    AnswerFileDialog({}, Path("scene.xml"));
    Act("FileOpenProject")->trigger();
    // The reopened objects keep their order, names and moved position.
    ASSERT_EQ(Project().Count(), 2);
    EXPECT_EQ(Project()[0].Name, "rock");
    EXPECT_EQ(Project()[1].Name, "tree");
    EXPECT_EQ(Project()[1].Position, moved);
    EXPECT_EQ(list->topLevelItemCount(), 2);
    WaitIdle();
    EXPECT_EQ(frm.Preview()->Scene().FormCount(), 2);

    // The Collada filter writes the documents.
    AnswerFileDialog("Collada File (*.dae)", Path("export"));
    WhenModal<TColladaDlg>([](TColladaDlg* d) { d->OkButton->click(); });
    Act("FileSaveProject")->trigger();
    EXPECT_TRUE(QFileInfo::exists(Path("export.dae")))
        << QDir(Dir.path()).entryList().join(' ').toStdString();
    for (const std::string& m : Report.Messages)
        ADD_FAILURE() << m;
}

TEST_F(MainFrmTest, CommandLineOpensOneProjectOrAddsSculptMaps)
{
    {
        const QString a = WriteSculptMap("a.tga");
        const QString b = WriteSculptMap("b.tga");
        // The missing file is skipped and the two real maps are added.
        Start({a, Path("missing.tga"), b});
        EXPECT_EQ(Project().Count(), 2);
        Project()[0].Position = {1.0, 2.0, 3.0};
        AnswerFileDialog("ORIVEN XML File (*.xml)", Path("two"));
        // SaveProject opens the file dialog answered just above.
        ASSERT_TRUE(Frm->SaveProject());
        // The fixture holds one window, so the first is destroyed before the second Start.
        Frm.reset();
    }
    // A single XML file on the command line is opened as a project, not added as a map.
    TMainFrm& frm = Start({Path("two.xml")});
    ASSERT_EQ(Project().Count(), 2);
    EXPECT_EQ(Project()[0].Position, (TDbl3D{1.0, 2.0, 3.0}));
    // Freshly loaded from disk, the document is not modified, yet it can be undone.
    EXPECT_FALSE(frm.Doc().Modified());
    // Opening counts as a change: recorded on the first idle passes.
    EXPECT_TRUE(Frm->Doc().CanUndo());
}

// Command-line files load only after the window is exposed. Right after show() nothing is loaded
// and nothing is warned. Once exposed and idle, both files count as objects and exactly one
// warning names bad.tga.
TEST_F(MainFrmTest, CommandLineFilesOpenOnceTheWindowIsOnScreen)
{
    // The splash screen goes when show() has returned and the window is exposed;
    // a warning about the files must come after that, over the window.
    QFile bad(Path("bad.tga"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a picture");
    bad.close();
    // The window is built by hand instead of through Start, so the checks can run between show()
    // and exposure.
    Frm =
        std::make_unique<TMainFrm>(QStringList{WriteSculptMap("a.tga", "32x32"), Path("bad.tga")});
    SetReporter(&Report);
    Frm->show();
    EXPECT_EQ(Project().Count(), 0);
    EXPECT_TRUE(Report.Warnings.empty());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Frm.get()));
    WaitIdle();
    EXPECT_EQ(Project().Count(), 2);
    ASSERT_EQ(Report.Warnings.size(), 1u);
    EXPECT_NE(Report.Warnings[0].find("bad.tga"), std::string::npos) << Report.Warnings[0];
}

// The chosen filter decides the extension: a typed extension of another type is replaced, and a
// missing one is added.
TEST_F(MainFrmTest, SaveExtensionComesFromTheFilter)
{
    Start({WriteSculptMap("m.tga")});
    const struct {
        const char* Filter;
        const char* Typed;
        const char* Written;
    } cases[] = {
        {"ORIVEN XML File (*.xml)", "model.txt", "model.xml"},
        {"Text File for HALKO (*.txt)", "plain.xml", "plain.txt"},
        {"ORIVEN XML File (*.xml)", "bare", "bare.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        AnswerFileDialog(c.Filter, Path(c.Typed));
        EXPECT_TRUE(Frm->SaveProject());
        EXPECT_TRUE(QFileInfo::exists(Path(c.Written)));
        // The typed name must not be left on disk unless it is the name that was written.
        EXPECT_FALSE(QFileInfo::exists(Path(c.Typed)) && QString(c.Typed) != c.Written);
    }
}

// The caption turns plural with two or more selected, and the action is disabled with none.
// Deleting with a and c selected leaves only b, in the model and in the layer list.
TEST_F(MainFrmTest, DeleteObjectCaptionAndEnabling)
{
    Start({WriteSculptMap("a.tga"), WriteSculptMap("b.tga"), WriteSculptMap("c.tga")});
    const struct {
        std::vector<bool> Selected;
        bool Enabled;
        const char* Caption;
    } cases[] = {
        {{false, false, false}, false, "Delete Object"},
        {{true, false, false}, true, "Delete Object"},
        {{true, false, true}, true, "Delete Objects"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Caption);
        for (int i = 0; i < 3; ++i)
            Project()[i].Selected = c.Selected[static_cast<std::size_t>(i)];
        Project().UpdateSelection();
        // The selection was changed directly on the model, so the document is told to refresh the
        // actions' state.
        Frm->Doc().NotifyState();
        QAction* del = Act("FileDeleteObjects");
        EXPECT_EQ(del->isEnabled(), c.Enabled);
        EXPECT_EQ(del->text().remove('&'), c.Caption);
    }
    Act("FileDeleteObjects")->trigger();
    ASSERT_EQ(Project().Count(), 1);
    EXPECT_EQ(Project()[0].Name, "b");
    EXPECT_EQ(Frm->SidePanel()->Layer()->List()->topLevelItemCount(), 1);
}

// An undo while a change is still pending does nothing. With 2.0 pending, the first undo leaves
// 2.0; after the idle pass, undo returns to the 1.0 recorded before.
TEST_F(MainFrmTest, UndoBeforeTheIdlePassDoesNothing)
{
    TMainFrm& frm = Start({WriteSculptMap("a.tga")});
    TScDocument& doc = frm.Doc();
    auto moveTo = [&](double x) {
        doc.Run({QString(),
            [&] {
                Project()[0].Position[0] = x;
                Project()[0].Recompute();
                return true;
            },
            TPreviewUpdate::Selection, chObject});
    };
    // Waiting after the first move makes 1.0 a recorded step for the final undo to reach.
    moveTo(1.0);
    WaitIdle();
    moveTo(2.0);
    ASSERT_TRUE(doc.ChangePending());
    Act("EditUndo")->trigger();
    EXPECT_EQ(Project()[0].Position[0], 2.0);
    WaitIdle();
    Act("EditUndo")->trigger();
    EXPECT_EQ(Project()[0].Position[0], 1.0);
}

// The align actions are enabled only on the TSUCHI tab, and view zoom reset is disabled on the
// bitmap tab.
TEST_F(MainFrmTest, AlignIsATsuchiTabCommand)
{
    TMainFrm& frm = Start({WriteSculptMap("a.tga"), WriteSculptMap("b.tga")});
    Project().SelectAllObjects(true);
    Project().UpdateSelection();
    frm.Doc().NotifyState();
    EXPECT_TRUE(Act("EditAlignH")->isEnabled());
    EXPECT_TRUE(Act("EditAlignV")->isEnabled());
    frm.Tabs()->setCurrentIndex(kTabBitmap);
    EXPECT_FALSE(Act("EditAlignH")->isEnabled());
    EXPECT_FALSE(Act("ViewResetZoom")->isEnabled());
    frm.Tabs()->setCurrentIndex(kTabTsuchi);
    EXPECT_TRUE(Act("EditAlignH")->isEnabled());
    // A disabled shortcut does nothing: one object selected.
    Project()[1].Selected = false;
    Project()[1].Position = {0.0, 0.0, 1.0};
    Project()[1].Recompute();
    Project().UpdateSelection();
    frm.Doc().NotifyState();
    QTest::keyClick(&frm, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(Project()[1].Position[2], 1.0);
}

// Each zone is found by x: 5 toggles visibility, 40 only selects, w - 30 toggles the lock and w -
// 10 toggles point edit. The same row is clicked in every case, so the expected flags accumulate,
// and row 0 is never touched. The toggles leave undo steps behind.
TEST_F(MainFrmTest, LayerRowClickZones)
{
    TMainFrm& frm = Start({WriteSculptMap("a.tga"), WriteSculptMap("b.tga")});
    QTreeWidget* list = frm.SidePanel()->Layer()->List();
    const int w = list->viewport()->width();
    const struct {
        const char* Zone;
        int X;
        bool Visible, Locked, PointEdit;
    } cases[] = {
        {"name", 40, true, false, false},
        {"visibility", 5, false, false, false},
        {"lock", w - 30, false, true, false},
        {"point edit", w - 10, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Zone);
        ClickLayerRow(frm, 1, c.X);
        WaitIdle();
        EXPECT_TRUE(Project()[1].Selected);
        EXPECT_EQ(Project()[1].Visible, c.Visible);
        EXPECT_EQ(Project()[1].Locked, c.Locked);
        EXPECT_EQ(Project()[1].PointEdit, c.PointEdit);
        EXPECT_TRUE(Project()[0].Visible && !Project()[0].Locked && !Project()[0].PointEdit);
    }
    EXPECT_TRUE(Frm->Doc().CanUndo());
}

// Added maps make the document modified, so exiting asks first. Cancel keeps the window open, and
// Discard closes it.
TEST_F(MainFrmTest, UnsavedChangesQuestionOnExit)
{
    TMainFrm& frm = Start({WriteSculptMap("a.tga")});
    ASSERT_TRUE(frm.Doc().Modified()) << "added maps are not saved anywhere";
    AnswerMessageBox(QMessageBox::Cancel);
    Act("FileExit")->trigger();
    EXPECT_TRUE(frm.isVisible());
    AnswerMessageBox(QMessageBox::Discard);
    Act("FileExit")->trigger();
    EXPECT_FALSE(frm.isVisible());
}

// A Save answer runs the save dialog before clearing. Afterwards the document is unmodified and
// the title shows no file name.
TEST_F(MainFrmTest, SaveAnswerOfTheQuestionSavesBeforeClearing)
{
    TMainFrm& frm = Start({WriteSculptMap("a.tga")});
    AnswerMessageBox(QMessageBox::Save);
    AnswerFileDialog("ORIVEN XML File (*.xml)", Path("kept"));
    Act("FileClearProject")->trigger();
    EXPECT_TRUE(QFileInfo::exists(Path("kept.xml")));
    EXPECT_EQ(Project().Count(), 0);
    EXPECT_FALSE(frm.Doc().Modified());
    EXPECT_EQ(frm.windowTitle(), "ORIVEN");
}

// Hiding the preview empties the scene and frees the renderer's geometry and textures. Changes
// made while it is hidden build nothing. Showing it again builds from the project as it is then,
// so form 1 sits at x = 2.
TEST_F(MainFrmTest, AHiddenPreviewHoldsNoMeshesAndShowsTheProjectAsItIsWhenShownAgain)
{
    Start({WriteSculptMap("a.tga", "32x32"), WriteSculptMap("b.tga", "32x32")});
    ASSERT_EQ(Project().Count(), 2);
    TPreviewWidget& preview = *Frm->Preview();
    ASSERT_EQ(preview.Scene().FormCount(), 2);
    // A frame is rendered first, so the renderer's count is read after it has drawn both meshes.
    preview.grabFramebuffer();
    EXPECT_EQ(preview.Renderer().GeometryCount(), 2);

    Act("ActWindowPreview")->trigger();
    EXPECT_FALSE(Settings.PreViewVisible);
    EXPECT_EQ(preview.Scene().FormCount(), 0);
    EXPECT_EQ(preview.Renderer().GeometryCount(), 0);
    EXPECT_EQ(preview.Renderer().TextureCount(), 0);
    // Changes while hidden build nothing.
    Project()[1].Position = {2.0, 0.0, 0.0};
    // A command asking for a meshes update runs while the preview is hidden, and after the idle
    // pass the scene still holds no forms.
    Frm->Doc().Run({QStringLiteral("Move"), [] { return true; }, TPreviewUpdate::Meshes, chAll});
    WaitIdle();
    EXPECT_EQ(preview.Scene().FormCount(), 0);

    Act("ActWindowPreview")->trigger();
    EXPECT_TRUE(Settings.PreViewVisible);
    ASSERT_EQ(preview.Scene().FormCount(), 2);
    EXPECT_FLOAT_EQ(preview.Scene().Form(1).Position.x(), 2.0f);
    EXPECT_FALSE(preview.grabFramebuffer().isNull());
    EXPECT_EQ(preview.Renderer().GeometryCount(), 2);
}

} // namespace
