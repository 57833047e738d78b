/*
 * Checks the vector, quaternion, grid and rounding helpers against values worked by hand. The
 * vector tests pin down the per-component tolerance of SameDbl3D and the results for zero-length
 * or overflowing input. The quaternion tests use (x, y, z, w) order and turn Euler angles about
 * fixed X, then Y, then Z. Back-conversion snaps Y to ±90 inside a gimbal band. The grid tests
 * cover allocation, exact comparison, fitting to [-127/128, 1] and nearest-point resampling.
 * Rounding is checked under all four floating-point rounding modes.
 */
#include "core/uDbl3D.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

namespace {

constexpr double kPi = std::numbers::pi;
// This is the lower end of the range used by the FitGridToRange tests; the upper end is 1.0.
constexpr double kLo = -127.0 / 128.0;

// Gives six decimals through std::to_string. It is used only in failure messages.
std::string Str(const TDbl3D& v)
{
    return "(" + std::to_string(v[0]) + ", " + std::to_string(v[1]) + ", " + std::to_string(v[2]) +
        ")";
}

void ExpectNear3(const TDbl3D& expected, const TDbl3D& actual, double tol)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(expected[i], actual[i], tol) << "component " << i << " of " << Str(actual);
}

// ---------------------------------------------------------------------------
// Vectors

TEST(Dbl3DVector, SameDbl3DToleranceIsInclusivePerComponent)
{
    // These cases bracket the tolerance. Per-component differences of 0.9e-5 and 0.5e-5 compare
    // equal, while 2e-5 does not. Each pair is also checked in reversed order to show the test is
    // symmetric.
    struct Case {
        TDbl3D a, b;
        bool same;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}, true},
        {{1, 2, 3}, {1 + 0.9e-5, 2 - 0.9e-5, 3}, true},
        {{0.5, 0.5, 0.5}, {0.5 + 0.5e-5, 0.5, 0.5 - 0.5e-5}, true},
        {{1, 2, 3}, {1, 2, 3 + 2e-5}, false},
        {{1, 2, 3}, {1 - 2e-5, 2, 3}, false},
        {{1, 2, 3}, {1, 2.001, 3}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Str(c.a) + " vs " + Str(c.b));
        EXPECT_EQ(c.same, SameDbl3D(c.a, c.b));
        EXPECT_EQ(c.same, SameDbl3D(c.b, c.a));
    }
}

TEST(Dbl3DVector, ArithmeticHelpers)
{
    EXPECT_EQ((TDbl3D{5, 7, 9}), AddDbl3D({1, 2, 3}, {4, 5, 6}));
    TDbl3D a{1, 2, 3};
    IncDbl3D(a, {0.5, -2, 10});
    EXPECT_EQ((TDbl3D{1.5, 0, 13}), a);
    EXPECT_EQ((TDbl3D{-3, -3, -3}), SubDbl3D({1, 2, 3}, {4, 5, 6}));
    EXPECT_EQ((TDbl3D{2, -4, 6}), ScaleDbl3D({1, -2, 3}, 2));
    EXPECT_EQ((TDbl3D{0, 0, 1}), CrossDbl3D({1, 0, 0}, {0, 1, 0}));
    // (2·6−3·5, 3·4−1·6, 1·5−2·4) = (−3, 6, −3).
    EXPECT_EQ((TDbl3D{-3, 6, -3}), CrossDbl3D({1, 2, 3}, {4, 5, 6}));
    EXPECT_DOUBLE_EQ(32.0, DotDbl3D({1, 2, 3}, {4, 5, 6}));
    // The square root of 9 + 16 + 144 = 169 is 13.
    EXPECT_DOUBLE_EQ(13.0, LengthDbl3D({3, 4, 12}));
}

TEST(Dbl3DVector, NormalizeAndCosAngleOfZeroVectors)
{
    // A zero vector normalises to zero, not NaN. A zero argument to CosAngleDbl3D gives 1.
    EXPECT_EQ((TDbl3D{0, 0, 0}), NormalizeDbl3D({0, 0, 0}));
    ExpectNear3({0.6, 0, -0.8}, NormalizeDbl3D({3, 0, -4}), 1e-15);
    EXPECT_EQ(1.0, CosAngleDbl3D({0, 0, 0}, {1, 2, 3}));
    EXPECT_EQ(1.0, CosAngleDbl3D({1, 2, 3}, {0, 0, 0}));
    EXPECT_NEAR(0.0, CosAngleDbl3D({1, 0, 0}, {0, 5, 0}), 1e-15);
    EXPECT_NEAR(-1.0, CosAngleDbl3D({2, 0, 0}, {-3, 0, 0}), 1e-15);
    // The dot product is 4 and the lengths are 1 and √32, so the cosine is 4 / (4√2) = √0.5.
    EXPECT_NEAR(std::sqrt(0.5), CosAngleDbl3D({1, 0, 0}, {4, 4, 0}), 1e-15);
}

TEST(Dbl3DVector, TriangleNormalUsesUnitEdges)
{
    // Right angle at p0: unit edges give a unit normal regardless of edge lengths.
    ExpectNear3({0, 0, 1}, TriangleNormal({0, 0, 0}, {5, 0, 0}, {0, 3, 0}), 1e-15);
    // 45 degree corner: |normal| = sin 45.
    const TDbl3D n = TriangleNormal({1, 1, 1}, {3, 1, 1}, {4, 4, 1});
    // The edges (2,0,0) and (3,3,0) become (1,0,0) and (1/√2, 1/√2, 0) as unit vectors. Their
    // cross product has z = 1/√2.
    ExpectNear3({0, 0, std::sqrt(0.5)}, n, 1e-15);
    // Degenerate edge: zero.
    EXPECT_EQ((TDbl3D{0, 0, 0}), TriangleNormal({1, 1, 1}, {1, 1, 1}, {2, 0, 0}));
}

TEST(Dbl3DVector, TriangleArea)
{
    // Legs 4 and 3 give 4·3/2 = 6. The next case is collinear and gives zero area.
    EXPECT_DOUBLE_EQ(6.0, TriangleArea({0, 0, 0}, {4, 0, 0}, {0, 3, 0}));
    EXPECT_DOUBLE_EQ(0.0, TriangleArea({0, 0, 0}, {1, 1, 1}, {2, 2, 2}));
    const double huge = std::numeric_limits<double>::max();
    // Coordinates at the double maximum overflow the cross product, yet the expected area is 0,
    // not infinity. A NaN coordinate also gives 0.
    EXPECT_EQ(0.0, TriangleArea({-huge, 0, 0}, {huge, 0, 0}, {0, huge, 0}));
    EXPECT_EQ(0.0, TriangleArea({std::nan(""), 0, 0}, {1, 0, 0}, {0, 1, 0}));
}

// Every expected value equals atan2(y1 − y2, x1 − x2). The exception is coincident points, which
// give π/2 rather than atan2(0, 0) = 0. For example, (−1,−1)−(0,0) gives atan2(−1, −1) = −3π/4.
TEST(Dbl3DVector, SegmentAngle)
{
    struct Case {
        double x1, y1, x2, y2, expected;
    } cases[] = {
        {1, 1, 1, 1, kPi / 2},
        {1, 0, 1, 5, -kPi / 2},
        {1, 5, 1, 0, kPi / 2},
        {1, 2, 0, 0, std::atan2(2.0, 1.0)},
        {0, 0, 1, 0, kPi},
        {-1, -1, 0, 0, -3 * kPi / 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x1) + "," + std::to_string(c.y1) + " - " +
            std::to_string(c.x2) + "," + std::to_string(c.y2));
        EXPECT_DOUBLE_EQ(c.expected, SegmentAngle(c.x1, c.y1, c.x2, c.y2));
    }
}

// ---------------------------------------------------------------------------
// Quaternions

TEST(Dbl3DQuat, MultiplyAndConjugate)
{
    // i·i = (0,0,0,−1) shows that w is the last component.
    const TDblQuat i{1, 0, 0, 0}, j{0, 1, 0, 0}, k{0, 0, 1, 0};
    EXPECT_EQ(k, QuatMultiply(i, j));
    EXPECT_EQ((TDblQuat{0, 0, -1, 0}), QuatMultiply(j, i));
    EXPECT_EQ(i, QuatMultiply(j, k));
    EXPECT_EQ((TDblQuat{0, 0, 0, -1}), QuatMultiply(i, i));
    const TDblQuat q{0.1, -0.2, 0.3, 0.9};
    EXPECT_EQ(q, QuatMultiply(kIdentityQuat, q));
    EXPECT_EQ(q, QuatMultiply(q, kIdentityQuat));
    EXPECT_EQ((TDblQuat{-0.1, 0.2, -0.3, 0.9}), QuatConjugate(q));
    // General product against the Hamilton formula worked by hand.
    const TDblQuat p = QuatMultiply({1, 2, 3, 4}, {5, 6, 7, 8});
    // The vector part is w1·v2 + w2·v1 + v1×v2 = (20,24,28) + (8,16,24) + (−4,8,−4) = (24,48,48).
    // The scalar part is w1·w2 − v1·v2 = 32 − 38 = −6.
    EXPECT_EQ((TDblQuat{24, 48, 48, -6}), p);
}

TEST(Dbl3DQuat, AxisAngleIsNotNormalised)
{
    // The half angle is π/2, so sin is 1 and x = 2·1 = 2, since the axis length is kept. w =
    // cos(π/2) = 0.
    const TDblQuat q = QuatFromAxisAngle({2, 0, 0}, kPi);
    EXPECT_NEAR(2.0, q[0], 1e-15);
    EXPECT_NEAR(0.0, q[3], 1e-15);
}

TEST(Dbl3DQuat, FromEulerDegKnownValue)
{
    const TDblQuat q = QuatFromEulerDeg({10, 20, 30});
    // The tolerance of 0.5e-7 matches the seven decimals of these reference values.
    const TDblQuat expected{0.0381346, 0.1893079, 0.2392983, 0.9515485};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(expected[i], q[i], 0.5e-7) << i;
}

TEST(Dbl3DQuat, RotateAppliesXThenFixedYThenFixedZ)
{
    struct Case {
        TDbl3D euler, v, expected;
    } cases[] = {
        {{90, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
        // X first turns Y onto Z, then Y turns Z onto X.
        {{90, 90, 0}, {0, 1, 0}, {1, 0, 0}},
        // ... and then Z turns X onto Y.
        {{90, 90, 90}, {0, 1, 0}, {0, 1, 0}},
        {{0, 90, 90}, {0, 0, 1}, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Str(c.euler) + " on " + Str(c.v));
        ExpectNear3(c.expected, QuatRotate(c.v, QuatFromEulerDeg(c.euler)), 1e-12);
    }
}

// Y at 85 snaps to 90 while Y at 81 does not, so the band edge lies between 81 and 85. Inside the
// band, Z is folded into X with its sign flipped: (0, 85, 30) comes back as (−30, 90, 0). A half
// turn comes back as −180, not 180.
TEST(Dbl3DQuat, ToEulerDegEdgeCases)
{
    struct Case {
        const char* what;
        TDblQuat q;
        TDbl3D expected;
    } cases[] = {
        {"(10,20,30) round trip", QuatFromEulerDeg({10, 20, 30}), {10, 20, 30}},
        {"Y 85 falls into the gimbal band", QuatFromEulerDeg({0, 85, 30}), {-30, 90, 0}},
        {"Y 81 stays outside the band", QuatFromEulerDeg({0, 81, 30}), {0, 81, 30}},
        {"Y -85 mirrored band", QuatFromEulerDeg({0, -85, 0}), {0, -90, 0}},
        {"half turns on all axes", {0.5, 0.5, 0.5, 0.5}, {90, 0, 90}},
        {"half turn about Z", {0, 0, 1, 0}, {0, 0, -180}},
        {"half turn about X", {1, 0, 0, 0}, {-180, 0, 0}},
        {"identity", kIdentityQuat, {0, 0, 0}},
        {"negative angles", QuatFromEulerDeg({-45, -30, -60}), {-45, -30, -60}},
        {"Y beyond 90 is kept when X is principal", QuatFromEulerDeg({0, 120, 0}), {0, 120, 0}},
        {"X beyond 90 comes back through the principal X branch", QuatFromEulerDeg({170, 10, 30}),
            {-10, 170, -150}},
        {"a half turn about X alone stays one", QuatFromEulerDeg({135, 0, 0}), {135, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectNear3(c.expected, QuatToEulerDeg(c.q), 1e-9);
    }
}

// The test compares rotated probe vectors rather than angles, because one rotation has more than
// one angle triple. An example is (170, 10, 30) and (−10, 170, −150).
TEST(Dbl3DQuat, ToEulerDegReproducesTheRotation)
{
    // Any angle triple away from the gimbal band comes back as a triple of the same rotation.
    const TDbl3D triples[] = {
        {10, 20, 30}, {-170, 5, 100}, {45, -60, -135}, {179, 1, -179}, {33, 70, 12}};
    const TDbl3D probes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const auto& e : triples) {
        SCOPED_TRACE(Str(e));
        const TDblQuat q = QuatFromEulerDeg(e);
        const TDbl3D back = QuatToEulerDeg(q);
        const TDblQuat q2 = QuatFromEulerDeg(back);
        for (const auto& v : probes)
            ExpectNear3(QuatRotate(v, q), QuatRotate(v, q2), 1e-9);
        // X and Z come back in [−180, 180). Y is not range-checked here.
        EXPECT_GE(back[0], -180.0);
        EXPECT_LT(back[0], 180.0);
        EXPECT_GE(back[2], -180.0);
        EXPECT_LT(back[2], 180.0);
    }
}

// ---------------------------------------------------------------------------
// Grids

TEST(Dbl3DGrid, NewZeroFree)
{
    // NewGrid(g, width, height) makes height rows of width zero points. This grid has 3 rows of 4.
    TADbl3D g;
    NewGrid(g, 4, 3);
    ASSERT_EQ(3u, g.size());
    for (const auto& row : g) {
        ASSERT_EQ(4u, row.size());
        for (const auto& p : row)
            EXPECT_EQ((TDbl3D{0, 0, 0}), p);
    }
    for (auto& row : g)
        for (auto& p : row)
            p = {1, 1, 1};
    // Zeroes only the first 2 rows × 2 columns, so g[1][2] and g[2][0] keep their ones.
    ZeroGrid(g, 2, 2);
    EXPECT_EQ((TDbl3D{0, 0, 0}), g[1][1]);
    EXPECT_EQ((TDbl3D{1, 1, 1}), g[1][2]);
    EXPECT_EQ((TDbl3D{1, 1, 1}), g[2][0]);
    ZeroGrid(g, 100, 100); // larger than the grid: clipped to it
    EXPECT_EQ((TDbl3D{0, 0, 0}), g[2][3]);
    FreeGrid(g);
    EXPECT_TRUE(g.empty());
    // A negative width still gives the requested number of rows, each left empty.
    NewGrid(g, -1, 2);
    EXPECT_EQ(2u, g.size());
    EXPECT_TRUE(g[0].empty());

    TADbl2D g2;
    NewGrid2D(g2, 3, 5);
    ASSERT_EQ(5u, g2.size());
    EXPECT_EQ(3u, g2[4].size());
    EXPECT_EQ((TDbl2D{0, 0}), g2[4][2]);
    FreeGrid2D(g2);
    EXPECT_TRUE(g2.empty());
}

TEST(Dbl3DGrid, SameGrid)
{
    // The comparison is exact, and two empty grids count as different. Each pair is also checked
    // in reversed order.
    const TADbl3D a = {{{0, 0, 0}, {1, 2, 3}}, {{4, 5, 6}, {7, 8, 9}}};
    TADbl3D nudged = a;
    nudged[1][1][2] += 1e-12; // exact comparison, not the SameDbl3D tolerance
    const TADbl3D oneRow = {{{0, 0, 0}, {1, 2, 3}}};
    const TADbl3D narrow = {{{0, 0, 0}}, {{4, 5, 6}}};
    const TADbl3D ragged = {{{0, 0, 0}, {1, 2, 3}}, {{4, 5, 6}}};
    struct Case {
        const char* what;
        TADbl3D x, y;
        bool same;
    } cases[] = {
        {"two empty grids", {}, {}, false},
        {"one empty", a, {}, false},
        {"equal", a, a, true},
        {"one component differs slightly", a, nudged, false},
        {"row counts differ", a, oneRow, false},
        {"first row lengths differ", a, narrow, false},
        {"a later row is shorter", a, ragged, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.same, SameGrid(c.x, c.y));
        EXPECT_EQ(c.same, SameGrid(c.y, c.x));
    }
}

TEST(Dbl3DGrid, FitGridToRangeLeavesAGridInsideAlone)
{
    // Every coordinate lies in [kLo, 1], including both ends, so nothing moves and the result is
    // false.
    TADbl3D g = {{{kLo, 0, 0.5}, {1.0, -0.25, 0}}, {{0.3, 1.0, kLo}, {0, 0, 0}}};
    const TADbl3D before = g;
    EXPECT_FALSE(FitGridToRange(g, kLo, 1.0));
    EXPECT_EQ(before, g);
}

TEST(Dbl3DGrid, FitGridToRangeStretchesEveryAxisWithExtent)
{
    // Flat grid: X in [0, 2], Y in [-1, 1], Z = 0.
    TADbl3D g;
    // X in [0, 2] and Y in [−1, 1] both map onto [kLo, 1]. A middle value maps to (kLo + 1)/2 =
    // 0.00390625. Z has no extent and stays 0.
    NewGrid(g, 3, 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            g[r][c] = {double(c), double(r) - 1.0, 0.0};
    EXPECT_TRUE(FitGridToRange(g, kLo, 1.0));
    const double mid = (kLo + 1.0) / 2.0;
    const double xs[] = {kLo, mid, 1.0};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            SCOPED_TRACE(std::to_string(r) + "," + std::to_string(c));
            EXPECT_DOUBLE_EQ(xs[c], g[r][c][0]);
            EXPECT_DOUBLE_EQ(xs[r], g[r][c][1]);
            EXPECT_EQ(0.0, g[r][c][2]);
        }
}

TEST(Dbl3DGrid, FitGridToRangeStretchesAxesThatWereInsideToo)
{
    // Only X leaves the range, but Y (inside, with extent) is stretched as well.
    TADbl3D g = {{{-2, 0.0, 0.5}, {2, 0.5, 0.5}}};
    // Y in [0, 0.5] is also mapped onto [kLo, 1]. The constant Z of 0.5 is kept.
    EXPECT_TRUE(FitGridToRange(g, kLo, 1.0));
    EXPECT_DOUBLE_EQ(kLo, g[0][0][0]);
    EXPECT_DOUBLE_EQ(1.0, g[0][1][0]);
    EXPECT_DOUBLE_EQ(kLo, g[0][0][1]);
    EXPECT_DOUBLE_EQ(1.0, g[0][1][1]);
    EXPECT_EQ(0.5, g[0][0][2]);
    EXPECT_EQ(0.5, g[0][1][2]);
}

TEST(Dbl3DGrid, FitGridToRangeOfAnEmptyGridDoesNothing)
{
    TADbl3D g;
    EXPECT_FALSE(FitGridToRange(g, kLo, 1.0));
    // Rows that hold no points count as an empty grid.
    TADbl3D rowsOnly(2);
    EXPECT_FALSE(FitGridToRange(rowsOnly, kLo, 1.0));
}

TEST(Dbl3DGrid, ResampleGridPicksNearestPointsHalvesToEven)
{
    // Source 5 wide x 3 high, point value encodes (row, column).
    TADbl3D src;
    NewGrid(src, 5, 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c)
            src[r][c] = {double(r), double(c), 0};
    TADbl3D dst;
    // Column step 4/2 = 2; row step 2/4 = 0.5: rows 0, 0.5, 1, 1.5, 2 -> 0, 0, 1, 2, 2.
    ResampleGrid(dst, src, 5, 3, 3, 5);
    ASSERT_EQ(5u, dst.size());
    ASSERT_EQ(3u, dst[0].size());
    const int rows[] = {0, 0, 1, 2, 2};
    const int cols[] = {0, 2, 4};
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ((TDbl3D{double(rows[i]), double(cols[j]), 0}), dst[i][j]) << i << "," << j;
}

TEST(Dbl3DGrid, ResampleGridToASingleRowOrColumnUsesTheFirst)
{
    TADbl3D src = {{{1, 0, 0}, {2, 0, 0}}, {{3, 0, 0}, {4, 0, 0}}};
    TADbl3D dst;
    // A single destination row or column takes source index 0 rather than dividing by a zero step.
    ResampleGrid(dst, src, 2, 2, 1, 1);
    ASSERT_EQ(1u, dst.size());
    ASSERT_EQ(1u, dst[0].size());
    EXPECT_EQ((TDbl3D{1, 0, 0}), dst[0][0]);
    // Claimed source sizes larger than the grid are clipped to it.
    ResampleGrid(dst, src, 9, 9, 3, 3);
    EXPECT_EQ((TDbl3D{4, 0, 0}), dst[2][2]);
}

TEST(Dbl3DGrid, ReducedGridSize)
{
    struct Case {
        int level, width, height, newWidth, newHeight;
    } cases[] = {
        {0, 33, 33, 33, 33},
        {1, 33, 33, 17, 17},
        {2, 33, 33, 9, 9},
        {3, 33, 33, 5, 5},
        {3, 65, 17, 5, 5},
        {4, 33, 33, 2, 5},
        {2, 257, 5, 17, 5},
        {1, 257, 5, 65, 5},
        {2, 5, 257, 5, 17},
        {0, 7, 3, 7, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + " " + std::to_string(c.width) + "x" +
            std::to_string(c.height));
        // Starting at −1 makes any output that ReducedGridSize leaves unwritten fail visibly.
        int w = -1, h = -1;
        ReducedGridSize(c.level, c.width, c.height, w, h);
        EXPECT_EQ(c.newWidth, w);
        EXPECT_EQ(c.newHeight, h);
    }
}

// Exact halves go to the even neighbour in every rounding mode. 1e300 saturates to the long long
// maximum, and NaN gives 0.
TEST(Dbl3DRound, HalvesGoToTheEvenNeighbour)
{
    struct Case {
        double v;
        long long r;
    } cases[] = {
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {-0.5, 0},
        {-1.5, -2},
        {-2.5, -2},
        {0.49999, 0},
        {0.5000001, 1},
        {126.5, 126},
        {127.5, 128},
        {-0.7, -1},
        {3.0, 3},
        {254.5, 254},
        {1e300, std::numeric_limits<long long>::max()},
        {std::nan(""), 0},
    };
    // The same under every rounding mode the program could run in.
    const int modes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
    for (const int mode : modes) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(std::fesetround(mode), 0);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.v));
            EXPECT_EQ(c.r, RoundHalfEven(c.v));
        }
    }
    // Puts the default mode back so that later tests do not run under FE_TOWARDZERO.
    std::fesetround(FE_TONEAREST);
}

TEST(Dbl3DLines, RankByIndex)
{
    // Multiples of 8 have rank 0 and other multiples of 4 have rank 1. Other even indices have
    // rank 2 and odd indices rank 3.
    const int ranks[] = {0, 3, 2, 3, 1, 3, 2, 3, 0, 3, 2, 3, 1, 3, 2, 3, 0};
    for (int i = 0; i <= 16; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(LineRank(i), ranks[i]);
    }
}

} // namespace
