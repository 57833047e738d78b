/*
 * Tests how the preview scene turns project objects into meshes, places and turns its camera,
 * picks objects, composes their pictures and carries out requested updates. Most cases fill the
 * fixture's project, build a fresh TPreviewScene with RebuildPreview and then inspect Form(k): the
 * k-th object's mesh, which is child k + 1 after the cube. Picture tests check two things: QImage
 * cache keys, to tell whether a picture was reused or composed again, and single pixels, to check
 * the overlay. The update tests record each form's geometry version and picture key as a baseline,
 * change the project, run one RequestPreviewUpdate / ProcessPreviewUpdate pair and compare against
 * that baseline.
 */
#include "PreviewTestUtil.h"

#include "core/uDbl3D.h"

#include <cmath>
#include <limits>

namespace {

using PreviewScene = TPreviewTest;

// Vertices are stored row by row, VertexColumns to a row, so (r, c) sits at r * VertexColumns + c;
// the caller keeps r and c inside the mesh's rows and columns.
const TPreviewVertex& VertexAt(const TPreviewMesh& mesh, int r, int c)
{
    return mesh.Vertices[static_cast<std::size_t>(r * mesh.VertexColumns + c)];
}

// Maps a vertex from mesh-local coordinates through the mesh's own matrix into root space, which
// is the space ProjectRootPoint takes and the space object world points are compared in.
QVector3D RootPointOf(const TPreviewMesh& mesh, const TPreviewVertex& v)
{
    return mesh.Matrix().map(QVector3D(v.X, v.Y, v.Z));
}

// Tolerance is per axis: both the x and the y difference must be within eps, rather than the
// distance between the points.
bool NearPoint(const QPointF& a, const QPointF& b, double eps)
{
    return std::abs(a.x() - b.x()) <= eps && std::abs(a.y() - b.y()) <= eps;
}

// Eleven objects make the form numbers reach two digits. Names are zero-padded ("GLForm00"), form
// k is child k + 1, and FormCount leaves out the cube.
TEST_F(PreviewScene, ChildrenAreTheCubeThenOneNumberedMeshPerObject)
{
    for (int k = 0; k < 11; ++k)
        Add("p" + std::to_string(k), FacingGrid(3, 3));
    TPreviewScene scene;
    scene.RebuildPreview(FProject);
    ASSERT_EQ(scene.ChildCount(), 12);
    EXPECT_EQ(scene.ChildName(0), "GLCube1");
    EXPECT_EQ(scene.ChildName(1), "GLForm00");
    EXPECT_EQ(scene.ChildName(10), "GLForm09");
    EXPECT_EQ(scene.ChildName(11), "GLForm10");
    for (int k = 0; k < scene.FormCount(); ++k)
        EXPECT_TRUE(scene.Form(k).Visible);
}

// The mesh keeps every Level-th grid point: columns = (width - 1) div Level + 1, and the same for
// rows. Each quad gives two triangles of three indices, so there are (columns - 1) * (rows - 1) *
// 6 indices, and none for a 1 x 1 mesh.
TEST_F(PreviewScene, MeshSizeFollowsViewLevel)
{
    struct TCase {
        int Width, Height, Level, Columns, Rows;
    };
    // For example, 33 wide at level 4 gives 32 div 4 = 8 quads, so 9 columns, and 257 high gives
    // 256 div 4 = 64 quads, so 65 rows.
    const TCase cases[] = {
        {33, 33, 4, 9, 9}, {5, 257, 4, 2, 65}, // (5 - 1) div 4 = 1 quad across
        {33, 33, 1, 33, 33}, {33, 33, 2, 17, 17},
        {4, 6, 2, 2, 3}, // 3 div 2 = 1 quad across, 5 div 2 = 2 up
        {2, 2, 4, 1, 1}, // no whole quad at this level
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height) + " level " +
            std::to_string(c.Level));
        TScPrims prims;
        TScObjects project(prims, false);
        prims.AddLoaded("g", stPlane, FacingGrid(c.Width, c.Height));
        project.AddObject("o", "g", prims.FindByName("g"), stPlane);
        // The view level is read from Settings when the mesh is built, so it must be set before
        // RebuildPreview.
        Settings.ViewLevel = c.Level;
        TPreviewScene scene;
        scene.RebuildPreview(project);
        const TPreviewMesh& mesh = scene.Form(0);
        EXPECT_EQ(mesh.VertexColumns, c.Columns);
        EXPECT_EQ(mesh.VertexRows, c.Rows);
        EXPECT_EQ(mesh.Vertices.size(), static_cast<std::size_t>(c.Columns * c.Rows));
        EXPECT_EQ(
            mesh.Triangles().size(), static_cast<std::size_t>((c.Columns - 1) * (c.Rows - 1) * 6));
    }
}

// Each grid point encodes its row and column, so any misplaced vertex shows. All values are
// multiples of 1/128 and pass the sculpt-step rounding unchanged, which is why exact float
// comparison works.
TEST_F(PreviewScene, VerticesRunFromTheTopGridRowDownAndCarryTheirTexturePlace)
{
    TADbl3D grid;
    NewGrid(grid, 5, 5);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c)
            grid[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = {
                c / 8.0, r / 16.0, (r * 5 + c) / 64.0};
    TScObject& obj = Add("g", grid);
    Settings.ViewLevel = 2;
    TPreviewScene scene;
    scene.RebuildPreview(FProject);
    const TPreviewMesh& mesh = scene.Form(0);
    ASSERT_EQ(mesh.VertexColumns, 3);
    ASSERT_EQ(mesh.VertexRows, 3);
    const TADbl3D& g = obj.Prim().Grid;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            SCOPED_TRACE(std::to_string(r) + "," + std::to_string(c));
            // At level 2 a 5 x 5 grid keeps points 0, 2 and 4. Mesh row 0 comes from grid row 4:
            // mesh row r takes grid row (2 - r) * 2. U and V are the grid column and row over the
            // grid's last index, 4.
            const int row = (2 - r) * 2, col = c * 2;
            const TPreviewVertex& v = VertexAt(mesh, r, c);
            const TDbl3D& p = g[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
            EXPECT_FLOAT_EQ(v.X, static_cast<float>(p[0]));
            EXPECT_FLOAT_EQ(v.Y, static_cast<float>(p[1]));
            EXPECT_FLOAT_EQ(v.Z, static_cast<float>(p[2]));
            EXPECT_FLOAT_EQ(v.U, col / 4.0f);
            EXPECT_FLOAT_EQ(v.V, row / 4.0f);
        }
    // n(r, c) = 3r + c: quad (0, 0) and quad (1, 1).
    const std::vector<std::uint32_t> first(mesh.Triangles().begin(), mesh.Triangles().begin() + 6);
    // Quad (0, 0) has corners n = 0, 1 (top) and 3, 4 (below). It is split into triangles (0, 3,
    // 1) and (1, 3, 4), and the last quad repeats the same pattern shifted by n = 4.
    EXPECT_EQ(first, (std::vector<std::uint32_t>{0, 3, 1, 1, 3, 4}));
    const std::vector<std::uint32_t> last(mesh.Triangles().end() - 6, mesh.Triangles().end());
    EXPECT_EQ(last, (std::vector<std::uint32_t>{4, 7, 5, 5, 7, 8}));
}

TEST_F(PreviewScene, PositionsAreRoundedToSculptStepsHalvesToEven)
{
    struct TCase {
        double In;
        float Out;
    };
    const TCase cases[] = {
        {2.5 / 128.0, 2.0f / 128.0f},
        {3.5 / 128.0, 4.0f / 128.0f},
        {-2.5 / 128.0, -2.0f / 128.0f},
        {0.3, 38.0f / 128.0f},
        {-0.9921875, -0.9921875f},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.In);
        TScPrims prims;
        TScObjects project(prims, false);
        TADbl3D grid;
        NewGrid(grid, 2, 2);
        for (auto& row : grid)
            for (auto& p : row)
                p = {c.In, c.In, c.In};
        prims.AddLoaded("g", stPlane, grid);
        project.AddObject("o", "g", prims.FindByName("g"), stPlane);
        TPreviewScene scene;
        scene.RebuildPreview(project);
        for (const TPreviewVertex& v : scene.Form(0).Vertices) {
            EXPECT_EQ(v.X, c.Out);
            EXPECT_EQ(v.Z, c.Out);
        }
    }
}

// Recompute fills obj.WorldPoints from position, scale and rotation. The mesh, placed by its own
// matrix, must land on those points with rows reversed, since mesh row r is grid row 2 - r for
// this 3-row grid. The yaw of 89.5 degrees sits beside the gimbal pole.
TEST_F(PreviewScene, TransformPlacesTheMeshWhereTheObjectsWorldPointsAre)
{
    struct TCase {
        TDbl3D Position, Scale, EulerDeg;
    };
    const TCase cases[] = {
        {{0, 0, 0}, {2, 2, 2}, {0, 0, 0}},
        {{1, -2, 0.5}, {2, 4, 6}, {30, -50, 120}},
        {{-3, 1, 2}, {0.5, 3, 1}, {-100, 20, -35}},
        {{0, 0, 0}, {1, 1, 1}, {0, 89.5, 0}},
    };
    for (const TCase& c : cases) {
        // Folds the three angles into one number so a failure names its case.
        SCOPED_TRACE(c.EulerDeg[0] + c.EulerDeg[1] * 1000 + c.EulerDeg[2] * 1e6);
        TScPrims prims;
        TScObjects project(prims, false);
        TADbl3D grid;
        NewGrid(grid, 4, 3);
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 4; ++col)
                grid[static_cast<std::size_t>(r)][static_cast<std::size_t>(col)] = {
                    col / 3.0 - 0.5, r * 0.6 - 0.7, (r + col) % 3 * 0.45 - 0.5};
        prims.AddLoaded("g", stPlane, grid);
        TScObject& obj = *project.AddObject("o", "g", prims.FindByName("g"), stPlane);
        obj.Position = c.Position;
        obj.SetScale(c.Scale);
        obj.SetRotation(QuatFromEulerDeg(c.EulerDeg));
        obj.Recompute();
        TPreviewScene scene;
        scene.RebuildPreview(project);
        const TPreviewMesh& mesh = scene.Form(0);
        // The mesh's scale is half the object's scale along each axis compared here, x.
        EXPECT_FLOAT_EQ(mesh.Scale.x(), static_cast<float>(c.Scale[0] / 2));
        // The world mapping stretches the sculpt range by 256/255 and the mesh keeps
        // 1/128 steps; both stay well under 1 % of the size.
        const double eps = 0.01 * std::max({c.Scale[0], c.Scale[1], c.Scale[2]}) + 1e-4;
        for (int r = 0; r < mesh.VertexRows; ++r)
            for (int col = 0; col < mesh.VertexColumns; ++col) {
                const QVector3D p = RootPointOf(mesh, VertexAt(mesh, r, col));
                const TDbl3D& w =
                    obj.WorldPoints[static_cast<std::size_t>(2 - r)][static_cast<std::size_t>(col)];
                EXPECT_NEAR(p.x(), w[0], eps);
                EXPECT_NEAR(p.y(), w[1], eps);
                EXPECT_NEAR(p.z(), w[2], eps);
            }
    }
}

// The root turns local +Z into root +Y and local +Y into root -Z. The default camera sits at root
// (0, 0, 20), so local +Y points away from it.
TEST_F(PreviewScene, RootTurnsLocalZUpAndLocalYAwayFromTheCamera)
{
    const QMatrix4x4 root = TPreviewScene::RootMatrix();
    const auto near3 = [](const QVector3D& a, const QVector3D& b) {
        return (a - b).length() < 1e-6f;
    };
    EXPECT_TRUE(near3(root.map({1, 0, 0}), {1, 0, 0}));
    EXPECT_TRUE(near3(root.map({0, 0, 1}), {0, 1, 0}));
    EXPECT_TRUE(near3(root.map({0, 1, 0}), {0, 0, -1}));
    TPreviewScene scene;
    EXPECT_EQ(scene.GLCamera1.Position, QVector3D(0, 0, 20));
    EXPECT_EQ(scene.GLCamera1.FocalLength, 300.0);
    EXPECT_EQ(scene.GLCamera1.DepthOfView, 100.0);
    // Root +Z is up the screen, +X to the right.
    const QPointF up = scene.ProjectRootPoint({0, 0, 1}, 800, 600);
    const QPointF right = scene.ProjectRootPoint({1, 0, 0}, 800, 600);
    // Screen y grows downward, so a point above the root projects above the middle row, 300.
    EXPECT_LT(up.y(), 300.0);
    EXPECT_NEAR(up.x(), 400.0, 1e-3);
    EXPECT_GT(right.x(), 400.0);
    EXPECT_NEAR(right.y(), 300.0, 1e-3);
}

// The focal length is in viewport pixels: a point at height s, seen from distance d, lies s * f /
// d pixels from the centre. With f = 300, h = 600 and d = 20, s = 20 reaches 300 pixels, the top
// edge.
TEST_F(PreviewScene, FocalLengthGivesTheVerticalFieldOfView)
{
    // The camera is 20 away from the root: a point 20 * h / (2 f) up lies on the top
    // edge of the viewport, whose half-height at that distance it is.
    struct TCase {
        double Focal, Height;
    };
    const TCase cases[] = {{300, 600}, {600, 600}, {300, 300}, {50, 200}, {800, 1000}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Focal);
        TPreviewScene scene;
        scene.GLCamera1.FocalLength = c.Focal;
        const double halfHeight = 20.0 * c.Height / (2.0 * c.Focal);
        const QPointF top =
            scene.ProjectRootPoint({0.0f, 0.0f, static_cast<float>(halfHeight)}, 400, c.Height);
        EXPECT_NEAR(top.y(), 0.0, 1e-3 * c.Height);
        // Square pixels: the same distance to the right spans as many pixels.
        const QPointF side =
            scene.ProjectRootPoint({static_cast<float>(halfHeight), 0.0f, 0.0f}, 400, c.Height);
        EXPECT_NEAR(side.x() - 200.0, c.Height / 2.0, 1e-3 * c.Height);
    }
}

// Each wheel step multiplies the focal length by Factor^(Delta / 120), then clamps it to [50,
// 800]. For example, 240 with 1.5 gives 300 * 2.25 = 675, and -120 with 1.2 gives 250. A non-real
// or NaN factor leaves the focal length as it was, while an infinite one is clamped.
TEST_F(PreviewScene, WheelScalesTheFocalLengthWithinItsLimits)
{
    struct TCase {
        double Start, Delta, Factor, Expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const TCase cases[] = {
        {300, 120, 1.2, 360},
        {300, -120, 1.2, 250},
        {300, 240, 1.5, 675},
        {300, 120 * 30, 1.2, 800},
        {300, -120 * 30, 1.2, 50},
        {790, 120, 1.2, 800},
        {60, -120, 1.2, 50},
        {300, 1e6, 1.2, 800}, // overflows to infinity, still clamped
        {300, 60, -1.0, 300}, // no real result: the step is ignored
        {300, nan, 1.2, 300},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Delta);
        TPreviewScene scene;
        scene.GLCamera1.FocalLength = c.Start;
        scene.ZoomByWheel(c.Delta, c.Factor);
        EXPECT_NEAR(scene.GLCamera1.FocalLength, c.Expected, 1e-9);
    }
}

// The camera starts 20 in front of the root; each case checks the orbit from there and that the
// root stays in the middle of a 400 x 300 view.
TEST_F(PreviewScene, OrbitTurnsAndPitchesAroundTheTarget)
{
    struct TCase {
        double Pitch, Turn;
        QVector3D Expected;
    };
    const TCase cases[] = {
        {0, 90, {20, 0, 0}},
        {0, -90, {-20, 0, 0}},
        {90, 0, {0, -20, 0}},
        {-90, 0, {0, 20, 0}},
        {0, 180, {0, 0, -20}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Pitch * 1000 + c.Turn);
        TPreviewScene scene;
        scene.Orbit(c.Pitch, c.Turn);
        EXPECT_LT((scene.GLCamera1.Position - c.Expected).length(), 1e-3f);
        // Still looking at the root in the middle of the view.
        EXPECT_TRUE(NearPoint(scene.ProjectRootPoint({0, 0, 0}, 400, 300), {200, 150}, 1e-3));
    }
    // Many small steps keep the distance and the view well formed over the poles.
    TPreviewScene scene;
    // 400 steps of 1.7 degrees pitch pass over the poles several times, so the checks below catch
    // drift in distance or aim.
    for (int i = 0; i < 400; ++i)
        scene.Orbit(1.7, -2.3);
    EXPECT_NEAR(scene.GLCamera1.Position.length(), 20.0, 1e-3);
    EXPECT_TRUE(NearPoint(scene.ProjectRootPoint({0, 0, 0}, 400, 300), {200, 150}, 1e-2));
}

TEST_F(PreviewScene, OrbitCirclesAnObjectTarget)
{
    TScObject& obj = Add("a", FacingGrid(3, 3));
    obj.Position = {3, 0, 0};
    TPreviewScene scene;
    scene.RebuildPreview(FProject);
    scene.SetCameraTarget(0);
    // The target is the object's position mapped through the root matrix; x = 3 stays at root (3,
    // 0, 0).
    const QVector3D target = TPreviewScene::RootMatrix().map(QVector3D(3, 0, 0));
    EXPECT_EQ(scene.TargetPoint(), target);
    // Turned towards its target at once, without moving.
    EXPECT_TRUE(NearPoint(scene.ProjectRootPoint({3, 0, 0}, 400, 300), {200, 150}, 1e-3));
    const float distance = (scene.GLCamera1.Position - target).length();
    scene.Orbit(20, 35);
    EXPECT_NEAR((scene.GLCamera1.Position - target).length(), distance, 1e-3);
    EXPECT_TRUE(NearPoint(scene.ProjectRootPoint({3, 0, 0}, 400, 300), {200, 150}, 1e-3));
    // An index that is no child falls back to the root.
    scene.SetCameraTarget(5);
    EXPECT_EQ(scene.CameraTarget(), kPreviewRootTarget);
}

// The objects are scaled 2. "front" sits at local y = -4, which the root maps to +4 toward the
// camera at z = 20, so it is nearest wherever it overlaps "right".
TEST_F(PreviewScene, PickingFindsTheNearestMeshOrTheRoot)
{
    TScObject& left = Add("left", FacingGrid(5, 5));
    TScObject& right = Add("right", FacingGrid(5, 5));
    TScObject& front = Add("front", FacingGrid(5, 5));
    left.Position = {-3, 0, 0};
    right.Position = {3, 0, 0};
    front.Position = {3.5, -4, 0}; // nearer the camera, partly over "right"
    for (int k = 0; k < 3; ++k)
        FProject[k].SetScale({2, 2, 2});
    TPreviewScene scene;
    scene.RebuildPreview(FProject);
    struct TCase {
        QVector3D Point;
        int Expected;
    };
    const TCase cases[] = {
        {{-3, 0, 0}, 0},
        {{-3.7f, 0, 0.7f}, 0},
        {{2.3f, 0, 0}, 1}, // left of "front"'s silhouette
        {{3.5f, -4, 0}, 2},
        {{0, 0, 0}, kPreviewRootTarget}, // between the objects
        {{0, 0, 4}, kPreviewRootTarget},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Expected);
        // PickObject takes pixel coordinates and the viewport size, and returns the form index or
        // kPreviewRootTarget.
        const QPointF p = scene.ProjectRootPoint(c.Point, 400, 300);
        EXPECT_EQ(scene.PickObject(p.x(), p.y(), 400, 300), c.Expected);
    }
    // The top-left corner (1, 1) falls on no mesh, so picking gives the root.
    EXPECT_EQ(scene.PickObject(1, 1, 400, 300), kPreviewRootTarget);
}

TEST_F(PreviewScene, UnselectedObjectsShowTheirOwnPictureDimmedWithFaintBlack)
{
    TScObject& obj = Add("a", FacingGrid(3, 3));
    QImage image(4, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(200, 100, 50, 255));
    image.setPixel(1, 0, qRgba(255, 255, 255, 255));
    image.setPixel(2, 0, qRgba(0, 0, 0, 255));
    image.setPixel(3, 0, qRgba(10, 20, 30, 0));
    // The four pixels are a colour, white, black and a fully transparent pixel, matching the
    // shading cases below.
    obj.Texture.Image = image;
    // Whether selected or not, and in point editing without the selection, the
    // mesh shows the object's picture itself: no copy is made.
    TPreviewScene scene;
    scene.RebuildPreview(FProject);
    // Equal cache keys show the form holds the object's picture without a copy; an unselected
    // object is shown through the Dimmed flag.
    EXPECT_EQ(scene.Form(0).Texture.cacheKey(), image.cacheKey());
    EXPECT_TRUE(scene.Form(0).Dimmed);
    obj.Selected = true;
    scene.UpdatePreviewTexture(FProject, 0);
    EXPECT_EQ(scene.Form(0).Texture.cacheKey(), image.cacheKey());
    EXPECT_FALSE(scene.Form(0).Dimmed);
    obj.Selected = false;
    obj.PointEdit = true;
    obj.PointSelected[1][1] = true;
    EXPECT_EQ(ComposePreviewTexture(obj).cacheKey(), image.cacheKey());

    // What the renderer makes of a dimmed pixel.
    const auto shade = [](int v) { return (v * 247 + 127) / 255; };
    struct TCase {
        QRgb Pixel;
        QRgb Expected;
    };
    const TCase cases[] = {
        {qRgba(200, 100, 50, 255), qRgba(shade(200), shade(100), shade(50), 255)},
        {qRgba(255, 255, 255, 255), qRgba(247, 247, 247, 255)},
        {qRgba(0, 0, 0, 255), qRgba(0, 0, 0, 255)},
        {qRgba(10, 20, 30, 0), qRgba(shade(10), shade(20), shade(30), 8)},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ShadeUnselected(c.Pixel), c.Expected) << std::hex << c.Pixel;
}

// FacingGrid lies in the X-Z plane, so only X and Y of a normal can change, which is why NZ must
// stay 0. Columns 1 and 3 lie beside the ridge, and their normals must tilt to |NX| > 0.4. The
// ridge's end points are checked only for length and NZ.
TEST_F(PreviewScene, VertexNormalsAreTheMeanOfTheTrianglesAroundThem)
{
    // A facing sheet's normals all point along Y (towards or away from the camera:
    // the renderer lights both sides alike); a ridge along the middle column turns
    // the normals beside it towards X, and leaves the ridge's own along Y (inside
    // the sheet, where the triangles around a vertex lie alike on both sides).
    TADbl3D grid = FacingGrid(5, 5);
    // Index [2][1] is the Y coordinate of column 2 in every row, lifting the whole middle column
    // by 0.5.
    for (auto& row : grid)
        row[2][1] = 0.5;
    Add("ridge", grid);
    TPreviewScene scene;
    scene.RebuildPreview(FProject);
    const TPreviewMesh& mesh = scene.Form(0);
    ASSERT_EQ(mesh.Vertices.size(), 25u);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) {
            SCOPED_TRACE(std::to_string(r) + "," + std::to_string(c));
            const TPreviewVertex& v = mesh.Vertices[static_cast<std::size_t>(r * 5 + c)];
            EXPECT_NEAR(v.NX * v.NX + v.NY * v.NY + v.NZ * v.NZ, 1.0, 1e-5);
            EXPECT_NEAR(v.NZ, 0.0, 1e-5);
            if (c == 0 || c == 4 || (c == 2 && r > 0 && r < 4)) {
                EXPECT_NEAR(std::abs(v.NY), 1.0, 1e-5);
            } else if (c != 2) {
                EXPECT_GT(std::abs(v.NX), 0.4);
            }
        }
    // Triangles without area (a cone's tip) give no normal rather than a NaN.
    std::vector<TPreviewVertex> tip(3, TPreviewVertex{0.5f, 0.5f, 0.5f, 0.0f, 0.0f});
    ComputeVertexNormals(tip, {0, 1, 2});
    EXPECT_EQ(tip[0].NX, 0.0f);
    EXPECT_EQ(tip[0].NY, 0.0f);
    EXPECT_EQ(tip[0].NZ, 0.0f);
}

TEST_F(PreviewScene, ObjectsWithoutPictureShowWhite)
{
    TScPrims prims;
    TScObjects project(prims, false);
    prims.AddLoaded("g", stPlane, FacingGrid(3, 3));
    TScObject& obj = *project.AddObject("o", "g", prims.FindByName("g"), stPlane);
    obj.Selected = true;
    obj.PointEdit = true;
    // Without a picture the composed texture is not null and is white at its corner, even for a
    // selected object in point editing.
    const QImage out = ComposePreviewTexture(obj);
    ASSERT_FALSE(out.isNull());
    EXPECT_EQ(out.pixel(0, 0), 0xFFFFFFFFu);
}

// The overlay of a 5 x 5 grid on a white 128 x 128 picture: cells of 32 pixels,
// column i at x = 32 i, row j at y = 32 (4 - j); the special row is 4 - 1 = 3.
class PreviewOverlay : public TPreviewTest {
protected:
    // Selected with point editing on, so ComposePreviewTexture draws the overlay over a plain
    // white picture and every non-white pixel comes from the overlay.
    void SetUp() override
    {
        TPreviewTest::SetUp();
        FObj = &Add("a", FacingGrid(5, 5));
        FObj->Texture.Image = SolidImage(128, 128, 0xFFFFFFFFu);
        FObj->Selected = true;
        FObj->PointEdit = true;
    }
    TScObject* FObj = nullptr;
};

// Opaque ARGB colours of the overlay: line colours per index, silver for hidden lines, and cyan
// and red for point squares.
constexpr QRgb kWhite = 0xFFFFFFFFu, kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu, kBlack = 0xFF000000u,
               kGrey = 0xFF7F7F7Fu, kSilver = 0xFFC0C0C0u, kMagenta = 0xFFFF00FFu,
               kCyan = 0xFF00FFFFu;

// Lines are two pixels wide around x = 32 i or y = 32 (4 - j), and only the inner pixel survives
// at the picture's edges. Columns run red, (hidden) silver, black, grey, blue; rows 4 to 0 run
// blue, magenta, (hidden) silver, grey, red.
TEST_F(PreviewOverlay, LinesTakeTheGridColoursOrSilverWhenHidden)
{
    FObj->ColLines[1] = false;
    FObj->RowLines[2] = false;
    const QImage out = ComposePreviewTexture(*FObj);
    struct TCase {
        int X, Y;
        QRgb Expected;
    };
    const TCase cases[] = {
        // Columns, sampled at y = 16 between the row lines.
        {0, 16, kRed},
        {1, 16, kWhite}, // column 0 has only its right pixel
        {31, 16, kSilver},
        {32, 16, kSilver}, // column 1 hidden
        {63, 16, kBlack},
        {64, 16, kBlack},
        {65, 16, kWhite},
        {95, 16, kGrey},
        {96, 16, kGrey},
        {127, 16, kBlue},
        {126, 16, kWhite}, // the last column has only its left pixel
        // Rows, sampled at x = 16: row 4 at the top, row 0 at the bottom.
        {16, 0, kBlue},
        {16, 1, kWhite},
        {16, 31, kMagenta},
        {16, 32, kMagenta}, // the special row
        {16, 63, kSilver},
        {16, 64, kSilver}, // row 2 hidden
        {16, 95, kGrey},
        {16, 96, kGrey},
        {16, 127, kRed},
        {16, 126, kWhite},
        // Rows are drawn over the columns.
        {0, 0, kBlue},
        {64, 32, kMagenta},
        {127, 127, kRed},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.X) + "," + std::to_string(c.Y));
        EXPECT_EQ(out.pixel(c.X, c.Y), c.Expected);
    }
}

// PointLocked and PointSelected are indexed [row][column]: [1][2] is column 2 at x = 64 and row 1
// at y = 32 * 3 = 96. A locked point gets a 12-pixel cyan square; a selected one gets a 10-pixel
// red square, drawn over the cyan.
TEST_F(PreviewOverlay, LockedAndSelectedPointsGetSquaresClippedToThePicture)
{
    FObj->PointLocked[1][2] = true; // at (64, 96)
    FObj->PointSelected[1][2] = true;
    FObj->PointLocked[3][1] = true;   // at (32, 32)
    FObj->PointSelected[0][0] = true; // at (0, 128): clipped
    FObj->PointLocked[4][4] = true;   // at (128, 0): clipped
    const QImage out = ComposePreviewTexture(*FObj);
    struct TCase {
        int X, Y;
        QRgb Expected;
    };
    // Clipped cases: [0][0] at (0, 128) keeps only red [0, 5) x [123, 128), and [4][4] at (128, 0)
    // keeps only cyan [122, 128) x [0, 6).
    const TCase cases[] = {
        // Red [59, 69) x [91, 101) over cyan [58, 70) x [90, 102).
        {64, 96, kRed},
        {59, 91, kRed},
        {68, 100, kRed},
        {58, 96, kCyan},
        {69, 96, kCyan},
        {66, 101, kCyan},
        {66, 90, kCyan},
        {66, 102, kWhite},
        {70, 100, kWhite},
        {57, 100, kWhite},
        // Locked only: cyan [26, 38) x [26, 38).
        {32, 32, kCyan},
        {26, 26, kCyan},
        {37, 37, kCyan},
        {38, 37, kWhite},
        {37, 25, kWhite},
        // Clipped squares.
        {0, 127, kRed},
        {4, 123, kRed},
        {5, 123, kWhite},
        {2, 122, kWhite},
        {127, 0, kCyan},
        {122, 5, kCyan},
        {121, 5, kWhite},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.X) + "," + std::to_string(c.Y));
        EXPECT_EQ(out.pixel(c.X, c.Y), c.Expected);
    }
}

// The cache key tells reuse from recomposition: it stays the same when nothing changed, and
// changes when point editing starts or a point is locked. Grid point [2][2] is the picture's
// centre (64, 64), so its cyan square shows there.
TEST_F(PreviewScene, TexturesAreComposedAgainOnlyWhenTheirInputsChange)
{
    TScObject& obj = Add("a", FacingGrid(5, 5));
    obj.Texture.Image = SolidImage(128, 128, 0xFF336699u);
    TPreviewScene scene;
    scene.RebuildPreview(FProject);
    const qint64 first = scene.Form(0).Texture.cacheKey();
    scene.UpdatePreviewTexture(FProject, 0);
    EXPECT_EQ(scene.Form(0).Texture.cacheKey(), first);

    obj.Selected = true;
    obj.PointEdit = true;
    scene.UpdatePreviewTexture(FProject, 0);
    const qint64 editing = scene.Form(0).Texture.cacheKey();
    EXPECT_NE(editing, first);
    obj.PointLocked[2][2] = true;
    scene.UpdatePreviewTexture(FProject, 0);
    EXPECT_NE(scene.Form(0).Texture.cacheKey(), editing);
    EXPECT_EQ(scene.Form(0).Texture.pixel(64, 64), kCyan);

    // A picture changed in place is a new picture.
    const qint64 beforePaint = scene.Form(0).Texture.cacheKey();
    // Filling the image in place gives it a new Qt cache key, so the scene composes again. (16,
    // 16) lies between the lines, so the new green shows through.
    obj.Texture.Image->fill(0xFF00FF00u);
    scene.UpdatePreviewTexture(FProject, 0);
    EXPECT_NE(scene.Form(0).Texture.cacheKey(), beforePaint);
    EXPECT_EQ(scene.Form(0).Texture.pixel(16, 16), 0xFF00FF00u);
}

// UpdatePreviewTexture also refreshes DiffuseAlpha. A visible object has 1, and a hidden one takes
// Settings.VisibleObjectAlpha as read at that call, down to 0.
TEST_F(PreviewScene, HiddenObjectsTakeTheVisibleObjectAlpha)
{
    TScObject& obj = Add("a", FacingGrid(3, 3));
    Settings.VisibleObjectAlpha = 0.3;
    TPreviewScene scene;
    scene.RebuildPreview(FProject);
    EXPECT_EQ(scene.Form(0).DiffuseAlpha, 1.0f);
    obj.Visible = false;
    scene.UpdatePreviewTexture(FProject, 0);
    EXPECT_FLOAT_EQ(scene.Form(0).DiffuseAlpha, 0.3f);
    Settings.VisibleObjectAlpha = 0.0;
    scene.UpdatePreviewTexture(FProject, 0);
    EXPECT_EQ(scene.Form(0).DiffuseAlpha, 0.0f);
}

// Settings used by the fixture persist between steps of a test, so a test that changes the view
// level should keep that in mind.
class PreviewUpdates : public TPreviewTest {
protected:
    void SetUp() override
    {
        TPreviewTest::SetUp();
        Prepare();
    }
    // Three objects with pictures of their own, all built into a fresh scene whose
    // camera looks at object 1.
    void Prepare()
    {
        // Clearing the objects and replacing the scene lets each case start from the same three
        // unchanged forms and a fresh baseline.
        FProject.ClearObjects();
        FScene = TPreviewScene();
        for (int k = 0; k < 3; ++k) {
            TScObject& obj = Add("o" + std::to_string(k), FacingGrid(5, 5));
            obj.Texture.Image = SolidImage(128, 128, qRgb(10 * k, 50, 90));
        }
        FScene.RebuildPreview(FProject);
        for (int k = 0; k < 3; ++k) {
            // The baseline that Rebuilt and Repainted compare against.
            FGeometry[k] = FScene.Form(k).GeometryVersion;
            FPicture[k] = FScene.Form(k).Texture.cacheKey();
        }
        // Aiming at object 1 makes a later fall back to the root visible in State.
        FScene.SetCameraTarget(1);
    }
    // Moves every object, repaints every picture and, unless told otherwise, marks
    // every grid changed, so each step shows what it redid.
    void ChangeEverything(bool grids = true)
    {
        for (int k = 0; k < FProject.Count(); ++k) {
            FProject[k].Position = {1.0 + k, 0, 0};
            FProject[k].Texture.Image->fill(qRgb(200, 10 * k, 0));
            // Touch marks the prim's grid changed, which is what makes Meshes and Rebuild build
            // its mesh again.
            if (grids)
                FPrims.FindByName(FProject[k].Prim().FileName)->Touch();
        }
    }
    // ChangeEverything sets x to 1 + k, which is never 0, so a non-zero x means the form took the
    // new position.
    bool Moved(int k) const { return FScene.Form(k).Position.x() != 0.0f; }
    bool Rebuilt(int k) const { return FScene.Form(k).GeometryVersion != FGeometry[k]; }
    bool Repainted(int k) const { return FScene.Form(k).Texture.cacheKey() != FPicture[k]; }
    // Three letters per form ('M' moved, 'B' rebuilt, 'T' repainted, '-' not), then whether the
    // camera target is the root or an object.
    std::string State() const
    {
        std::string s;
        for (int k = 0; k < FScene.FormCount(); ++k)
            s += std::string(Moved(k) ? "M" : "-") + (Rebuilt(k) ? "B" : "-") +
                (Repainted(k) ? "T" : "-") + " ";
        return s + (FScene.CameraTarget() == kPreviewRootTarget ? "root" : "object");
    }

    TPreviewScene FScene;
    std::uint64_t FGeometry[3] = {};
    qint64 FPicture[3] = {};
};

TEST_F(PreviewUpdates, EachKindRedoesItsShare)
{
    struct TCase {
        TPreviewUpdate Kind;
        std::vector<int> Selected;
        int PointEditObject;
        std::string Expected;
    };
    // Textures repaints every form, or only the one point-edit object. Selection moves and
    // repaints the selected forms, repaints the others and resets the target. Active rebuilds and
    // repaints the single selected object only. Meshes and Rebuild redo everything.
    const TCase cases[] = {
        {TPreviewUpdate::Textures, {}, -1, "--T --T --T object"},
        {TPreviewUpdate::Textures, {1}, 1, "--- --T --- object"}, // only the point-edit object
        {TPreviewUpdate::Textures, {0, 1}, 1,
            "--T --T --T object"}, // two selected: no point editing
        {TPreviewUpdate::Selection, {0, 2}, -1, "M-T --T M-T root"},
        {TPreviewUpdate::Active, {2}, -1, "--- --- -BT object"},
        {TPreviewUpdate::Active, {0, 2}, -1, "--- --- --- object"}, // no active object
        {TPreviewUpdate::Meshes, {}, -1, "MBT MBT MBT root"},
        {TPreviewUpdate::Rebuild, {}, -1, "MBT MBT MBT root"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.Kind)) + " " + c.Expected);
        Prepare();
        for (int k : c.Selected)
            FProject[k].Selected = true;
        if (c.PointEditObject >= 0)
            FProject.TogglePointEdit(c.PointEditObject);
        // Called after the Selected flags and point editing are set, and before the changes, so
        // the update sees the new selection.
        FProject.UpdateSelection();
        ChangeEverything();
        FScene.RequestPreviewUpdate(c.Kind);
        // True means something was pending and carried out; afterwards nothing is left pending.
        EXPECT_TRUE(FScene.ProcessPreviewUpdate(FProject));
        EXPECT_EQ(FScene.PendingUpdate(), TPreviewUpdate::None);
        EXPECT_EQ(State(), c.Expected);
    }
}

TEST_F(PreviewUpdates, ALaterRequestReplacesThePendingOne)
{
    EXPECT_FALSE(FScene.ProcessPreviewUpdate(FProject));
    ChangeEverything();
    // Requests are not merged: the Textures request replaces the Rebuild, so only pictures are
    // redone and no form moves.
    FScene.RequestPreviewUpdate(TPreviewUpdate::Rebuild);
    FScene.RequestPreviewUpdate(TPreviewUpdate::Textures);
    EXPECT_EQ(FScene.PendingUpdate(), TPreviewUpdate::Textures);
    EXPECT_TRUE(FScene.ProcessPreviewUpdate(FProject));
    EXPECT_EQ(State(), "--T --T --T object");
    // Nothing pending is left, so processing reports false.
    EXPECT_FALSE(FScene.ProcessPreviewUpdate(FProject));
}

TEST_F(PreviewUpdates, APartialUpdateAfterTheObjectsChangedRebuilds)
{
    // With one object gone the scene's forms no longer match the project, so even an Active update
    // rebuilds everything and resets the target.
    FProject.DeleteObject(2);
    ChangeEverything();
    FScene.RequestPreviewUpdate(TPreviewUpdate::Active);
    EXPECT_TRUE(FScene.ProcessPreviewUpdate(FProject));
    EXPECT_EQ(FScene.FormCount(), 2);
    EXPECT_EQ(State(), "MBT MBT root");

    Add("extra", FacingGrid(3, 3));
    FScene.RequestPreviewUpdate(TPreviewUpdate::Textures);
    // The added object also makes a Textures update rebuild, giving three forms; the new 3 x 3
    // grid has 3 columns.
    FScene.ProcessPreviewUpdate(FProject);
    ASSERT_EQ(FScene.FormCount(), 3);
    EXPECT_EQ(FScene.Form(2).VertexColumns, 3);
}

TEST_F(PreviewUpdates, MeshesAreBuiltAgainOnlyWhenWhatTheyShowChanged)
{
    // Moved objects with unchanged grids keep their meshes, whatever the kind.
    for (const TPreviewUpdate kind : {TPreviewUpdate::Meshes, TPreviewUpdate::Rebuild}) {
        SCOPED_TRACE(static_cast<int>(kind));
        Prepare();
        ChangeEverything(false);
        FScene.RequestPreviewUpdate(kind);
        FScene.ProcessPreviewUpdate(FProject);
        // Moves and new pictures are applied, but GeometryVersion stays, since no grid was
        // touched.
        EXPECT_EQ(State(), "M-T M-T M-T root");
    }
    // One grid changed: only its mesh.
    Prepare();
    FPrims.FindByName(FProject[1].Prim().FileName)->Touch();
    FScene.RequestPreviewUpdate(TPreviewUpdate::Meshes);
    FScene.ProcessPreviewUpdate(FProject);
    EXPECT_EQ(State(), "--- -B- --- root");
    // The view level changes every mesh.
    Prepare();
    Settings.ViewLevel = 2;
    FScene.RequestPreviewUpdate(TPreviewUpdate::Meshes);
    FScene.ProcessPreviewUpdate(FProject);
    // A view-level change builds every mesh again but does not repaint or move any form.
    EXPECT_EQ(State(), "-B- -B- -B- root");
    // A rebuild after the first object went takes the others' meshes and pictures
    // from where they stood.
    Prepare();
    FProject.DeleteObject(0);
    FScene.RequestPreviewUpdate(TPreviewUpdate::Rebuild);
    FScene.ProcessPreviewUpdate(FProject);
    ASSERT_EQ(FScene.FormCount(), 2);
    for (int k = 0; k < 2; ++k) {
        // After object 0 is deleted, form k shows old object k + 1 and keeps that object's
        // geometry version and picture key, so nothing was built or composed again.
        EXPECT_EQ(FScene.Form(k).GeometryVersion, FGeometry[k + 1]);
        EXPECT_EQ(FScene.Form(k).Texture.cacheKey(), FPicture[k + 1]);
    }
}

} // namespace
