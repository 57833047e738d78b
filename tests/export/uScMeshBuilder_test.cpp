/*
 * Checks how TScMeshBuilder turns a sculpt grid into the position, normal, texcoord and triangle
 * texts, and how it welds, merges and splits these. Build runs BuildSculptMesh and then the four
 * text methods. PositionsText is handed the same grid that was built. The quad, map and normal
 * accessors are inspected after a build to check merged regions, pole and seam welding, and
 * hard-angle normal splitting. Further tests cover degenerate and non-finite grids, reuse of one
 * builder across builds and ClearMaps, and agreement between the hash and scan weld methods.
 */
#include "export/uScMeshBuilder.h"

#include "ExportTestGrids.h"
#include "core/uScError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>

using namespace exporttest;

namespace {

// Each text paired with the count its text method returned.
struct TMeshTexts {
    std::string Positions, Normals, TexCoords, Triangles;
    int PositionCount = 0, NormalCount = 0, TexCoordCount = 0, TriangleCount = 0;
};

// The grid's height is its row count and its width is the size of its first row, so an empty grid
// gives 0 by 0. The three bases are added to every position, normal and texcoord index, as
// TrianglesAddTheBases shows.
TMeshTexts Build(TScMeshBuilder& b, const TADbl3D& g, TStitchType st, double hardAngle,
    int optimize, int pBase = 0, int nBase = 0, int tBase = 0)
{
    const int h = static_cast<int>(g.size());
    const int w = h > 0 ? static_cast<int>(g[0].size()) : 0;
    b.BuildSculptMesh(g, w, h, st, hardAngle, OptimizeMeshFromSetting(optimize));
    TMeshTexts t;
    t.PositionCount = b.PositionsText(g, t.Positions);
    t.NormalCount = b.NormalsText(t.Normals);
    t.TexCoordCount = b.TexCoordsText(t.TexCoords);
    t.TriangleCount = b.TrianglesText(pBase, nBase, tBase, t.Triangles);
    return t;
}

// Uses a fresh builder for tests that don't inspect the builder's state afterwards.
TMeshTexts Build(const TADbl3D& g, TStitchType st, double hardAngle, int optimize)
{
    TScMeshBuilder b;
    return Build(b, g, st, hardAngle, optimize);
}

// Two quads folded by 90 degrees along column 1: quad 0 lies in z = 0 (normal +Z),
// quad 1 stands in x = 0.25 (normal -X).
TADbl3D FoldedGrid()
{
    // 2 rows by 3 columns. The z value 0.9921875 is printed as 0.99219.
    return {
        {{-1, -1, 0}, {0.25, -1, 0}, {0.25, -1, 0.9921875}},
        {{-1, 0.25, 0}, {0.25, 0.25, 0}, {0.25, 0.25, 0.9921875}},
    };
}

// ---------------------------------------------------------------------------
// Golden texts

TEST(MeshBuilderTexts, FoldedPlaneGolden)
{
    const TADbl3D g = FoldedGrid();
    TScMeshBuilder b;
    for (int optimize : {0, 1, 2}) {
        SCOPED_TRACE(optimize);
        // The same builder is reused for all three modes. The golden texts do not change, because
        // the two quads meet at 90 degrees and so cannot merge.
        const TMeshTexts t = Build(b, g, stPlane, 75.0, optimize);
        EXPECT_EQ(" -1.00000 -1.00000 0.00000 0.25000 -1.00000 0.00000 0.25000 -1.00000 0.99219"
                  " -1.00000 0.25000 0.00000 0.25000 0.25000 0.00000 0.25000 0.25000 0.99219",
            t.Positions);
        EXPECT_EQ(6, t.PositionCount);
        // Two normals, because the 90 degree fold is wider than the 75 degree hard angle.
        EXPECT_EQ(" 0.00000 0.00000 1.00000 -1.00000 0.00000 0.00000", t.Normals);
        EXPECT_EQ(2, t.NormalCount);
        // u is column / 2, giving 0, 0.5 and 1, and v is row / 1, giving 0 and 1.
        EXPECT_EQ(" 0.00000 0.00000 0.50000 0.00000 1.00000 0.00000"
                  " 0.00000 1.00000 0.50000 1.00000 1.00000 1.00000",
            t.TexCoords);
        EXPECT_EQ(6, t.TexCoordCount);
        // Each corner is a position, normal and texcoord triple. Quad 0 gives triangles (0, 1, 4)
        // and (4, 3, 0), all using normal 0, so 2 quads give 4 triangles.
        EXPECT_EQ(" 0 0 0 1 0 1 4 0 4 4 0 4 3 0 3 0 0 0 1 1 1 2 1 2 5 1 5 5 1 5 4 1 4 1 1 1",
            t.Triangles);
        EXPECT_EQ(4, t.TriangleCount);
    }
}

TEST(MeshBuilderTexts, TrianglesAddTheBases)
{
    TScMeshBuilder b;
    // The same triangles as the golden text, with 10 added to each position, 20 to each normal and
    // 30 to each texcoord.
    const TMeshTexts t = Build(b, FoldedGrid(), stPlane, 75.0, 1, 10, 20, 30);
    EXPECT_EQ(" 10 20 30 11 20 31 14 20 34 14 20 34 13 20 33 10 20 30"
              " 11 21 31 12 21 32 15 21 35 15 21 35 14 21 34 11 21 31",
        t.Triangles);
}

TEST(MeshBuilderTexts, HardAngle180AveragesAcrossTheFold)
{
    // At 180 degrees the fold corners average +Z and -X into (-0.70711, 0, 0.70711). The outer
    // corners keep their own face normals, which gives 3 normals.
    const TMeshTexts t = Build(FoldedGrid(), stPlane, 180.0, 0);
    // Entries in normal-map order: +Z, fold, fold, -X, +Z, fold, fold, -X.
    EXPECT_EQ(
        " 0.00000 0.00000 1.00000 -0.70711 0.00000 0.70711 -1.00000 0.00000 0.00000", t.Normals);
    EXPECT_EQ(3, t.NormalCount);
    EXPECT_EQ(
        " 0 0 0 1 1 1 4 1 4 4 1 4 3 0 3 0 0 0 1 1 1 2 2 2 5 2 5 5 2 5 4 1 4 1 1 1", t.Triangles);
}

TEST(MeshBuilderTexts, NumbersUseFiveDecimalsAndMinusSigns)
{
    // Each number is written with a leading space and five decimals. 0.123456789 rounds to
    // 0.12346.
    const TADbl3D g = {{{0.25, -1, 0.9921875}, {1, -1, 0.9921875}},
        {{0.25, -0.5, 0.9921875}, {1, -0.5, 0.123456789}}};
    const TMeshTexts t = Build(g, stPlane, 75.0, 0);
    EXPECT_EQ(" 0.25000 -1.00000 0.99219 1.00000 -1.00000 0.99219"
              " 0.25000 -0.50000 0.99219 1.00000 -0.50000 0.12346",
        t.Positions);
}

// ---------------------------------------------------------------------------
// Merging flat quads

TEST(MeshBuilderMerge, EvenFlatPlaneBecomesOneQuad)
{
    // 5 columns spanning x from -0.5 to 0.5 and 4 rows spanning y from -1 to 0.75, all in z = 0.
    // Modes 1 and 2 merge the 4 by 3 quads into one quad spanning the outer corners.
    const TADbl3D g = PlaneGrid(Even(5, -0.5, 0.5), Even(4, -1, 0.75));
    // For this flat grid the seams of torus and cylinder do not meet, so these stitch types give
    // the same single quad as a plane.
    for (TStitchType st : {stPlane, stTorus, stCylinder})
        for (int optimize : {1, 2}) {
            SCOPED_TRACE(std::to_string(st) + " optimize " + std::to_string(optimize));
            const TMeshTexts t = Build(g, st, 75.0, optimize);
            EXPECT_EQ(2, t.TriangleCount);
            EXPECT_EQ(4, t.PositionCount);
            EXPECT_EQ(1, t.NormalCount);
            EXPECT_EQ(" 0.00000 0.00000 1.00000", t.Normals);
            EXPECT_EQ(" -0.50000 -1.00000 0.00000 0.50000 -1.00000 0.00000"
                      " -0.50000 0.75000 0.00000 0.50000 0.75000 0.00000",
                t.Positions);
            EXPECT_EQ(
                " 0.00000 0.00000 1.00000 0.00000 0.00000 1.00000 1.00000 1.00000", t.TexCoords);
            // Both triangles share the diagonal from (row 0, column 0) to the far corner.
            EXPECT_EQ(" 0 0 0 1 0 1 3 0 3 3 0 3 2 0 2 0 0 0", t.Triangles);
        }
}

TEST(MeshBuilderMerge, OptimizeZeroKeepsEveryQuad)
{
    const TMeshTexts t = Build(PlaneGrid(Even(5, -0.5, 0.5), Even(4, -1, 0.75)), stPlane, 75, 0);
    // 4 by 3 quads with two triangles each give 24 triangles. The 20 positions are all 5 by 4 grid
    // points, none of them welded.
    EXPECT_EQ(2 * 4 * 3, t.TriangleCount);
    EXPECT_EQ(20, t.PositionCount);
    EXPECT_EQ(1, t.NormalCount);
    EXPECT_EQ(20, t.TexCoordCount);
}

TEST(MeshBuilderMerge, StoredOptimizeMeshNumbers)
{
    // Stored numbers outside 0 to 2 fall back to None. Numbers inside that range equal the enum
    // value.
    const std::pair<int, TOptimizeMesh> cases[] = {{0, TOptimizeMesh::None},
        {1, TOptimizeMesh::KeepUVMap}, {2, TOptimizeMesh::Full}, {3, TOptimizeMesh::None},
        {-1, TOptimizeMesh::None}};
    for (const auto& [stored, mode] : cases) {
        SCOPED_TRACE(stored);
        EXPECT_EQ(OptimizeMeshFromSetting(stored), mode);
        if (stored >= 0 && stored <= 2) {
            EXPECT_EQ(static_cast<int>(mode), stored);
        }
    }
}

TEST(MeshBuilderMerge, UnevenSpacingMergesOnlyInModeTwo)
{
    // Columns unevenly spaced, rows evenly: mode 1 still merges each column down
    // the rows, but never across.
    const TADbl3D g = PlaneGrid({0, 0.1, 0.3, 0.6, 1.0}, Even(4, 0, 1));
    struct Case {
        int optimize, triangles, positions;
    } cases[] = {{0, 24, 20}, {1, 8, 10}, {2, 2, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.optimize);
        const TMeshTexts t = Build(g, stPlane, 75, c.optimize);
        EXPECT_EQ(c.triangles, t.TriangleCount);
        EXPECT_EQ(c.positions, t.PositionCount);
    }
}

TEST(MeshBuilderMerge, FlatRegionStopsAtAFold)
{
    // Four flat quad columns, then a strip standing up at x = 0.75.
    const TADbl3D g = MakeGrid(6, 3, [](int r, int c) {
        return c <= 3 ? TDbl3D{0.25 * c, 0.5 * r, 0} : TDbl3D{0.75, 0.5 * r, 0.25 * (c - 3)};
    });
    TScMeshBuilder b;
    const TMeshTexts t = Build(b, g, stPlane, 30.0, 1);
    EXPECT_TRUE(b.Quad(0, 0).Present);
    EXPECT_EQ(2, b.Quad(0, 0).LastCol);
    EXPECT_EQ(1, b.Quad(0, 0).LastRow);
    // Quads merged into the one at (0, 0) are no longer Present, so among columns 0 to 2 only
    // column 0 reports a present quad.
    for (int x = 0; x <= 2; ++x)
        EXPECT_EQ(x == 0, b.Quad(x, 0).Present || b.Quad(x, 1).Present) << x;
    // The standing strip is flat and even as well, and reaches the last column.
    EXPECT_TRUE(b.Quad(3, 0).Present);
    EXPECT_EQ(4, b.Quad(3, 0).LastCol);
    EXPECT_EQ(1, b.Quad(3, 0).LastRow);
    // Two merged rectangles give 4 triangles. Their two normals are +Z and the standing strip's
    // normal.
    EXPECT_EQ(4, t.TriangleCount);
    EXPECT_EQ(2, t.NormalCount);
}

TEST(MeshBuilderMerge, SpherePoleRowsNeverMerge)
{
    // A flat grid stitched as a sphere: only the inner quad rows may merge.
    const TADbl3D g = PlaneGrid(Even(5, 0, 1), Even(5, 0, 1));
    TScMeshBuilder b;
    const TMeshTexts t = Build(b, g, stSphere, 75, 1);
    EXPECT_EQ(3, b.Quad(0, 1).LastCol);
    EXPECT_EQ(2, b.Quad(0, 1).LastRow);
    for (int x = 0; x < 4; ++x) {
        EXPECT_TRUE(b.Quad(x, 0).Present && b.Quad(x, 3).Present);
        EXPECT_EQ(x, b.Quad(x, 0).LastCol);
        EXPECT_EQ(0, b.Quad(x, 0).LastRow);
        EXPECT_EQ(x, b.Quad(x, 3).LastCol);
        EXPECT_EQ(3, b.Quad(x, 3).LastRow);
    }
    // Each pole row keeps 4 single quads with two triangles each, because this flat grid does not
    // collapse at its poles: 8 + 2 + 8 = 18.
    EXPECT_EQ(4 * 2 + 2 + 4 * 2, t.TriangleCount);
}

// ---------------------------------------------------------------------------
// Stitching, poles, seams, degenerate quads

TEST(MeshBuilderStitch, SpherePolesAndSeamShareVertices)
{
    const int w = 9, h = 9;
    // For 9 by 9: 2 + 7 × 8 = 58 positions, 79 texcoords and 2 × 8 + 2 × 8 × 6 = 112 triangles.
    const TADbl3D g = SphereGrid(w, h);
    TScMeshBuilder b;
    const TMeshTexts t = Build(b, g, stSphere, 75.0, 1);
    // Two poles plus one ring of w-1 points for every inner row.
    EXPECT_EQ(2 + (h - 2) * (w - 1), t.PositionCount);
    // Smooth: one normal per welded position.
    EXPECT_EQ(t.PositionCount, t.NormalCount);
    // Texcoords are never welded; the pole triangles leave one corner texcoord
    // of each pole row unused (column w-1 at the south pole, 0 at the north).
    EXPECT_EQ(w * h - 2, t.TexCoordCount);
    // Pole quads give one triangle each.
    EXPECT_EQ(2 * (w - 1) + 2 * (w - 1) * (h - 3), t.TriangleCount);

    const TPArray& pm = b.PositionMap();
    // Maps are indexed as row × w + column, so north is the first point of the last row.
    const int north = (h - 1) * w;
    for (int c = 0; c < w - 1; ++c) {
        EXPECT_EQ(pm[0].Index, pm[c].Index) << "south pole, column " << c;
        EXPECT_EQ(pm[north + 1].Index, pm[north + c + 1].Index) << "north pole, column " << c + 1;
    }
    EXPECT_FALSE(b.TexCoordMap()[w - 1].Used);
    EXPECT_FALSE(b.TexCoordMap()[north].Used);
    for (int r = 1; r < h - 1; ++r)
        EXPECT_EQ(pm[r * w].Index, pm[r * w + w - 1].Index) << "seam, row " << r;
    for (int x = 0; x < w - 1; ++x) {
        // South pole quads keep only Tri2 and north pole quads keep only Tri1, because each drops
        // the triangle whose edge has collapsed to the pole.
        EXPECT_FALSE(b.Quad(x, 0).Tri1);
        EXPECT_TRUE(b.Quad(x, 0).Tri2);
        EXPECT_TRUE(b.Quad(x, h - 2).Tri1);
        EXPECT_FALSE(b.Quad(x, h - 2).Tri2);
    }
    // The poles' normals point along the axis.
    EXPECT_TRUE(SameDbl3D(b.Quad(3, 0).Normal00, TDbl3D{0, 0, -1}));
    EXPECT_TRUE(SameDbl3D(b.Quad(3, h - 2).Normal11, TDbl3D{0, 0, 1}));
}

TEST(MeshBuilderStitch, SphereNormalsPointOutwards)
{
    const TADbl3D g = SphereGrid(17, 9);
    TScMeshBuilder b;
    Build(b, g, stSphere, 75.0, 0);
    for (const TNEntry& e : b.NormalMap()) {
        if (!e.Used)
            continue;
        // Each entry names corner (Half, Side) of quad (Col, Row), so its grid point is at row Row
        // + Half and column Col + Side. That point serves as the outward direction, and a cosine
        // above 0.95 means the two lie within about 18 degrees.
        const TDbl3D& p = g[e.Row + e.Half][e.Col + e.Side];
        EXPECT_GT(CosAngleDbl3D(b.CornerNormal(e), p), 0.95) << e.Row << "," << e.Col;
    }
}

// Final normal number of corner (half, side) of quad (x, y).
int NormalIndex(const TScMeshBuilder& b, int x, int y, int half, int side)
{
    // The normal map holds 2 × (Width - 1) entries per half-row and two half-rows per quad row.
    // For width 9, quad (3, 1), half 1, side 0 gives (2 + 1) × 16 + 6 + 0 = 54.
    return b.NormalMap()[(2 * y + half) * 2 * (b.Width() - 1) + 2 * x + side].Index;
}

TEST(MeshBuilderStitch, CylinderAndTorusSeamsWeld)
{
    // A tube along Z (cylinder: columns wrap), and a ring (torus: both wrap).
    const int w = 9, h = 5;
    // Radius 0.5. Column w - 1 reaches angle 2π, so it lies on column 0 and the seam points
    // coincide.
    const TADbl3D tube = MakeGrid(w, h, [&](int r, int c) {
        const double a = 2 * std::numbers::pi * c / (w - 1);
        return TDbl3D{0.5 * std::cos(a), 0.5 * std::sin(a), 0.25 * r};
    });
    TScMeshBuilder b;
    const TMeshTexts cyl = Build(b, tube, stCylinder, 75, 0);
    // The seam column welds, giving 8 × 5 = 40 positions.
    EXPECT_EQ((w - 1) * h, cyl.PositionCount);
    // The normals of a straight tube repeat on every row.
    EXPECT_EQ(w - 1, cyl.NormalCount);
    for (int y = 0; y < h - 1; ++y)
        for (int half : {0, 1})
            EXPECT_EQ(NormalIndex(b, 0, y, half, 0), NormalIndex(b, w - 2, y, half, 1)) << y;

    // Eight steps around both circles keep neighbouring faces within the hard angle.
    const int hr = 9;
    const TADbl3D ring = MakeGrid(w, hr, [&](int r, int c) {
        const double a = 2 * std::numbers::pi * c / (w - 1);
        // Rows also go once around, so the last row lies on the first: 8 × 8 = 64 positions.
        const double t = 2 * std::numbers::pi * r / (hr - 1);
        const double rr = 0.6 + 0.25 * std::cos(a);
        return TDbl3D{rr * std::cos(t), rr * std::sin(t), 0.25 * std::sin(a)};
    });
    const TMeshTexts torus = Build(b, ring, stTorus, 75, 0);
    EXPECT_EQ((w - 1) * (hr - 1), torus.PositionCount);
    for (int y = 0; y < hr - 1; ++y)
        for (int half : {0, 1})
            EXPECT_EQ(NormalIndex(b, 0, y, half, 0), NormalIndex(b, w - 2, y, half, 1)) << y;
    // The bottom half of the first quad row shares its normals with the top half of the last quad
    // row.
    for (int x = 0; x < w - 1; ++x)
        for (int side : {0, 1})
            EXPECT_EQ(NormalIndex(b, x, 0, 0, side), NormalIndex(b, x, hr - 2, 1, side)) << x;
    // Smooth: the four corners around every grid point share one normal.
    for (int y = 0; y + 1 < hr - 1; ++y)
        for (int x = 0; x + 1 < w - 1; ++x) {
            const int n = NormalIndex(b, x, y, 1, 1);
            EXPECT_EQ(n, NormalIndex(b, x + 1, y, 1, 0));
            EXPECT_EQ(n, NormalIndex(b, x, y + 1, 0, 1));
            EXPECT_EQ(n, NormalIndex(b, x + 1, y + 1, 0, 0));
        }
}

TEST(MeshBuilderStitch, HardAngleChangesNormalCounts)
{
    struct Case {
        double hardAngle;
        int normals;
    } cases[] = {{0.0, 2}, {75.0, 2}, {89.0, 2}, {91.0, 3}, {180.0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hardAngle);
        EXPECT_EQ(c.normals, Build(FoldedGrid(), stPlane, c.hardAngle, 0).NormalCount);
    }
}

TEST(MeshBuilderStitch, HardAngleZeroGivesFaceNormals)
{
    // A bumpy surface; with a hard angle of 0 no neighbour is close.
    const TADbl3D g = MakeGrid(7, 6, [](int r, int c) {
        // Heights vary along both axes, so neighbouring quads are never coplanar and every corner
        // keeps its own face normal.
        return TDbl3D{0.1 * c, 0.1 * r, 0.05 * std::sin(c * 1.3) * std::cos(r * 0.7)};
    });
    for (TStitchType st : {stPlane, stTorus}) {
        TScMeshBuilder b;
        Build(b, g, st, 0.0, 0);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                const TMeshQuad& q = b.Quad(x, y);
                for (const TDbl3D* n : {&q.Normal00, &q.Normal01, &q.Normal10, &q.Normal11})
                    EXPECT_TRUE(SameDbl3D(*n, q.FaceNormal)) << st << " quad " << x << "," << y;
            }
    }
}

TEST(MeshBuilderStitch, HardAngle180AveragesNeighbours)
{
    const TADbl3D g = MakeGrid(4, 4, [](int r, int c) {
        // The surface curves in z along both axes, so neighbouring face normals differ and the
        // average can be checked.
        return TDbl3D{0.2 * c, 0.2 * r, 0.1 * c * c - 0.05 * r * r};
    });
    TScMeshBuilder b;
    Build(b, g, stPlane, 180.0, 0);
    // Inner corner (row 1, column 1) of quad (0, 0): the four quads around it.
    TDbl3D sum = b.Quad(0, 0).FaceNormal;
    for (const auto& [x, y] : {std::pair{1, 0}, {0, 1}, {1, 1}})
        IncDbl3D(sum, b.Quad(x, y).FaceNormal);
    const TDbl3D expected = NormalizeDbl3D(sum);
    EXPECT_TRUE(SameDbl3D(expected, b.Quad(0, 0).Normal11));
    EXPECT_TRUE(SameDbl3D(expected, b.Quad(1, 1).Normal00));
    EXPECT_TRUE(SameDbl3D(expected, b.Quad(1, 0).Normal10));
    EXPECT_TRUE(SameDbl3D(expected, b.Quad(0, 1).Normal01));
}

TEST(MeshBuilderDegenerate, CollapsedRowsDropQuads)
{
    // Rows 0 and 1 each collapse to one point: quad row 0 has both row edges of
    // zero length and is dropped; quad row 1 keeps one triangle per quad.
    const TADbl3D g = MakeGrid(4, 3, [](int r, int c) {
        if (r == 0)
            return TDbl3D{0, 0, -0.5};
        if (r == 1)
            return TDbl3D{0, 0, 0};
        return TDbl3D{0.1 * c, 0.3, 0.2};
    });
    TScMeshBuilder b;
    const TMeshTexts t = Build(b, g, stPlane, 75, 0);
    for (int x = 0; x < 3; ++x) {
        EXPECT_FALSE(b.Quad(x, 0).Present);
        EXPECT_FALSE(b.Quad(x, 0).Tri1 || b.Quad(x, 0).Tri2);
        EXPECT_FALSE(b.Quad(x, 1).Tri1);
        EXPECT_TRUE(b.Quad(x, 1).Tri2);
    }
    for (int c = 0; c < 4; ++c)
        EXPECT_FALSE(b.PositionMap()[c].Used || b.TexCoordMap()[c].Used);
    EXPECT_EQ(3, t.TriangleCount);
    EXPECT_EQ(5, t.PositionCount);
    // Texcoords are not welded: row 1 columns 0-2 and all of row 2.
    EXPECT_EQ(3 + 4, t.TexCoordCount);
}

TEST(MeshBuilderDegenerate, EqualRowsDropQuads)
{
    // Rows 1 and 2 are the same line: the quads between them have both column
    // edges of zero length.
    const TADbl3D g = MakeGrid(3, 4, [](int r, int c) {
        // Rows 1 and 2 take the same y, leaving 3 distinct rows of 3 points. The two remaining
        // quad rows of 2 quads each give 8 triangles.
        const int rr = r >= 2 ? r - 1 : r;
        return TDbl3D{0.25 * c, 0.25 * rr, 0};
    });
    TScMeshBuilder b;
    const TMeshTexts t = Build(b, g, stPlane, 75, 0);
    EXPECT_FALSE(b.Quad(0, 1).Present);
    EXPECT_FALSE(b.Quad(1, 1).Present);
    EXPECT_EQ(8, t.TriangleCount);
    EXPECT_EQ(9, t.PositionCount); // rows 1 and 2 weld
}

TEST(MeshBuilderDegenerate, AllDegenerateGivesEmptyTexts)
{
    const TADbl3D point = MakeGrid(5, 5, [](int, int) { return TDbl3D{0.1, 0.2, 0.3}; });
    const TADbl3D line = MakeGrid(5, 5, [](int, int c) { return TDbl3D{0.1 * c, 0, 0}; });
    // Every quad is degenerate, whether the grid is a single point or a single line, so every text
    // is empty and every count is 0 in each mode.
    for (const TADbl3D* g : {&point, &line})
        for (int optimize : {0, 1, 2}) {
            const TMeshTexts t = Build(*g, stSphere, 75, optimize);
            EXPECT_EQ("", t.Positions + t.Normals + t.TexCoords + t.Triangles);
            EXPECT_EQ(0, t.PositionCount + t.NormalCount + t.TexCoordCount + t.TriangleCount);
        }
}

TEST(MeshBuilderDegenerate, GridsWithoutQuads)
{
    TScMeshBuilder b;
    // Grids of 0 by 0, one column and one row have no quad. All four text methods append to the
    // same string, which must stay empty.
    for (const auto& [w, h] : {std::pair{0, 0}, {1, 5}, {5, 1}}) {
        const TADbl3D g = MakeGrid(w, h, [](int r, int c) { return TDbl3D{0.1 * c, 0.1 * r, 0}; });
        b.BuildSculptMesh(g, w, h, stTorus, 75, TOptimizeMesh::KeepUVMap);
        std::string s;
        EXPECT_EQ(0,
            b.PositionsText(g, s) + b.NormalsText(s) + b.TexCoordsText(s) +
                b.TrianglesText(0, 0, 0, s));
        EXPECT_EQ("", s);
    }
}

TEST(MeshBuilderDegenerate, NonFiniteCoordinatesDoNotBreakTheBuild)
{
    TADbl3D g = SphereGrid(9, 9);
    // NaN, infinity and very large finite values placed at three grid points.
    g[3][4] = {std::numeric_limits<double>::quiet_NaN(), 0, 0};
    g[5][2] = {std::numeric_limits<double>::infinity(), 0, 0};
    g[6][6] = {1e300, -1e300, 0};
    TScMeshBuilder b;
    const TMeshTexts t = Build(b, g, stSphere, 75, 2);
    EXPECT_GT(t.TriangleCount, 0);
    // Every index stays inside the lists written.
    const auto idx = Integers(t.Triangles);
    // Nine integers per triangle: three corners of (position, normal, texcoord). i % 3 picks the
    // list that each index must fall within.
    ASSERT_EQ(static_cast<std::size_t>(t.TriangleCount) * 9, idx.size());
    for (std::size_t i = 0; i < idx.size(); ++i) {
        const int limit = i % 3 == 0 ? t.PositionCount
            : i % 3 == 1             ? t.NormalCount
                                     : t.TexCoordCount;
        EXPECT_GE(idx[i], 0);
        EXPECT_LT(idx[i], limit);
    }
}

TEST(MeshBuilderDegenerate, GridSmallerThanItsSizeIsRefused)
{
    TScMeshBuilder b;
    const TADbl3D g = SphereGrid(5, 5);
    // Width or height larger than the grid throws TScError. So does calling PositionsText with a
    // grid other than the one that was built.
    EXPECT_THROW(b.BuildSculptMesh(g, 6, 5, stSphere, 75, TOptimizeMesh::KeepUVMap), TScError);
    EXPECT_THROW(b.BuildSculptMesh(g, 5, 6, stSphere, 75, TOptimizeMesh::KeepUVMap), TScError);
    b.BuildSculptMesh(g, 5, 5, stSphere, 75, TOptimizeMesh::KeepUVMap);
    std::string s;
    EXPECT_THROW(b.PositionsText(SphereGrid(5, 4), s), TScError) << "not the grid that was built";
}

// ---------------------------------------------------------------------------
// Lifecycle and settings

TEST(MeshBuilderState, OneBuilderServesManyBuilds)
{
    TScMeshBuilder shared;
    const TADbl3D grids[] = {SphereGrid(17, 17), FoldedGrid(), SphereGrid(33, 5),
        PlaneGrid(Even(9, 0, 1), Even(3, 0, 1))};
    for (const TADbl3D& g : grids)
        for (int optimize : {0, 2}) {
            const TMeshTexts a = Build(shared, g, stSphere, 60, optimize);
            // ClearMaps between builds empties every map, so the shared builder must give the same
            // texts as a fresh one.
            shared.ClearMaps();
            const TMeshTexts fresh = Build(g, stSphere, 60, optimize);
            EXPECT_EQ(fresh.Positions, a.Positions);
            EXPECT_EQ(fresh.Normals, a.Normals);
            EXPECT_EQ(fresh.Triangles, a.Triangles);
        }
    std::string s;
    EXPECT_EQ(0, shared.TrianglesText(0, 0, 0, s)) << "after ClearMaps nothing is left";
    EXPECT_TRUE(
        shared.PositionMap().empty() && shared.NormalMap().empty() && shared.TexCoordMap().empty());
}

TEST(MeshBuilderState, HardAngleDecidesWhichEdgesSplitNormals)
{
    const TADbl3D g = FoldedGrid();
    TScMeshBuilder b;
    // Building again on the same builder starts over, so changing only the hard angle moves the
    // fold from averaged (3 normals) to split (2 normals).
    b.BuildSculptMesh(g, 3, 2, stPlane, 180.0, TOptimizeMesh::None);
    std::string s;
    EXPECT_EQ(3, b.NormalsText(s));
    b.BuildSculptMesh(g, 3, 2, stPlane, 75.0, TOptimizeMesh::None);
    EXPECT_EQ(2, b.NormalsText(s));
}

// ---------------------------------------------------------------------------
// Welding by hash agrees with the plain scan on whole meshes

TEST(MeshBuilderWeld, HashAndScanGiveTheSameMesh)
{
    // The fixed seed makes every trial repeat the same grids.
    std::mt19937 rng(12345);
    // Coordinates on a lattice of 4e-6 so that many points lie within the tolerance
    // of each other, including chains that are not transitive.
    std::uniform_int_distribution<int> step(-3, 3);
    for (int trial = 0; trial < 30; ++trial) {
        SCOPED_TRACE(trial);
        const int w = 3 + trial % 7, h = 3 + (trial * 5) % 9;
        const TADbl3D g = MakeGrid(w, h, [&](int r, int c) {
            return TDbl3D{0.01 * (c % 3) + 4e-6 * step(rng), 0.01 * (r % 2) + 4e-6 * step(rng),
                4e-6 * step(rng)};
        });
        // Cycles through four stitch type values, and optimise 0 to 2 through trial % 3.
        const TStitchType st = static_cast<TStitchType>(trial % 4);
        TScMeshBuilder hashed, scanned;
        // hashed keeps the default weld method, and scanned is switched to Scan, so any difference
        // in the texts comes from the weld method alone.
        scanned.SetWeldMethod(TWeldMethod::Scan);
        const TMeshTexts a = Build(hashed, g, st, 75, trial % 3);
        const TMeshTexts b = Build(scanned, g, st, 75, trial % 3);
        EXPECT_EQ(b.Positions, a.Positions);
        EXPECT_EQ(b.Normals, a.Normals);
        EXPECT_EQ(b.Triangles, a.Triangles);
    }
}

} // namespace
