// The preview's camera framing in the window: Home and Shift+Home, the View menu,
// and the framing after a project is opened or maps come into an empty project.
#include "tests/app/uMainFrmFixture.h"

#include "app/uAddDlg.h"
#include "app/uLayerPanel.h"
#include "app/uSidePanel.h"
#include "preview/uPreviewScene.h"
#include "preview/uPreviewWidget.h"
#include "project/uScProjectXml.h"

#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRectF>
#include <QTreeWidget>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// Where the vertices of the given preview meshes fall in the preview pane.
QRectF Extent(const TPreviewWidget& preview, const std::vector<int>& forms)
{
    const TPreviewScene& scene = preview.Scene();
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
    for (const int k : forms) {
        const TPreviewMesh& mesh = scene.Form(k);
        for (const TPreviewVertex& v : mesh.Vertices) {
            const QPointF p = scene.ProjectRootPoint(
                mesh.Matrix().map(QVector3D(v.X, v.Y, v.Z)), preview.width(), preview.height());
            x0 = std::min(x0, p.x());
            x1 = std::max(x1, p.x());
            y0 = std::min(y0, p.y());
            y1 = std::max(y1, p.y());
        }
    }
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

// The meshes show whole, across most of the pane's smaller side.
testing::AssertionResult Framed(const TPreviewWidget& preview, const std::vector<int>& forms)
{
    const QRectF extent = Extent(preview, forms);
    const QRectF pane(0, 0, preview.width(), preview.height());
    const double fill =
        std::max(extent.width(), extent.height()) / std::min(preview.width(), preview.height());
    if (pane.contains(extent) && fill > 0.6)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
        << "extent " << extent.x() << "," << extent.y() << " " << extent.width() << "x"
        << extent.height() << " in " << preview.width() << "x" << preview.height() << ", fill "
        << fill;
}

// Turns the camera away from whatever it showed: far off and wide.
void LookElsewhere(TPreviewWidget& preview)
{
    preview.Scene().Orbit(25, -40);
    preview.Scene().GLCamera1.FocalLength = kPreviewMinFocalLength;
}

class MainFrmFraming : public MainFrmTest {
protected:
    // A project file of three sculpt maps spread apart, of three sizes.
    QString WriteSpreadProject()
    {
        const QString map = WriteSculptMap("ball.tga");
        TScPrims prims;
        TScObjects project{prims, true};
        const TDbl3D places[] = {{-3, 0, 0}, {2, 1, 0}, {0, 0, 2}};
        const double sizes[] = {1.0, 2.0, 0.5};
        for (int k = 0; k < 3; ++k) {
            TScObject* obj = project.AddObject(
                "o" + std::to_string(k), map.toStdString(), nullptr, stAutoDetect);
            EXPECT_NE(obj, nullptr);
            if (!obj)
                break;
            obj->Position = places[k];
            obj->SetScale({sizes[k], sizes[k], sizes[k]});
        }
        project.RecomputeAll();
        const QString file = Path("spread.xml");
        EXPECT_TRUE(SaveXmlProject(project, file.toStdString()).Ok());
        return file;
    }

    void AddObjectThroughTheDialog()
    {
        WhenModal<TAddDlg>([](TAddDlg* dlg) {
            dlg->RadioButton1->click();
            const int index = dlg->ComboBox2->findText("32");
            dlg->ComboBox2->setCurrentIndex(index);
            emit dlg->ComboBox2->activated(index);
            dlg->OkButton->click();
        });
        Act("FileAddObject")->trigger();
        WaitIdle();
    }
};

TEST_F(MainFrmFraming, OpenedProjectsAndCommandLineMapsAreFramed)
{
    const QString spread = WriteSpreadProject();
    // Maps named on the command line: all at the origin, 1 m each.
    TMainFrm& frm = Start({WriteSculptMap("a.tga"), WriteSculptMap("b.tga")});
    TPreviewWidget& preview = *frm.Preview();
    ASSERT_EQ(preview.Scene().FormCount(), 2);
    EXPECT_TRUE(Framed(preview, {0, 1}));

    // File > Open Project, with the camera turned away.
    LookElsewhere(preview);
    AnswerMessageBox(QMessageBox::Discard); // the maps are not saved
    AnswerFileDialog({}, spread);
    Act("FileOpenProject")->trigger();
    ASSERT_EQ(Project().Count(), 3);
    WaitIdle();
    ASSERT_EQ(preview.Scene().FormCount(), 3);
    EXPECT_TRUE(Framed(preview, {0, 1, 2}));
    EXPECT_FALSE(preview.FramePending());

    // A project named on the command line.
    Frm.reset();
    Start({spread});
    EXPECT_TRUE(Framed(*Frm->Preview(), {0, 1, 2}));
    for (const std::string& m : Report.Messages)
        ADD_FAILURE() << m;
}

TEST_F(MainFrmFraming, MapsAddedToAnEmptyProjectAreFramedAndToAFullOneNot)
{
    TMainFrm& frm = Start();
    TPreviewWidget& preview = *frm.Preview();
    AddObjectThroughTheDialog();
    ASSERT_EQ(Project().Count(), 1);
    EXPECT_TRUE(Framed(preview, {0}));

    // More objects leave the camera where the user put it.
    LookElsewhere(preview);
    const TPreviewCamera before = preview.Scene().GLCamera1;
    AddObjectThroughTheDialog();
    frm.OpenFiles({WriteSculptMap("c.tga")});
    WaitIdle();
    ASSERT_EQ(preview.Scene().FormCount(), 3);
    EXPECT_EQ(preview.Scene().GLCamera1.Position, before.Position);
    EXPECT_EQ(preview.Scene().GLCamera1.FocalLength, before.FocalLength);

    // Emptied, the next maps (dropped files take this path) are framed again.
    AnswerMessageBox(QMessageBox::Discard);
    Act("FileClearProject")->trigger();
    WaitIdle();
    ASSERT_EQ(Project().Count(), 0);
    frm.OpenFiles({WriteSculptMap("d.tga"), WriteSculptMap("e.tga", "16x16")});
    WaitIdle();
    EXPECT_TRUE(Framed(preview, {0, 1}));
}

TEST_F(MainFrmFraming, HomeFramesAllAndShiftHomeTheSelection)
{
    TMainFrm& frm = Start({WriteSpreadProject()});
    TPreviewWidget& preview = *frm.Preview();
    ASSERT_EQ(preview.Scene().FormCount(), 3);

    // Both are in the View menu.
    auto* view = frm.findChild<QMenu*>(QStringLiteral("ActView"));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->actions().contains(Act("ViewFrameAll")));
    EXPECT_TRUE(view->actions().contains(Act("ViewFrameSelected")));
    EXPECT_FALSE(Act("ViewFrameSelected")->isEnabled()); // nothing selected

    LookElsewhere(preview);
    ASSERT_FALSE(Framed(preview, {0, 1, 2}));
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &frm;
    QTest::keyClick(focus, Qt::Key_Home);
    EXPECT_TRUE(Framed(preview, {0, 1, 2}));

    // Object 2 alone selected (a click on its layer row), then Shift+Home.
    QTreeWidget* list = frm.SidePanel()->Layer()->List();
    const QRect row = list->visualItemRect(list->topLevelItem(2));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(30, row.center().y()));
    WaitIdle();
    ASSERT_TRUE(Project()[2].Selected);
    ASSERT_FALSE(Project()[0].Selected);
    EXPECT_TRUE(Act("ViewFrameSelected")->isEnabled());
    focus = QApplication::focusWidget() ? QApplication::focusWidget() : &frm;
    QTest::keyClick(focus, Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_TRUE(Framed(preview, {2}));
    EXPECT_FALSE(QRectF(0, 0, preview.width(), preview.height()).contains(Extent(preview, {0})));

    // A nudge of the selection from the 2D view keeps the framed view.
    const QVector3D eye = preview.Scene().GLCamera1.Position;
    const QVector3D target = preview.Scene().TargetPoint();
    QWidget* image = frm.Centre()->Image();
    QCursor::setPos(image->mapToGlobal(image->rect().center()));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return image->rect().contains(image->mapFromGlobal(QCursor::pos())); }));
    const TDbl3D before = Project()[2].Position;
    focus = QApplication::focusWidget() ? QApplication::focusWidget() : &frm;
    QTest::keyClick(focus, Qt::Key_Right);
    WaitIdle();
    ASSERT_NE(Project()[2].Position, before);
    EXPECT_EQ(preview.Scene().GLCamera1.Position, eye);
    EXPECT_EQ(preview.Scene().TargetPoint(), target);
}

} // namespace
