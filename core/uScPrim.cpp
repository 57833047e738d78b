#include "core/uScPrim.h"

#include "core/uSettings.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <utility>

void TScPrim::Touch()
{
    // Shared by every prim of the process, so that a version never names two
    // grids, not even across caches or after a prim is freed.
    static std::atomic<std::uint64_t> last{0};
    FVersion = last.fetch_add(1, std::memory_order_relaxed) + 1;
}

const char* StitchTypeUpperName(TStitchType t)
{
    switch (t) {
    case stSphere:
        return "SPHERE";
    case stTorus:
        return "TORUS";
    case stPlane:
        return "PLANE";
    case stCylinder:
        return "CYLINDER";
    case stAutoDetect:
        break;
    }
    return "";
}

const char* StitchTypeMixedName(TStitchType t)
{
    switch (t) {
    case stSphere:
        return "Sphere";
    case stTorus:
        return "Torus";
    case stPlane:
        return "Plane";
    case stCylinder:
        return "Cylinder";
    case stAutoDetect:
        break;
    }
    return "";
}

TScPrim::TScPrim(std::string fileName, const TADbl3D& grid, TStitchType stitchType)
    : FileName(std::move(fileName)), StitchType(stitchType)
{
    Height = static_cast<std::int32_t>(grid.size());
    Width = grid.empty() ? 0 : static_cast<std::int32_t>(grid[0].size());
    NewGrid(Grid, Width, Height);
    // Copied point by point into a grid of the first row's width, so a ragged
    // source can neither be read past a row's end nor break the prim's shape.
    for (std::size_t r = 0; r < grid.size(); ++r) {
        const std::size_t n = std::min(grid[r].size(), Grid[r].size());
        std::copy_n(grid[r].begin(), n, Grid[r].begin());
    }
    Conform();
}

void TScPrim::ClampToRange()
{
    Touch();
    // Selections rather than branches, so that the compiler can take several
    // coordinates at once.
    for (auto& row : Grid)
        for (auto& p : row)
            for (double& v : p) {
                // A NaN (from a division by zero in an edit, or a file) would pass
                // every comparison and leave the range invariant broken.
                double x = v != v ? 0.0 : v;
                x = x > kSculptMax ? kSculptMax : x;
                v = x < kSculptMin ? kSculptMin : x;
            }
}

bool TScPrim::FitToRange(TDbl3D& maxCorner, TDbl3D& minCorner)
{
    const TDbl3D fullMax{kSculptMax, kSculptMax, kSculptMax};
    const TDbl3D fullMin{kSculptMin, kSculptMin, kSculptMin};
    if (Grid.empty() || Grid[0].empty()) {
        maxCorner = fullMax;
        minCorner = fullMin;
        return false;
    }
    maxCorner = Grid[0][0];
    minCorner = Grid[0][0];
    for (const auto& row : Grid)
        for (const auto& p : row)
            for (int a = 0; a < 3; ++a) {
                maxCorner[a] = std::max(maxCorner[a], p[a]);
                minCorner[a] = std::min(minCorner[a], p[a]);
            }
    bool outside = false;
    for (int a = 0; a < 3; ++a)
        if (maxCorner[a] > kSculptMax || minCorner[a] < kSculptMin)
            outside = true;
    if (!outside) {
        maxCorner = fullMax;
        minCorner = fullMin;
        return false;
    }
    Touch();
    for (int a = 0; a < 3; ++a) {
        const double d = maxCorner[a] - minCorner[a];
        if (!(d > 0.0))
            continue;
        for (auto& row : Grid)
            for (auto& p : row)
                p[a] = (p[a] - minCorner[a]) / d * kSculptSpan + kSculptMin;
    }
    return true;
}

void TScPrim::ApplyStitching()
{
    Touch();
    if (Width <= 0 || Height <= 0)
        return;
    const std::size_t w = static_cast<std::size_t>(Width);
    const std::size_t h = static_cast<std::size_t>(Height);
    if (StitchType == stSphere || StitchType == stTorus || StitchType == stCylinder)
        for (auto& row : Grid)
            row[w - 1] = row[0];
    if (StitchType == stSphere) {
        const TDbl3D south = Grid[0][0];
        const TDbl3D north = Grid[h - 1][0];
        std::fill(Grid[0].begin(), Grid[0].end(), south);
        std::fill(Grid[h - 1].begin(), Grid[h - 1].end(), north);
    } else if (StitchType == stTorus) {
        Grid[h - 1] = Grid[0];
    }
}

void TScPrim::Conform()
{
    ClampToRange();
    ApplyStitching();
}

bool TScPrim::Normalize(TDbl3D& maxCorner, TDbl3D& minCorner)
{
    if (Settings.ObjectResize) {
        const bool resized = FitToRange(maxCorner, minCorner);
        ApplyStitching();
        return resized;
    }
    ClampToRange();
    maxCorner = {kSculptMax, kSculptMax, kSculptMax};
    minCorner = {kSculptMin, kSculptMin, kSculptMin};
    ApplyStitching();
    return false;
}
