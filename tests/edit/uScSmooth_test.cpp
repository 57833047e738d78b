/*
 * Checks the smoothing helpers: the 3x3 weight kernel for each smoothing kind, how StitchIndex
 * maps grid steps past an edge back onto the grid for each stitch type, which mapped neighbours a
 * pass may use, one SmoothPoints pass on X values, and the SmoothActive command. Each pass case
 * builds an object through the TGridEditTest fixture and selects and locks vertices. It then
 * compares every vertex with a copy of the grid in which only the listed X values differ. The
 * cases show that a pass reads only the grid as it stood before the pass. They also show that the
 * command, unlike the bare pass, conforms the prim and recomputes every object sharing it.
 */
#include "GridEditTestUtil.h"

#include "edit/uScSmooth.h"

#include <cmath>
#include <tuple>

namespace {

using TXAt = std::tuple<int, int, double>; // (row, col, X)

// Object, Add, Select, SetFlags and FProject used below come from TGridEditTest.
class Smooth : public TGridEditTest { };

TEST(SmoothWeights, GaussFollowsTheRadiusWithSigmaAtLeastOne)
{
    // The expected edge/centre ratio 0.213/0.266 ≈ 0.80 matches exp(-1/(2·1.5²)), and the diagonal
    // ratio 0.171/0.266 ≈ 0.64 matches exp(-2/(2·1.5²)), so sigma here is the radius 1.5.
    const TSmoothWeights w = GaussWeights(1.5);
    EXPECT_NEAR(w[1][1], 0.266, 1e-3);
    EXPECT_NEAR(w[0][1], 0.213, 1e-3);
    EXPECT_NEAR(w[1][2], 0.213, 1e-3);
    EXPECT_NEAR(w[2][2], 0.171, 1e-3);
    EXPECT_NEAR(w[0][0], 0.171, 1e-3);
    // Below 1 the radius only blends; the weights are those of sigma 1.
    EXPECT_EQ(GaussWeights(0.5), GaussWeights(1.0));
    EXPECT_EQ(GaussWeights(0.0), GaussWeights(1.0));
    // For sigma 1 the edge-to-centre ratio is exp(-0.5), the q that the pass cases below use.
    EXPECT_NEAR(GaussWeights(1.0)[0][1] / GaussWeights(1.0)[1][1], std::exp(-0.5), 1e-12);
}

TEST(SmoothWeights, FixedKernelsByKind)
{
    const TSmoothWeights average{{{1, 2, 1}, {2, 4, 2}, {1, 2, 1}}};
    const TSmoothWeights horizontal{{{0, 1, 0}, {0, 1, 0}, {0, 1, 0}}};
    const TSmoothWeights vertical{{{0, 0, 0}, {1, 1, 1}, {0, 0, 0}}};
    // With radius 0.3 the fixed kinds still return their fixed kernels; only skGauss takes its
    // weights from the radius.
    EXPECT_EQ(SmoothWeights(skAverage, 0.3), average);
    EXPECT_EQ(SmoothWeights(skHorizontal, 0.3), horizontal);
    EXPECT_EQ(SmoothWeights(skVertical, 0.3), vertical);
    EXPECT_EQ(SmoothWeights(skGauss, 2.0), GaussWeights(2.0));
}

TEST(StitchIndexTest, MapsStepsOutsideTheGridBySeam)
{
    struct TCase {
        TStitchType Type;
        int Row, Col;   // in
        int ERow, ECol; // out
    };
    // A 5-column, 4-row grid: closed sides have 4 distinct columns and, on a
    // TORUS, 3 distinct rows.
    const TCase cases[] = {
        {stSphere, 1, -1, 1, 3},
        {stSphere, 1, 4, 1, 0}, // the seam column's own sample is column 0's
        {stSphere, 1, 5, 1, 1},
        {stSphere, -1, 2, 0, 0}, // past the pole: the pole vertex
        {stSphere, 4, 2, 3, 4},
        {stSphere, 0, 2, 0, 2},
        {stTorus, -1, -1, 2, 3},
        {stTorus, 3, 4, 0, 0},
        {stTorus, 4, 5, 1, 1},
        {stPlane, -1, -1, 0, 0},
        {stPlane, 4, 5, 3, 4},
        {stPlane, 2, 4, 2, 4},
        {stCylinder, -1, -1, 0, 3},
        {stCylinder, 4, 4, 3, 0},
    };
    // On a sphere, columns wrap with period 4 (column 4 is column 0) and a row past either pole
    // lands on a pole vertex. A torus also wraps rows with period 3, so row -1 is row 2. A plane
    // clamps into rows 0..3 and columns 0..4. A cylinder wraps columns and clamps rows, so (4, 4)
    // becomes (3, 0).
    for (const TCase& t : cases) {
        SCOPED_TRACE(testing::Message()
            << StitchTypeUpperName(t.Type) << " (" << t.Row << ", " << t.Col << ")");
        int r = t.Row, c = t.Col;
        // StitchIndex rewrites r and c in place, given the type, width 5 and height 4.
        StitchIndex(t.Type, 5, 4, r, c);
        EXPECT_EQ(r, t.ERow);
        EXPECT_EQ(c, t.ECol);
    }
    // A side of one vertex has no period to wrap with.
    int r = -1, c = 1;
    // With width and height 1, every index collapses to (0, 0).
    StitchIndex(stTorus, 1, 1, r, c);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(c, 0);
}

TEST_F(Smooth, StitchNeighbourReportsTheMappedVertexFlags)
{
    TScObject& obj = Object("n", stCylinder, DistinctGrid(5, 4));
    Select(obj, {{1, 0}, {2, 3}});
    obj.PointLocked[2][3] = true;
    // The three probes show that Usable needs the mapped vertex to be selected and unlocked: (1,
    // 3) is not selected, column 0 is, and (2, 3) is locked.
    const TStitched left = StitchNeighbour(obj, 1, -1); // wraps to (1, 3)
    EXPECT_EQ(left.Row, 1);
    EXPECT_EQ(left.Col, 3);
    EXPECT_FALSE(left.Usable);
    EXPECT_TRUE(StitchNeighbour(obj, 1, 4).Usable);  // column 0, selected via the seam
    EXPECT_FALSE(StitchNeighbour(obj, 2, 3).Usable); // selected but locked
}

// One pass scenario: the stitch type and grid, selected and locked cells, kernel kind and radius,
// optional raw values and the expected X changes.
struct TSmoothCase {
    const char* Name;
    TStitchType Type;
    TADbl3D Grid;
    TCells Selected;
    TCells Locked;
    TSmoothKind Kind;
    double Radius;
    std::vector<TXAt> Raw;     // written into the prim after it was conformed
    std::vector<TXAt> Changed; // X after the pass; every other vertex keeps its value
};

TEST_F(Smooth, OnePassReadsTheGridAsItWas)
{
    const double q = std::exp(-0.5); // Gauss weights of sigma 1 relative to the centre
    // A direction is used only when both of its mapped neighbours are usable, and the kernel is
    // cut to that row or column slice. Plane (1, 0) clamps its left step onto itself: (0.9 + 2·0.9
    // + 0)/4 = 0.675. The torus seam row 3 reads as row 0, so (2, 1) gives (0.3 + 0.6 + 0)/3 = 0.3
    // and (3, 1) gives (0.6 + 0 + 0.3)/3 = 0.3, never using 0.9. In the Gauss case, (1, 1) has
    // both directions and the whole kernel, whose weights sum to 1 + 4q + 4q²; it then moves
    // half-way.
    const std::vector<TSmoothCase> cases = {
        {"plane column 0 weighs itself twice", stPlane, XGrid({{0, 0, 0}, {0.9, 0, 0}, {0, 0, 0}}),
            {{1, 0}, {1, 1}, {1, 2}}, {}, skAverage, 1.5, {}, {{1, 0, 0.675}, {1, 1, 0.225}}},
        {"sphere row 1 reads the pole row", stSphere,
            XGrid({{0.6, 0.6, 0.6, 0.6}, {0, 0, 0, 0}, {0, 0, 0, 0}, {-0.3, -0.3, -0.3, -0.3}}),
            {{0, 0}, {1, 1}, {2, 1}, {3, 0}}, {}, skVertical, 1.5, {},
            {{0, 1, 0.4}, {1, 1, 0.2}, {2, 1, -0.1}, {3, 1, -0.2}}},
        {"torus row 0 reads row H - 2", stTorus,
            XGrid({{0, 0, 0, 0}, {0.3, 0.3, 0.3, 0.3}, {0.6, 0.6, 0.6, 0.6}, {0, 0, 0, 0}}),
            {{0, 1}, {1, 1}, {2, 1}, {3, 1}}, {}, skVertical, 1.5,
            // A seam row out of step with row 0 shows which row a tap reads.
            {{3, 0, 0.9}, {3, 1, 0.9}, {3, 2, 0.9}, {3, 3, 0.9}},
            {{0, 1, 0.3}, {1, 1, 0.3}, {2, 1, 0.3}, {3, 1, 0.3}}},
        {"a locked vertex stays and blocks its row neighbours", stPlane,
            XGrid({{0, 0, 0, 0, 0}, {0, 0.4, 0.8, 0.4, 0}, {0, 0, 0, 0, 0}}),
            {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}}, {{1, 2}}, skHorizontal, 1.5, {},
            {{1, 0, 0.4 / 3}, {1, 4, 0.4 / 3}}},
        {"average along the only usable direction", stPlane,
            XGrid({{0, 0, 0}, {0, 0, 0}, {0, 0.8, 0}}), {{0, 1}, {1, 1}, {2, 1}}, {}, skAverage,
            1.5, {}, {{1, 1, 0.2}, {2, 1, 0.6}}},
        {"gauss radius 0.5 moves half-way with sigma 1", stPlane,
            XGrid({{0, 0, 0}, {0, 0.9, 0}, {0, 0, 0}}), {{0, 1}, {1, 0}, {1, 1}, {1, 2}, {2, 1}},
            {}, skGauss, 0.5, {},
            {{1, 1, 0.45 + 0.45 / (1 + 4 * q + 4 * q * q)}, {0, 1, 0.45 * q / (1 + 2 * q)},
                {2, 1, 0.45 * q / (1 + 2 * q)}, {1, 0, 0.45 * q / (1 + 2 * q)},
                {1, 2, 0.45 * q / (1 + 2 * q)}}},
        {"no vertex with both neighbours of a direction", stPlane,
            XGrid({{0.1, 0.2, 0.3, 0.4}, {0.5, 0.6, 0.7, 0.8}, {0.9, 0.1, 0.2, 0.3},
                {0.4, 0.5, 0.6, 0.7}}),
            {{0, 1}, {2, 2}}, {}, skGauss, 1.5, {}, {}},
    };
    int n = 0;
    for (const TSmoothCase& t : cases) {
        SCOPED_TRACE(t.Name);
        TScObject& obj = Object("s" + std::to_string(n++), t.Type, t.Grid);
        TADbl3D& grid = obj.Prim().Grid;
        for (const auto& [r, c, x] : t.Raw)
            grid[Ix(r)][Ix(c)][0] = x;
        Select(obj, t.Selected);
        SetFlags(obj.PointLocked, t.Locked);
        // expected starts as the grid after the Raw writes, so any vertex not listed must come out
        // of the pass unchanged in all three coordinates.
        TADbl3D expected = grid;
        for (const auto& [r, c, x] : t.Changed)
            expected[Ix(r)][Ix(c)][0] = x;

        // In the sphere case, pole vertices (0, 1) and (3, 1) move even though only (0, 0) and (3,
        // 0) of their rows are selected, so the bare pass leaves the pole rows unequal.
        SmoothPoints(obj, t.Kind, t.Radius);
        for (std::size_t r = 0; r < grid.size(); ++r)
            for (std::size_t c = 0; c < grid[r].size(); ++c) {
                SCOPED_TRACE(testing::Message() << "vertex (" << r << ", " << c << ")");
                EXPECT_TRUE(Near3(grid[r][c], expected[r][c], 1e-12))
                    << grid[r][c][0] << " instead of " << expected[r][c][0];
            }
    }
}

TEST_F(Smooth, CommandNeedsAnActiveObjectWithTwoSelectedVertices)
{
    TScObject& a = Object("a", stPlane, DistinctGrid(4, 4));
    TScObject& b = Add("b", a.Prim());
    const TADbl3D before = a.Prim().Grid;

    Select(a, {{1, 1}});
    EXPECT_FALSE(SmoothActive(FProject, skAverage, 1.5)); // one vertex

    Select(a, Rect(0, 3, 0, 3));
    // Two selected objects leave the project with no Active object after UpdateSelection, so the
    // command refuses even though all 16 vertices of a are selected.
    a.Selected = b.Selected = true;
    FProject.UpdateSelection();
    EXPECT_FALSE(SmoothActive(FProject, skAverage, 1.5)); // two objects: no Active
    // Both refusals leave the grid untouched.
    EXPECT_TRUE(SameGrid(a.Prim().Grid, before));
}

TEST_F(Smooth, CommandConformsThePrimAndRecomputesEverySharer)
{
    TScObject& obj = Object("p", stSphere,
        XGrid({{0.6, 0.6, 0.6, 0.6}, {0, 0, 0, 0}, {0, 0, 0, 0}, {-0.3, -0.3, -0.3, -0.3}}));
    // other shares obj's prim, so a change through obj must show in other's world points.
    TScObject& other = Add("q", obj.Prim());
    SelectOnly(obj, true);
    Select(obj, {{0, 0}, {1, 1}, {2, 1}, {3, 0}});

    // Same selection and kernel as the sphere pass case, so the pass values 0.2 and -0.1 carry
    // over; the command then conforms the prim.
    ASSERT_TRUE(SmoothActive(FProject, skVertical, 1.5));
    const TADbl3D& g = obj.Prim().Grid;
    // The pass moved (0, 1) to 0.4; the pole row takes vertex (0, 0) again.
    for (int c = 0; c < 4; ++c) {
        EXPECT_DOUBLE_EQ(g[0][Ix(c)][0], 0.6);
        EXPECT_DOUBLE_EQ(g[3][Ix(c)][0], -0.3);
    }
    EXPECT_DOUBLE_EQ(g[1][1][0], 0.2);
    EXPECT_DOUBLE_EQ(g[2][1][0], -0.1);
    // The object sharing the prim sees the new grid (scale 1: world = sculpt * 128/127.5
    // about the centre of the range).
    const double world = (0.2 + 127.0 / 128.0) / kSculptSpan - 0.5;
    EXPECT_NEAR(other.WorldPoints[1][1][0], world, 1e-12);
}

} // namespace
