/*
 * Tests the sculpted object TScObject and the free functions used with it. The areas covered are
 * defaults and reset, seam-aware point selection, scale and rotation handling, world transforms,
 * bounding boxes, face normals and front-surface marks, editing a point from the screen,
 * rescaling, bounds, the labelled grid image, texture rendering with its on-disk cache, and XML
 * output. The ScObject fixture builds each object on a fresh prim stored in FPrims and keeps
 * ownership in FObjects. ScObjectTexture adds a temporary folder holding a red and blue PNG.
 * Front-surface marks depend on the current view side, so tests call SelectSide before Recompute
 * or ProjectToView.
 */
#include "ProjectTestUtil.h"

#include "project/uTextureCache.h"
#include "sculptfiles/uScFileName.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cmath>
#include <numbers>
#include <random>

namespace {

// Fixture that owns prims and objects for one test, so objects made by Make stay alive until the
// fixture is destroyed.
class ScObject : public TProjectTest {
protected:
    // A new object on a fresh prim of FPrims.
    TScObject& Make(TStitchType type, int width = 33, int height = 33, bool withImage = false)
    {
        // A unique name gives every Make call its own prim, so edits to one object's grid never
        // reach another object.
        TScPrim& prim = LoadedPrim(FPrims, FPrims.UniqueName("p"), type, TestGrid(width, height));
        FObjects.push_back(
            std::make_unique<TScObject>("Obj", withImage, TScPrimHold::Take(FPrims, prim)));
        // The reference stays valid when FObjects grows, because the vector moves only the
        // unique_ptrs and never the objects they point to.
        return *FObjects.back();
    }

    // Holds the prims that the objects take through TScPrimHold::Take, so it must outlive every
    // object in FObjects.
    TScPrims FPrims;
    std::vector<std::unique_ptr<TScObject>> FObjects; // declared after FPrims: freed first
};

// Counts the raw true flags in PointSelected. Unlike SelPointCount, this counts a seam vertex once
// per grid copy, which lets tests tell the two counts apart.
int CountSelected(const TScObject& o)
{
    int n = 0;
    for (const auto& row : o.PointSelected)
        for (bool b : row)
            n += b ? 1 : 0;
    return n;
}

TEST_F(ScObject, NewObjectDefaults)
{
    // A sphere 33 wide and 17 high has 17 rows of 33 world points and 16 by 32 face cells, one
    // fewer each way. Its grid image is 32 pixels per cell: (33-1)*32 = 1024 by (17-1)*32 = 512.
    TScObject& o = Make(stSphere, 33, 17, true);
    EXPECT_TRUE(o.Archived);
    EXPECT_TRUE(o.Visible);
    EXPECT_FALSE(o.Locked);
    EXPECT_FALSE(o.PointEdit);
    EXPECT_FALSE(o.Selected);
    EXPECT_EQ(o.SelPointCount, 0);
    EXPECT_EQ(o.Scale, (TDbl3D{1, 1, 1}));
    EXPECT_EQ(o.Position, (TDbl3D{0, 0, 0}));
    EXPECT_EQ(o.Rotation, kIdentityQuat);
    EXPECT_EQ(o.InvRotation, kIdentityQuat);
    EXPECT_EQ(o.WorldPoints.size(), 17u);
    EXPECT_EQ(o.WorldPoints[0].size(), 33u);
    EXPECT_EQ(o.FaceNormals().size(), 16u);
    EXPECT_EQ(o.FaceNormals()[0].size(), 32u);
    EXPECT_EQ(o.ColLines, TELine(33, true));
    EXPECT_EQ(o.RowLines, TELine(17, true));
    EXPECT_EQ(CountSelected(o), 0);
    ASSERT_TRUE(o.Texture.Image.has_value());
    EXPECT_EQ(o.Texture.Image->size(), QSize(1024, 512));
    EXPECT_EQ(o.Texture.RepeatU, 1.0);
    // The default for withImage is false, and an object made that way carries no texture image at
    // all.
    EXPECT_FALSE(Make(stSphere).Texture.Image.has_value());
}

TEST_F(ScObject, ResetRestoresDefaultsButNotSelectionCountsOrArchived)
{
    // Sets state that Reset should clear, then state it should keep: Archived and SelPointCount.
    TScObject& o = Make(stPlane, 5, 5);
    o.Archived = false;
    o.PointSelected[1][1] = true;
    // UpdatePointSelection recounts SelPointCount to 1 here, which makes the value that Reset
    // leaves behind observable.
    o.UpdatePointSelection();
    o.PointLocked[2][2] = true;
    o.Locked = o.Selected = true;
    o.Position = {1, 2, 3};
    o.SetRotation(QuatFromEulerDeg({10, 20, 30}));
    o.Texture.RepeatU = 3;
    o.ColLines[1] = false;
    o.Reset();
    EXPECT_FALSE(o.Archived);
    EXPECT_EQ(o.SelPointCount, 1); // left alone, as the selection count follows the next update
    EXPECT_EQ(CountSelected(o), 0);
    EXPECT_FALSE(o.PointLocked[2][2]);
    EXPECT_FALSE(o.Locked || o.Selected);
    EXPECT_EQ(o.Position, (TDbl3D{0, 0, 0}));
    // Rotation is checked only by its first three components, and with a tolerance rather than
    // exact equality.
    EXPECT_TRUE(Near3({o.Rotation[0], o.Rotation[1], o.Rotation[2]}, {0, 0, 0}));
    EXPECT_EQ(o.Texture.RepeatU, 1.0);
    EXPECT_TRUE(o.ColLines[1]);
}

// One seam case. Select holds the raw flags set before UpdatePointSelection, Count is the
// SelPointCount expected afterwards, AlsoSelected lists the seam copies the update must set as
// well, and NotSelected lists flags that must stay false.
struct TSeamCase {
    const char* Name;
    TStitchType Type;
    std::vector<std::pair<int, int>> Select; // (row, col)
    int Count;
    std::vector<std::pair<int, int>> AlsoSelected;
    std::vector<std::pair<int, int>> NotSelected;
};

TEST_F(ScObject, SeamSelectionCounts)
{
    // On a 33 by 33 grid, a sphere joins the whole of row 0, the whole of row 32, and column 0
    // with column 32. A torus joins rows 0 and 32 as well as columns 0 and 32, so one corner
    // brings in all four corners. A cylinder joins only the columns, so its end rows stay apart. A
    // plane joins nothing, so three corners count 3.
    const TSeamCase cases[] = {
        {"sphere pole row", stSphere, {{0, 5}}, 1, {{0, 0}, {0, 32}, {0, 17}}, {{1, 5}}},
        {"sphere seam", stSphere, {{5, 0}}, 1, {{5, 32}}, {{5, 1}, {4, 0}}},
        {"sphere south pole", stSphere, {{32, 7}}, 1, {{32, 0}, {32, 32}}, {{0, 0}}},
        {"sphere seam and pole", stSphere, {{5, 32}, {0, 3}}, 2, {{5, 0}, {0, 9}}, {}},
        {"torus corner", stTorus, {{0, 32}}, 1, {{0, 0}, {32, 0}, {32, 32}}, {{1, 0}}},
        {"torus rows", stTorus, {{32, 5}}, 1, {{0, 5}}, {{0, 6}}},
        {"cylinder seam", stCylinder, {{0, 32}}, 1, {{0, 0}}, {{32, 0}, {32, 32}}},
        {"cylinder rows open", stCylinder, {{32, 3}, {0, 3}}, 2, {}, {{1, 3}}},
        {"plane no seams", stPlane, {{0, 0}, {0, 32}, {32, 0}}, 3, {}, {{32, 32}}},
    };
    for (const TSeamCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TScObject& o = Make(c.Type);
        // Only the raw flags are set here. UpdatePointSelection must follow to spread them to seam
        // copies and to recount.
        for (auto [r, col] : c.Select)
            o.PointSelected[static_cast<std::size_t>(r)][static_cast<std::size_t>(col)] = true;
        o.UpdatePointSelection();
        EXPECT_EQ(o.SelPointCount, c.Count);
        for (auto [r, col] : c.AlsoSelected)
            EXPECT_TRUE(o.PointSelected[static_cast<std::size_t>(r)][static_cast<std::size_t>(col)])
                << r << "," << col;
        for (auto [r, col] : c.NotSelected)
            EXPECT_FALSE(
                o.PointSelected[static_cast<std::size_t>(r)][static_cast<std::size_t>(col)])
                << r << "," << col;
    }
}

TEST_F(ScObject, SelectAllCountsEachSeamVertexOnce)
{
    // A sphere's distinct vertices: one per pole plus 31 rows of 32 (994, the
    // vertex count of a 33 x 33 sphere mesh).
    const std::pair<TStitchType, int> cases[] = {
        {stSphere, 994}, {stTorus, 1024}, {stCylinder, 1056}, {stPlane, 1089}};
    // Each distinct vertex counts once. A torus gives 32 x 32 = 1024 with both seams merged, a
    // cylinder 33 rows of 32 = 1056, and a plane 33 x 33 = 1089.
    for (auto [type, count] : cases) {
        SCOPED_TRACE(type);
        TScObject& o = Make(type);
        o.SelectAllPoints(true);
        EXPECT_EQ(o.SelPointCount, count);
        // Deselecting clears the raw flags as well as the count, including the seam copies that
        // selecting had set.
        o.SelectAllPoints(false);
        EXPECT_EQ(o.SelPointCount, 0);
        EXPECT_EQ(CountSelected(o), 0);
    }
}

TEST_F(ScObject, SphereSouthPoleIsTheLastVertexCounted)
{
    // Any column of the south pole row stands for the whole pole. Selecting column 4 is still
    // expected to report row 32, column 0.
    TScObject& o = Make(stSphere);
    o.PointSelected[32][4] = true;
    o.UpdatePointSelection();
    EXPECT_EQ(o.SelRow, 32);
    EXPECT_EQ(o.SelCol, 0);
}

TEST_F(ScObject, GetSelectedPoint)
{
    // GetSelectedPoint returns a prim grid point, not a world point, and only when exactly one
    // vertex is selected. With none or two selected it returns zero.
    TScObject& o = Make(stPlane, 5, 4);
    EXPECT_EQ(o.GetSelectedPoint(), (TDbl3D{0, 0, 0}));
    o.PointSelected[2][3] = true;
    o.UpdatePointSelection();
    // Row 2, column 3 of the prim's grid, read before any transform is applied.
    EXPECT_EQ(o.GetSelectedPoint(), o.Prim().Grid[2][3]);
    EXPECT_NE(o.GetSelectedPoint(), (TDbl3D{0, 0, 0}));
    o.PointSelected[1][1] = true;
    o.UpdatePointSelection();
    EXPECT_EQ(o.SelPointCount, 2);
    EXPECT_EQ(o.GetSelectedPoint(), (TDbl3D{0, 0, 0}));
}

TEST_F(ScObject, SetScaleClamps)
{
    struct TCase {
        TDbl3D In, Out;
    };
    // Each axis is held to the range 0.01 to 10. So 0 and -3 and 0.005 become 0.01, while 20 and
    // 10.5 become 10. A NaN axis ends up at 0.01.
    const TCase cases[] = {{{0, 20, 5}, {0.01, 10, 5}}, {{-3, 0.01, 10}, {0.01, 0.01, 10}},
        {{0.005, 10.5, std::nan("")}, {0.01, 10, 0.01}}};
    TScObject& o = Make(stPlane, 3, 3);
    for (const TCase& c : cases) {
        o.SetScale(c.In);
        EXPECT_EQ(o.Scale, c.Out);
        // Recompute clamps a scale that was set directly.
        o.Scale = c.In;
        // Assigning Scale directly skips SetScale, so this checks that Recompute applies the same
        // clamp.
        o.Recompute();
        EXPECT_EQ(o.Scale, c.Out);
    }
}

TEST_F(ScObject, SetRotationKeepsInverse)
{
    TScObject& o = Make(stPlane, 3, 3);
    const TDblQuat q = QuatFromEulerDeg({30, -45, 60});
    o.SetRotation(q);
    EXPECT_EQ(o.Rotation, q);
    // The inverse is expected to be exactly the conjugate, bit for bit, which holds for unit
    // quaternions.
    EXPECT_EQ(o.InvRotation, QuatConjugate(q));
}

TEST_F(ScObject, TransformsOfGridCorners)
{
    // By the local-point formula used later, a grid value of 1 maps to +1 and lo maps to -1. So lo
    // is kSculptMin, and the grid spans 255/128.
    constexpr double lo = -127.0 / 128.0;
    struct TCase {
        const char* Name;
        TDbl3D Position, Scale;
        TDblQuat Rotation;
        TDbl3D GridPoint, World;
    };
    const TDblQuat z90 = QuatFromAxisAngle({0, 0, 1}, std::numbers::pi / 2);
    // Worked example for "centre": (1/256 + 127/128) / (255/256) - 1 = 0. Worked example for
    // "moved and sized": local (1, -2, 3) plus position (1, 2, 3) gives (2, 0, 6). Worked example
    // for "turned bottom": local (-1, -2, -3) turns to (2, -1, -3), plus position gives (3, 1, 0).
    const TCase cases[] = {
        {"top corner", {0, 0, 0}, {2, 2, 2}, kIdentityQuat, {1, 1, 1}, {1, 1, 1}},
        {"bottom corner", {0, 0, 0}, {2, 2, 2}, kIdentityQuat, {lo, lo, lo}, {-1, -1, -1}},
        {"centre", {0, 0, 0}, {2, 2, 2}, kIdentityQuat, {1.0 / 256, 1.0 / 256, 1.0 / 256},
            {0, 0, 0}},
        {"moved and sized", {1, 2, 3}, {2, 4, 6}, kIdentityQuat, {1, lo, 1}, {2, 0, 6}},
        // 90 degrees about Z: local (1, 2, 3) turns to (-2, 1, 3).
        {"turned", {1, 2, 3}, {2, 4, 6}, z90, {1, 1, 1}, {-1, 3, 6}},
        {"turned bottom", {1, 2, 3}, {2, 4, 6}, z90, {lo, lo, lo}, {3, 1, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TScObject& o = Make(stPlane, 3, 3);
        // The prim's grid is edited in place. The next Recompute reads the new value.
        o.Prim().Grid[1][1] = c.GridPoint;
        o.Position = c.Position;
        o.Scale = c.Scale;
        // SetRotation is used instead of assigning Rotation, so that InvRotation follows.
        o.SetRotation(c.Rotation);
        o.Recompute();
        EXPECT_TRUE(Near3(o.WorldPoints[1][1], c.World))
            << o.WorldPoints[1][1][0] << " " << o.WorldPoints[1][1][1] << " "
            << o.WorldPoints[1][1][2];
    }
}

TEST_F(ScObject, BoxCornersByBits)
{
    TScObject& o = Make(stPlane, 3, 3);
    o.Position = {1, 0, 0};
    o.Scale = {2, 4, 6};
    // The box corners are expected at Position ± Scale/2 on each axis: X from 0 to 2, Y from -2 to
    // 2, Z from -3 to 3. The grid's own points play no part.
    o.Recompute();
    EXPECT_TRUE(Near3(o.BoxCorners[0], {0, -2, -3}));
    EXPECT_TRUE(Near3(o.BoxCorners[7], {2, 2, 3}));
    EXPECT_TRUE(Near3(o.BoxCorners[4], {2, -2, -3})); // bit 2: X high
    EXPECT_TRUE(Near3(o.BoxCorners[2], {0, 2, -3}));  // bit 1: Y high
    EXPECT_TRUE(Near3(o.BoxCorners[1], {0, -2, 3}));  // bit 0: Z high
    SelectSide(0);
    // ScreenBox is filled only by ProjectToView, after a side has been chosen.
    o.ProjectToView();
    EXPECT_EQ(o.ScreenBox[1], (TDbl2D{0, -3}));
}

// A flat grid in the XY plane, columns along +X and rows along +Y.
TADbl3D FlatGrid(int width, int height)
{
    // Points spread evenly from -0.8 to 0.8 in X and Y, with Z at 0. For width 4 the columns sit
    // at -0.8, -0.267, 0.267 and 0.8. The width and height must each be at least 2, because each
    // is divided by its value minus one.
    TADbl3D g;
    NewGrid(g, width, height);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            g[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = {
                -0.8 + 1.6 * c / (width - 1), -0.8 + 1.6 * r / (height - 1), 0.0};
    return g;
}

TEST_F(ScObject, FaceNormalsAndFrontSurface)
{
    TScPrim& prim = LoadedPrim(FPrims, "flat", stPlane, FlatGrid(4, 3));
    TScObject o("flat", false, TScPrimHold::Take(FPrims, prim));
    // Every cell of the flat grid is expected to have the unit normal +Z.
    for (const auto& row : o.FaceNormals())
        for (const TDbl3D& n : row)
            EXPECT_TRUE(Near3(n, {0, 0, 1}));
    struct TCase {
        int Side;
        bool Front;
    };
    // For the +Z normals, side 5 is expected to mark every point and sides 2 and 0 none, so
    // marking follows the normal's direction and not just its axis.
    for (TCase c : {TCase{5, true}, TCase{2, false}, TCase{0, false}}) {
        SCOPED_TRACE(c.Side);
        SelectSide(c.Side);
        o.ProjectToView();
        for (const auto& row : o.SurfacePoints)
            for (bool b : row)
                EXPECT_EQ(b, c.Front);
    }
}

// The world points and cell normals are computed two at a time with shared edges;
// they must equal, bit for bit, the plain formulas: the normalised grid point
// scaled, rotated by q * v * conj(q) and moved, and per cell the normalised sum of
// the two triangle normals. Odd and even widths (a lone last cell or point), a
// collapsed row and a repeated point (zero edges) are included.
TEST_F(ScObject, WorldPointsAndNormalsEqualThePlainFormulas)
{
    // Widths 2, 5 and 8 give 1, 4 and 7 cells per row, which covers a lone last cell in a
    // computation that works in pairs.
    for (const int width : {2, 5, 8}) {
        SCOPED_TRACE(width);
        TADbl3D g = TestGrid(width, 4);
        // Collapses row 1 to a single point, so the cells on either side of it have zero-length
        // edges.
        for (auto& p : g[1])
            p = g[1][0];
        g[2][1] = g[2][0];
        TScPrim& prim = LoadedPrim(FPrims, FPrims.UniqueName("p"), stPlane, g);
        TScObject o("o", false, TScPrimHold::Take(FPrims, prim));
        o.Position = {0.25, -1.5, 3.0};
        o.SetScale({0.5, 3.0, 1.25});
        o.SetRotation(QuatFromEulerDeg({31.0, -47.0, 112.0}));
        o.Recompute();
        for (std::size_t r = 0; r < g.size(); ++r)
            for (std::size_t c = 0; c < g[r].size(); ++c) {
                TDbl3D local;
                for (std::size_t i = 0; i < 3; ++i)
                    local[i] =
                        ((g[r][c][i] - kSculptMin) / (255.0 / 256.0) - 1.0) * o.Scale[i] / 2.0;
                const TDbl3D world = AddDbl3D(QuatRotate(local, o.Rotation), o.Position);
                // Exact equality, so a rearranged computation must give the same rounding as the
                // plain formula.
                EXPECT_EQ(o.WorldPoints[r][c], world) << r << "," << c;
            }
        // Objects sharing the prim take its points mapped to -1 .. 1 from one
        // computation, and get the same bits.
        std::vector<TDbl3D> unit;
        // UnitGrid maps the prim's points to -1 .. 1 once. Recompute(&unit) then uses those shared
        // points instead of recomputing them per object.
        TScObject::UnitGrid(g, unit);
        TScObject sharer("s", false, TScPrimHold::Take(FPrims, prim));
        sharer.Position = o.Position;
        sharer.SetScale(o.Scale);
        sharer.SetRotation(o.Rotation);
        sharer.Recompute(&unit);
        EXPECT_EQ(sharer.WorldPoints, o.WorldPoints);
        EXPECT_EQ(sharer.FaceNormals(), o.FaceNormals());
        EXPECT_EQ(sharer.BoxCorners, o.BoxCorners);

        // The normals may round differently in the last bits, no more: the zero
        // normals of the collapsed cells stay zero, and every side of the view
        // marks the corners the plain normals mark.
        const TADbl3D& w = o.WorldPoints;
        const TADbl3D normals = o.FaceNormals();
        // One normal per cell, so each dimension is one less than the point grid.
        TADbl3D plain(w.size() - 1, std::vector<TDbl3D>(w[0].size() - 1));
        for (std::size_t r = 0; r + 1 < w.size(); ++r)
            for (std::size_t c = 0; c + 1 < w[r].size(); ++c) {
                // The cell is split along the diagonal from (r, c) to (r+1, c+1). The sum of the
                // two triangle normals is normalised into the cell normal.
                const TDbl3D t1 = TriangleNormal(w[r][c], w[r][c + 1], w[r + 1][c + 1]);
                const TDbl3D t2 = TriangleNormal(w[r + 1][c + 1], w[r + 1][c], w[r][c]);
                plain[r][c] = NormalizeDbl3D(AddDbl3D(t1, t2));
                for (std::size_t i = 0; i < 3; ++i)
                    EXPECT_NEAR(normals[r][c][i], plain[r][c][i], 1e-15) << r << "," << c;
                // A zero plain normal belongs to a collapsed cell. There the object's normal must
                // be exactly zero too, not a tiny vector that could point either way.
                if (plain[r][c] == TDbl3D{0.0, 0.0, 0.0}) {
                    EXPECT_EQ(normals[r][c], plain[r][c]) << r << "," << c;
                }
            }
        for (int side = 0; side < kViewSideCount; ++side) {
            SelectSide(side);
            // A cell faces the viewer when its normal's dot product with ViewDirection is strictly
            // positive. Such a cell marks all four of its corners.
            TAT3B marks(w.size(), std::vector<bool>(w[0].size(), false));
            for (std::size_t r = 0; r < plain.size(); ++r)
                for (std::size_t c = 0; c < plain[r].size(); ++c)
                    if (DotDbl3D(ViewDirection(), plain[r][c]) > 0.0)
                        marks[r][c] = marks[r][c + 1] = marks[r + 1][c] = marks[r + 1][c + 1] =
                            true;
            // Recompute and ProjectToView must each produce the same marks on their own.
            o.Recompute();
            EXPECT_EQ(o.SurfacePoints, marks) << "side " << side;
            o.ProjectToView();
            EXPECT_EQ(o.SurfacePoints, marks) << "side " << side;
        }
    }
}

// Recompute and ProjectToView decide which cells face the viewer without the unit
// normals; on a bumpy surface whose facing cells come in runs of every length,
// also across the words in which runs are collected, on rows with a lone last
// cell, and with cells seen edge-on, they must mark the corners of exactly the
// cells whose unit normal faces the viewer.
TEST_F(ScObject, FrontSurfaceIsWhereTheUnitNormalsFaceTheViewer)
{
    // A fixed seed keeps the bumps, and so the expected runs of facing cells, the same on every
    // run.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> bump(-0.3, 0.3);
    // Widths 130 and 131 give 129 and 130 cells per row, one odd and one even, with rows long
    // enough for runs to span the words in which they are collected.
    for (const int width : {130, 131}) {
        SCOPED_TRACE(width);
        TADbl3D g = FlatGrid(width, 6);
        for (std::size_t r = 0; r < g.size(); ++r)
            for (std::size_t c = 0; c < g[r].size(); ++c)
                if (r != 2) // one row stays flat: its cells are edge-on from four sides
                    g[r][c][2] = std::sin(0.07 * static_cast<double>(c * (r + 1))) * 0.4 +
                        (c % 9 == 0 ? bump(random) : 0.0);
        // Row 3 takes row 2's flat height, so the cells between rows 2 and 3 are level and seen
        // edge-on from sides looking along the surface.
        for (auto& p : g[3])
            p[2] = g[2][0][2];
        TScPrim& prim = LoadedPrim(FPrims, FPrims.UniqueName("b"), stPlane, g);
        TScObject o("o", false, TScPrimHold::Take(FPrims, prim));
        // A 90-degree turn about Z swaps the roles of X and Y in world space, so the marking
        // cannot depend on the grid's own axes.
        o.SetRotation(QuatFromEulerDeg({0.0, 0.0, 90.0}));
        for (int side = 0; side < kViewSideCount; ++side) {
            SCOPED_TRACE(side);
            SelectSide(side);
            o.Recompute();
            const TADbl3D normals = o.FaceNormals();
            TAT3B marks(g.size(), std::vector<bool>(g[0].size(), false));
            int facing = 0;
            for (std::size_t r = 0; r < normals.size(); ++r)
                for (std::size_t c = 0; c < normals[r].size(); ++c)
                    if (FacesViewer(normals[r][c])) {
                        ++facing;
                        marks[r][c] = marks[r][c + 1] = marks[r + 1][c] = marks[r + 1][c + 1] =
                            true;
                    }
            EXPECT_EQ(o.SurfacePoints, marks);
            // The sides looking along the surface see runs of it, and miss others.
            if (CurrentSide.AxisDepth != 2) {
                EXPECT_GT(facing, 0);
                EXPECT_LT(facing, static_cast<int>(normals.size() * normals[0].size()));
            }
            // Another side is made current, and the earlier side is passed explicitly. The marks
            // must follow the side that was passed, not the current one.
            SelectSide((side + 1) % kViewSideCount);
            o.ProjectToView(ViewSideOf(static_cast<TViewSideId>(side)));
            EXPECT_EQ(o.SurfacePoints, marks);
        }
    }
}

TEST_F(ScObject, FrontSurfaceMergesAcrossTheSeam)
{
    // Columns 0..2 run along +X; the cylinder's stitching brings column 3 back onto
    // column 0, which turns the last cell of every row away from a viewer above.
    TADbl3D g = FlatGrid(4, 3);
    // Column 3 is folded back onto column 0, so the last cell of each row runs in -X and its
    // normal points the other way from the rest.
    for (auto& row : g)
        row[3] = row[0];
    // No Recompute or ProjectToView follows. The objects built below are expected to mark their
    // front surface in the constructor, using this side.
    SelectSide(5);
    struct TCase {
        TStitchType Type;
        bool LastColumn;
    };
    // On a plane, column 3 touches only the turned-away cell, so it stays unmarked. On a cylinder
    // it is stitched to column 0 and takes that column's mark.
    for (TCase c : {TCase{stPlane, false}, TCase{stCylinder, true}}) {
        SCOPED_TRACE(c.Type);
        TScPrim& prim = LoadedPrim(FPrims, FPrims.UniqueName("seam"), c.Type, g);
        TScObject o("seam", false, TScPrimHold::Take(FPrims, prim));
        for (const auto& row : o.SurfacePoints) {
            EXPECT_TRUE(row[0] && row[1] && row[2]);
            EXPECT_EQ(row[3], c.LastColumn);
        }
    }
}

TEST_F(ScObject, FrontSurfaceSeamRulesHoldForEveryType)
{
    for (TStitchType type : {stSphere, stTorus, stCylinder}) {
        SCOPED_TRACE(type);
        for (int side = 0; side < kViewSideCount; ++side) {
            TScObject& o = Make(type, 9, 7);
            SelectSide(side);
            o.ProjectToView();
            const TAT3B& s = o.SurfacePoints;
            for (const auto& row : s)
                EXPECT_EQ(row.front(), row.back());
            if (type == stSphere) {
                for (std::size_t r : {std::size_t{0}, s.size() - 1}) {
                    // Each sphere pole row is one vertex, so every entry in it must equal the
                    // first one.
                    EXPECT_EQ(std::count(s[r].begin(), s[r].end(), s[r][0]),
                        static_cast<long>(s[r].size()));
                }
            }
            if (type == stTorus) {
                // A torus also joins its first and last rows, so those two rows must match entry
                // for entry.
                EXPECT_EQ(s.front(), s.back());
            }
        }
    }
}

TEST_F(ScObject, SetPointFromScreenRoundTripsOnEverySide)
{
    for (int side = 0; side < kViewSideCount; ++side) {
        SCOPED_TRACE(side);
        SelectSide(side);
        TScObject& o = Make(stPlane, 5, 5);
        o.Position = {0.3, -0.2, 0.5};
        o.Scale = {2, 3, 4};
        o.SetRotation(QuatFromEulerDeg({15, -30, 40}));
        o.Recompute();
        const TDbl3D before = o.WorldPoints[2][3];
        TDbl2D target = o.ScreenPoints[2][3];
        // The screen point is shifted and written back. SetPointFromScreen then moves the grid
        // point so that the next Recompute projects it onto the target, while the world depth
        // along the side's depth axis stays the same.
        target[0] += 0.125;
        target[1] -= 0.25;
        o.ScreenPoints[2][3] = target;
        o.SetPointFromScreen(2, 3);
        o.Recompute();
        EXPECT_NEAR(o.ScreenPoints[2][3][0], target[0], 1e-12);
        EXPECT_NEAR(o.ScreenPoints[2][3][1], target[1], 1e-12);
        EXPECT_NEAR(o.WorldPoints[2][3][static_cast<std::size_t>(CurrentSide.AxisDepth)],
            before[static_cast<std::size_t>(CurrentSide.AxisDepth)], 1e-12);
        // Out-of-range indices change nothing.
        const TADbl3D grid = o.Prim().Grid;
        // Row 5 is one past the end of the 5 by 5 grid, and column -1 is below its start. Both
        // calls must leave the grid untouched.
        o.SetPointFromScreen(5, 0);
        o.SetPointFromScreen(0, -1);
        EXPECT_EQ(o.Prim().Grid, grid);
    }
}

TEST_F(ScObject, RescaleToRangeKeepsTheWorldShape)
{
    TADbl3D g = FlatGrid(5, 5);
    for (auto& row : g)
        for (TDbl3D& p : row)
            p = {p[0] * 0.3 + 0.2, p[1], p[2] + 0.1 * p[0]}; // X, Z inside, Y spans
    TScPrim& prim = LoadedPrim(FPrims, "small", stPlane, g);
    TScObject o("small", false, TScPrimHold::Take(FPrims, prim));
    o.Position = {1, -2, 0.5};
    o.Scale = {2, 3, 4};
    o.SetRotation(QuatFromEulerDeg({20, 35, -50}));
    o.Recompute();
    const TADbl3D before = o.WorldPoints;
    TDbl3D mx, mn;
    // Stretching is what FitToRange does for out-of-range grids; do it by hand for
    // a grid inside the range.
    mx = mn = prim.Grid[0][0];
    for (const auto& row : prim.Grid)
        for (const TDbl3D& p : row)
            for (std::size_t i = 0; i < 3; ++i) {
                mx[i] = std::max(mx[i], p[i]);
                mn[i] = std::min(mn[i], p[i]);
            }
    for (auto& row : prim.Grid)
        for (TDbl3D& p : row)
            for (std::size_t i = 0; i < 3; ++i)
                if (mx[i] > mn[i])
                    p[i] = (p[i] - mn[i]) / (mx[i] - mn[i]) * kSculptSpan + kSculptMin;
    // RescaleToRange must change the object's scale and position so the stretched grid gives back
    // the same world points.
    o.RescaleToRange(mx, mn);
    o.Recompute();
    for (std::size_t r = 0; r < 5; ++r)
        for (std::size_t c = 0; c < 5; ++c)
            EXPECT_TRUE(Near3(o.WorldPoints[r][c], before[r][c], 1e-12)) << r << "," << c;
    // The scale shrinks on X by the same factor the grid grew: 2 * (mx - mn) / kSculptSpan.
    EXPECT_NEAR(o.Scale[0], 2 * (mx[0] - mn[0]) / kSculptSpan, 1e-12);
}

TEST_F(ScObject, ExtendBounds)
{
    TScObject& o = Make(stPlane, 3, 3);
    // With scale 1, a grid value of 1 maps to +0.5 and kSculptMin to -0.5. Position X 5 turns
    // these into 5.5 and 4.5.
    o.Prim().Grid[0][0] = {1, 1, 1};
    o.Prim().Grid[2][2] = {kSculptMin, kSculptMin, kSculptMin};
    o.Position = {5, 0, 0};
    o.Recompute();
    // The start values are reversed (max -100, min 100), so any world point replaces them.
    TDbl3D mx{-100, -100, -100}, mn{100, 100, 100};
    o.ExtendBounds(mx, mn);
    EXPECT_TRUE(Near3(mx, {5.5, 0.5, 0.5}));
    EXPECT_TRUE(Near3(mn, {4.5, -0.5, -0.5}));
}

// --- Grid image -----------------------------------------------------------------

QImage GridImage(int width, int height, bool labels)
{
    int iw = 0, ih = 0;
    // GridImageSize chooses the pixel size, and DrawGridImage fills an image of that size.
    GridImageSize(width, height, iw, ih);
    QImage image(iw, ih, QImage::Format_ARGB32);
    DrawGridImage(image, width, height, labels);
    return image;
}

TEST(GridImage, SizeIs32PixelsPerCell)
{
    struct TCase {
        int W, H, IW, IH;
    };
    for (TCase c : {TCase{33, 33, 1024, 1024}, TCase{65, 17, 2048, 512}, TCase{2, 2, 32, 32},
             TCase{1, 5, 0, 128}, TCase{257, 257, 2048, 2048}}) {
        int iw = 0, ih = 0;
        GridImageSize(c.W, c.H, iw, ih);
        EXPECT_EQ(iw, c.IW) << c.W << "x" << c.H;
        EXPECT_EQ(ih, c.IH) << c.W << "x" << c.H;
    }
}

TEST(GridImage, LineColoursOf33x33)
{
    const QImage image = GridImage(33, 33, false);
    ASSERT_EQ(image.size(), QSize(1024, 1024));
    struct TCase {
        int X, Y;
        QRgb Colour;
    };
    const TCase cases[] = {
        // vertical lines, probed at y = 16 (inside a cell row)
        {0, 16, 0xFFFF0000},
        {31, 16, 0xFF7F7F7F},
        {32, 16, 0xFF7F7F7F},
        {63, 16, 0xFF000000},
        {64, 16, 0xFF000000},
        {127, 16, 0xFF0000FF},
        {128, 16, 0xFF0000FF},
        {255, 16, 0xFFFF0000},
        {256, 16, 0xFFFF0000},
        {1023, 16, 0xFFFF0000},
        {1, 16, 0xFFFFFFFF},
        {16, 16, 0xFFFFFFFF},
        {30, 16, 0xFFFFFFFF},
        // horizontal lines, probed at x = 16; index 24 (y = 255, 256) is magenta
        {16, 0, 0xFFFF0000},
        {16, 255, 0xFFFF00FF},
        {16, 256, 0xFFFF00FF},
        {16, 287, 0xFF7F7F7F},
        {16, 511, 0xFFFF0000},
        {16, 1023, 0xFFFF0000},
        {16, 127, 0xFF0000FF},
        // horizontal lines are drawn over vertical ones
        {0, 256, 0xFFFF00FF},
        {64, 0, 0xFFFF0000},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(image.pixel(c.X, c.Y), c.Colour) << c.X << "," << c.Y;
}

TEST(GridImage, MagentaRowByHeight)
{
    struct TCase {
        int Height, Index;
    };
    for (TCase c : {TCase{33, 24}, TCase{17, 10}, TCase{9, 6}, TCase{5, 3}, TCase{65, 56}}) {
        SCOPED_TRACE(c.Height);
        const QImage image = GridImage(5, c.Height, false);
        const int g = c.Height - 1;
        // Row lines are counted from the bottom. For height 17 the image is 512 high with 32
        // pixels per cell, so index 10 lies at y = 32 * (16 - 10) = 192.
        const int y = (image.height() / g) * (g - c.Index);
        EXPECT_EQ(image.pixel(16, y), 0xFFFF00FFu);
        // The next line down, index minus one, must not be magenta, so exactly one row is picked.
        const int other = (image.height() / g) * (g - c.Index + 1);
        EXPECT_NE(image.pixel(16, other), 0xFFFF00FFu);
    }
}

// The dark pixels inside one cell: a label digit or nothing. The left 8 columns
// are left out, as the digit of the cell before may reach into them.
std::vector<bool> CellMask(const QImage& image, int x0, int y0)
{
    std::vector<bool> mask;
    // The cell's border lines are skipped on every side. Only the inside 30 rows are scanned, from
    // the eighth column onward.
    for (int y = y0 + 1; y < y0 + 31; ++y)
        for (int x = x0 + 8; x < x0 + 31; ++x)
            mask.push_back(qGray(image.pixel(x, y)) < 128);
    return mask;
}

TEST(GridImage, LabelsShowColumnAndRowPairDigits)
{
    const QImage plain = GridImage(33, 33, false);
    const QImage labelled = GridImage(33, 33, true);
    const auto none = CellMask(plain, 0, 0);
    EXPECT_EQ(std::count(none.begin(), none.end(), true), 0);
    // Block (a, b) is 64 pixels wide; its first digit (a) starts in the cell at
    // 64a, its second (b) in the cell at 64a + 32.
    const auto a0b0 = CellMask(labelled, 0, 0);
    EXPECT_GT(std::count(a0b0.begin(), a0b0.end(), true), 0);
    EXPECT_EQ(CellMask(labelled, 0, 64), a0b0); // block (0, 1): first digit still 0
    EXPECT_NE(CellMask(labelled, 64, 0), a0b0); // block (1, 0): first digit 1
    EXPECT_EQ(CellMask(labelled, 64 + 32, 0), CellMask(labelled, 32, 0)); // second digit 0
    EXPECT_NE(CellMask(labelled, 32, 64), CellMask(labelled, 32, 0));     // second digit 1
    EXPECT_EQ(CellMask(labelled, 64 * 10, 64 * 10), CellMask(labelled, 64 * 10, 0)); // both "A"
}

TEST(GridImage, TinyGridsDrawWithoutLabelsOrCrash)
{
    for (int w : {1, 2, 3}) {
        QImage image(64, 64, QImage::Format_ARGB32);
        // Labels are requested on grids too small to hold them. Drawing must leave the 64 by 64
        // image the same size.
        DrawGridImage(image, w, 2, true);
        EXPECT_EQ(image.size(), QSize(64, 64));
    }
    QImage null;
    // A null image is expected to stay null, without drawing into it.
    DrawGridImage(null, 33, 33, true);
    EXPECT_TRUE(null.isNull());
}

// --- Texture image ----------------------------------------------------------------

class ScObjectTexture : public ScObject {
protected:
    void SetUp() override
    {
        ScObject::SetUp();
        // The folder must exist before a texture is saved into it. CreateTempFolder sets up the
        // folder that rendered caches are written to.
        ASSERT_TRUE(FDir.isValid());
        CreateTempFolder();
        // Left half red, right half blue.
        QImage tex(64, 32, QImage::Format_ARGB32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x)
                tex.setPixel(x, y, x < 32 ? 0xFFFF0000 : 0xFF0000FF);
        // Stored as a std::string because TScObject's texture fields take std::string paths.
        FTexture = FDir.filePath("tex.png").toStdString();
        ASSERT_TRUE(tex.save(QString::fromStdString(FTexture)));
    }
    void TearDown() override
    {
        // Objects are freed before the temporary folder is removed and before the base teardown
        // runs.
        FObjects.clear();
        RemoveTempFolder();
        ScObject::TearDown();
    }

    QTemporaryDir FDir;
    std::string FTexture;
};

bool IsRed(QRgb c)
{
    // Thresholds rather than exact colours, because scaling and tiling may blend the pixels they
    // sample.
    return qRed(c) > 200 && qBlue(c) < 60;
}
bool IsBlue(QRgb c)
{
    return qBlue(c) > 200 && qRed(c) < 60;
}

TEST_F(ScObjectTexture, RepeatsOffsetsAndFlips)
{
    struct TCase {
        const char* Name;
        double RepeatU, OffsetU;
        bool FlipX;
        std::vector<std::pair<int, bool>> RedAt; // x, red (else blue)
    };
    // The target is 1024 wide. With repeat 1 the tile is 1024, red below 512. With repeat 2 the
    // tile is 512, red below 256 in each tile, so x 612 is red and 900 is blue. An offset of -0.25
    // shifts the tiles by -256 instead of +256, which differs by exactly one 512 tile, so it
    // matches offset 0.25.
    const TCase cases[] = {
        {"once", 1, 0, false, {{100, true}, {400, true}, {600, false}, {900, false}}},
        {"twice", 2, 0, false, {{100, true}, {400, false}, {612, true}, {900, false}}},
        {"mirrored", 2, 0, true, {{100, false}, {400, true}, {612, false}, {900, true}}},
        // Offset 0.25 starts the tiles at 256 - 512 = -256.
        {"offset", 2, 0.25, false, {{100, false}, {300, true}, {612, false}, {900, true}}},
        {"negative offset", 2, -0.25, false, {{100, false}, {300, true}}},
        {"repeat 0 counts as 1", 0, 0, false, {{100, true}, {900, false}}},
        {"once mirrored", 1, 0, true, {{100, false}, {900, true}}},
        // One tile of the image's width from 256 - 1024 = -768, the next from 256.
        {"once with offset", 1, 0.25, false,
            {{100, false}, {300, true}, {700, true}, {900, false}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TScObject& o = Make(stPlane, 33, 33, true);
        o.Texture.TextureFile = FTexture;
        o.Texture.RepeatU = c.RepeatU;
        o.Texture.OffsetU = c.OffsetU;
        o.Texture.FlipX = c.FlipX;
        o.UpdateTextureImage();
        // With a 33 by 33 grid, the rendered texture takes the grid image's size of 1024 by 1024.
        const QImage& image = *o.Texture.Image;
        ASSERT_EQ(image.size(), QSize(1024, 1024));
        for (auto [x, red] : c.RedAt) {
            const QRgb px = image.pixel(x, 500);
            EXPECT_TRUE(red ? IsRed(px) : IsBlue(px)) << "x=" << x << " " << std::hex << px;
        }
    }
}

TEST_F(ScObjectTexture, FlipYAndRepeatV)
{
    QImage tex(16, 64, QImage::Format_ARGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 16; ++x)
            tex.setPixel(x, y, y < 32 ? 0xFFFF0000 : 0xFF0000FF);
    const std::string file = FDir.filePath("v.png").toStdString();
    ASSERT_TRUE(tex.save(QString::fromStdString(file)));
    TScObject& o = Make(stPlane, 33, 33, true);
    o.Texture.TextureFile = file;
    o.Texture.RepeatV = 2;
    o.Texture.FlipY = true;
    o.UpdateTextureImage();
    // Repeat 2 gives 512-pixel tiles. Flipped, each tile is blue at the top: y 100 is blue, 400
    // red and 612 blue.
    EXPECT_TRUE(IsBlue(o.Texture.Image->pixel(500, 100)));
    EXPECT_TRUE(IsRed(o.Texture.Image->pixel(500, 400)));
    EXPECT_TRUE(IsBlue(o.Texture.Image->pixel(500, 612)));
}

TEST_F(ScObjectTexture, RenderedImageIsCachedAndReloaded)
{
    TScObject& o = Make(stPlane, 33, 33, true);
    o.Texture.TextureFile = FTexture;
    o.Texture.RepeatU = 2;
    o.UpdateTextureImage();
    ASSERT_FALSE(o.Texture.CacheFile.empty());
    // rfind with position 0 checks that the cache path starts with TempFolder().
    EXPECT_EQ(o.Texture.CacheFile.rfind(TempFolder(), 0), 0u);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(o.Texture.CacheFile)));

    // The cache wins even when the texture itself is gone.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(FTexture)));
    TScObject& p = Make(stPlane, 33, 33, true);
    p.Texture.TextureFile = FTexture;
    // Giving p the cache file of o, with the texture deleted, checks that the cache alone is
    // enough.
    p.Texture.CacheFile = o.Texture.CacheFile;
    p.UpdateTextureImage();
    EXPECT_EQ(*p.Texture.Image, *o.Texture.Image);

    // Without cache and texture the grid image shows.
    p.Texture.CacheFile.clear();
    p.UpdateTextureImage();
    EXPECT_EQ(*p.Texture.Image, GridImage(33, 33, true));

    // Written out, the cache file alone gives the picture back.
    FlushTextureCaches();
    p.Texture.CacheFile = o.Texture.CacheFile;
    p.UpdateTextureImage();
    EXPECT_EQ(*p.Texture.Image, *o.Texture.Image);

    // A cache file cut short is dropped, not shown.
    QFile cache(QString::fromStdString(o.Texture.CacheFile));
    // Halving the file gives a truncated image. It must fall back to the grid image and clear
    // CacheFile.
    ASSERT_TRUE(cache.resize(cache.size() / 2));
    p.Texture.CacheFile = o.Texture.CacheFile;
    p.UpdateTextureImage();
    EXPECT_EQ(*p.Texture.Image, GridImage(33, 33, true));
    EXPECT_TRUE(p.Texture.CacheFile.empty());
}

TEST_F(ScObjectTexture, MissingTextureShowsTheGridImage)
{
    TScObject& o = Make(stPlane, 33, 33, true);
    // A missing file does not throw. It shows the grid image and records no cache.
    o.Texture.TextureFile = FDir.filePath("missing.png").toStdString();
    o.UpdateTextureImage();
    EXPECT_EQ(*o.Texture.Image, GridImage(33, 33, true));
    EXPECT_TRUE(o.Texture.CacheFile.empty());
}

TEST_F(ScObjectTexture, BrokenTextureRaisesTheLoaderError)
{
    const std::string bad = FDir.filePath("bad.png").toStdString();
    QFile f(QString::fromStdString(bad));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a png");
    f.close();
    TScObject& o = Make(stPlane, 33, 33, true);
    o.Texture.TextureFile = bad;
    // The texture file exists but cannot be decoded. This is reported as a TScError, unlike a
    // missing file.
    EXPECT_THROW(o.UpdateTextureImage(), TScError);
}

TEST_F(ScObjectTexture, ObjectsWithoutImageIgnoreTextures)
{
    TScObject& o = Make(stPlane, 33, 33, false);
    o.Texture.TextureFile = FTexture;
    // An object made without an image ignores its texture file completely.
    o.UpdateTextureImage();
    EXPECT_FALSE(o.Texture.Image.has_value());
    EXPECT_TRUE(o.Texture.CacheFile.empty());
}

TEST_F(ScObjectTexture, SeveralAtOnceAsOneByOne)
{
    struct TCase {
        const char* Name;
        std::string TextureFile;
        double RepeatU;
        bool FlipX;
        bool WithImage;
    };
    const TCase cases[] = {
        {"texture", FTexture, 1, false, true},
        {"repeated and mirrored", FTexture, 2, true, true},
        {"missing texture", FDir.filePath("missing.png").toStdString(), 1, false, true},
        {"no texture", "", 1, false, true},
        {"no image", FTexture, 1, false, false},
    };
    std::vector<TScObject*> alone, together;
    for (const TCase& c : cases)
        for (auto* list : {&alone, &together}) {
            TScObject& o = Make(stPlane, 17, 9, c.WithImage);
            o.Texture.TextureFile = c.TextureFile;
            o.Texture.RepeatU = c.RepeatU;
            o.Texture.FlipX = c.FlipX;
            list->push_back(&o);
        }
    // A cached picture is taken as it is, even when its texture has changed since.
    TScObject& cached = Make(stPlane, 17, 9, true);
    cached.Texture.TextureFile = FTexture;
    cached.Texture.RepeatU = 2;
    cached.UpdateTextureImage();
    for (auto* list : {&alone, &together}) {
        TScObject& o = Make(stPlane, 17, 9, true);
        o.Texture.TextureFile = FTexture;
        o.Texture.CacheFile = cached.Texture.CacheFile;
        list->push_back(&o);
    }

    for (TScObject* o : alone)
        o->UpdateTextureImage();
    // The batch call must match the one-by-one calls in presence of the image, in pixels, and in
    // whether a cache file is set.
    UpdateTextureImages(together);
    for (std::size_t i = 0; i < alone.size(); ++i) {
        // Indices past the cases are the objects that use the cached picture.
        SCOPED_TRACE(i < std::size(cases) ? cases[i].Name : "cached");
        ASSERT_EQ(together[i]->Texture.Image.has_value(), alone[i]->Texture.Image.has_value());
        if (alone[i]->Texture.Image) {
            EXPECT_EQ(*together[i]->Texture.Image, *alone[i]->Texture.Image);
        }
        EXPECT_EQ(together[i]->Texture.CacheFile.empty(), alone[i]->Texture.CacheFile.empty());
    }
    // The cached objects show the repeat-2 picture, even though their own RepeatU is the default.
    EXPECT_EQ(*together.back()->Texture.Image, *cached.Texture.Image);
}

TEST_F(ScObjectTexture, OneBrokenTextureDoesNotHoldUpTheOthers)
{
    std::vector<std::string> bad;
    for (const char* name : {"bad1.jpg", "bad2.jpg"}) {
        bad.push_back(FDir.filePath(name).toStdString());
        QFile f(QString::fromStdString(bad.back()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a jpeg");
    }
    std::vector<TScObject*> objects;
    for (const std::string& file : {FTexture, bad[0], FTexture, bad[1]}) {
        objects.push_back(&Make(stPlane, 17, 9, true));
        objects.back()->Texture.TextureFile = file;
    }
    // The image an object with a picture shows before any texture loads. The broken objects are
    // expected to still show it afterwards.
    const QImage grid = *objects[1]->Texture.Image;
    try {
        UpdateTextureImages(objects);
        // Reached only if UpdateTextureImages returns without throwing.
        ADD_FAILURE() << "no error raised";
    } catch (const TScError& e) {
        // The first broken texture in object order is the one reported.
        EXPECT_NE(std::string(e.what()).find("bad1.jpg"), std::string::npos) << e.what();
    }
    for (std::size_t i = 0; i < objects.size(); ++i) {
        SCOPED_TRACE(i);
        const bool good = i % 2 == 0;
        // Objects 0 and 2 use the good texture: they render red at x 10 and get a cache. Objects 1
        // and 3 keep their grid image and get no cache.
        EXPECT_EQ(IsRed(objects[i]->Texture.Image->pixel(10, 100)), good);
        EXPECT_EQ(objects[i]->Texture.CacheFile.empty(), !good);
        if (!good) {
            EXPECT_EQ(*objects[i]->Texture.Image, grid);
        }
    }
}

// --- Object XML -------------------------------------------------------------------

TEST_F(ScObject, WriteXmlOfANewObject)
{
    TScPrim& prim = LoadedPrim(FPrims, "ball.tga", stSphere, TestGrid(33, 33));
    TScObject o("Object1", false, TScPrimHold::Take(FPrims, prim));
    // Lines end in CR LF, numbers carry eight decimals and booleans are written True or False. A
    // new object writes an empty texture name and an empty locked_vertex block.
    const std::string expected = "<object>\r\n"
                                 "<name>Object1</name>\r\n"
                                 "<sculpted_prim>ball.tga</sculpted_prim>\r\n"
                                 "<locked>False</locked>\r\n"
                                 "<position>0.00000000 0.00000000 0.00000000</position>\r\n"
                                 "<scale>1.00000000 1.00000000 1.00000000</scale>\r\n"
                                 "<rotation>0.00000000 0.00000000 0.00000000</rotation>\r\n"
                                 "<archived>True</archived>\r\n"
                                 "<texture>\r\n"
                                 "<name></name>\r\n"
                                 "<offset>0.00000000 0.00000000</offset>\r\n"
                                 "<scale>1.00000000 1.00000000</scale>\r\n"
                                 "<flipX>False</flipX>\r\n"
                                 "<flipY>False</flipY>\r\n"
                                 "</texture>\r\n"
                                 "<locked_vertex>\r\n"
                                 "</locked_vertex>\r\n"
                                 "</object>\r\n";
    // The project path only matters for texture paths. This object has none.
    EXPECT_EQ(o.WriteXml("/tmp/project.xml"), expected);
}

TEST_F(ScObject, WriteXmlEscapesAndMakesTexturePathsRelative)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath("proj"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("tex"));
    const QString texFile = dir.filePath("tex/t&1.png");
    // The texture file is created on disk before the relative-path check is made.
    QImage(4, 4, QImage::Format_ARGB32).save(texFile, "PNG");

    // Only the file name of the prim's path is written, with < and > escaped.
    TScPrim& prim = LoadedPrim(FPrims, "/some/folder/rock<1>.tga", stPlane, TestGrid(3, 2));
    TScObject o("a<b>&\"c\"", false, TScPrimHold::Take(FPrims, prim));
    o.Locked = true;
    o.Archived = false;
    o.Position = {-1.5, 0.25, 10};
    o.Texture.TextureFile = texFile.toStdString();
    o.Texture.OffsetU = -0.5;
    o.Texture.RepeatV = 2;
    o.Texture.FlipY = true;
    o.PointLocked[0][2] = true;
    o.PointLocked[1][0] = true;
    // The texture path is written relative to the project file's folder. proj/p.xml and
    // tex/t&1.png give ../tex/t&amp;1.png.
    const std::string xml = o.WriteXml(dir.filePath("proj/p.xml").toStdString());
    EXPECT_NE(xml.find("<name>a&lt;b&gt;&amp;&quot;c&quot;</name>\r\n"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<sculpted_prim>rock&lt;1&gt;.tga</sculpted_prim>\r\n"), std::string::npos);
    EXPECT_NE(xml.find("<locked>True</locked>\r\n"), std::string::npos);
    EXPECT_NE(xml.find("<archived>False</archived>\r\n"), std::string::npos);
    EXPECT_NE(
        xml.find("<position>-1.50000000 0.25000000 10.00000000</position>\r\n"), std::string::npos);
    EXPECT_NE(xml.find("<name>../tex/t&amp;1.png</name>\r\n"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<offset>-0.50000000 0.00000000</offset>\r\n"), std::string::npos);
    EXPECT_NE(xml.find("<scale>1.00000000 2.00000000</scale>\r\n"), std::string::npos);
    EXPECT_NE(xml.find("<flipX>False</flipX>\r\n<flipY>True</flipY>\r\n"), std::string::npos);
    // Locked vertices are written in row order, with left as the column and top as the row. So (0,
    // 2) becomes left 2 top 0, and (1, 0) becomes left 0 top 1.
    EXPECT_NE(xml.find("<locked_vertex>\r\n<value left=\"2\" top=\"0\" />\r\n"
                       "<value left=\"0\" top=\"1\" />\r\n</locked_vertex>\r\n"),
        std::string::npos)
        << xml;
}

} // namespace
