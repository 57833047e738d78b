/*
 * Checks TScPrim. Construction copies the caller's grid and pads short rows to the first row's
 * width. Each stitch type copies seam rows or columns. ClampToRange, FitToRange and Normalize
 * bring points into [−127/128, 1]. DistinctGrid gives every point a unique in-range value, so a
 * copied seam point can be told apart. The ScPrimTest fixture snapshots the global Settings and
 * restores them on teardown, because Normalize behaves differently depending on
 * Settings.ObjectResize.
 */
#include "core/uScPrim.h"
#include "core/uSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

constexpr double kLo = -127.0 / 128.0;

// W x H grid of distinct in-range points: point [r][c] = (c/10, r/10, (r*W + c)/100).
TADbl3D DistinctGrid(int width, int height)
{
    TADbl3D g;
    NewGrid(g, width, height);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            g[r][c] = {c / 10.0, r / 10.0, (r * width + c) / 100.0};
    return g;
}

// Restores the global settings a test changes.
class ScPrimTest : public ::testing::Test {
protected:
    void TearDown() override { Settings = saved_; }

private:
    // Copied when the fixture object is built, before the test body changes Settings.
    TSettings saved_ = Settings;
};

TEST(ScPrimNames, StitchTypeNames)
{
    struct Case {
        TStitchType t;
        const char* upper;
        const char* mixed;
    } cases[] = {
        {stSphere, "SPHERE", "Sphere"},
        {stTorus, "TORUS", "Torus"},
        {stPlane, "PLANE", "Plane"},
        {stCylinder, "CYLINDER", "Cylinder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.upper);
        EXPECT_STREQ(c.upper, StitchTypeUpperName(c.t));
        EXPECT_STREQ(c.mixed, StitchTypeMixedName(c.t));
    }
    // A value outside the four stitch types gives an empty name.
    EXPECT_STREQ("", StitchTypeUpperName(static_cast<TStitchType>(9)));
}

TEST(ScPrimCreate, CopiesTheGridAndConforms)
{
    TADbl3D src = DistinctGrid(4, 3);
    src[1][1] = {1.5, -2.0, 0.25};
    const TADbl3D before = src;
    // The constructor clamps rather than fits: (1.5, −2, 0.25) becomes (1, kLo, 0.25) while
    // src[2][3] is unchanged. RefCount starts at 0.
    TScPrim prim("box.tga", src, stPlane);
    EXPECT_EQ(before, src); // the caller's grid is untouched
    EXPECT_EQ("box.tga", prim.FileName);
    EXPECT_EQ(stPlane, prim.StitchType);
    EXPECT_EQ(0, prim.RefCount);
    EXPECT_EQ(4, prim.Width);
    EXPECT_EQ(3, prim.Height);
    ASSERT_EQ(3u, prim.Grid.size());
    EXPECT_EQ((TDbl3D{1.0, kLo, 0.25}), prim.Grid[1][1]);
    EXPECT_EQ(src[2][3], prim.Grid[2][3]);
    // Separate storage: editing the prim leaves the source alone.
    prim.Grid[0][0] = {0.5, 0.5, 0.5};
    EXPECT_EQ(before[0][0], src[0][0]);
}

TEST(ScPrimCreate, EmptyAndRaggedGrids)
{
    TScPrim empty("e", TADbl3D{}, stSphere);
    EXPECT_EQ(0, empty.Width);
    EXPECT_EQ(0, empty.Height);
    EXPECT_TRUE(empty.Grid.empty());
    TDbl3D mx, mn;
    EXPECT_FALSE(empty.FitToRange(mx, mn));

    // A short later row is padded with zeros to the first row's width.
    const TADbl3D ragged = {{{0.1, 0, 0}, {0.2, 0, 0}, {0.3, 0, 0}}, {{0.4, 0, 0}}};
    TScPrim prim("r", ragged, stPlane);
    ASSERT_EQ(2u, prim.Grid.size());
    ASSERT_EQ(3u, prim.Grid[1].size());
    EXPECT_EQ((TDbl3D{0.4, 0, 0}), prim.Grid[1][0]);
    EXPECT_EQ((TDbl3D{0, 0, 0}), prim.Grid[1][2]);
}

TEST(ScPrimSeams, SphereClosesColumnsAndCollapsesPoles)
{
    // A sphere copies column 0 into the last column of each row. It also sets every point of the
    // first and last rows to that row's first source point.
    const TADbl3D src = DistinctGrid(5, 4);
    TScPrim prim("s", src, stSphere);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(prim.Grid[r][0], prim.Grid[r][4]) << "row " << r;
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(src[0][0], prim.Grid[0][c]) << "column " << c;
        EXPECT_EQ(src[3][0], prim.Grid[3][c]) << "column " << c;
    }
    // Inner points keep their values.
    EXPECT_EQ(src[1][2], prim.Grid[1][2]);
    EXPECT_EQ(src[2][3], prim.Grid[2][3]);
    EXPECT_EQ(src[2][0], prim.Grid[2][4]);
}

TEST(ScPrimSeams, TorusClosesRowsAndColumns)
{
    const TADbl3D src = DistinctGrid(5, 4);
    // A torus copies the first row into the last and the first column into the last. Grid[3][4]
    // therefore ends up as src[0][0].
    TScPrim prim("t", src, stTorus);
    EXPECT_EQ(prim.Grid[0], prim.Grid[3]);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(prim.Grid[r][0], prim.Grid[r][4]) << "row " << r;
    EXPECT_EQ(src[0][0], prim.Grid[3][4]);
    EXPECT_EQ(src[1][0], prim.Grid[1][4]);
    EXPECT_EQ(src[2][2], prim.Grid[2][2]);
    EXPECT_EQ(src[0][3], prim.Grid[3][3]);
}

TEST(ScPrimSeams, CylinderClosesColumnsOnly)
{
    const TADbl3D src = DistinctGrid(5, 4);
    // A cylinder copies column 0 into column 4 and leaves every other point alone.
    TScPrim prim("c", src, stCylinder);
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(src[r][0], prim.Grid[r][4]) << "row " << r;
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(src[r][c], prim.Grid[r][c]) << r << "," << c;
    }
}

TEST(ScPrimSeams, PlaneIsUnchanged)
{
    const TADbl3D src = DistinctGrid(5, 4);
    TScPrim prim("p", src, stPlane);
    EXPECT_EQ(src, prim.Grid);
    prim.ApplyStitching();
    EXPECT_EQ(src, prim.Grid);
}

TEST(ScPrimRange, ClampToRange)
{
    // X and Z are clamped independently: above 1 becomes 1 and below kLo becomes kLo. Infinity
    // becomes 1 and NaN becomes 0.
    TScPrim prim("p", DistinctGrid(3, 2), stPlane);
    struct Case {
        double in, out;
    } cases[] = {
        {1.5, 1.0},
        {-1.0, kLo},
        {kLo, kLo},
        {1.0, 1.0},
        {0.3, 0.3},
        {-1e300, kLo},
        {INFINITY, 1.0},
        {NAN, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.in));
        prim.Grid[1][2] = {c.in, 0.0, c.in};
        prim.ClampToRange();
        EXPECT_EQ(c.out, prim.Grid[1][2][0]);
        EXPECT_EQ(0.0, prim.Grid[1][2][1]);
        EXPECT_EQ(c.out, prim.Grid[1][2][2]);
    }
}

TEST(ScPrimRange, FitToRangeStretchesAxesWithExtentAndReportsOldBounds)
{
    // X spans [-2, 2]; Y spans [0, 0.5] (inside); Z is constant 0.25.
    TADbl3D g = {{{-2, 0, 0.25}, {0, 0.5, 0.25}, {2, 0.25, 0.25}}};
    // The grid is set directly after construction so that the out-of-range values skip the
    // constructor's clamping.
    TScPrim prim("p", TADbl3D{}, stPlane);
    prim.Grid = g;
    prim.Width = 3;
    prim.Height = 1;
    TDbl3D mx, mn;
    // mx and mn receive the per-axis bounds from before the fit. X in [−2, 2] and Y in [0, 0.5]
    // both map onto [kLo, 1], so Y = 0.25 lands at the midpoint. Z is constant and stays 0.25.
    EXPECT_TRUE(prim.FitToRange(mx, mn));
    EXPECT_EQ((TDbl3D{2, 0.5, 0.25}), mx);
    EXPECT_EQ((TDbl3D{-2, 0, 0.25}), mn);
    const auto& row = prim.Grid[0];
    EXPECT_DOUBLE_EQ(kLo, row[0][0]);
    EXPECT_DOUBLE_EQ((1.0 + kLo) / 2, row[1][0]);
    EXPECT_DOUBLE_EQ(1.0, row[2][0]);
    EXPECT_DOUBLE_EQ(kLo, row[0][1]);
    EXPECT_DOUBLE_EQ(1.0, row[1][1]);
    EXPECT_DOUBLE_EQ((1.0 + kLo) / 2, row[2][1]);
    for (const auto& p : row)
        EXPECT_EQ(0.25, p[2]);
}

TEST(ScPrimRange, FitToRangeInsideTheRangeChangesNothing)
{
    const TADbl3D src = DistinctGrid(4, 4);
    TScPrim prim("p", src, stPlane);
    // Starting at 9 shows the outputs are written even when nothing moves. They then hold the
    // range ends 1 and kLo, not the grid's own bounds.
    TDbl3D mx{9, 9, 9}, mn{9, 9, 9};
    EXPECT_FALSE(prim.FitToRange(mx, mn));
    EXPECT_EQ((TDbl3D{1, 1, 1}), mx);
    EXPECT_EQ((TDbl3D{kLo, kLo, kLo}), mn);
    EXPECT_EQ(src, prim.Grid);
}

TEST_F(ScPrimTest, NormalizeWithObjectResizeOffClamps)
{
    // With resizing off, Normalize clamps points and returns false, and it reports the range ends
    // as bounds. It also stitches again, so Grid[1][4] follows the clamped Grid[1][0].
    Settings.ObjectResize = false;
    TScPrim prim("s", DistinctGrid(5, 4), stCylinder);
    prim.Grid[1][0] = {1.5, -0.5, 0.0};
    prim.Grid[2][2] = {0.2, -3.0, 0.1};
    const TDbl3D untouched = prim.Grid[2][1];
    TDbl3D mx, mn;
    EXPECT_FALSE(prim.Normalize(mx, mn));
    EXPECT_EQ((TDbl3D{1, 1, 1}), mx);
    EXPECT_EQ((TDbl3D{kLo, kLo, kLo}), mn);
    EXPECT_EQ((TDbl3D{1.0, -0.5, 0.0}), prim.Grid[1][0]);
    EXPECT_EQ((TDbl3D{1.0, -0.5, 0.0}), prim.Grid[1][4]); // seam follows the clamped point
    EXPECT_EQ((TDbl3D{0.2, kLo, 0.1}), prim.Grid[2][2]);
    EXPECT_EQ(untouched, prim.Grid[2][1]);
}

TEST_F(ScPrimTest, NormalizeWithObjectResizeOnFitsAndStitches)
{
    // With resizing on, X in [0, 3] is fitted so that 3 maps to 1 and 0 maps to kLo, and the seam
    // is copied again. A second call finds everything inside the range and returns false.
    Settings.ObjectResize = true;
    TScPrim prim("s", DistinctGrid(5, 4), stCylinder);
    prim.Grid[1][0] = {3.0, 0.1, 0.1}; // X now spans [0, 3]
    TDbl3D mx, mn;
    EXPECT_TRUE(prim.Normalize(mx, mn));
    EXPECT_EQ(3.0, mx[0]);
    EXPECT_EQ(0.0, mn[0]);
    EXPECT_DOUBLE_EQ(1.0, prim.Grid[1][0][0]);
    EXPECT_EQ(prim.Grid[1][0], prim.Grid[1][4]);
    EXPECT_DOUBLE_EQ(kLo, prim.Grid[0][0][0]);

    // Already inside: nothing to report.
    EXPECT_FALSE(prim.Normalize(mx, mn));
    EXPECT_EQ((TDbl3D{1, 1, 1}), mx);
}

} // namespace
