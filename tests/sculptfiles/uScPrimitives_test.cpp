/*
 * Checks the shape generator that turns a size name such as "32x32" into a grid of points for a
 * sphere, torus, plane or cylinder. MakePrimitive fills an out-parameter grid of (width + 1) by
 * (height + 1) points and may rewrite the stitch type it is given. Make wraps it for tests that
 * need only the grid. Most tests trace the generator's formulas for small sizes. The last ones
 * check that every shape already lies inside the sculpt range, and that building a TScPrim closes
 * the sphere's open seam.
 */
#include "sculptfiles/uScPrimitives.h"

#include "core/uScPrim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace {

// Radius and half height of the sphere and cylinder: 127/128 = 0.9921875.
constexpr double kR = 127.0 / 128.0;
// Lower end of the sculpt range that the shapes must stay in. The upper end is 1.0, so the range
// is not symmetric about zero.
constexpr double kLo = -127.0 / 128.0;
constexpr double kPi = std::numbers::pi;

// Formats a point for failure messages.
std::string Str(const TDbl3D& v)
{
    return "(" + std::to_string(v[0]) + ", " + std::to_string(v[1]) + ", " + std::to_string(v[2]) +
        ")";
}

// Compares each component to 1e-12. That tolerance absorbs the rounding of sin and cos but nothing
// larger.
void ExpectPoint(const TDbl3D& expected, const TDbl3D& actual)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(expected[i], actual[i], 1e-12) << "component " << i << " of " << Str(actual);
}

// Make takes the type by value, so a type rewritten by MakePrimitive never reaches the caller.
TADbl3D Make(const std::string& name, TStitchType type)
{
    TADbl3D g;
    MakePrimitive(name, type, g);
    return g;
}

// Each part of the name is a face count, read apart from the other. A part that is not a whole
// number, or lies outside 1 .. 256, falls back to 32. A name that does not split into exactly two
// parts gives 32 for both. The grid always has one more point than faces each way, so "64xabc"
// gives 65 columns by 33 rows.
TEST(Primitives, SizeFromName)
{
    struct Case {
        const char* name;
        int width, height;
    } cases[] = {
        {"32x32", 33, 33},
        {"256x4", 257, 5},
        {"4x256", 5, 257},
        {"64xabc", 65, 33},
        {"abcx8", 33, 9},
        {"32", 33, 33},
        {"1x2x3", 33, 33},
        {"", 33, 33},
        {"8 x 16", 9, 17}, // blanks around the delimiter belong to it
        {"8 16", 9, 17},   // a blank separates parts as well
        {"  8x16  ", 9, 17},
        {"32x", 33, 33}, // trailing delimiter: an empty second part
        {"x", 33, 33},
        {"4X4", 33, 33}, // only a lower-case x delimits
        {"16x8.tga", 17, 33},
        {"C:/dir/box.tga", 33, 33},
        {"1x1", 2, 2},
        // Absurd sizes count as "not a size": the dialog offers 4 .. 256 faces.
        {"99999999x99999999", 33, 33},
        {"257x8", 33, 9},
        {"-4x8", 33, 9},
        {"0x0", 33, 33},
        {"8x+16", 9, 17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.name + "\"");
        // The grid size must not depend on the shape.
        for (TStitchType t : {stSphere, stTorus, stPlane, stCylinder}) {
            const TADbl3D g = Make(c.name, t);
            ASSERT_EQ(static_cast<size_t>(c.height), g.size());
            for (const auto& row : g)
                ASSERT_EQ(static_cast<size_t>(c.width), row.size());
        }
    }
}

TEST(Primitives, AutoDetectBecomesSphere)
{
    // stAutoDetect is resolved to SPHERE and written back through the reference parameter. The
    // other shapes come back unchanged.
    TStitchType type = stAutoDetect;
    TADbl3D g;
    MakePrimitive("32x32", type, g);
    EXPECT_EQ(stSphere, type);
    EXPECT_EQ(Make("32x32", stSphere), g);

    for (TStitchType t : {stSphere, stTorus, stPlane, stCylinder}) {
        TStitchType kept = t;
        MakePrimitive("8x8", kept, g);
        EXPECT_EQ(t, kept);
    }
}

TEST(Primitives, UnknownTypeLeavesZeros)
{
    // A value outside the known shapes still sizes the grid but writes no points. The earlier
    // single row of (1, 1, 1) is therefore replaced by 5 rows of zeros.
    TStitchType type = static_cast<TStitchType>(7);
    TADbl3D g = {{{1, 1, 1}}};
    MakePrimitive("4x4", type, g);
    EXPECT_EQ(7, static_cast<int>(type));
    ASSERT_EQ(5u, g.size());
    for (const auto& row : g)
        for (const auto& p : row)
            EXPECT_EQ((TDbl3D{0, 0, 0}), p);
}

TEST(Primitives, SphereNineByFive)
{
    const TADbl3D g = Make("8x4", stSphere); // E = 1
    ASSERT_EQ(5u, g.size());
    // Rows 0 and 4 are the poles, rows 1 and 3 lie on the cap rims at z = -kR and kR, and row 2 is
    // the equator. Column m sits at angle m * 2 pi / 8.
    const double zs[] = {-kR, -kR, 0.0, kR, kR};
    for (int row = 0; row < 5; ++row) {
        const double r = (row == 0 || row == 4) ? 0.0 : kR;
        for (int m = 0; m < 8; ++m) {
            SCOPED_TRACE(std::to_string(row) + "," + std::to_string(m));
            const double th = m * 2 * kPi / 8;
            ExpectPoint({r * std::cos(th), r * std::sin(th), zs[row]}, g[row][m]);
        }
        // The seam column is left for the prim.
        EXPECT_EQ((TDbl3D{0, 0, 0}), g[row][8]) << row;
    }
}

TEST(Primitives, SphereWithEightRowsStepsTheWallByTwoFifths)
{
    // Height 8 leaves wall rows 1 .. 6, which climb from z = -kR to kR in five steps of 2 kR / 5 =
    // 0.396875. Row 3, for example, lies at -0.9921875 + 2 * 0.396875 = -0.1984375.
    const TADbl3D g = Make("4x7", stSphere); // Height 8, E = 1, wall rows 1 .. 6
    ASSERT_EQ(8u, g.size());
    for (int row = 1; row <= 6; ++row) {
        SCOPED_TRACE(row);
        ExpectPoint({kR, 0, (row - 1) * 2 * kR / 5 - kR}, g[row][0]);
    }
    ExpectPoint({0, 0, -kR}, g[0][0]);
    ExpectPoint({0, 0, kR}, g[7][0]);
}

TEST(Primitives, SphereThirtyThreeHasDiscCapsAndAWall)
{
    // Rows 0 .. 8 form the bottom disc, with radius row * kR / 8 at z = -kR. Rows 8 .. 24 form the
    // wall at radius kR, and rows 24 .. 32 form the top disc. Row 12 is four of the sixteen wall
    // steps up, at z = -kR + 4 * 2 kR / 16 = -kR / 2.
    const TADbl3D g = Make("32x32", stSphere); // E = 8
    struct Case {
        int row;
        double radius, z;
    } cases[] = {
        {0, 0, -kR},
        {1, kR / 8, -kR},
        {7, 7 * kR / 8, -kR},
        {8, kR, -kR},
        {16, kR, 0},
        {24, kR, kR},
        {25, 7 * kR / 8, kR},
        {31, kR / 8, kR},
        {32, 0, kR},
        {12, kR, -kR / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        ExpectPoint({c.radius, 0, c.z}, g[c.row][0]);
        const double th = 8 * 2 * kPi / 32; // column 8: a quarter turn
        ExpectPoint({c.radius * std::cos(th), c.radius * std::sin(th), c.z}, g[c.row][8]);
    }
}

TEST(Primitives, TorusNineByNine)
{
    // A tube of radius 0.3 runs around a ring of radius 0.6. The row angle is phi = row * 2 pi /
    // 8, starting at the inner equator and turning downward. Row 1 gives x = 0.6 - 0.3 cos(pi/4) =
    // 0.387868 and z = -0.3 sin(pi/4) = -0.212132.
    const TADbl3D g = Make("8x8", stTorus);
    ExpectPoint({0.6 - 0.3 * std::cos(kPi / 4), 0, -0.3 * std::sin(kPi / 4)}, g[1][0]);
    EXPECT_NEAR(0.387868, g[1][0][0], 1e-6);
    EXPECT_NEAR(-0.212132, g[1][0][2], 1e-6);
    ExpectPoint({0.3, 0, 0}, g[0][0]);    // inner equator
    ExpectPoint({0.6, 0, -0.3}, g[2][0]); // a quarter of the way up
    ExpectPoint({0.9, 0, 0}, g[4][0]);    // outer equator
    // Column 2 is a quarter turn around the ring, so the outer equator lies on the y axis.
    ExpectPoint({0, 0.9, 0}, g[4][2]);
    ExpectPoint({0.3, 0, 0}, g[8][0]); // phi = 2 pi closes the tube
    ExpectPoint(g[3][0], g[3][8]);     // theta = 2 pi closes the ring
}

TEST(Primitives, PlaneFiveByFive)
{
    const TADbl3D g = Make("4x4", stPlane);
    // x runs along the columns and z along the rows, from kLo to 1.0 in four equal steps of (1 +
    // 127/128) / 4 = 0.498046875; y stays 0.
    const double t[] = {-0.9921875, -0.494140625, 0.00390625, 0.501953125, 1.0};
    for (int row = 0; row < 5; ++row)
        for (int m = 0; m < 5; ++m) {
            SCOPED_TRACE(std::to_string(row) + "," + std::to_string(m));
            EXPECT_DOUBLE_EQ(t[m], g[row][m][0]);
            EXPECT_EQ(0.0, g[row][m][1]);
            EXPECT_DOUBLE_EQ(t[row], g[row][m][2]);
        }
}

TEST(Primitives, CylinderNineByNine)
{
    const TADbl3D g = Make("8x8", stCylinder);
    // z = row / 8 * 2 kR - kR, which for row 1 is 0.248046875 - 0.9921875 = -0.744140625. Unlike
    // the sphere, the generator makes column 8 repeat column 0 exactly.
    ExpectPoint({kR * std::cos(kPi / 4), kR * std::sin(kPi / 4), -0.744140625}, g[1][1]);
    for (int row = 0; row < 9; ++row) {
        EXPECT_EQ(g[row][0], g[row][8]) << row;
        EXPECT_DOUBLE_EQ(row / 8.0 * 2 * kR - kR, g[row][3][2]) << row;
    }
    ExpectPoint({kR, 0, -kR}, g[0][0]);
    ExpectPoint({kR, 0, kR}, g[8][0]);
}

TEST(Primitives, AllShapesLieInsideTheSculptRange)
{
    for (const char* name : {"1x1", "4x4", "8x4", "4x7", "32x32", "256x4", "4x256", "64x16"})
        for (TStitchType t : {stSphere, stTorus, stPlane, stCylinder}) {
            SCOPED_TRACE(std::string(name) + " " + StitchTypeUpperName(t));
            TADbl3D g = Make(name, t);
            const TADbl3D before = g;
            for (const auto& row : g)
                for (const auto& p : row)
                    for (double v : p) {
                        ASSERT_TRUE(std::isfinite(v));
                        ASSERT_GE(v, kLo);
                        ASSERT_LE(v, 1.0);
                    }
            // FitGridToRange returns false and leaves the grid as it was when nothing lies outside
            // [kLo, 1.0]. So no tested shape needs a later fit.
            EXPECT_FALSE(FitGridToRange(g, kLo, 1.0));
            EXPECT_EQ(before, g);
        }
}

TEST(Primitives, PrimCreationClosesTheSphereSeam)
{
    // Building the prim makes column 32 equal to column 0 on every row. At the equator that value
    // is (kR, 0, 0).
    TScPrim prim("32x32", Make("32x32", stSphere), stSphere);
    for (int row = 0; row < prim.Height; ++row)
        EXPECT_EQ(prim.Grid[row][0], prim.Grid[row][32]) << row;
    ExpectPoint({kR, 0, 0}, prim.Grid[16][32]);
}

} // namespace
