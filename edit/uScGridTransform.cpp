/*
 * Whole-grid transforms of the Active object's sculpt prim: flipping, scaling into the sculpt
 * range, mirroring, cyclic shifting, rotating and reversing. Each command gets the prim through
 * ActivePrim, rewrites Grid in place, then ends in Finish, which conforms the prim and signals
 * PrimChanged. Shifts and quarter turns read from the shared WorkGrid copy, because their
 * destinations overlap their sources. MirrorFocusPlane and OffsetChoices change nothing: they
 * suggest a mirror plane and list the moves a stitch type allows.
 */
#include "edit/uScGridTransform.h"

#include "core/uIndex.h"
#include "edit/uScWorkGrid.h"
#include "project/uScObjectList.h"

#include <algorithm>
#include <cstddef>

namespace {

// The Active object's prim when it has a grid of its stated size, else nullptr.
TScPrim* ActivePrim(TScObjects& project)
{
    if (project.Active == nullptr)
        return nullptr;
    TScPrim& prim = project.Active->Prim();
    // Only the row count is checked against Height; the callers then index rows 0 .. Height - 1.
    if (prim.Width < 1 || prim.Height < 1 || static_cast<int>(prim.Grid.size()) != prim.Height)
        return nullptr;
    return &prim;
}

bool Finish(TScObjects& project, TScPrim& prim)
{
    // Every command that reaches here reports true, so a caller cannot tell a changed grid from
    // one left as it was.
    prim.Conform();
    project.PrimChanged();
    return true;
}

bool ValidPlane(int plane)
{
    return plane >= kPlaneXY && plane <= kPlaneZX;
}

int Mod(int i, int n)
{
    // A non-negative remainder for negative i, e.g. Mod(-1, 4) = 3; n must not be 0, which
    // OffsetGrid guards with d, e >= 1.
    return ((i % n) + n) % n;
}

} // namespace

bool FlipGrid(TScObjects& project, TGridSide side, int plane)
{
    TScPrim* prim = ActivePrim(project);
    if (prim == nullptr || !ValidPlane(plane))
        return false;
    TDbl3D s{1.0, 1.0, 1.0};
    // Horizontal negates only the component at index plane; the other side keeps that component
    // and negates the other two, also reversing the row order.
    if (side == TGridSide::Horizontal) {
        s[Idx(plane)] = -1.0;
    } else {
        s = {-1.0, -1.0, -1.0};
        s[Idx(plane)] = 1.0;
        // Row H - 1 - r is read before it is written only through the swap, so the
        // reversal needs no copy of the grid.
        std::reverse(prim->Grid.begin(), prim->Grid.end());
    }
    for (auto& row : prim->Grid) {
        std::reverse(row.begin(), row.end());
        for (TDbl3D& p : row)
            for (int a = 0; a < 3; ++a)
                p[Idx(a)] *= s[Idx(a)];
    }
    return Finish(project, *prim);
}

bool MaximizeGrid(TScObjects& project, bool withSymmetry)
{
    TScPrim* prim = ActivePrim(project);
    if (prim == nullptr)
        return false;
    // The bounding box starts at the first vertex, so it is the real extent even when every
    // coordinate is negative.
    TDbl3D lo = prim->Grid[0][0];
    TDbl3D hi = lo;
    for (const auto& row : prim->Grid)
        for (const TDbl3D& p : row)
            for (int a = 0; a < 3; ++a) {
                lo[Idx(a)] = std::min(lo[Idx(a)], p[Idx(a)]);
                hi[Idx(a)] = std::max(hi[Idx(a)], p[Idx(a)]);
            }
    // 254/128 keeps the byte values 0 .. 254, symmetric about 127.
    const double range = withSymmetry ? 254.0 / 128.0 : kSculptSpan;
    TDbl3D factor{};
    for (int a = 0; a < 3; ++a) {
        const double d = hi[Idx(a)] - lo[Idx(a)];
        // An axis whose vertices all share one value has no extent to stretch, so it is set to 0
        // rather than divided by zero.
        factor[Idx(a)] = d > 0.0 ? range / d : 0.0;
    }
    for (auto& row : prim->Grid)
        for (TDbl3D& p : row)
            for (int a = 0; a < 3; ++a)
                p[Idx(a)] = factor[Idx(a)] != 0.0
                    ? (p[Idx(a)] - lo[Idx(a)]) * factor[Idx(a)] + kSculptMin
                    : 0.0;
    return Finish(project, *prim);
}

int MirrorFocusPlane(const TScPrim& prim)
{
    if (prim.Height < 1 || prim.Width < 1 || static_cast<int>(prim.Grid.size()) != prim.Height)
        return kPlaneXY;
    // For even Height, e.g. 4, the middle row is row 1, the upper of the two central rows.
    const auto& row = prim.Grid[Idx((prim.Height - 1) / 2)];
    TDbl3D mean{0.0, 0.0, 0.0};
    for (const TDbl3D& p : row)
        for (int a = 0; a < 3; ++a)
            mean[Idx(a)] += p[Idx(a)];
    for (double& m : mean)
        m /= static_cast<double>(row.size());
    TDbl3D spread{0.0, 0.0, 0.0};
    for (const TDbl3D& p : row)
        for (int a = 0; a < 3; ++a) {
            const double d = p[Idx(a)] - mean[Idx(a)];
            spread[Idx(a)] += d * d;
        }
    const double sx = spread[0], sy = spread[1], sz = spread[2];
    // The axis along which the middle row varies least picks the plane; a row at x = 5 gives sx =
    // 0 and so kPlaneYZ, whose mirrored axis is x. Ties go to ZX, then XY.
    if (sx < sy && sx < sz)
        return kPlaneYZ;
    if (sy <= sx && sy < sz)
        return kPlaneZX;
    return kPlaneXY;
}

bool MirrorGrid(TScObjects& project, int plane)
{
    TScPrim* prim = ActivePrim(project);
    if (prim == nullptr)
        return false;
    if (ValidPlane(plane)) {
        // The button names the plane of symmetry; the axis across it is mirrored.
        static constexpr int kMirroredAxis[3] = {2, 0, 1};
        const std::size_t a = Idx(kMirroredAxis[plane]);
        const int h = prim->Height;
        const int m = (h - 1) / 2;
        const auto& middle = prim->Grid[Idx(m)];
        // Rows 0 .. m - 1 are rebuilt from rows H - 1 .. H - m, reflected about the middle row
        // column by column; for H = 5 rows 0 and 1 copy rows 4 and 3, and rows 2 .. 4 stay.
        for (int k = 0; k < m; ++k) {
            const auto& src = prim->Grid[Idx(h - 1 - k)];
            auto& dst = prim->Grid[Idx(k)];
            for (std::size_t l = 0; l < dst.size(); ++l) {
                dst[l] = src[l];
                dst[l][a] = 2.0 * middle[l][a] - src[l][a];
            }
        }
    }
    return Finish(project, *prim);
}

TOffsetChoices OffsetChoices(TStitchType type, int width, int height)
{
    TOffsetChoices c;
    c.ShiftX = true;
    c.Rotate180 = true;
    if (type == stTorus || type == stPlane) {
        c.ShiftY = true;
        // A quarter turn swaps rows and columns, so only a square grid allows it.
        c.Rotate90 = width == height;
    }
    return c;
}

bool OffsetGrid(TScObjects& project, int x, int y)
{
    TScPrim* prim = ActivePrim(project);
    if (prim == nullptr)
        return false;
    const TStitchType type = prim->StitchType;
    // Distinct columns and rows: a closed side's last column (row) is the seam copy
    // of the first, which Conform rebuilds.
    const int d = type == stPlane ? prim->Width : prim->Width - 1;
    const int e = type == stTorus ? prim->Height - 1 : prim->Height;
    if (d >= 1 && e >= 1) {
        TWorkGrid& work = WorkGrid();
        work.CopyFrom(prim->Grid, e, d);
        // A vertex at (j, k) moves to ((j + dy) % e, (k + dx) % d); with d = 4 and x = -1, dx = 3
        // and column 1 lands on column 0.
        const int dx = Mod(x, d), dy = Mod(y, e);
        for (int j = 0; j < e; ++j) {
            auto& dst = prim->Grid[Idx((j + dy) % e)];
            const TDbl3D* src = work.Row(j);
            for (int k = 0; k < d; ++k)
                dst[Idx((k + dx) % d)] = src[k];
        }
    }
    return Finish(project, *prim);
}

bool RotateGrid(TScObjects& project, bool rotate180, bool rotate90)
{
    TScPrim* prim = ActivePrim(project);
    if (prim == nullptr)
        return false;
    if (rotate90) {
        if (prim->Width != prim->Height)
            return false;
        const int n = prim->Width;
        TWorkGrid& work = WorkGrid();
        work.CopyFrom(prim->Grid, n, n);
        for (int r = 0; r < n; ++r) {
            auto& dst = prim->Grid[Idx(r)];
            // dst[r][c] = old[n - 1 - c][r]: with n = 3, old (0, 0) ends at (0, 2). rotate90 wins
            // when both flags are set.
            for (int c = 0; c < n; ++c)
                dst[Idx(c)] = work.At(n - 1 - c, r);
        }
    } else if (rotate180) {
        std::reverse(prim->Grid.begin(), prim->Grid.end());
        for (auto& row : prim->Grid)
            std::reverse(row.begin(), row.end());
    }
    return Finish(project, *prim);
}

bool InsideOutGrid(TScObjects& project)
{
    TScPrim* prim = ActivePrim(project);
    if (prim == nullptr)
        return false;
    // Reversing every row's column order swaps the grid left to right, which reverses the corner
    // order of each quad.
    for (auto& row : prim->Grid)
        std::reverse(row.begin(), row.end());
    return Finish(project, *prim);
}
