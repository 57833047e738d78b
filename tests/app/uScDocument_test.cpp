// The document through the real window: the saved state across undo, redo,
// saves and exports, the save answer of the unsaved-changes question, errors
// inside commands, panels that follow every change, and input that arrives
// while the window is busy.
#include "tests/app/uMainFrmFixture.h"

#include "app/controls/BMDSpinEdit.h"
#include "app/uBitmapToolPanel.h"
#include "app/uColladaDlg.h"
#include "app/uImportMeshDlg.h"
#include "app/uLayerPanel.h"
#include "app/uObjectInfoPanel.h"
#include "app/uOrivenApp.h"
#include "app/uSidePanel.h"
#include "app/uTsuchiDirPanel.h"

#include <QAbstractButton>
#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>

#include <new>
#include <stdexcept>

namespace {

class DocumentTest : public MainFrmTest {
protected:
    // A key released over the 2D view, where the keys act on the project.
    void KeyOverView(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* image = Frm->Centre()->Image();
        QCursor::setPos(image->mapToGlobal(image->rect().center()));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return image->rect().contains(image->mapFromGlobal(QCursor::pos())); }));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : Frm.get(),
            static_cast<Qt::Key>(key), modifiers);
    }
    // A shortcut of the window, once it is active again after a dialog.
    void Shortcut(int key)
    {
        // Without a window manager nothing gives the activation back.
        Frm->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Frm.get()));
        QTest::keyClick(Frm.get(), static_cast<Qt::Key>(key), Qt::ControlModifier);
    }
    // Closes the window; true when it closed without the unsaved-changes question
    // (a question is cancelled, so the window stays).
    bool ClosesWithoutAsking()
    {
        bool asked = false;
        QTimer guard;
        guard.setInterval(10);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked = true;
                box->button(QMessageBox::Cancel)->click();
            }
        });
        guard.start();
        Frm->close();
        return !asked && !Frm->isVisible();
    }
    void ClickLayerRow(int row, int x)
    {
        QTreeWidget* list = Frm->SidePanel()->Layer()->List();
        const QRect r = list->visualItemRect(list->topLevelItem(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(x, r.center().y()));
    }
    // A pixel inside the selection frame where a press starts a move.
    QPoint MovePixel()
    {
        const TTsuchiEdit& tsuchi = Frm->Doc().Tsuchi;
        const QPoint centre = tsuchi.View.ToScreen(Project().FrameCentre);
        for (int d = 4; d < 60; d += 2) {
            const QPoint p = centre + QPoint(d, d);
            if (tsuchi.HitFrame(Project(), 0, p.x(), p.y()) == TDragMode::Move)
                return p;
        }
        ADD_FAILURE() << "no move spot in the frame";
        return centre;
    }
    // Runs during the next idle pass, while the window is busy.
    void WhileBusy(std::function<void()> input)
    {
        TScDocument& doc = Frm->Doc();
        const auto process = doc.ProcessPreview;
        doc.ProcessPreview = [&doc, process, input](TPreviewUpdate kind) {
            // Putting the old handler back destroys this one: copies first.
            TScDocument* d = &doc;
            const auto run = input;
            const auto old = process;
            d->ProcessPreview = old;
            EXPECT_TRUE(d->Busy());
            run();
            old(kind);
        };
        doc.RequestPreview(TPreviewUpdate::Textures);
        WaitIdle();
    }
};

TEST_F(DocumentTest, UndoAndRedoMoveBetweenModifiedAndTheSavedState)
{
    TMainFrm& frm = Start({WriteSculptMap("a.tga"), WriteSculptMap("b.tga")});
    TScDocument& doc = frm.Doc();
    Act("EditSelectAll")->trigger();
    WaitIdle();
    KeyOverView(Qt::Key_Right);
    WaitIdle();
    KeyOverView(Qt::Key_Right);
    WaitIdle();
    const TDbl3D nudged = Project()[0].Position;
    ASSERT_NE(nudged, (TDbl3D{0.0, 0.0, 0.0}));

    // Clear, Discard, Undo: the objects are back, and so is the question.
    AnswerMessageBox(QMessageBox::Discard);
    Act("FileClearProject")->trigger();
    ASSERT_EQ(Project().Count(), 0);
    EXPECT_FALSE(doc.Modified());
    WaitIdle();
    Shortcut(Qt::Key_Z);
    ASSERT_EQ(Project().Count(), 2);
    EXPECT_EQ(Project()[0].Position, nudged);
    EXPECT_TRUE(doc.Modified());
    EXPECT_EQ(frm.windowTitle().toStdString(), "*ORIVEN");
    EXPECT_FALSE(ClosesWithoutAsking());
    ASSERT_TRUE(frm.isVisible());

    // Saved, then undone: modified; redone back to the saved state: clean.
    AnswerFileDialog("ORIVEN XML File (*.xml)", Path("two"));
    Act("FileSaveProject")->trigger();
    EXPECT_FALSE(doc.Modified());
    EXPECT_EQ(frm.windowTitle().toStdString(), "two.xml - ORIVEN");
    Shortcut(Qt::Key_Z);
    EXPECT_TRUE(doc.Modified());
    EXPECT_EQ(frm.windowTitle().toStdString(), "*two.xml - ORIVEN");
    WaitIdle();
    Shortcut(Qt::Key_Y);
    EXPECT_FALSE(doc.Modified());
    EXPECT_EQ(Project()[0].Position, nudged);
    WaitIdle();

    // Undoing an open shows the project before it, under its own name.
    Act("FileClearProject")->trigger();
    WaitIdle();
    frm.OpenFiles({Path("two.xml")});
    EXPECT_EQ(frm.windowTitle().toStdString(), "two.xml - ORIVEN");
    WaitIdle();
    Shortcut(Qt::Key_Z);
    EXPECT_EQ(Project().Count(), 0);
    EXPECT_EQ(frm.windowTitle().toStdString(), "ORIVEN");
    WaitIdle();
    Shortcut(Qt::Key_Y);
    EXPECT_EQ(frm.windowTitle().toStdString(), "two.xml - ORIVEN");
    EXPECT_TRUE(ClosesWithoutAsking());
}

TEST_F(DocumentTest, SaveAnswerWritesAProjectEvenAfterAnExport)
{
    TMainFrm& frm = Start({WriteSculptMap("a.tga")});
    ASSERT_TRUE(frm.Doc().Modified());

    // An export keeps the project modified: the .dae holds meshes only.
    AnswerFileDialog("Collada File (*.dae)", Path("mesh"));
    WhenModal<TColladaDlg>([](TColladaDlg* d) { d->OkButton->click(); });
    Act("FileSaveProject")->trigger();
    ASSERT_TRUE(QFileInfo::exists(Path("mesh.dae")));
    EXPECT_TRUE(frm.Doc().Modified());
    EXPECT_EQ(frm.windowTitle().toStdString(), "*ORIVEN");

    // "Save" in the question offers only the project formats, starting with the
    // one used last for a project, and clears only once the project is written.
    QString question;
    QStringList filters;
    QString startFilter;
    QString startName;
    WhenModal<QMessageBox>([&](QMessageBox* box) {
        question = box->text();
        box->button(QMessageBox::Save)->click();
    });
    WhenModal<QFileDialog>([&](QFileDialog* d) {
        filters = d->nameFilters();
        startFilter = d->selectedNameFilter();
        auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        startName = name->text();
        name->setText(Path("whole"));
        static_cast<QDialog*>(d)->accept();
    });
    Act("FileClearProject")->trigger();
    EXPECT_TRUE(question.contains("mesh.dae")) << question.toStdString();
    EXPECT_FALSE(filters.contains("Collada File (*.dae)")) << filters.join(';').toStdString();
    EXPECT_EQ(startFilter.toStdString(), "ORIVEN XML File (*.xml)");
    EXPECT_EQ(startName.toStdString(), "mesh") << "the name given for the export";
    EXPECT_TRUE(QFileInfo::exists(Path("whole.xml")));
    EXPECT_FALSE(QFileInfo::exists(Path("whole.dae")));
    EXPECT_EQ(Project().Count(), 0);
}

TEST_F(DocumentTest, ATextProjectThatLeavesOutLocksKeepsTheProjectModified)
{
    TMainFrm& frm = Start({WriteSculptMap("a.tga")});
    ClickLayerRow(0, 30);
    WaitIdle();
    // The lock zone: the 20 pixels left of the right-most 20.
    const int width = frm.SidePanel()->Layer()->List()->viewport()->width();
    ClickLayerRow(0, width - 30);
    ASSERT_TRUE(Project()[0].Locked);
    WaitIdle();
    AnswerFileDialog("Text File for HALKO (*.txt)", Path("text"));
    Act("FileSaveProject")->trigger();
    ASSERT_TRUE(QFileInfo::exists(Path("text.txt")));
    EXPECT_TRUE(frm.Doc().Modified());

    // The question names what the text left out, and its save offers only XML.
    QString question;
    QStringList filters;
    WhenModal<QMessageBox>([&](QMessageBox* box) {
        question = box->text();
        box->button(QMessageBox::Save)->click();
    });
    WhenModal<QFileDialog>([&](QFileDialog* d) {
        filters = d->nameFilters();
        d->reject();
    });
    EXPECT_FALSE(ClosesWithoutAsking());
    EXPECT_TRUE(question.contains("object locks")) << question.toStdString();
    EXPECT_EQ(filters, QStringList{"ORIVEN XML File (*.xml)"});
    EXPECT_TRUE(frm.isVisible()) << "a cancelled save must not discard the project";
}

TEST_F(DocumentTest, AnErrorInACommandIsReportedAndTakenBack)
{
    TMainFrm& frm = Start({WriteSculptMap("a.tga")});
    TScDocument& doc = frm.Doc();
    WaitIdle();
    const TDbl3D before = Project()[0].Position;
    const bool done = doc.Run({QStringLiteral("Paste"),
        [&] {
            // Half done when the memory runs out.
            Project()[0].Position = {5.0, 0.0, 0.0};
            Project().AddObject("", "32x32", nullptr, stSphere);
            throw std::bad_alloc();
            return true;
        },
        TPreviewUpdate::Meshes, chGrid});
    EXPECT_FALSE(done);
    ASSERT_EQ(Report.Messages.size(), 1u);
    EXPECT_EQ(Report.Messages[0].rfind("Paste failed: ", 0), 0u) << Report.Messages[0];
    ASSERT_EQ(Project().Count(), 1);
    EXPECT_EQ(Project()[0].Position, before);
    EXPECT_EQ(Frm->SidePanel()->Layer()->List()->topLevelItemCount(), 1);
    WaitIdle();

    // An error in the idle pass leaves the window usable.
    doc.ProcessPreview = [](TPreviewUpdate) { throw std::runtime_error("no memory for the mesh"); };
    doc.RequestPreview(TPreviewUpdate::Rebuild);
    WaitIdle();
    EXPECT_FALSE(doc.Busy());
    ASSERT_EQ(Report.Messages.size(), 2u);
    EXPECT_NE(Report.Messages[1].find("no memory for the mesh"), std::string::npos);
    Act("EditSelectAll")->trigger();
    EXPECT_EQ(Project().SelCount, 1);

    // What escapes a handler outside the command path ends at the application.
    EXPECT_FALSE(DeliverGuarded([]() -> bool { throw std::bad_alloc(); }));
    EXPECT_TRUE(DeliverGuarded([] { return true; }));
    ASSERT_EQ(Report.Messages.size(), 3u);
}

TEST_F(DocumentTest, PanelsFollowAlignAndGridEdits)
{
    TMainFrm& frm = Start({WriteSculptMap("a.tga"), WriteSculptMap("b.tga")});
    // Seen from the front, the view's rows are heights (Z).
    Project()[0].Position = {0.0, 0.0, 1.0};
    Project()[1].Position = {0.0, 0.0, -1.0};
    Project().SelectAllObjects(true);
    MarkStep();
    WaitIdle();
    TObjectInfoPanel* info = frm.SidePanel()->ObjectInfo();
    ASSERT_DOUBLE_EQ(info->Edit(3)->Value(), 1.0);
    Act("EditAlignH")->trigger();
    EXPECT_DOUBLE_EQ(Project()[0].Position[2], 0.0);
    EXPECT_DOUBLE_EQ(info->Edit(3)->Value(), 0.0) << "Object Info still shows the old place";
    WaitIdle();

    // The Bitmap tool's fields show the selected vertex after a whole-grid edit.
    Project()[1].Selected = false;
    MarkStep();
    frm.Tabs()->setCurrentIndex(kTabBitmap);
    TScObject& obj = Project()[0];
    obj.SelectAllPoints(false);
    obj.PointSelected[3][2] = true;
    obj.UpdatePointSelection();
    MarkStep();
    WaitIdle();
    TBitmapToolPanel* tool = frm.SidePanel()->BitmapTool();
    const auto shown = [&](int axis) { return tool->ValueEdit(axis)->Value(); };
    const auto channel = [&](int axis) {
        return obj.Prim().Grid[3][2][static_cast<std::size_t>(axis)] * 128.0 + 127.0;
    };
    ASSERT_NEAR(shown(1), channel(1), 1e-3);
    const TDbl3D before = obj.Prim().Grid[3][2];
    Act("EditInsideOut")->trigger();
    ASSERT_NE(obj.Prim().Grid[3][2], before);
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(shown(axis), channel(axis), 1e-3) << "axis " << axis;
}

TEST_F(DocumentTest, ClicksThatOnlySelectLeaveTheProjectSaved)
{
    TMainFrm& frm = Start({WriteSculptMap("a.tga")});
    AnswerFileDialog("ORIVEN XML File (*.xml)", Path("saved"));
    Act("FileSaveProject")->trigger();
    ASSERT_FALSE(frm.Doc().Modified());

    ClickLayerRow(0, 30);
    WaitIdle();
    ASSERT_TRUE(Project()[0].Selected);
    QWidget* image = frm.Centre()->Image();
    QTest::mouseClick(image, Qt::LeftButton, {}, QPoint(3, 3)); // empty space
    WaitIdle();
    EXPECT_FALSE(Project()[0].Selected);
    Act("EditSelectAll")->trigger();
    WaitIdle();
    EXPECT_FALSE(frm.Doc().Modified());
    EXPECT_EQ(frm.windowTitle().toStdString(), "saved.xml - ORIVEN");
    // They are undo steps all the same.
    Shortcut(Qt::Key_Z);
    EXPECT_FALSE(Project()[0].Selected);
    EXPECT_TRUE(ClosesWithoutAsking());
}

TEST_F(DocumentTest, ADragWhoseReleaseWasLostEndsAtTheNextMove)
{
    TMainFrm& frm = Start({WriteSculptMap("a.tga")});
    ClickLayerRow(0, 30);
    WaitIdle();
    QWidget* image = frm.Centre()->Image();
    const QPoint from = MovePixel();
    QTest::mousePress(image, Qt::LeftButton, {}, from);
    QTest::mouseMove(image, from + QPoint(20, 0));
    // The next move comes with no button held: the release went missing.
    QMouseEvent move(QEvent::MouseMove, from + QPoint(40, 0), image->mapToGlobal(from),
        Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(image, &move);
    EXPECT_EQ(frm.Doc().Tsuchi.DragMode, TDragMode::Idle);
    const TDbl3D dropped = Project()[0].Position;
    EXPECT_GT(dropped[0], 0.0);
    QMouseEvent later(QEvent::MouseMove, from + QPoint(90, 0), image->mapToGlobal(from),
        Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(image, &later);
    EXPECT_EQ(Project()[0].Position, dropped) << "the object still follows the pointer";
    EXPECT_TRUE(frm.Doc().Modified());
}

TEST_F(DocumentTest, InputWhileBusyIsActedOnWhenTheWindowIsFree)
{
    TMainFrm& frm = Start({WriteSculptMap("a.tga")});
    ClickLayerRow(0, 30);
    WaitIdle();

    // A release while busy ends the drag afterwards.
    QWidget* image = frm.Centre()->Image();
    const QPoint from = MovePixel();
    QTest::mousePress(image, Qt::LeftButton, {}, from);
    QTest::mouseMove(image, from + QPoint(30, 0));
    WhileBusy([&] { QTest::mouseRelease(image, Qt::LeftButton, {}, from + QPoint(30, 0)); });
    EXPECT_EQ(frm.Doc().Tsuchi.DragMode, TDragMode::Idle);
    const TDbl3D dragged = Project()[0].Position;
    EXPECT_GT(dragged[0], 0.0);
    WaitIdle();

    // Arrow keys released while busy move the object once the window is free.
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : Frm.get();
    QCursor::setPos(image->mapToGlobal(image->rect().center()));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return image->rect().contains(image->mapFromGlobal(QCursor::pos())); }));
    WhileBusy([&] {
        QTest::keyClick(focus, Qt::Key_Right);
        QTest::keyClick(focus, Qt::Key_Right);
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return Project()[0].Position[0] > dragged[0]; }));
    WaitIdle();
    const double twoSteps = Project()[0].Position[0] - dragged[0];
    KeyOverView(Qt::Key_Right);
    WaitIdle();
    EXPECT_NEAR(Project()[0].Position[0] - dragged[0], twoSteps * 1.5, 1e-9);

    // A side clicked while busy changes nothing, and its button says so.
    TTsuchiDirPanel* dir = frm.SidePanel()->TsuchiDir();
    const int side = Settings.TsuchiMode;
    const int other = (side + 1) % 6;
    WhileBusy([&] { dir->SideButton(other)->click(); });
    EXPECT_EQ(Settings.TsuchiMode, side);
    EXPECT_TRUE(dir->SideButton(side)->isChecked());
    EXPECT_FALSE(dir->SideButton(other)->isChecked());
}

TEST_F(DocumentTest, CtrlArrowNudgesByOnePixel)
{
    TMainFrm& frm = Start({WriteSculptMap("a.tga")});
    ClickLayerRow(0, 30);
    WaitIdle();
    const double zoom = frm.Doc().Tsuchi.View.ViewZoom;
    KeyOverView(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_NEAR(Project()[0].Position[0], 1.0 / zoom, 1e-9);
    WaitIdle();
    KeyOverView(Qt::Key_Right);
    EXPECT_NEAR(Project()[0].Position[0], 1.0 / zoom + Settings.GridWidth, 1e-9);
}

TEST_F(DocumentTest, RecentProjectsAndTheLastFolderOutliveTheWindow)
{
    {
        TMainFrm& frm = Start({WriteSculptMap("a.tga")});
        AnswerFileDialog("ORIVEN XML File (*.xml)", Path("one"));
        Act("FileSaveProject")->trigger();
        AnswerFileDialog("ORIVEN XML File (*.xml)", Path("two"));
        Act("FileSaveProject")->trigger();
        ASSERT_FALSE(frm.Doc().Modified());
        ASSERT_TRUE(frm.close());
        Frm.reset();
    }
    TMainFrm& frm = Start();
    EXPECT_EQ(frm.Doc().LastFolder, QFileInfo(Path("two.xml")).absolutePath());
    QMenu* recent = frm.RecentMenu();
    ASSERT_NE(recent, nullptr);
    const auto entries = [&] {
        emit recent->aboutToShow();
        QStringList paths;
        for (QAction* a : recent->actions())
            if (!a->data().toString().isEmpty())
                paths << QFileInfo(a->data().toString()).fileName();
        return paths;
    };
    EXPECT_EQ(entries(), (QStringList{"two.xml", "one.xml"}));

    // Opening one moves it up; a file that is gone leaves the list.
    for (QAction* a : recent->actions())
        if (a->data().toString().endsWith("one.xml"))
            a->trigger();
    EXPECT_EQ(Project().Count(), 1);
    EXPECT_EQ(frm.windowTitle().toStdString(), "one.xml - ORIVEN");
    EXPECT_EQ(entries(), (QStringList{"one.xml", "two.xml"}));
    ASSERT_TRUE(QFile::remove(Path("two.xml")));
    EXPECT_EQ(entries(), QStringList{"one.xml"});
    QAction* clear = recent->findChild<QAction*>(QStringLiteral("FileRecentClear"));
    ASSERT_NE(clear, nullptr);
    clear->trigger();
    EXPECT_TRUE(entries().isEmpty());
}

TEST_F(DocumentTest, UnreadableFilesAreNamedWithTheirReasons)
{
    const QString good = WriteSculptMap("good.tga", "32x32");
    QFile truncated(Path("cut.tga"));
    {
        QFile source(good);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        ASSERT_TRUE(truncated.open(QIODevice::WriteOnly));
        truncated.write(source.read(100));
    }
    truncated.close();
    QFile text(Path("notes.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture at all");
    text.close();

    TMainFrm& frm = Start({good, Path("cut.tga"), Path("notes.png")});
    ASSERT_EQ(Project().Count(), 3) << "unreadable maps are added as the stand-in shape";
    ASSERT_EQ(Report.Warnings.size(), 1u);
    const std::string& w = Report.Warnings[0];
    EXPECT_NE(w.find("cut.tga: "), std::string::npos) << w;
    EXPECT_NE(w.find("notes.png: "), std::string::npos) << w;
    EXPECT_EQ(w.find("good.tga"), std::string::npos) << w;
    WaitIdle();

    // A text file that is no project is refused, and the project stays.
    QFile prose(Path("letter.txt"));
    ASSERT_TRUE(prose.open(QIODevice::WriteOnly));
    prose.write("Dear builder, see you there\r\n");
    prose.close();
    AnswerMessageBox(QMessageBox::Discard);
    frm.OpenFiles({Path("letter.txt")});
    EXPECT_EQ(Project().Count(), 3);
    ASSERT_EQ(Report.Messages.size(), 1u);
    EXPECT_NE(
        Report.Messages[0].find("line 1 is not an object of a text project"), std::string::npos)
        << Report.Messages[0];
    EXPECT_EQ(frm.windowTitle().toStdString(), "*ORIVEN");
}

TEST_F(DocumentTest, AnImportedMeshFileBecomesObjectsInOneUndoStep)
{
    // Two boxes, 2 x 2 x 2 around (3, 0, 0) and 1 x 1 x 1 around (-2, 0, 1).
    QString text;
    const auto box = [&text](
                         const char* name, double cx, double cy, double cz, double h, int base) {
        text += QStringLiteral("o %1\n").arg(name);
        for (int k = 0; k < 8; ++k)
            text += QStringLiteral("v %1 %2 %3\n")
                        .arg(cx + (k & 1 ? h : -h))
                        .arg(cy + (k & 2 ? h : -h))
                        .arg(cz + (k & 4 ? h : -h));
        static const int quads[6][4] = {
            {0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (const auto& q : quads)
            text += QStringLiteral("f %1 %2 %3 %4\n")
                        .arg(base + q[0])
                        .arg(base + q[1])
                        .arg(base + q[2])
                        .arg(base + q[3]);
    };
    box("big", 3.0, 0.0, 0.0, 1.0, 1);
    box("small", -2.0, 0.0, 1.0, 0.5, 9);
    // (Dropped on the window an OBJ is the other sculpt tool's file; a mesh in
    // OBJ comes in through File > Import Mesh.)
    const QString file = Path("parts.obj");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text.toUtf8());
    out.close();

    TMainFrm& frm = Start();
    const int pos = frm.Doc().History().UndoPos();
    WhenModal<TImportMeshDlg>([](TImportMeshDlg* d) { d->OkButton->click(); });
    frm.ImportMesh(file);
    ASSERT_EQ(Project().Count(), 2);
    EXPECT_NEAR(Project()[0].Position[0], 3.0, 1e-6);
    EXPECT_NEAR(Project()[0].Scale[0], 2.0, 1e-6);
    EXPECT_NEAR(Project()[1].Position[2], 1.0, 1e-6);
    EXPECT_NEAR(Project()[1].Scale[1], 1.0, 1e-6);
    EXPECT_TRUE(frm.Doc().Modified());
    WaitIdle();
    EXPECT_EQ(frm.Doc().History().UndoPos(), pos + 1);
    Shortcut(Qt::Key_Z);
    EXPECT_EQ(Project().Count(), 0);
    EXPECT_TRUE(Report.Messages.empty());
}

TEST_F(DocumentTest, ADoubleClickOnALayerIconTogglesItOnce)
{
    TMainFrm& frm = Start({WriteSculptMap("a.tga")});
    ClickLayerRow(0, 30);
    WaitIdle();
    const int pos = frm.Doc().History().UndoPos();
    QTreeWidget* list = frm.SidePanel()->Layer()->List();
    const QRect r = list->visualItemRect(list->topLevelItem(0));
    // What the window system delivers for a double-click: press, release, the
    // second press as a double-click, release.
    const QPoint eye(5, r.center().y());
    const QPoint global = list->viewport()->mapToGlobal(eye);
    const QEvent::Type sequence[] = {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
        QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease};
    for (const QEvent::Type type : sequence) {
        const bool down = type != QEvent::MouseButtonRelease;
        QMouseEvent e(type, eye, global, Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton,
            Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &e);
    }
    EXPECT_FALSE(Project()[0].Visible);
    WaitIdle();
    EXPECT_EQ(frm.Doc().History().UndoPos(), pos + 1);
}

} // namespace
