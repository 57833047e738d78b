/*
 * Tests the equalize edits on sculpt grids. CanEqualize is expected to find a rectangular block of
 * selected vertices, even one that wraps across a sphere, cylinder or torus seam. BlockCol and
 * BlockRow walk that block with the seam's period. ResampleEqualArc spaces points evenly along a
 * path. EqualIntervals fills a block with the bilinear patch of its corners, and EqualDistance
 * spaces rows and columns along their own paths. Each test builds an object through the fixture,
 * selects cells, runs a command and checks the grid against values worked out by hand, with locked
 * vertices expected to stay put.
 */
#include "GridEditTestUtil.h"

#include "edit/uScEqualize.h"

#include <cmath>

namespace {

class Equalize : public TGridEditTest {
protected:
    // Adds each coordinate already divided by the count, so the order of the points does not
    // matter. An empty list skips the loop and returns the origin. Example: Mean of (0, 0, 0) and
    // (0.2, 0.6, 0) gives 0.1 and 0.3, so (0.1, 0.3, 0).
    static TDbl3D Mean(std::initializer_list<TDbl3D> points)
    {
        TDbl3D m{0.0, 0.0, 0.0};
        for (const TDbl3D& p : points)
            for (std::size_t a = 0; a < 3; ++a)
                m[a] += p[a] / static_cast<double>(points.size());
        return m;
    }
    // A grid of points p(r, c) = (x[c], y[r], 0).
    static TADbl3D Lines(const std::vector<double>& x, const std::vector<double>& y)
    {
        // Each y value opens a new row and each x value appends a column, so the grid has y.size()
        // rows of x.size() vertices.
        TADbl3D g;
        for (double yy : y) {
            g.emplace_back();
            for (double xx : x)
                g.back().push_back({xx, yy, 0.0});
        }
        return g;
    }
};

TEST_F(Equalize, CanEqualizeFindsBlocksAcrossSeams)
{
    // Block holds the expected fields only when Ok is true; failing cases leave it default-built
    // and it is never read.
    struct TCase {
        const char* Name;
        TStitchType Type;
        int W, H;
        TCells Selected;
        bool Ok;
        TEqBlock Block; // C1, C2, R1, R2, Nc, Nr
    };
    // Builds every (row, column) pair with the row in the outer loop, so the column order given is
    // kept within each row.
    auto rows = [](std::initializer_list<int> rs, std::initializer_list<int> cs) {
        TCells cells;
        for (int r : rs)
            for (int c : cs)
                cells.emplace_back(r, c);
        return cells;
    };
    // Rect takes rows first, then columns, so this is the 3 x 3 block of rows 1..3 and columns
    // 1..3.
    TCells holed = Rect(1, 3, 1, 3);
    // With its centre gone the selection is a ring, which is not a full rectangle, so that case
    // must fail.
    holed.erase(holed.begin() + 4); // (2, 2)
    // Nc and Nr count steps, not vertices. On the 9-wide sphere, columns 6, 7, 0, 1, 2 give Nc = 4
    // with C1 = 6 and C2 = 2. On the 7 x 7 torus, rows 4, 5, 0, 1 give R1 = 4, R2 = 1, Nr = 3.
    // Every failing case breaks the block shape: a pole row, two runs in one row, all 8 distinct
    // sphere columns, all 6 distinct torus rows, or rows with a gap.
    const TCase cases[] = {
        {"plane block", stPlane, 5, 5, Rect(1, 3, 1, 3), true, {1, 3, 1, 3, 2, 2}},
        {"plane block with a hole", stPlane, 5, 5, holed, false, {}},
        {"plane, nothing selected", stPlane, 5, 5, {}, false, {}},
        {"plane, two vertices apart", stPlane, 5, 5, {{0, 0}, {0, 2}}, false, {}},
        {"sphere block across the seam", stSphere, 9, 5, rows({1, 2}, {6, 7, 0, 1, 2}), true,
            {6, 2, 1, 2, 4, 1}},
        {"sphere with a pole", stSphere, 9, 5, rows({0, 1}, {1, 2}), false, {}},
        {"sphere, two runs in one row", stSphere, 9, 5, rows({2}, {1, 2, 5, 6}), false, {}},
        {"sphere, whole rows", stSphere, 9, 5, rows({2, 3}, {0, 1, 2, 3, 4, 5, 6, 7}), false, {}},
        {"cylinder, rows apart", stCylinder, 9, 5, rows({0, 2}, {1, 2}), false, {}},
        {"cylinder run from column 0", stCylinder, 9, 5, rows({3, 4}, {0, 1, 2}), true,
            {0, 2, 3, 4, 2, 1}},
        {"torus block across the seam row", stTorus, 7, 7, rows({4, 5, 0, 1}, {2, 3}), true,
            {2, 3, 4, 1, 1, 3}},
        {"torus band around every row", stTorus, 7, 7, rows({0, 1, 2, 3, 4, 5}, {2, 3}), false, {}},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Name);
        // Each case gets its own object, named after the case.
        TScObject& obj = Object(t.Name, t.Type, DistinctGrid(t.W, t.H));
        Select(obj, t.Selected);
        TEqBlock b;
        // ASSERT stops a case whose result differs, so the block fields are compared only when a
        // block was expected and found.
        ASSERT_EQ(CanEqualize(obj, b), t.Ok);
        if (!t.Ok)
            continue;
        EXPECT_EQ(b.C1, t.Block.C1);
        EXPECT_EQ(b.C2, t.Block.C2);
        EXPECT_EQ(b.R1, t.Block.R1);
        EXPECT_EQ(b.R2, t.Block.R2);
        EXPECT_EQ(b.Nc, t.Block.Nc);
        EXPECT_EQ(b.Nr, t.Block.Nr);
    }
}

// Width 9 on a sphere gives 8 distinct columns, so the walk steps from 7 to 0 and never visits
// column 8, the seam copy. The 7 x 7 torus has 6 distinct rows, so the row walk goes 4, 5, 0, 1.
TEST_F(Equalize, WalksWrapWithTheSeamPeriod)
{
    TScObject& s = Object("s", stSphere, DistinctGrid(9, 5));
    Select(s, {{1, 6}, {1, 7}, {1, 0}, {1, 1}, {1, 2}});
    TEqBlock b;
    ASSERT_TRUE(CanEqualize(s, b));
    std::vector<int> cols;
    // Steps run from 0 to Nc inclusive, so Nc = 4 yields five columns.
    for (int j = 0; j <= b.Nc; ++j)
        cols.push_back(BlockCol(s, b, j));
    EXPECT_EQ(cols, (std::vector<int>{6, 7, 0, 1, 2}));

    TScObject& t = Object("t", stTorus, DistinctGrid(7, 7));
    Select(t, {{4, 2}, {5, 2}, {0, 2}, {1, 2}});
    ASSERT_TRUE(CanEqualize(t, b));
    std::vector<int> rowWalk;
    for (int j = 0; j <= b.Nr; ++j)
        rowWalk.push_back(BlockRow(t, b, j));
    EXPECT_EQ(rowWalk, (std::vector<int>{4, 5, 0, 1}));
}

TEST(ResampleEqualArcTest, SpacesPointsEquallyAlongThePath)
{
    struct TCase {
        const char* Name;
        std::vector<TDbl3D> In, Out;
    };
    const TCase cases[] = {
        {"three points, bent", {{0, 0, 0}, {0.2, 0, 0}, {0.2, 0.6, 0}},
            {{0, 0, 0}, {0.2, 0.2, 0}, {0.2, 0.6, 0}}},
        {"three points, straight", {{0, 0, 0}, {0.1, 0, 0}, {1, 0, 0}},
            {{0, 0, 0}, {0.5, 0, 0}, {1, 0, 0}}},
        {"five points", {{0, 0, 0}, {0.1, 0, 0}, {0.2, 0, 0}, {0.3, 0, 0}, {1, 0, 0}},
            {{0, 0, 0}, {0.25, 0, 0}, {0.5, 0, 0}, {0.75, 0, 0}, {1, 0, 0}}},
        {"two points stay", {{0, 0, 0}, {0.5, 0.5, 0.5}}, {{0, 0, 0}, {0.5, 0.5, 0.5}}},
        {"coinciding points stay", {{0.3, 0.3, 0.3}, {0.3, 0.3, 0.3}, {0.3, 0.3, 0.3}},
            {{0.3, 0.3, 0.3}, {0.3, 0.3, 0.3}, {0.3, 0.3, 0.3}}},
        {"a zero-length start", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0.9, 0, 0}},
            {{0, 0, 0}, {0.3, 0, 0}, {0.6, 0, 0}, {0.9, 0, 0}}},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Name);
        std::vector<TDbl3D> p = t.In;
        ResampleEqualArc(p);
        // t.Out is indexed by p's size, so each case expects ResampleEqualArc to keep the number
        // of points.
        for (std::size_t k = 0; k < p.size(); ++k)
            EXPECT_TRUE(Near3(p[k], t.Out[k], 1e-12)) << "point " << k;
    }
}

// The grid is 6 columns by 5 rows. The block covers rows 1..4 and columns 1..4, so its corners are
// (1, 1), (1, 4), (4, 1) and (4, 4).
TEST_F(Equalize, EqualIntervalsMakesTheBilinearPatchOfTheCorners)
{
    const TADbl3D grid = DistinctGrid(6, 5);
    TScObject& obj = Object("p", stPlane, grid);
    // Jumble the block's inside so nothing holds by accident.
    obj.Prim().Grid[2][2] = {0.9, -0.8, 0.7};
    obj.Prim().Grid[1][3] = {-0.6, 0.5, -0.4};
    const TADbl3D before = obj.Prim().Grid;
    Select(obj, Rect(1, 4, 1, 4)); // 4 x 4 block, nc = nr = 3
    // A locked vertex inside the block must keep its jumbled-free original place while its
    // neighbours move.
    obj.PointLocked[3][2] = true;
    ASSERT_TRUE(EqualIntervals(obj));

    const TADbl3D& g = obj.Prim().Grid;
    const TDbl3D &a = before[1][1], &b = before[1][4], &c = before[4][1], &d = before[4][4];
    for (int r = 0; r < 5; ++r)
        for (int col = 0; col < 6; ++col) {
            SCOPED_TRACE(testing::Message() << "vertex (" << r << ", " << col << ")");
            // r never exceeds 4, so only the lower row bound needs a check.
            const bool inside = r >= 1 && col >= 1 && col <= 4;
            if (!inside || (r == 3 && col == 2)) {
                EXPECT_EQ(g[Ix(r)][Ix(col)], before[Ix(r)][Ix(col)]);
                continue;
            }
            // u and v are the vertex's step out of 3 along the block. Example: vertex (2, 3) has u
            // = 2/3 and v = 1/3.
            const double u = (col - 1) / 3.0, v = (r - 1) / 3.0;
            TDbl3D e;
            for (std::size_t k = 0; k < 3; ++k)
                e[k] = (1 - u) * (1 - v) * a[k] + u * (1 - v) * b[k] + (1 - u) * v * c[k] +
                    u * v * d[k];
            EXPECT_TRUE(Near3(g[Ix(r)][Ix(col)], e, 1e-12));
        }

    // A 3 x 3 plane: the middle vertex goes to the mean of the four corners.
    TScObject& small = Object("q", stPlane, DistinctGrid(3, 3));
    small.Prim().Grid[1][1] = {0.5, 0.5, 0.5};
    SelectAll(small);
    ASSERT_TRUE(EqualIntervals(small));
    const TADbl3D& s = small.Prim().Grid;
    EXPECT_TRUE(Near3(s[1][1], Mean({s[0][0], s[0][2], s[2][0], s[2][2]}), 1e-12));
}

// Row 2, columns 6 to 2, is a one-row block across the seam (Nc = 4, Nr = 0), so only spacing
// along the row applies.
TEST_F(Equalize, EqualIntervalsAcrossTheSphereSeam)
{
    TScObject& obj = Object("s", stSphere, DistinctGrid(9, 5));
    const TADbl3D before = obj.Prim().Grid;
    Select(obj, {{2, 6}, {2, 7}, {2, 0}, {2, 1}, {2, 2}});
    ASSERT_TRUE(EqualIntervalsActive(FProject));
    const TADbl3D& g = obj.Prim().Grid;
    // Column 0 is step 2 of 4 from column 6 to column 2.
    EXPECT_TRUE(Near3(g[2][0], Mean({before[2][6], before[2][2]}), 1e-12));
    // Step 1 of 4 weighs column 6 by 3/4 and column 2 by 1/4, written here as a mean with column 6
    // counted three times.
    const TDbl3D step1 = Mean({before[2][6], before[2][6], before[2][6], before[2][2]});
    EXPECT_TRUE(Near3(g[2][7], step1, 1e-12));
    // Conform made the seam copy follow column 0.
    EXPECT_EQ(g[2][8], g[2][0]);
    // Column 3 lies outside the block and row 1 lies outside the selection, so neither may move.
    EXPECT_EQ(g[2][3], before[2][3]);
    EXPECT_EQ(g[1][0], before[1][0]);
}

// Every row and column is spaced evenly along its own length. Row 0 runs from x 0 to 0.6, so its
// middle goes to 0.3.
TEST_F(Equalize, EqualDistanceSpacesRowsAndColumnsAlongTheirPaths)
{
    // Straight rows and columns with uneven steps: x 0, 0.2, 0.6; y 0, 0.1, 0.6.
    TScObject& obj = Object("d", stPlane, Lines({0.0, 0.2, 0.6}, {0.0, 0.1, 0.6}));
    SelectAll(obj);
    ASSERT_TRUE(EqualDistance(obj));
    const TADbl3D& g = obj.Prim().Grid;
    // Border rows and columns have no crossing path on one side, so each takes only its own
    // resampling.
    EXPECT_TRUE(Near3(g[0][1], {0.3, 0.0, 0.0}, 1e-12)); // edge row: its own spacing
    EXPECT_TRUE(Near3(g[1][0], {0.0, 0.3, 0.0}, 1e-12)); // edge column
    EXPECT_TRUE(Near3(g[2][1], {0.3, 0.6, 0.0}, 1e-12));
    EXPECT_TRUE(Near3(g[1][2], {0.6, 0.3, 0.0}, 1e-12));
    // Inside: the mean of the column's (0.2, 0.3) and the row's (0.3, 0.1).
    EXPECT_TRUE(Near3(g[1][1], {0.25, 0.2, 0.0}, 1e-12));
    // Block corners are the ends of both paths and must not move.
    for (auto [r, c] : TCells{{0, 0}, {0, 2}, {2, 0}, {2, 2}})
        EXPECT_TRUE(Near3(g[Ix(r)][Ix(c)], {c == 0 ? 0.0 : 0.6, r == 0 ? 0.0 : 0.6, 0.0}));
}

// Each case runs on the same 4 x 4 grid of straight lines with steps 0, 0.1, 0.6, 0.9. A length of
// 0.9 puts the inner vertices at 0.3 and 0.6. A path across a block two vertices deep has no inner
// vertex, so that direction is skipped.
TEST_F(Equalize, EqualDistanceOnNarrowBlocksAndAroundLocks)
{
    struct TCase {
        const char* Name;
        TCells Selected;
        TCells Locked;
        // Each entry pairs a (row, column) cell with its new position.
        std::vector<std::pair<std::pair<int, int>, TDbl3D>> Expected; // others keep their place
    };
    // x 0, 0.1, 0.6, 0.9 by column; y 0, 0.1, 0.6, 0.9 by row.
    const std::vector<double> steps{0.0, 0.1, 0.6, 0.9};
    const TCase cases[] = {
        {"two rows high: only the rows", Rect(1, 2, 0, 3), {},
            {{{1, 1}, {0.3, 0.1, 0}}, {{1, 2}, {0.6, 0.1, 0}}, {{2, 1}, {0.3, 0.6, 0}},
                {{2, 2}, {0.6, 0.6, 0}}}},
        {"two columns wide: only the columns", Rect(0, 3, 2, 3), {},
            {{{1, 2}, {0.6, 0.3, 0}}, {{2, 2}, {0.6, 0.6, 0}}, {{1, 3}, {0.9, 0.3, 0}},
                {{2, 3}, {0.9, 0.6, 0}}}},
        {"a locked vertex keeps its place", Rect(1, 2, 0, 3), {{1, 1}},
            {{{1, 2}, {0.6, 0.1, 0}}, {{2, 1}, {0.3, 0.6, 0}}, {{2, 2}, {0.6, 0.6, 0}}}},
    };
    int n = 0;
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Name);
        // The counter gives every case an object with a name of its own.
        TScObject& obj = Object("n" + std::to_string(n++), stPlane, Lines(steps, steps));
        Select(obj, t.Selected);
        SetFlags(obj.PointLocked, t.Locked);
        // The expected grid starts as the untouched grid, and only the listed cells are
        // overwritten.
        TADbl3D expected = obj.Prim().Grid;
        for (const auto& [rc, p] : t.Expected)
            expected[Ix(rc.first)][Ix(rc.second)] = p;
        ASSERT_TRUE(EqualDistance(obj));
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_TRUE(Near3(obj.Prim().Grid[Ix(r)][Ix(c)], expected[Ix(r)][Ix(c)], 1e-12))
                    << "vertex (" << r << ", " << c << ")";
    }
}

// The lock must win even though (1, 1) is the block's only inner vertex.
TEST_F(Equalize, ALockedVertexInsideTheBlockStaysUnderEqualIntervals)
{
    TScObject& obj = Object("l", stPlane, DistinctGrid(3, 3));
    obj.Prim().Grid[1][1] = {0.5, 0.5, 0.5};
    SelectAll(obj);
    obj.PointLocked[1][1] = true;
    ASSERT_TRUE(EqualIntervals(obj));
    EXPECT_TRUE(Near3(obj.Prim().Grid[1][1], {0.5, 0.5, 0.5}));
}

// x = -0.9 + 1.8 (k/299)^2 packs the columns near the left end. Even spacing across the same ends
// puts column k at -0.9 + 1.8 k / 299. Example: k = 37 moves from about -0.872 to about -0.677.
// Every 37th column is checked.
TEST_F(Equalize, GridsWiderThan257Work)
{
    // One row of 300 vertices bunched towards the left end.
    std::vector<double> x;
    for (int k = 0; k < 300; ++k)
        x.push_back(-0.9 + 1.8 * (k / 299.0) * (k / 299.0));
    TScObject& obj = Object("wide", stPlane, Lines(x, {-0.5, 0.5}));
    SelectAll(obj);
    ASSERT_TRUE(EqualDistance(obj));
    for (int k = 0; k < 300; k += 37)
        EXPECT_NEAR(obj.Prim().Grid[0][Ix(k)][0], -0.9 + 1.8 * k / 299.0, 1e-12) << k;
}

// Two vertices with a gap between them form no block, so all five entry points must refuse and
// leave the grid alone.
TEST_F(Equalize, CommandsChangeNothingWithoutABlock)
{
    TScObject& obj = Object("c", stPlane, DistinctGrid(5, 5));
    const TADbl3D before = obj.Prim().Grid;
    Select(obj, {{0, 0}, {0, 2}});
    EXPECT_FALSE(CanEqualize(obj));
    EXPECT_FALSE(EqualIntervalsActive(FProject));
    EXPECT_FALSE(EqualDistanceActive(FProject));
    EXPECT_FALSE(EqualIntervals(obj));
    EXPECT_FALSE(EqualDistance(obj));
    EXPECT_TRUE(SameGrid(obj.Prim().Grid, before));
    // One selected vertex is a block, but the commands need two.
    Select(obj, {{2, 2}});
    EXPECT_TRUE(CanEqualize(obj));
    EXPECT_FALSE(EqualDistanceActive(FProject));
}

} // namespace
