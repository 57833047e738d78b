// The geometry side of a scene object: its transform, the world points, cell
// normals and box derived from the shared grid, their projection into the TSUCHI
// view, and the per-vertex selection that follows the grid's seams.
#include "project/uScObject.h"

#include "core/uIndex.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

constexpr double kHalfSpan = 255.0 / 256.0; // half the width of the sculpt range

} // namespace

void TScObject::SetRotation(const TDblQuat& q)
{
    Rotation = q;
    InvRotation = QuatConjugate(q);
}

void TScObject::SetScale(const TDbl3D& v)
{
    Scale = v;
    ClampScale();
}

void TScObject::ClampScale()
{
    // NaN becomes the smallest size rather than poisoning every world point.
    for (double& s : Scale)
        s = std::isnan(s) ? kMinObjectScale : std::clamp(s, kMinObjectScale, kMaxObjectScale);
}

TDbl3D TScObject::GridToWorld(const TDbl3D& g) const
{
    TDbl3D local;
    for (int i = 0; i < 3; ++i) {
        const double n = (g[i] - kSculptMin) / kHalfSpan - 1.0;
        local[i] = n * Scale[i] / 2.0;
    }
    return AddDbl3D(QuatRotate(local, Rotation), Position);
}

void TScObject::Recompute()
{
    ClampScale();
    const TADbl3D& grid = Prim().Grid;
    // The prim keeps its size for life; the bounds only guard against a grid that
    // someone replaced with one of another size.
    const int rows = std::min(FHeight, static_cast<int>(grid.size()));
    for (int r = 0; r < rows; ++r) {
        const auto& src = grid[Idx(r)];
        auto& dst = WorldPoints[Idx(r)];
        const int cols = std::min(FWidth, static_cast<int>(src.size()));
        for (int c = 0; c < cols; ++c)
            dst[Idx(c)] = GridToWorld(src[Idx(c)]);
    }
    const TADbl3D& w = WorldPoints;
    for (int r = 0; r + 1 < FHeight; ++r)
        for (int c = 0; c + 1 < FWidth; ++c) {
            const std::size_t r0 = Idx(r), r1 = Idx(r + 1), c0 = Idx(c), c1 = Idx(c + 1);
            const TDbl3D t1 = TriangleNormal(w[r0][c0], w[r0][c1], w[r1][c1]);
            const TDbl3D t2 = TriangleNormal(w[r1][c1], w[r1][c0], w[r0][c0]);
            FaceNormals[r0][c0] = NormalizeDbl3D(AddDbl3D(t1, t2));
        }
    for (int k = 0; k < 8; ++k) {
        const TDbl3D corner{(k & 4) ? kSculptMax : kSculptMin, (k & 2) ? kSculptMax : kSculptMin,
            (k & 1) ? kSculptMax : kSculptMin};
        BoxCorners[Idx(k)] = GridToWorld(corner);
    }
    ProjectToView();
}

void TScObject::ProjectToView()
{
    ProjectToView(CurrentSide);
}

void TScObject::ProjectToView(const TViewSide& side)
{
    for (int r = 0; r < FHeight; ++r)
        for (int c = 0; c < FWidth; ++c)
            ScreenPoints[Idx(r)][Idx(c)] = ProjectPoint(side, WorldPoints[Idx(r)][Idx(c)]);
    for (int k = 0; k < 8; ++k)
        ScreenBox[Idx(k)] = ProjectPoint(side, BoxCorners[Idx(k)]);

    TAT3B& s = SurfacePoints;
    for (auto& row : s)
        std::fill(row.begin(), row.end(), false);
    for (int r = 0; r + 1 < FHeight; ++r)
        for (int c = 0; c + 1 < FWidth; ++c)
            if (FacesViewer(side, FaceNormals[Idx(r)][Idx(c)])) {
                s[Idx(r)][Idx(c)] = true;
                s[Idx(r)][Idx(c + 1)] = true;
                s[Idx(r + 1)][Idx(c)] = true;
                s[Idx(r + 1)][Idx(c + 1)] = true;
            }
    if (FWidth == 0 || FHeight == 0)
        return;

    const TStitchType type = Prim().StitchType;
    const std::size_t lastCol = Idx(FWidth - 1);
    const std::size_t lastRow = Idx(FHeight - 1);
    if (type != stPlane)
        for (auto& row : s) {
            const bool v = row[0] || row[lastCol];
            row[0] = row[lastCol] = v;
        }
    if (type == stSphere) {
        for (std::size_t r : {std::size_t{0}, lastRow}) {
            const bool v = std::find(s[r].begin(), s[r].end(), true) != s[r].end();
            std::fill(s[r].begin(), s[r].end(), v);
        }
    } else if (type == stTorus) {
        for (std::size_t c = 0; c <= lastCol; ++c) {
            const bool v = s[0][c] || s[lastRow][c];
            s[0][c] = s[lastRow][c] = v;
        }
        const bool v = s[0][0] || s[0][lastCol] || s[lastRow][0] || s[lastRow][lastCol];
        s[0][0] = s[0][lastCol] = s[lastRow][0] = s[lastRow][lastCol] = v;
    }
}

void TScObject::UpdatePointSelection()
{
    SelPointCount = 0;
    if (FWidth == 0 || FHeight == 0)
        return;
    TAT3B& p = PointSelected;
    const TStitchType type = Prim().StitchType;
    const std::size_t lastCol = Idx(FWidth - 1);
    const std::size_t lastRow = Idx(FHeight - 1);

    if (type == stSphere) {
        for (std::size_t r : {std::size_t{0}, lastRow}) {
            const bool v = std::find(p[r].begin(), p[r].end(), true) != p[r].end();
            std::fill(p[r].begin(), p[r].end(), v);
        }
    } else if (type == stTorus) {
        for (std::size_t c = 0; c <= lastCol; ++c) {
            const bool v = p[0][c] || p[lastRow][c];
            p[0][c] = p[lastRow][c] = v;
        }
    }
    if (type != stPlane)
        for (auto& row : p) {
            const bool v = row[0] || row[lastCol];
            row[0] = row[lastCol] = v;
        }

    auto count = [this, &p](std::size_t r, std::size_t c) {
        if (p[r][c]) {
            ++SelPointCount;
            SelRow = static_cast<std::int32_t>(r);
            SelCol = static_cast<std::int32_t>(c);
        }
    };
    // Each vertex that a seam repeats is counted at its first place only.
    switch (type) {
    case stSphere:
        count(0, 0);
        for (std::size_t r = 1; r < lastRow; ++r)
            for (std::size_t c = 0; c < lastCol; ++c)
                count(r, c);
        if (lastRow > 0)
            count(lastRow, 0);
        break;
    case stTorus:
        for (std::size_t r = 0; r < std::max<std::size_t>(lastRow, 1); ++r)
            for (std::size_t c = 0; c < std::max<std::size_t>(lastCol, 1); ++c)
                count(r, c);
        break;
    case stCylinder:
        for (std::size_t r = 0; r <= lastRow; ++r)
            for (std::size_t c = 0; c < std::max<std::size_t>(lastCol, 1); ++c)
                count(r, c);
        break;
    default:
        for (std::size_t r = 0; r <= lastRow; ++r)
            for (std::size_t c = 0; c <= lastCol; ++c)
                count(r, c);
        break;
    }
}

void TScObject::SelectAllPoints(bool flag)
{
    PointSelected.assign(Idx(FHeight), std::vector<bool>(Idx(FWidth), flag));
    UpdatePointSelection();
}

TDbl3D TScObject::GetSelectedPoint() const
{
    const TADbl3D& grid = Prim().Grid;
    if (SelPointCount != 1 || SelRow < 0 || SelCol < 0 || Idx(SelRow) >= grid.size() ||
        Idx(SelCol) >= grid[Idx(SelRow)].size())
        return {0.0, 0.0, 0.0};
    return grid[Idx(SelRow)][Idx(SelCol)];
}

void TScObject::SetPointFromScreen(int row, int col)
{
    SetPointFromScreen(CurrentSide, row, col);
}

void TScObject::SetPointFromScreen(const TViewSide& side, int row, int col)
{
    TADbl3D& grid = Prim().Grid;
    if (row < 0 || col < 0 || row >= FHeight || col >= FWidth || Idx(row) >= grid.size() ||
        Idx(col) >= grid[Idx(row)].size())
        return;
    TDbl3D w = WorldPoints[Idx(row)][Idx(col)];
    UnprojectPoint(side, ScreenPoints[Idx(row)][Idx(col)], w);
    const TDbl3D local = QuatRotate(SubDbl3D(w, Position), InvRotation);
    TDbl3D& g = grid[Idx(row)][Idx(col)];
    for (int i = 0; i < 3; ++i) {
        const double s = std::max(Scale[i], kMinObjectScale);
        g[i] = (local[i] * 2.0 / s + 1.0) * kHalfSpan + kSculptMin;
    }
}

void TScObject::RescaleToRange(const TDbl3D& maxCorner, const TDbl3D& minCorner)
{
    // The offset moves the centre of the used extent, seen in the old placement, to
    // the object's position: local centre = Scale * ((Min + Max) / 2 - 1/256) / (255/128).
    TDbl3D offset{0.0, 0.0, 0.0};
    for (int i = 0; i < 3; ++i) {
        const double d = maxCorner[i] - minCorner[i];
        if (!(d > 0.0))
            continue;
        offset[i] = Scale[i] * (minCorner[i] + maxCorner[i] - 1.0 / 128.0) / (255.0 / 64.0);
        Scale[i] = d * Scale[i] / kSculptSpan;
    }
    Position = AddDbl3D(Position, QuatRotate(offset, Rotation));
}

void TScObject::ExtendBounds(TDbl3D& max, TDbl3D& min) const
{
    for (const auto& row : WorldPoints)
        for (const TDbl3D& p : row)
            for (int i = 0; i < 3; ++i) {
                max[Idx(i)] = std::max(max[Idx(i)], p[Idx(i)]);
                min[Idx(i)] = std::min(min[Idx(i)], p[Idx(i)]);
            }
}
