#include "PreviewTestUtil.h"

#include "preview/uPreviewFraming.h"

#include <QRectF>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using PreviewFraming = TPreviewTest;

// Where the vertices of the meshes fall in a width x height viewport, and how near
// the eye the nearest and how far the farthest of them is.
struct TShot {
    QRectF Extent;
    double NearestDepth = std::numeric_limits<double>::infinity();
    double FarthestDepth = 0.0;
};

TShot Shoot(const TPreviewScene& scene, const std::vector<int>& forms, double width, double height)
{
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0;
    double x1 = -x0, y1 = -x0;
    TShot shot;
    const QMatrix4x4 toView = scene.ViewMatrix() * TPreviewScene::RootMatrix();
    for (const int k : forms) {
        const TPreviewMesh& mesh = scene.Form(k);
        for (const TPreviewVertex& v : mesh.Vertices) {
            const QVector3D local(v.X, v.Y, v.Z);
            const QVector3D rootPoint = mesh.Matrix().map(local);
            const QPointF p = scene.ProjectRootPoint(rootPoint, width, height);
            x0 = std::min(x0, p.x());
            x1 = std::max(x1, p.x());
            y0 = std::min(y0, p.y());
            y1 = std::max(y1, p.y());
            const double depth = -toView.map(rootPoint).z();
            shot.NearestDepth = std::min(shot.NearestDepth, depth);
            shot.FarthestDepth = std::max(shot.FarthestDepth, depth);
        }
    }
    shot.Extent = QRectF(QPointF(x0, y0), QPointF(x1, y1));
    return shot;
}

// The share of the viewport's smaller side that the extent's larger span takes.
double Fill(const QRectF& extent, double width, double height)
{
    return std::max(extent.width(), extent.height()) / std::min(width, height);
}

QVector3D Forward(const TPreviewScene& scene)
{
    return (scene.TargetPoint() - scene.GLCamera1.Position).normalized();
}

// Three objects spread apart, of three sizes: 5 x 5 facing sheets 0.75 m, 1.5 m
// and 0.375 m wide at (-3, 0, 0), (2, 1, 0) and (0, 0, 2).
class PreviewFramingThree : public PreviewFraming {
protected:
    void SetUp() override
    {
        PreviewFraming::SetUp();
        const TDbl3D places[] = {{-3, 0, 0}, {2, 1, 0}, {0, 0, 2}};
        const double sizes[] = {1.0, 2.0, 0.5};
        for (int k = 0; k < 3; ++k) {
            TScObject& obj = Add("o" + std::to_string(k), FacingGrid(5, 5));
            obj.Position = places[k];
            obj.SetScale({sizes[k], sizes[k], sizes[k]});
        }
        FScene.RebuildPreview(FProject);
    }
    TPreviewScene FScene;
};

TEST_F(PreviewFramingThree, FrameAllShowsEveryObjectAcrossMostOfTheSmallerSide)
{
    struct TCase {
        double Width, Height;
        double Pitch, Turn; // orbit before framing
        double Focal;
    };
    const TCase cases[] = {
        {400, 300, 0, 0, 300},
        {200, 500, 0, 0, 300},
        {400, 300, 30, -60, 300},
        {300, 300, -80, 170, 800},
        {640, 480, 10, 20, 50},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Width * 1000 + c.Pitch * 10 + c.Turn);
        TPreviewScene scene = FScene;
        scene.GLCamera1.FocalLength = c.Focal;
        scene.Orbit(c.Pitch, c.Turn);
        const QVector3D forward = Forward(scene);
        ASSERT_TRUE(FramePreviewAll(scene, c.Width, c.Height));
        // The same direction of view, moved.
        EXPECT_LT((Forward(scene) - forward).length(), 1e-4f);
        const TShot shot = Shoot(scene, {0, 1, 2}, c.Width, c.Height);
        EXPECT_GE(shot.Extent.left(), 0.0);
        EXPECT_GE(shot.Extent.top(), 0.0);
        EXPECT_LE(shot.Extent.right(), c.Width);
        EXPECT_LE(shot.Extent.bottom(), c.Height);
        EXPECT_GT(Fill(shot.Extent, c.Width, c.Height), 0.6);
        EXPECT_GT(shot.NearestDepth, kPreviewNearPlane);
        EXPECT_LT(shot.FarthestDepth, scene.GLCamera1.DepthOfView);
    }
}

TEST_F(PreviewFramingThree, FrameSelectedShowsOnlyTheChosenObjects)
{
    const double w = 400, h = 300;
    struct TCase {
        std::vector<int> Forms;
        std::vector<int> Outside; // objects that fall out of the view, at least in part
    };
    const TCase cases[] = {
        {{0}, {1}},
        {{2}, {0, 1}},
        {{1, 2}, {0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Forms.front() * 10 + static_cast<int>(c.Forms.size()));
        TPreviewScene scene = FScene;
        ASSERT_TRUE(FramePreviewForms(scene, c.Forms, w, h));
        const TShot shot = Shoot(scene, c.Forms, w, h);
        EXPECT_TRUE(QRectF(0, 0, w, h).contains(shot.Extent));
        EXPECT_GT(Fill(shot.Extent, w, h), 0.6);
        for (const int k : c.Outside) {
            SCOPED_TRACE(k);
            EXPECT_FALSE(QRectF(0, 0, w, h).contains(Shoot(scene, {k}, w, h).Extent));
        }
    }
}

TEST_F(PreviewFramingThree, BoxesFollowRebuiltMeshes)
{
    const double w = 400, h = 300;
    ASSERT_TRUE(FramePreviewAll(FScene, w, h));
    const TPreviewCamera first = FScene.GLCamera1;
    // The same meshes again: the same frame.
    ASSERT_TRUE(FramePreviewAll(FScene, w, h));
    EXPECT_EQ(FScene.GLCamera1.Position, first.Position);
    // Object 1's grid stretched to twice its width: the rebuilt mesh is framed whole.
    TScPrim* prim = FPrims.FindByName("o1");
    ASSERT_NE(prim, nullptr);
    for (auto& row : prim->Grid)
        for (TDbl3D& p : row)
            p[0] *= 2.0;
    prim->Touch();
    FScene.BuildPreviewMesh(FProject, 1);
    ASSERT_TRUE(FramePreviewAll(FScene, w, h));
    EXPECT_TRUE(QRectF(0, 0, w, h).contains(Shoot(FScene, {0, 1, 2}, w, h).Extent));
    EXPECT_GT((FScene.GLCamera1.Position - first.Position).length(), 0.5f);
}

TEST_F(PreviewFramingThree, NothingDrawnToFrameLeavesTheCameraAlone)
{
    TPreviewScene scene = FScene;
    const TPreviewCamera before = scene.GLCamera1;
    EXPECT_FALSE(FramePreviewForms(scene, std::vector<int>{}, 400, 300));
    EXPECT_FALSE(FramePreviewForms(scene, std::vector<int>{-1, 3}, 400, 300));
    scene.Form(1).DiffuseAlpha = 0.0f; // hidden with "Visible Object Alpha" 0
    EXPECT_FALSE(FramePreviewForms(scene, std::vector<int>{1}, 400, 300));
    EXPECT_EQ(scene.GLCamera1.Position, before.Position);
    EXPECT_EQ(scene.GLCamera1.FocalLength, before.FocalLength);
    EXPECT_EQ(scene.TargetPoint(), QVector3D());
    TPreviewScene empty;
    EXPECT_FALSE(FramePreviewAll(empty, 400, 300));
    // An object nobody can see does not widen the frame of the others.
    ASSERT_TRUE(FramePreviewAll(scene, 400, 300));
    EXPECT_FALSE(QRectF(0, 0, 400, 300).contains(Shoot(scene, {1}, 400, 300).Extent));
}

TEST_F(PreviewFramingThree, UpdatesAfterAFrameKeepItsTarget)
{
    FramePreviewForms(FScene, std::vector<int>{1}, 400, 300);
    const QVector3D home = FScene.TargetPoint();
    const QVector3D eye = FScene.GLCamera1.Position;
    EXPECT_EQ(FScene.HomePoint(), home);
    EXPECT_GT(home.length(), 1.0f); // object 1's centre, not the origin
    // A nudge of object 0 and every other kind of update turn the camera to the
    // root, which stands for the framed point.
    FProject[0].Position = {-2.75, 0, 0};
    for (const TPreviewUpdate kind : {TPreviewUpdate::Selection, TPreviewUpdate::Meshes,
             TPreviewUpdate::Rebuild, TPreviewUpdate::Textures}) {
        SCOPED_TRACE(static_cast<int>(kind));
        FScene.SetCameraTarget(0); // Ctrl+click on object 0 before the update
        FScene.RequestPreviewUpdate(kind);
        ASSERT_TRUE(FScene.ProcessPreviewUpdate(FProject));
        if (kind == TPreviewUpdate::Textures)
            FScene.SetCameraTarget(kPreviewRootTarget); // Ctrl+click on empty space
        EXPECT_EQ(FScene.TargetPoint(), home);
        EXPECT_EQ(FScene.GLCamera1.Position, eye);
        const QPointF centre =
            FScene.ProjectRootPoint(TPreviewScene::RootMatrix().inverted().map(home), 400, 300);
        EXPECT_NEAR(centre.x(), 200.0, 1e-3);
        EXPECT_NEAR(centre.y(), 150.0, 1e-3);
    }
}

TEST_F(PreviewFraming, ObjectsOfEverySizeFitBetweenTheNearAndFarPlanes)
{
    struct TCase {
        double Size, Spread; // the scale of two sheets, and the distance between them
        double MinFill;
    };
    const TCase cases[] = {
        {0.01, 0.0, 0.05}, // at the largest focal length from the nearest distance
        {0.1, 0.0, 0.6}, {1.0, 0.0, 0.6}, {10.0, 30.0, 0.6},
        {10.0, 80.0, 0.6}, // only a wide angle keeps the far side in view
    };
    const double w = 300, h = 420;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Size * 1000 + c.Spread);
        TScPrims prims;
        prims.AddLoaded("sheet", stPlane, FacingGrid(9, 9));
        TScObjects project{prims, true};
        for (int k = 0; k < 2; ++k) {
            TScObject* obj =
                project.AddObject("c" + std::to_string(k), "c", prims.FindByName("sheet"), stPlane);
            ASSERT_NE(obj, nullptr);
            obj->SetScale({c.Size, c.Size, c.Size});
            obj->Position = {k * c.Spread, 0, 0};
        }
        TPreviewScene scene;
        scene.RebuildPreview(project);
        scene.Orbit(20, 30);
        ASSERT_TRUE(FramePreviewAll(scene, w, h));
        const TShot shot = Shoot(scene, {0, 1}, w, h);
        EXPECT_TRUE(QRectF(0, 0, w, h).contains(shot.Extent));
        EXPECT_GT(Fill(shot.Extent, w, h), c.MinFill);
        EXPECT_GT(shot.NearestDepth, 2 * kPreviewNearPlane);
        EXPECT_LT(shot.FarthestDepth, scene.GLCamera1.DepthOfView);
        EXPECT_GE((scene.GLCamera1.Position - scene.TargetPoint()).length(),
            kPreviewMinCameraDistance - 1e-6);
        EXPECT_GE(scene.GLCamera1.FocalLength, kPreviewMinFocalLength);
        EXPECT_LE(scene.GLCamera1.FocalLength, kPreviewMaxFocalLength);
    }
}

TEST_F(PreviewFraming, TheWheelBringsATenthOfAMetreToFillTheViewAndBack)
{
    TScObject& obj = Add("small", FacingGrid(9, 9));
    obj.SetScale({0.4 / 3, 0.4 / 3, 0.4 / 3}); // a sheet 0.1 m wide
    TPreviewScene scene;
    scene.RebuildPreview(FProject);
    const TPreviewCamera start = scene.GLCamera1;
    const double w = 300, h = 400;
    const auto fill = [&] { return Fill(Shoot(scene, {0}, w, h).Extent, w, h); };
    EXPECT_LT(fill(), 0.01);
    int notches = 0;
    while (fill() <= 0.5 && notches < 100) {
        scene.ZoomByWheel(120, 1.2);
        ++notches;
        ASSERT_GT(Shoot(scene, {0}, w, h).NearestDepth, kPreviewNearPlane);
    }
    EXPECT_GT(fill(), 0.5);
    // As many notches back return to the start.
    for (int i = 0; i < notches; ++i)
        scene.ZoomByWheel(-120, 1.2);
    EXPECT_LT((scene.GLCamera1.Position - start.Position).length(), 1e-3f);
    EXPECT_NEAR(scene.GLCamera1.FocalLength, start.FocalLength, 1e-3);
    // As far in as the wheel goes, the sheet stays clear of the near plane.
    for (int i = 0; i < notches + 40; ++i)
        scene.ZoomByWheel(120, 1.2);
    EXPECT_NEAR(scene.GLCamera1.Position.length(), kPreviewMinCameraDistance, 1e-5);
    EXPECT_GT(Shoot(scene, {0}, w, h).NearestDepth, kPreviewNearPlane);
    EXPECT_GT(fill(), 1.0);
    // As far out as it goes: the widest lens from the farthest distance.
    for (int i = 0; i < 200; ++i)
        scene.ZoomByWheel(-120, 1.2);
    EXPECT_EQ(scene.GLCamera1.FocalLength, kPreviewMinFocalLength);
    EXPECT_NEAR(scene.GLCamera1.Position.length(), kPreviewMaxCameraDistance, 1e-3);
}

TEST_F(PreviewFraming, PastTheFocalLimitsTheWheelMovesTheCamera)
{
    struct TCase {
        double Focal, Distance, Delta;
        double ExpectedFocal, ExpectedDistance;
    };
    // The rest distance is 20 throughout.
    const TCase cases[] = {
        {300, 20, 120, 360, 20},                          // inside the lens range: as before
        {790, 20, 120, 800, 20 * 800 / 948.0},            // the rest of the step moves in
        {800, 0.3, 120, 800, 0.25},                       // further in
        {800, 0.21, 120, 800, kPreviewMinCameraDistance}, // no nearer than the least distance
        {800, 0.1, 120, 800, 0.1},                        // a target already nearer: no move
        {800, 10, -120, 800, 12},                      // out: back toward the rest distance first
        {800, 19, -120, 800 * 20 / (1.2 * 19), 20},    // then the angle widens
        {500, 10, -120, 500 / 1.2, 10},                // between the limits: only the angle
        {60, 20, -120, 50, 20},                        // down to the widest lens exactly
        {50, 20, -120, 50, 24},                        // out past the widest lens
        {50, 45, -120, 50, kPreviewMaxCameraDistance}, // no farther than the most distance
        {50, 30, 120, 50, 25},                         // in: back toward the rest distance first
        {50, 22, 120, 50 * 1.2 * 20 / 22, 20},         // then the angle narrows
        {800, 0.3, 120 * 1000, 800, kPreviewMinCameraDistance}, // overflow
        {800, 0.3, -120 * 1000, 50, kPreviewMaxCameraDistance}, // underflow
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Focal * 1000 + c.Distance);
        TPreviewScene scene;
        scene.SetHomePoint({1, 2, 3});
        const QVector3D direction = QVector3D(1, -2, 2).normalized();
        scene.GLCamera1.Position = scene.HomePoint() + direction * static_cast<float>(c.Distance);
        scene.GLCamera1.FocalLength = c.Focal;
        scene.ZoomByWheel(c.Delta, 1.2);
        EXPECT_NEAR(scene.GLCamera1.FocalLength, c.ExpectedFocal, 1e-6 * c.ExpectedFocal);
        const QVector3D offset = scene.GLCamera1.Position - scene.HomePoint();
        EXPECT_NEAR(offset.length(), c.ExpectedDistance, 1e-5 * c.ExpectedDistance + 1e-6);
        EXPECT_LT((offset.normalized() - direction).length(), 1e-4f);
    }
}

} // namespace
