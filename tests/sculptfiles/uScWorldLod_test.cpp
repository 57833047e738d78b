/*
 * Checks how a sculpt map is sampled into the coarse grids a world viewer shows at each level of
 * detail. WorldSampling turns a map size and a side count from WorldLodSides into row and column
 * counts plus the pixel coordinates of each point. WorldPixelAt then folds a grid point onto a
 * real pixel according to the stitch type. WorldGridFromSculptGrid builds the same grid straight
 * from sculpt vertices and must match WorldGridFromImage read from the map WriteSculptImage
 * produces. LargestLodDistance measures how far a full grid strays from a coarse one.
 */
#include "sculptfiles/uScWorldLod.h"

#include "sculptfiles/uScFileIO.h"
#include "sculptfiles/uScPrimitives.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Returns count multiples of step starting at zero, so Steps(9, 8) is 0, 8, ..., 64: the last
// point lands on the map's far edge, one past its last pixel.
std::vector<int> Steps(int count, int step)
{
    std::vector<int> v;
    for (int i = 0; i < count; ++i)
        v.push_back(i * step);
    return v;
}

// The viewer's sampling of the map sizes its users meet, as the world shows them.
TEST(WorldLodTest, SamplingOfKnownMapSizes)
{
    // Rows counts the Y coordinates and Columns the X ones, so a 128 x 32 map yields 5 rows but 10
    // columns.
    struct TCase {
        int Width;
        int Height;
        TWorldLod Lod;
        int Rows;
        int Columns;
        std::vector<int> X;
        std::vector<int> Y;
    };
    // At 64 x 64, Lowest spaces its 7 points unevenly, with gaps of 10 or 11, while Low gets an
    // even step of 8; at 32 x 32 High and Medium give the same 17 points; 1024 x 16 at High takes
    // every fourth pixel both ways, 257 by 5.
    const std::vector<TCase> cases = {
        {64, 64, TWorldLod::Lowest, 7, 7, {0, 10, 21, 32, 42, 53, 64}, {0, 10, 21, 32, 42, 53, 64}},
        {64, 64, TWorldLod::Low, 9, 9, Steps(9, 8), Steps(9, 8)},
        {32, 32, TWorldLod::High, 17, 17, Steps(17, 2), Steps(17, 2)},
        {32, 32, TWorldLod::Medium, 17, 17, Steps(17, 2), Steps(17, 2)},
        {128, 32, TWorldLod::Lowest, 5, 10, {0, 14, 28, 42, 56, 71, 85, 99, 113, 128},
            {0, 8, 16, 24, 32}},
        {1024, 16, TWorldLod::High, 5, 257, Steps(257, 4), Steps(5, 4)},
    };
    for (const TCase& tc : cases) {
        SCOPED_TRACE(std::to_string(tc.Width) + " x " + std::to_string(tc.Height) + " " +
            WorldLodName(tc.Lod));
        // Passing a side count rather than the level lets WorldSampling take any count, as the
        // next test does with 6.
        const TWorldSampling s = WorldSampling(tc.Width, tc.Height, WorldLodSides(tc.Lod));
        EXPECT_EQ(s.Rows, tc.Rows);
        EXPECT_EQ(s.Columns, tc.Columns);
        EXPECT_EQ(s.X, tc.X);
        EXPECT_EQ(s.Y, tc.Y);
    }
}

TEST(WorldLodTest, StitchingMovesTheEdgePixelsInsideTheMap)
{
    // 64 x 64 at Lowest: points at 0 10 21 32 42 53 64 both ways; (row, column).
    struct TCase {
        TStitchType Type;
        int I;
        int J;
        int X;
        int Y;
    };
    // Coordinate 64 is one past the last pixel, so each stitch type decides where it lands: sphere
    // collapses the first and last rows to the middle column and wraps columns, torus wraps both
    // ways, cylinder wraps x and clamps y to 63, and plane clamps both.
    const std::vector<TCase> cases = {
        {stSphere, 0, 1, 32, 0},  // first row: the middle pixel
        {stSphere, 6, 2, 32, 63}, // y = H: the middle pixel of the top line
        {stSphere, 3, 6, 0, 32},  // x = W wraps
        {stSphere, 3, 1, 10, 32},
        {stTorus, 6, 6, 0, 0}, // both wrap
        {stTorus, 0, 1, 10, 0},
        {stCylinder, 6, 6, 0, 63}, // x wraps, y stays on the top line
        {stPlane, 6, 6, 63, 63},   // nothing wraps
        {stPlane, 0, 0, 0, 0},
    };
    // Six sides give the 7 points of the Lowest case in the previous test.
    const TWorldSampling s = WorldSampling(64, 64, 6);
    for (const TCase& tc : cases) {
        SCOPED_TRACE("type " + std::to_string(tc.Type) + " at " + std::to_string(tc.I) + ", " +
            std::to_string(tc.J));
        const TWorldPixel p = WorldPixelAt(s, tc.Type, tc.I, tc.J);
        EXPECT_EQ(p.X, tc.X);
        EXPECT_EQ(p.Y, tc.Y);
    }
}

TEST(WorldLodTest, EmptyMapsSampleNothing)
{
    // A zero or negative width or height must give zero rows and no column coordinates.
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{0, 64}, {64, 0}, {-1, 5}}) {
        const TWorldSampling s = WorldSampling(w, h, 32);
        EXPECT_EQ(s.Rows, 0);
        EXPECT_TRUE(s.X.empty());
    }
    // An empty sculpt grid likewise gives an empty world grid rather than throwing.
    EXPECT_TRUE(WorldGridFromSculptGrid({}, 2, stSphere, TWorldLod::High).empty());
}

// The grid built straight from a sculpt grid is the grid read from the map the
// editor writes for it, at every size, scale, level and stitching.
TEST(WorldLodTest, GridFromSculptGridMatchesTheWrittenMap)
{
    // The temporary directory removes the written map when the test ends.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::vector<std::pair<int, int>> sizes = {{33, 33}, {65, 17}, {5, 257}};
    for (const auto& [w, h] : sizes) {
        // The grid is indexed [row][column], h rows of w vertices.
        TADbl3D grid(static_cast<std::size_t>(h), std::vector<TDbl3D>(static_cast<std::size_t>(w)));
        // Coordinates follow fixed modular patterns scaled into -127/128 to 127/128, so
        // neighbouring vertices differ and any mix-up of rows, columns or stitching changes the
        // result.
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                grid[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = {
                    ((r * 37 + c * 11) % 255 - 127) / 128.0, ((r * 5 + c * 71) % 255 - 127) / 128.0,
                    ((r * c) % 255 - 127) / 128.0};
        // tgaSize / 32 is the scale passed to the direct path, 2 for a 64-pixel map and 4 for a
        // 128-pixel one, so both paths work from the same image size.
        for (int tgaSize : {64, 128}) {
            const std::string file = dir.filePath("map.png").toStdString();
            WriteSculptImage(file, grid, tgaSize);
            const QImage image(QString::fromStdString(file));
            ASSERT_FALSE(image.isNull());
            for (TWorldLod lod : kWorldLods) {
                for (TStitchType type : {stSphere, stTorus, stPlane, stCylinder}) {
                    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + " at " +
                        std::to_string(tgaSize) + ", " + WorldLodName(lod) + ", type " +
                        std::to_string(type));
                    const TADbl3D direct = WorldGridFromSculptGrid(grid, tgaSize / 32, type, lod);
                    const TWorldSampling s = WorldSamplingOfSculptGrid(grid, tgaSize / 32, lod);
                    // The sampling must describe exactly the image that was written, or the
                    // comparison below would read different pixels.
                    EXPECT_EQ(s.Width, image.width());
                    EXPECT_EQ(s.Height, image.height());
                    EXPECT_EQ(direct, WorldGridFromImage(image, type, s));
                    EXPECT_EQ(static_cast<int>(direct.size()), s.Rows);
                }
            }
        }
    }
}

TEST(WorldLodTest, SphereAtLowestIsSevenBySevenWithClosedPoles)
{
    TStitchType type = stSphere;
    TADbl3D grid;
    // A 32 x 32 sphere grid; scale 2 matches a 64-pixel map, which Lowest samples at 7 x 7.
    MakePrimitive("32x32", type, grid);
    const TADbl3D world = WorldGridFromSculptGrid(grid, 2, stSphere, TWorldLod::Lowest);
    ASSERT_EQ(world.size(), 7u);
    for (const auto& row : world)
        EXPECT_EQ(row.size(), 7u);
    // Rows 0 and 6 are the poles: every point in them must equal the row's first point.
    for (std::size_t row : {std::size_t{0}, std::size_t{6}})
        for (const TDbl3D& p : world[row])
            EXPECT_EQ(p, world[row][0]);
    // Index 2 is z, so the pole of row 0 lies below the pole of row 6.
    EXPECT_LT(world[0][0][2], world[6][0][2]);
}

TEST(WorldLodTest, LargestLodDistanceIsToTheCoarseSurface)
{
    // A flat unit square at z = 0, 5 x 5, with x from the column and y from the row in steps of
    // 0.25.
    TADbl3D flat(5, std::vector<TDbl3D>(5));
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c)
            flat[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = {
                c / 4.0, r / 4.0, 0.0};
    // The four corners alone span the same square, so they describe the flat grid exactly.
    const TADbl3D corners = {{flat[0][0], flat[0][4]}, {flat[4][0], flat[4][4]}};
    TADbl3D bump = flat;
    bump[2][2][2] = 0.5;
    TADbl3D lifted = flat;
    lifted[0][0][2] = 0.3;
    // Points that slide along the surface move it nowhere.
    TADbl3D slid = {{flat[0][0], flat[0][2], flat[0][4]},
        {{0.0, 0.4, 0.0}, {0.5, 0.4, 0.0}, {1.0, 0.4, 0.0}}, {flat[4][0], flat[4][2], flat[4][4]}};
    // The first row collapsed into one point, as at a sphere's pole.
    const TADbl3D pole = {{{0.5, 0.0, 0.0}, {0.5, 0.0, 0.0}}, {flat[4][0], flat[4][4]}};
    // Full and Coarse refer to the grids above, which outlive the case array.
    struct TCase {
        const char* Name;
        const TADbl3D& Full;
        const TADbl3D& Coarse;
        double Distance;
    };
    // bump lifts the centre by 0.5 and lifted one corner by 0.3 above the corner surface, and
    // those heights are the distances; in pole the coarse surface becomes the triangle (0.5,0),
    // (0,1), (1,1), whose edge from (0.5,0) to (0,1) lies 0.5 / sqrt(1.25) = 1/sqrt(5) from the
    // full grid's corner (0,0), so gaps within the plane count too.
    const TCase cases[] = {
        {"flat", flat, corners, 0.0},
        {"bump", bump, corners, 0.5},
        {"same", bump, bump, 0.0},
        {"corner", lifted, corners, 0.3},
        {"slid", flat, slid, 0.0},
        {"pole", flat, pole, 1.0 / std::sqrt(5.0)},
    };
    for (const TCase& tc : cases) {
        SCOPED_TRACE(tc.Name);
        EXPECT_NEAR(LargestLodDistance(tc.Full, tc.Coarse), tc.Distance, 1e-12);
    }
}

} // namespace
