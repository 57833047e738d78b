// The preview drawn by real OpenGL (Mesa's llvmpipe under xvfb-run) in a real
// window, read back with grabFramebuffer.
#include "PreviewTestUtil.h"

#include "preview/uPreviewWidget.h"
#include "sculptfiles/uScPrimitives.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <numbers>

namespace {

constexpr QRgb kBackground = 0xFF808080u;

bool NearColour(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
        std::abs(qGreen(a) - qGreen(b)) <= tolerance && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Whether some pixel within radius of p passes test (lines may fall on either
// side of a pixel boundary).
bool AnyNear(const QImage& frame, QPointF p, int radius, const std::function<bool(QRgb)>& test)
{
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const QPoint q(static_cast<int>(p.x()) + dx, static_cast<int>(p.y()) + dy);
            if (frame.valid(q) && test(frame.pixel(q)))
                return true;
        }
    return false;
}

std::string Hex(QRgb c)
{
    char text[16];
    std::snprintf(text, sizeof text, "%06X", c & 0xFFFFFFu);
    return text;
}

class PreviewWidget : public TPreviewTest {
protected:
    void SetUp() override
    {
        TPreviewTest::SetUp();
        // The pictures' own colours are checked unlit; the lit look has tests of
        // its own.
        FWidget.Scene().Shaded = false;
        FWidget.resize(400, 300);
        FWidget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&FWidget));
    }

    QImage Frame() { return FWidget.grabFramebuffer().convertToFormat(QImage::Format_RGB32); }
    QRgb PixelAt(const QImage& frame, const QPointF& p) const
    {
        return frame.pixel(static_cast<int>(p.x()), static_cast<int>(p.y()));
    }
    QPointF Screen(const QVector3D& rootPoint) const
    {
        return FWidget.Scene().ProjectRootPoint(rootPoint, FWidget.width(), FWidget.height());
    }
    void Update(TPreviewUpdate kind)
    {
        FWidget.RequestPreviewUpdate(kind);
        ASSERT_TRUE(FWidget.ProcessPreviewUpdate(FProject));
    }
    // A 5 x 5 sheet in front of the room cube, facing the camera: 7.5 x 7.5 units
    // centred on root point (x, -8, z), 12 units from the eye.
    TScObject& AddSheet(
        const std::string& name, float x, float z, QImage picture, double size = 10.0)
    {
        TScObject& obj = Add(name, FacingGrid(5, 5));
        obj.Position = {x, -8.0, z};
        obj.SetScale({size, size, size});
        obj.Texture.Image = std::move(picture);
        return obj;
    }
    // Where grid point (row, col) of object k's 5 x 5 facing grid shows.
    QPointF GridPointOnScreen(int k, int row, int col) const
    {
        const TPreviewMesh& mesh = FWidget.Scene().Form(k);
        const QVector3D local(-0.75f + 1.5f * col / 4, 0.0f, -0.75f + 1.5f * row / 4);
        return Screen(mesh.Matrix().map(local));
    }
    void SendMouse(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons,
        Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QMouseEvent event(
            type, QPointF(p), FWidget.mapToGlobal(QPointF(p)), button, buttons, modifiers);
        QCoreApplication::sendEvent(&FWidget, &event);
    }
    void CtrlClick(QPoint p)
    {
        SendMouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
        SendMouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
    }
    void Wheel(int angleDelta)
    {
        const QPointF p(200, 150);
        QWheelEvent event(p, FWidget.mapToGlobal(p), QPoint(), QPoint(0, angleDelta), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&FWidget, &event);
    }

    TPreviewWidget FWidget;
};

TEST_F(PreviewWidget, EmptySceneShowsGreyAroundTheLitGlassCube)
{
    FWidget.RebuildPreview(FProject);
    const QImage frame = Frame();
    ASSERT_EQ(frame.size(), QSize(400, 300));
    for (const QPoint p : {QPoint(2, 2), QPoint(397, 2), QPoint(2, 297), QPoint(397, 297)})
        EXPECT_EQ(frame.pixel(p), kBackground) << Hex(frame.pixel(p));
    // Inside the cube's outline two lit half-transparent walls lie over the grey.
    const QRgb inside = frame.pixel(150, 100);
    EXPECT_GT(qRed(inside), 150) << Hex(inside);
    EXPECT_EQ(qRed(inside), qGreen(inside));
    EXPECT_EQ(qRed(inside), qBlue(inside));
    // The root's axes: X red to the right, Z blue up the screen.
    EXPECT_TRUE(AnyNear(frame, Screen({3, 0, 0}), 2,
        [](QRgb c) { return qRed(c) > qBlue(c) + 60 && qRed(c) > qGreen(c) + 60; }));
    EXPECT_TRUE(AnyNear(frame, Screen({0, 0, 3}), 2,
        [](QRgb c) { return qBlue(c) > qRed(c) + 60 && qBlue(c) > qGreen(c) + 60; }));
}

TEST_F(PreviewWidget, OpaqueObjectShowsItsPictureTheRightWayUp)
{
    // Quadrants: red top left, green top right, blue bottom left, yellow bottom right.
    QImage picture = SolidImage(128, 128, qRgb(255, 0, 0));
    {
        QPainter painter(&picture);
        painter.fillRect(64, 0, 64, 64, QColor(0, 255, 0));
        painter.fillRect(0, 64, 64, 64, QColor(0, 0, 255));
        painter.fillRect(64, 64, 64, 64, QColor(255, 255, 0));
    }
    TScObject& obj = AddSheet("sheet", 0, 0, picture);
    obj.Selected = true;
    FProject.UpdateSelection();
    FWidget.RebuildPreview(FProject);
    QImage frame = Frame();
    struct TCase {
        QVector3D Point;
        QRgb Expected;
    };
    const TCase cases[] = {
        {{-2, -8, 2}, qRgb(255, 0, 0)},
        {{2, -8, 2}, qRgb(0, 255, 0)},
        {{-2, -8, -2}, qRgb(0, 0, 255)},
        {{2, -8, -2}, qRgb(255, 255, 0)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(Hex(c.Expected));
        EXPECT_EQ(PixelAt(frame, Screen(c.Point)), c.Expected)
            << Hex(PixelAt(frame, Screen(c.Point)));
    }
    // Beside the sheet: the background.
    EXPECT_EQ(PixelAt(frame, Screen({6, -8, 0})), kBackground);

    // Not selected: the faint black overlay darkens it.
    obj.Selected = false;
    FProject.UpdateSelection();
    Update(TPreviewUpdate::Selection);
    frame = Frame();
    EXPECT_EQ(PixelAt(frame, Screen({-2, -8, 2})), qRgb(247, 0, 0));
    EXPECT_EQ(PixelAt(frame, Screen({2, -8, -2})), qRgb(247, 247, 0));
}

TEST_F(PreviewWidget, SmallObjectsShowTheMeanOfTheirPicture)
{
    // Zoomed out, a 1024-pixel picture covers about 30 pixels of the frame: the
    // reduced levels give the mean of its fine pattern, and odd sizes too have all
    // their levels (an incomplete texture would draw black).
    QImage fine(1024, 1024, QImage::Format_ARGB32);
    for (int y = 0; y < fine.height(); ++y)
        for (int x = 0; x < fine.width(); ++x)
            fine.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    struct TCase {
        QImage Picture;
        QRgb Expected;
    };
    const TCase cases[] = {
        {fine, qRgb(128, 128, 128)},
        {SolidImage(100, 60, qRgb(40, 200, 120)), qRgb(40, 200, 120)},
        {SolidImage(1, 1, qRgb(250, 20, 90)), qRgb(250, 20, 90)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(Hex(c.Expected));
        FProject.ClearObjects();
        AddSheet("sheet", 0, 0, c.Picture).Selected = true;
        FWidget.RebuildPreview(FProject);
        FWidget.Scene().GLCamera1.FocalLength = 50;
        const QImage frame = Frame();
        const QPointF centre = Screen({0, -8, 0});
        for (const QPointF d : {QPointF(0, 0), QPointF(-5, -5), QPointF(5, 5)}) {
            const QRgb pixel = PixelAt(frame, centre + d);
            EXPECT_TRUE(NearColour(pixel, c.Expected, 3)) << Hex(pixel);
        }
    }
}

TEST_F(PreviewWidget, NearerObjectsHideFartherOnesWhateverTheirOrder)
{
    AddSheet("near", 0, 0, SolidImage(64, 64, qRgb(250, 40, 40)), 4).Position = {0, -9, 0};
    AddSheet("far", 0, 0, SolidImage(64, 64, qRgb(40, 40, 250)), 8).Position = {0, -7, 0};
    FProject[0].Selected = true;
    FProject[1].Selected = true;
    FProject.UpdateSelection();
    FWidget.RebuildPreview(FProject);
    const QImage frame = Frame();
    EXPECT_EQ(PixelAt(frame, Screen({0, -9, 0})), qRgb(250, 40, 40));
    // Beside the small near sheet the larger far one shows.
    EXPECT_EQ(PixelAt(frame, Screen({2.5f, -7, 0})), qRgb(40, 40, 250));
}

// Source-over of picture pixel c on what lay behind it.
QRgb Over(QRgb c, QRgb behind)
{
    const int a = qAlpha(c);
    const auto mix = [a](int top, int bottom) {
        return (top * a + bottom * (255 - a) + 127) / 255;
    };
    return qRgb(
        mix(qRed(c), qRed(behind)), mix(qGreen(c), qGreen(behind)), mix(qBlue(c), qBlue(behind)));
}

TEST_F(PreviewWidget, ClearPartsOfAPictureShowWhatLiesBehindWhateverTheOrder)
{
    // The front sheet's picture is opaque blue on the left and green of some alpha
    // on the right. Behind its middle stands a small red sheet, behind its right
    // edge only the room's far wall (the points lie above the root's X axis). With
    // ORIVEN_PREVIEW_SHOT set, the frame of the clear case is saved beside the
    // other shots.
    const QVector3D left(-0.4f, -9, 0.5f), middle(0.4f, -9, 0.5f), wall(1.6f, -9, 0.5f);
    for (const int alpha : {0, 128})
        for (const bool selected : {true, false})
            for (const bool frontFirst : {true, false}) {
                SCOPED_TRACE("alpha " + std::to_string(alpha) + (selected ? ", selected" : "") +
                    (frontFirst ? ", front sheet first" : ", red sheet first"));
                FProject.ClearObjects();
                QImage picture(64, 64, QImage::Format_ARGB32);
                picture.fill(qRgba(0, 255, 0, alpha));
                for (int y = 0; y < 64; ++y)
                    for (int x = 0; x < 32; ++x)
                        picture.setPixel(x, y, qRgba(0, 0, 255, 255));
                const auto addFront = [&] {
                    AddSheet("front", 0, 0, picture, 6).Position = {0, -9, 0};
                };
                const auto addBack = [&] {
                    AddSheet("back", 0, 0, SolidImage(16, 16, qRgb(230, 30, 30)), 2).Position = {
                        0, -7, 0};
                };
                if (frontFirst) {
                    addFront();
                    addBack();
                } else {
                    addBack();
                    addFront();
                }
                const int front = frontFirst ? 0 : 1;
                FProject.SelectAllObjects(selected);
                FProject[front].Visible = false;
                Settings.VisibleObjectAlpha = 0.0;
                FWidget.RebuildPreview(FProject);
                const QImage behind = Frame();
                ASSERT_NE(PixelAt(behind, Screen(wall)), kBackground);

                FProject[front].Visible = true;
                Update(TPreviewUpdate::Selection);
                const QImage frame = Frame();
                // Not selected, the renderer lays the faint black over the picture.
                const QImage& composed = FWidget.Scene().Form(front).Texture;
                const auto shown = [&](QRgb c) { return selected ? c : ShadeUnselected(c); };
                const QRgb solid = shown(composed.pixel(10, 32)),
                           clear = shown(composed.pixel(54, 32));
                ASSERT_EQ(qAlpha(solid), 255);
                EXPECT_EQ(PixelAt(frame, Screen(left)), solid);
                for (const QVector3D& p : {middle, wall}) {
                    const QRgb expected = Over(clear, PixelAt(behind, Screen(p)));
                    const QRgb pixel = PixelAt(frame, Screen(p));
                    EXPECT_TRUE(NearColour(pixel, expected, 2))
                        << Hex(pixel) << " " << Hex(expected);
                }
                const char* shot = std::getenv("ORIVEN_PREVIEW_SHOT");
                if (shot && alpha == 0 && selected && frontFirst)
                    frame.save(QString::fromLocal8Bit(shot).replace(".png", "-clear.png"), "PNG");
            }
}

TEST_F(PreviewWidget, HiddenObjectTakesTheVisibleObjectAlpha)
{
    FWidget.RebuildPreview(FProject);
    const QImage empty = Frame();
    TScObject& obj = AddSheet("ghost", 0, 0, SolidImage(128, 128, qRgb(30, 160, 90)));
    obj.Selected = true;
    obj.Visible = false;
    FProject.UpdateSelection();
    Settings.VisibleObjectAlpha = 0.0;
    Update(TPreviewUpdate::Rebuild);
    EXPECT_TRUE(Frame() == empty);

    Settings.VisibleObjectAlpha = 0.5;
    Update(TPreviewUpdate::Selection);
    const QPointF centre = Screen({0, -8, 0});
    const QRgb behind = PixelAt(empty, centre);
    const QRgb mixed = PixelAt(Frame(), centre);
    const QRgb expected =
        qRgb((30 + qRed(behind)) / 2, (160 + qGreen(behind)) / 2, (90 + qBlue(behind)) / 2);
    EXPECT_TRUE(NearColour(mixed, expected, 2)) << Hex(mixed) << " " << Hex(expected);

    obj.Visible = true;
    Update(TPreviewUpdate::Selection);
    EXPECT_EQ(PixelAt(Frame(), centre), qRgb(30, 160, 90));
}

TEST_F(PreviewWidget, SelectedAndLockedPointsShowTheirSquares)
{
    AddSheet("sheet", 0, 0, SolidImage(128, 128, qRgb(255, 255, 255)));
    FProject[0].Selected = true;
    FProject.TogglePointEdit(0);
    FProject.UpdateSelection();
    ASSERT_TRUE(FProject.PointEditMode);
    FWidget.RebuildPreview(FProject);
    FProject[0].PointSelected[2][2] = true;
    FProject[0].PointLocked[1][3] = true;
    FProject[0].PointLocked[3][1] = true;
    FProject[0].PointSelected[3][1] = true;
    Update(TPreviewUpdate::Textures);
    const QImage frame = Frame();
    // A square of 10 (12) pixels of a 32-pixel cell spans about 15 (18) pixels here.
    const QPointF a = GridPointOnScreen(0, 0, 0), b = GridPointOnScreen(0, 0, 1);
    ASSERT_GT(b.x() - a.x(), 40.0);
    struct TCase {
        int Row, Col;
        QRgb Expected;
    };
    const TCase cases[] = {
        {2, 2, qRgb(255, 0, 0)},
        {1, 3, qRgb(0, 255, 255)},
        {3, 1, qRgb(255, 0, 0)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Row) + "," + std::to_string(c.Col));
        const QPointF p = GridPointOnScreen(0, c.Row, c.Col);
        for (const QPointF d : {QPointF(-4, -4), QPointF(3, -4), QPointF(-4, 3), QPointF(3, 3)})
            EXPECT_EQ(PixelAt(frame, p + d), c.Expected) << Hex(PixelAt(frame, p + d));
    }
    // The cyan rim one picture pixel wide around the selected and locked point
    // (filtered with its neighbours on screen).
    const QPointF rim = GridPointOnScreen(0, 3, 1) + QPointF(0, 5.5 * (b.x() - a.x()) / 32);
    const QRgb rimColour = PixelAt(frame, rim);
    EXPECT_TRUE(qRed(rimColour) < 110 && qGreen(rimColour) > 140 && qBlue(rimColour) > 140)
        << Hex(rimColour);
    // The middle of a cell stays white: the selected object is not darkened.
    const QPointF cell = (GridPointOnScreen(0, 0, 0) + GridPointOnScreen(0, 1, 1)) / 2;
    EXPECT_EQ(PixelAt(frame, cell), qRgb(255, 255, 255));
}

TEST_F(PreviewWidget, CtrlClickPicksTheTargetAndEmptySpaceTheRoot)
{
    AddSheet("left", -3, 0, SolidImage(128, 128, qRgb(200, 0, 0)), 4);
    AddSheet("right", 3, 0, SolidImage(128, 128, qRgb(0, 0, 200)), 4);
    FWidget.RebuildPreview(FProject);
    Frame();
    const QPoint right = Screen({3, -8, 0}).toPoint();
    // Without Ctrl a click only orbits (by nothing here).
    SendMouse(QEvent::MouseButtonPress, right, Qt::LeftButton, Qt::LeftButton);
    SendMouse(QEvent::MouseButtonRelease, right, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(FWidget.Scene().CameraTarget(), kPreviewRootTarget);

    CtrlClick(right);
    EXPECT_EQ(FWidget.Scene().CameraTarget(), 1);
    // The camera turned to it: the object now sits in the middle of the frame.
    const QPointF centre = Screen({3, -8, 0});
    EXPECT_NEAR(centre.x(), 200.0, 0.5);
    EXPECT_NEAR(centre.y(), 150.0, 0.5);
    const QImage frame = Frame();
    EXPECT_EQ(frame.pixel(200, 150), qRgb(0, 0, 194)); // 200 shaded by the overlay

    CtrlClick(Screen({-3, -8, 0}).toPoint());
    EXPECT_EQ(FWidget.Scene().CameraTarget(), 0);
    CtrlClick(QPoint(5, 5));
    EXPECT_EQ(FWidget.Scene().CameraTarget(), kPreviewRootTarget);
}

TEST_F(PreviewWidget, WheelZoomsWithinTheFocalLimits)
{
    Settings.PreViewPaneScaleFactor = 1.2;
    FWidget.RebuildPreview(FProject);
    Wheel(120);
    EXPECT_NEAR(FWidget.Scene().GLCamera1.FocalLength, 360.0, 1e-9);
    Wheel(-120);
    EXPECT_NEAR(FWidget.Scene().GLCamera1.FocalLength, 300.0, 1e-9);
    Wheel(120 * 40);
    EXPECT_EQ(FWidget.Scene().GLCamera1.FocalLength, 800.0);
    // Zoomed in, the cube fills the whole view.
    EXPECT_NE(Frame().pixel(2, 2), kBackground);
    Wheel(-120 * 80);
    EXPECT_EQ(FWidget.Scene().GLCamera1.FocalLength, 50.0);
    EXPECT_EQ(Frame().pixel(2, 2), kBackground);
}

TEST_F(PreviewWidget, DraggingWithTheLeftButtonOrbits)
{
    FWidget.RebuildPreview(FProject);
    const QImage before = Frame();
    // Moves without the left button, or while the window is busy, do nothing.
    SendMouse(QEvent::MouseButtonPress, {200, 150}, Qt::RightButton, Qt::RightButton);
    SendMouse(QEvent::MouseMove, {230, 150}, Qt::NoButton, Qt::RightButton);
    SendMouse(QEvent::MouseButtonRelease, {230, 150}, Qt::RightButton, Qt::NoButton);
    FWidget.SetBusy(true);
    SendMouse(QEvent::MouseButtonPress, {200, 150}, Qt::LeftButton, Qt::LeftButton);
    SendMouse(QEvent::MouseMove, {230, 150}, Qt::NoButton, Qt::LeftButton);
    SendMouse(QEvent::MouseButtonRelease, {230, 150}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(FWidget.Scene().GLCamera1.Position, QVector3D(0, 0, 20));

    FWidget.SetBusy(false);
    SendMouse(QEvent::MouseButtonPress, {200, 150}, Qt::LeftButton, Qt::LeftButton);
    SendMouse(QEvent::MouseMove, {215, 150}, Qt::NoButton, Qt::LeftButton);
    SendMouse(QEvent::MouseMove, {230, 150}, Qt::NoButton, Qt::LeftButton);
    SendMouse(QEvent::MouseButtonRelease, {230, 150}, Qt::LeftButton, Qt::NoButton);
    // Turned by 200 - 230 = -30 degrees about the up axis.
    const QVector3D expected(-10.0f, 0.0f, 17.3205f);
    EXPECT_LT((FWidget.Scene().GLCamera1.Position - expected).length(), 1e-3f);
    EXPECT_FALSE(Frame() == before);

    // Dragging up pitches the camera under the root: 200 - 190 = 10 degrees.
    SendMouse(QEvent::MouseButtonPress, {100, 200}, Qt::LeftButton, Qt::LeftButton);
    SendMouse(QEvent::MouseMove, {100, 190}, Qt::NoButton, Qt::LeftButton);
    EXPECT_NEAR(FWidget.Scene().GLCamera1.Position.y(),
        -20.0 * std::sin(10.0 * std::numbers::pi / 180.0), 1e-3);
}

TEST_F(PreviewWidget, UnchangedMeshesAndPicturesAreNotSentAgain)
{
    for (int k = 0; k < 3; ++k)
        AddSheet("s" + std::to_string(k), -3.0f + 3.0f * k, 0,
            SolidImage(128, 128, qRgb(60 * k, 100, 40)), 3);
    FWidget.RebuildPreview(FProject);
    const QImage first = Frame();
    const int textures = FWidget.Renderer().TextureUploads();
    const int geometry = FWidget.Renderer().GeometryUploads();
    EXPECT_EQ(textures, 3);
    EXPECT_EQ(geometry, 3);

    // Moving objects sends nothing; a changed grid sends its mesh alone.
    FProject[0].Position = {-3.5, -8, 0};
    Update(TPreviewUpdate::Meshes);
    EXPECT_NE(Frame(), first);
    EXPECT_EQ(FWidget.Renderer().TextureUploads(), textures);
    EXPECT_EQ(FWidget.Renderer().GeometryUploads(), geometry);
    FPrims.FindByName("s2")->Touch();
    Update(TPreviewUpdate::Meshes);
    Frame();
    EXPECT_EQ(FWidget.Renderer().GeometryUploads(), geometry + 1);
    EXPECT_EQ(FWidget.Renderer().GeometryCount(), 3);

    // Selecting lifts the faint black in the shader: no picture is sent.
    FProject[0].Position = {-3, -8, 0};
    FProject[1].Selected = true;
    FProject.UpdateSelection();
    Update(TPreviewUpdate::Selection);
    const QImage selected = Frame();
    EXPECT_EQ(FWidget.Renderer().TextureUploads(), textures);
    EXPECT_EQ(PixelAt(selected, Screen({0, -8, 0})), qRgb(60, 100, 40));
    EXPECT_EQ(PixelAt(first, Screen({0, -8, 0})), ShadeUnselected(qRgb(60, 100, 40)));
    EXPECT_EQ(PixelAt(selected, Screen({3, -8, 0})), PixelAt(first, Screen({3, -8, 0})));
}

TEST_F(PreviewWidget, ObjectsShowingOnePictureShareOneTextureAndGridsOfOneSizeOneTriangleList)
{
    // Objects without a texture of their own show the grid picture of their size,
    // one picture for all of them.
    for (int k = 0; k < 3; ++k)
        Add("g" + std::to_string(k), FacingGrid(5, 5)).Position = {-3.0 + 3.0 * k, -8, 0};
    TScObject& own = Add("own", FacingGrid(5, 5));
    own.Texture.Image = SolidImage(64, 64, qRgb(200, 30, 30));
    FProject[1].Selected = true;
    FProject.UpdateSelection();
    FWidget.RebuildPreview(FProject);
    Frame();
    EXPECT_EQ(FWidget.Renderer().TextureCount(), 2);
    EXPECT_EQ(FWidget.Renderer().TextureUploads(), 2);
    EXPECT_EQ(FWidget.Renderer().GeometryCount(), 4);
    EXPECT_EQ(FWidget.Renderer().TriangleListCount(), 1);
    EXPECT_EQ(FWidget.Scene().Form(0).Indices, FWidget.Scene().Form(3).Indices);
    // The texture goes with the last object that shows it.
    FProject.DeleteObject(3);
    Update(TPreviewUpdate::Rebuild);
    Frame();
    EXPECT_EQ(FWidget.Renderer().TextureCount(), 1);
    EXPECT_EQ(FWidget.Renderer().GeometryCount(), 3);
    // Another size has a list of its own.
    Add("wide", FacingGrid(9, 5));
    Update(TPreviewUpdate::Rebuild);
    Frame();
    EXPECT_EQ(FWidget.Renderer().TriangleListCount(), 2);
}

// The brightness of a white sheet's pixel at the centre of the frame.
TEST_F(PreviewWidget, ShadedObjectsDarkenAsTheyTurnFromTheEye)
{
    TScObject& obj = AddSheet("sheet", 0, 0, SolidImage(64, 64, qRgb(255, 255, 255)));
    obj.Selected = true;
    FProject.UpdateSelection();
    struct TCase {
        double TurnDeg;
        bool Shaded;
        int Expected; // 255 (0.25 + 0.75 |cos turn|)
    };
    const TCase cases[] = {
        {0, true, 255}, {60, true, 159}, {-60, true, 159}, {60, false, 255},
        {180, true, 255}, // the back is lit as the front
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.TurnDeg) + (c.Shaded ? " shaded" : " unlit"));
        obj.SetRotation(QuatFromEulerDeg({0, 0, c.TurnDeg}));
        FWidget.Scene().Shaded = c.Shaded;
        Update(TPreviewUpdate::Rebuild);
        const QRgb pixel = PixelAt(Frame(), Screen({0, -8, 0}));
        EXPECT_NEAR(qRed(pixel), c.Expected, 4) << Hex(pixel);
        EXPECT_EQ(qRed(pixel), qBlue(pixel));
    }
}

TEST_F(PreviewWidget, ABumpedSurfaceShowsItsFormOnlyWhenShaded)
{
    // A sheet with a round bump in its middle, white and selected: unlit it is one
    // flat white; lit, the bump's flanks turn from the eye and darken.
    TADbl3D grid = FacingGrid(33, 33);
    for (int r = 0; r < 33; ++r)
        for (int c = 0; c < 33; ++c) {
            const double x = (c - 16) / 6.0, z = (r - 16) / 6.0;
            grid[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)][1] =
                -0.5 * std::exp(-(x * x + z * z));
        }
    TScObject& obj = Add("bump", grid);
    obj.Position = {0, -8, 0};
    obj.SetScale({10, 10, 10});
    obj.Texture.Image = SolidImage(64, 64, qRgb(255, 255, 255));
    obj.Selected = true;
    FProject.UpdateSelection();
    const auto spread = [&](bool shaded) {
        FWidget.Scene().Shaded = shaded;
        Update(TPreviewUpdate::Rebuild);
        const QImage frame = Frame();
        int darkest = 255, brightest = 0;
        for (int i = -10; i <= 10; ++i) {
            const QRgb pixel = PixelAt(frame, Screen({0.25f * i, -8, 0}));
            darkest = std::min(darkest, qRed(pixel));
            brightest = std::max(brightest, qRed(pixel));
        }
        return std::pair(darkest, brightest);
    };
    EXPECT_EQ(spread(false), std::pair(255, 255));
    const auto [darkest, brightest] = spread(true);
    EXPECT_GT(brightest, 240);
    EXPECT_LT(darkest, 200);
}

TEST_F(PreviewWidget, FineGridsFarAwayAreDrawnThroughFewerRowsAndLookTheSame)
{
    // A 257 x 257 ball a few dozen pixels wide: its cells are a fraction of a
    // pixel, so every fourth or eighth row and column draws what the whole grid
    // draws. Closer, every triangle is drawn.
    TStitchType type = stSphere;
    TADbl3D grid;
    MakePrimitive("256x256", type, grid);
    for (std::size_t r = 0; r < grid.size(); ++r)
        for (std::size_t c = 0; c < grid[r].size(); ++c)
            grid[r][c][2] *= 1.0 + 0.15 * std::sin(0.2 * static_cast<double>(c));
    TScObject& obj = Add("ball", grid, type);
    obj.Position = {0, -8, 0};
    obj.SetScale({2, 2, 2});
    obj.Selected = true;
    FProject.UpdateSelection();
    FWidget.Scene().Shaded = true;
    FWidget.RebuildPreview(FProject);
    ASSERT_EQ(FWidget.Scene().Form(0).VertexColumns, 257);
    const long long all = 256LL * 256 * 2;

    struct TCase {
        double FocalLength;
        bool Coarser;
    };
    const TCase cases[] = {{100, true}, {200, true}, {800, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.FocalLength);
        FWidget.Scene().GLCamera1.FocalLength = c.FocalLength;
        const int step = TPreviewRenderer::DetailStep(FWidget.Scene(), 0, 1.0);
        EXPECT_EQ(step > 1, c.Coarser) << step;
        const QImage coarse = Frame();
        EXPECT_EQ(FWidget.Renderer().TrianglesDrawn(), all / (step * step));
        FWidget.SetLevelOfDetail(false);
        const QImage full = Frame();
        FWidget.SetLevelOfDetail(true);
        EXPECT_EQ(FWidget.Renderer().TrianglesDrawn(), all);
        TScObjects none(FPrims, true);
        FWidget.RebuildPreview(none);
        const QImage empty = Frame();
        FWidget.RebuildPreview(FProject);
        FWidget.Scene().GLCamera1.FocalLength = c.FocalLength;
        // Pixels of the ball that differ visibly: a few along its rim at most.
        int ball = 0, differ = 0;
        for (int y = 0; y < full.height(); ++y)
            for (int x = 0; x < full.width(); ++x) {
                const QRgb a = full.pixel(x, y), b = coarse.pixel(x, y);
                if (a != empty.pixel(x, y) || b != empty.pixel(x, y))
                    ++ball;
                if (!NearColour(a, b, 24))
                    ++differ;
            }
        EXPECT_GT(ball, 100);
        EXPECT_LE(differ, ball / 50) << differ << " of " << ball;
    }
    // A long thin grid keeps its few rows whatever its many columns: a step would
    // thin both.
    FProject.ClearObjects();
    Add("strip", FacingGrid(257, 9)).SetScale({2, 2, 2});
    FWidget.RebuildPreview(FProject);
    FWidget.Scene().GLCamera1.FocalLength = 100;
    EXPECT_EQ(TPreviewRenderer::DetailStep(FWidget.Scene(), 0, 1.0), 1);
}

// Four primitive shapes, the cylinder with a picture from a file repeated twice
// across, the torus in control-point editing; the camera looks from above. With
// ORIVEN_PREVIEW_SHOT set, the frame is saved there as a PNG for a person to see.
TEST_F(PreviewWidget, PrimitivesAppearWhereTheyArePlaced)
{
    FWidget.resize(640, 480);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString texturePath = dir.filePath("checker.png");
    {
        QImage texture(256, 256, QImage::Format_RGB32);
        QPainter painter(&texture);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                painter.fillRect(x * 32, y * 32, 32, 32,
                    (x + y) % 2 ? QColor(230, 120, 20) : QColor(30, 90, 200));
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setPixelSize(60);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(texture.rect(), Qt::AlignCenter, "UP");
        painter.end();
        ASSERT_TRUE(texture.save(texturePath, "PNG"));
    }
    struct TShape {
        const char* Name;
        TStitchType Type;
        TDbl3D Position;
    };
    const TShape shapes[] = {
        {"sphere", stSphere, {-2.2, 0, 1.6}},
        {"torus", stTorus, {2.2, 0, 1.6}},
        {"plane", stPlane, {-2.2, 0, -1.6}},
        {"cylinder", stCylinder, {2.2, 0, -1.6}},
    };
    for (const TShape& s : shapes) {
        TStitchType type = s.Type;
        TADbl3D grid;
        MakePrimitive("32x32", type, grid);
        TScObject& obj = Add(s.Name, grid, type);
        obj.Position = s.Position;
        obj.SetScale({3, 3, 3});
        obj.Recompute();
    }
    FProject[1].SetRotation(QuatFromEulerDeg({60, 0, 0}));
    FProject[3].Texture.TextureFile = texturePath.toStdString();
    FProject[3].Texture.RepeatU = 2;
    FProject[3].UpdateTextureImage();
    FProject[1].Selected = true;
    FProject.TogglePointEdit(1);
    FProject.UpdateSelection();
    for (int r = 0; r < 33; r += 8)
        for (int c = 0; c < 33; c += 4)
            FProject[1].PointSelected[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] =
                true;
    for (int r = 0; r < 33; r += 2)
        for (int c = 2; c < 33; c += 8)
            FProject[1].PointLocked[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] =
                true;
    FWidget.RebuildPreview(FProject);
    FWidget.Scene().Orbit(-25, 20);
    FWidget.Scene().GLCamera1.FocalLength = 650;
    const QImage frame = Frame();
    if (const char* shot = std::getenv("ORIVEN_PREVIEW_SHOT"))
        frame.save(QString::fromLocal8Bit(shot), "PNG");

    // Every object covers the pixels where picking finds it: they differ from the
    // same view without objects.
    std::vector<QPoint> samples[4];
    for (int y = 4; y < 480; y += 8)
        for (int x = 4; x < 640; x += 8) {
            const int k = FWidget.Scene().PickObject(x + 0.5, y + 0.5, 640, 480);
            if (k >= 0)
                samples[k].push_back({x, y});
        }
    TScObjects none(FPrims, true);
    FWidget.RebuildPreview(none);
    const QImage empty = Frame();
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(shapes[k].Name);
        EXPECT_GT(samples[k].size(), 20u);
        // A sample on the outline may fall on either side of it.
        std::size_t same = 0;
        for (const QPoint p : samples[k])
            same += frame.pixel(p) == empty.pixel(p);
        EXPECT_LE(same, samples[k].size() / 20);
    }
    // Only the cylinder shows its picture's orange (seen through the glass wall).
    int orange = 0;
    for (const QPoint p : samples[3]) {
        const QRgb c = frame.pixel(p);
        orange += qRed(c) > qGreen(c) + 30 && qGreen(c) > qBlue(c) + 30;
    }
    EXPECT_GT(orange, 10);
    for (int k = 0; k < 3; ++k)
        for (const QPoint p : samples[k]) {
            const QRgb c = frame.pixel(p);
            EXPECT_FALSE(qRed(c) > qGreen(c) + 30 && qGreen(c) > qBlue(c) + 30) << Hex(c);
        }

    // Close up on the torus, grown and turned to (as by Ctrl-click): its red and
    // cyan point squares show.
    FWidget.RebuildPreview(FProject);
    FProject[1].SetScale({8, 8, 8});
    Update(TPreviewUpdate::Selection);
    FWidget.Scene().SetCameraTarget(1);
    FWidget.Scene().GLCamera1.FocalLength = 800;
    const QImage closeUp = Frame();
    if (const char* shot = std::getenv("ORIVEN_PREVIEW_SHOT"))
        closeUp.save(QString::fromLocal8Bit(shot).replace(".png", "-closeup.png"), "PNG");
    int red = 0, cyan = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const QRgb c = closeUp.pixel(x, y);
            red += qRed(c) > qGreen(c) + 80 && qRed(c) > qBlue(c) + 80;
            cyan += qGreen(c) > qRed(c) + 80 && qBlue(c) > qRed(c) + 80;
        }
    EXPECT_GT(red, 40) << cyan;
    EXPECT_GT(cyan, 40) << red;
    // Without control-point editing the same view has no cyan (the picture's own
    // lines are red, blue, black and grey).
    FProject.TogglePointEdit(1);
    FProject.UpdateSelection();
    Update(TPreviewUpdate::Textures);
    FWidget.Scene().SetCameraTarget(1);
    const QImage plain = Frame();
    int plainCyan = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const QRgb c = plain.pixel(x, y);
            plainCyan += qGreen(c) > qRed(c) + 80 && qBlue(c) > qRed(c) + 80;
        }
    EXPECT_EQ(plainCyan, 0);
}

// The preview beside ordinary widgets, as in the main window: it draws in a
// native GL window of its own while the window around it stays raster.
class PreviewBesideWidgets : public TPreviewTest {
protected:
    void SetUp() override
    {
        TPreviewTest::SetUp();
        auto* layout = new QHBoxLayout(&FHolder);
        layout->setContentsMargins(0, 0, 0, 0);
        FPreview = new TPreviewWidget(&FHolder);
        FPreview->setFixedSize(300, 200);
        layout->addWidget(FPreview);
        FLabel = new QLabel(QStringLiteral("2D view"), &FHolder);
        layout->addWidget(FLabel);
        QObject::connect(FPreview, &TPreviewWidget::FrameSwapped, [this] { ++FFrames; });
        FHolder.resize(500, 200);
    }
    // Where no other window goes, when the test reads the screen back: ctest runs
    // the preview's tests side by side on one display, and Qt centres the windows
    // it places itself.
    void ShowInTheCorner()
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        FHolder.move(screen.bottomRight() - QPoint(FHolder.width() + 20, FHolder.height() + 20));
        Show();
    }
    void Show()
    {
        FHolder.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&FHolder));
    }
    // Waits for the frame drawn after what the caller changed last.
    bool NextFrame()
    {
        const int seen = FFrames;
        return QTest::qWaitFor([&] { return FFrames > seen; });
    }
    QImage OnScreen(const QWidget* widget) const
    {
        const QPoint p = widget->mapToGlobal(QPoint(0, 0));
        return widget->screen()
            ->grabWindow(0, p.x(), p.y(), widget->width(), widget->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    QWidget FHolder;
    TPreviewWidget* FPreview = nullptr;
    QLabel* FLabel = nullptr;
    int FFrames = 0;
};

TEST_F(PreviewBesideWidgets, FramesReachTheScreenWhileTheWindowStaysRaster)
{
    ShowInTheCorner();
    // A GL widget would turn the whole window's surface to OpenGL, and so every
    // repaint of any widget in it into a GL frame of the whole window.
    EXPECT_EQ(FHolder.windowHandle()->surfaceType(), QSurface::RasterSurface);
    ASSERT_NE(FPreview->Surface(), nullptr);
    EXPECT_EQ(FPreview->Surface()->surfaceType(), QSurface::OpenGLSurface);

    FPreview->RebuildPreview(FProject);
    ASSERT_TRUE(NextFrame());
    const QImage expected = FPreview->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(expected.size(), QSize(300, 200));
    EXPECT_EQ(expected.pixel(2, 2), kBackground);
    EXPECT_TRUE(OnScreen(FPreview) == expected);

    // Zoomed in, the cube fills the view: the screen follows with the next frame.
    FPreview->Scene().GLCamera1.FocalLength = 800;
    FPreview->RequestFrame();
    ASSERT_TRUE(NextFrame());
    const QImage zoomed = OnScreen(FPreview);
    EXPECT_NE(zoomed.pixel(2, 2), kBackground);
    EXPECT_TRUE(zoomed == FPreview->grabFramebuffer().convertToFormat(QImage::Format_RGB32));

    // The widget beside it is drawn by the raster backing store as before.
    const QImage label = OnScreen(FLabel);
    EXPECT_EQ(label.pixel(label.width() - 3, 3), FLabel->palette().color(QPalette::Window).rgb());
}

TEST_F(PreviewBesideWidgets, InputOnTheNativeWindowReachesThePreview)
{
    Show();
    FPreview->RebuildPreview(FProject);
    QWindow* surface = FPreview->Surface();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(surface));
    // A left drag orbits: 200 - 230 = -30 degrees about the up axis.
    QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(200, 100));
    EXPECT_EQ(FHolder.focusWidget(), FPreview);
    QTest::mouseMove(surface, QPoint(215, 100));
    QTest::mouseMove(surface, QPoint(230, 100));
    QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(230, 100));
    const QVector3D turned(-10.0f, 0.0f, 17.3205f);
    EXPECT_LT((FPreview->Scene().GLCamera1.Position - turned).length(), 1e-3f);

    QWheelEvent wheel(QPointF(150, 100), surface->mapToGlobal(QPointF(150, 100)), QPoint(),
        QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(surface, &wheel);
    EXPECT_NEAR(
        FPreview->Scene().GLCamera1.FocalLength, 300.0 * Settings.PreViewPaneScaleFactor, 1e-9);

    // Keys that land on the native window go to the widgets (the preview takes
    // none, so the window around it sees them).
    struct TKeySpy : QObject {
        QList<int> Keys;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::KeyRelease)
                Keys << static_cast<QKeyEvent*>(event)->key();
            return false;
        }
    } spy;
    FHolder.installEventFilter(&spy);
    QTest::keyClick(surface, Qt::Key_A);
    QTest::keyClick(surface, Qt::Key_Space);
    FHolder.removeEventFilter(&spy);
    EXPECT_EQ(spy.Keys, QList<int>({Qt::Key_A, Qt::Key_Space}));
}

} // namespace
