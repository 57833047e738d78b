/*
 * Checks that the two vertex welders, the hashing TScWelder::Weld and the plain WeldScan, give the
 * same target list: -1 for a point that is kept, or else the index of an earlier kept point within
 * the tolerance. Hand-picked cases pin down exact targets and values on cell borders and odd
 * values, and seeded random clouds compare the two outright.
 */
#include "export/uScMeshWeld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// A new welder on every call, so no state can carry over from an earlier cloud into the result.
std::vector<std::int32_t> Hashed(const std::vector<TDbl3D>& pts)
{
    TScWelder w;
    std::vector<std::int32_t> t;
    w.Weld(pts, t);
    return t;
}

std::vector<std::int32_t> Scanned(const std::vector<TDbl3D>& pts)
{
    std::vector<std::int32_t> t;
    WeldScan(pts, t);
    return t;
}

TEST(MeshWeld, LastMatchingKeptPointWins)
{
    const std::vector<TDbl3D> pts = {
        {0, 0, 0},          // 0 kept
        {1, 1, 1},          // 1 kept
        {0, 0, 0.8e-5},     // 2 -> 0
        {0, 0, 1.6e-5},     // 3 kept: within 1e-5 of point 2 only, which was welded away
        {0, 0, 0.9e-5},     // 4 -> 3 (both 0 and 3 match; the later one wins)
        {1, 1, 1 + 0.9e-5}, // 5 -> 1
        {1, 1, 1 + 2e-5},   // 6 kept
    };
    // Point 3 stays -1 because targets are only ever kept points; being near the welded point 2
    // does not count.
    const std::vector<std::int32_t> expected = {-1, -1, 0, -1, 3, 1, -1};
    EXPECT_EQ(expected, Scanned(pts));
    EXPECT_EQ(expected, Hashed(pts));
}

TEST(MeshWeld, CellBordersAndOddValues)
{
    // Points straddling power-of-two borders (where the hash's cells end), plus
    // values that do not fit any cell grid.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const double cell : {1.0 / 4096, 1.0 / 32768, 1.0 / 1024}) {
        SCOPED_TRACE(cell);
        const std::vector<TDbl3D> pts = {
            {cell - 0.4e-5, 0, 0},
            {cell + 0.5e-5, 0, 0},
            {-cell - 0.3e-5, cell, -cell},
            {-cell + 0.6e-5, cell - 0.2e-5, -cell + 0.1e-5},
            {nan, 0, 0},
            {nan, 0, 0},
            {inf, 0, 0},
            {inf, 0, 0},
            {2e9, 0, 0},
            {2e9 + 1e-6, 0, 0},
            {1e-300, -1e-300, 0},
            {0, 0, 0},
            {-0.0, 0, 0},
            {cell, cell, cell},
            {cell - 1e-5 + 1e-9, cell, cell + 0.99e-5},
        };
        EXPECT_EQ(Scanned(pts), Hashed(pts));
        const auto t = Hashed(pts);
        // The two x values differ by 0.9e-5 but lie on either side of the cell border, so this
        // only holds if neighbouring cells are searched.
        EXPECT_EQ(0, t[1]);
        EXPECT_EQ(2, t[3]);
        EXPECT_EQ(-1, t[5]) << "NaN never equals anything";
        // At 2e9 doubles are about 2.4e-7 apart, so the 1e-6 offset still exists and falls within
        // the tolerance.
        EXPECT_EQ(8, t[9]);
        // Points 10, 11 and 12 all lie within 1e-300 of each other; 12 can only target 10 if 11
        // was welded to 10, by the later-kept-point rule.
        EXPECT_EQ(10, t[12]);
        // The x gap (1e-5 - 1e-9) and z gap (0.99e-5) together make about 1.4e-5, so this match
        // shows the tolerance is applied to each coordinate on its own.
        EXPECT_EQ(13, t[14]);
    }
}

TEST(MeshWeld, HashAgreesWithScanOnRandomClouds)
{
    // A fixed seed makes any failing trial repeat exactly.
    std::mt19937 rng(777);
    for (int trial = 0; trial < 200; ++trial) {
        SCOPED_TRACE(trial);
        // Dense clouds on lattices near the tolerance make long, non-transitive chains.
        const double lattice = trial % 2 == 0 ? 3e-6 : 7e-6;
        const int spread = 1 + trial % 12;
        std::uniform_int_distribution<int> d(-spread, spread);
        std::uniform_real_distribution<double> shift(-0.5, 0.5);
        TDbl3D base{shift(rng), shift(rng), shift(rng)};
        if (trial % 3 == 0) // centred on power-of-two borders, where cells meet
            for (double& b : base)
                b = std::round(b * 4096) / 4096;
        // The cloud grows from 50 points in trial 0 to 1045 in trial 199.
        std::vector<TDbl3D> pts(static_cast<std::size_t>(50 + trial * 5));
        for (TDbl3D& p : pts)
            p = {
                base[0] + lattice * d(rng), base[1] + lattice * d(rng), base[2] + lattice * d(rng)};
        EXPECT_EQ(Scanned(pts), Hashed(pts));
    }
}

TEST(MeshWeld, WelderCanBeReused)
{
    TScWelder w;
    std::vector<std::int32_t> a, b;
    w.Weld(std::vector<TDbl3D>{{0, 0, 0}, {0, 0, 0}, {1, 0, 0}}, a);
    // The second call gives -1 even though {1, 0, 0} was kept in the first call, so nothing from
    // that call remains.
    w.Weld(std::vector<TDbl3D>{{1, 0, 0}}, b);
    EXPECT_EQ((std::vector<std::int32_t>{-1, 0, -1}), a);
    EXPECT_EQ((std::vector<std::int32_t>{-1}), b);
    // b held one entry before this, so an empty input must also clear the output.
    w.Weld(std::vector<TDbl3D>{}, b);
    EXPECT_TRUE(b.empty());
}

} // namespace
