// The Bitmap tool's point edits on the active object's grid: step, set and magnet.
#include "edit/uScBitmap.h"

#include "core/uIndex.h"
#include "core/uScPrim.h"
#include "project/uScObjectList.h"

#include <algorithm>

namespace {

// Calls f(point) for every selected, unlocked vertex of obj's grid, then conforms
// the prim and recomputes the objects on it.
template <class F>
bool EditSelected(TScObjects& project, F f)
{
    TScObject* obj = project.Active;
    if (!obj)
        return false;
    TADbl3D& grid = obj->Prim().Grid;
    for (int r = 0; r < obj->Height(); ++r)
        for (int c = 0; c < obj->Width(); ++c)
            if (obj->PointSelected[Idx(r)][Idx(c)] && !obj->PointLocked[Idx(r)][Idx(c)])
                f(grid[Idx(r)][Idx(c)]);
    obj->Prim().Conform();
    project.PrimChanged();
    return true;
}

// Calls f(row, col) once for every distinct vertex of obj's grid, at the place
// where the selection count sees it: a seam's repeated vertices are left out.
template <class F>
void ForEachDistinctVertex(const TScObject& obj, F f)
{
    const int w = obj.Width();
    const int h = obj.Height();
    if (w < 1 || h < 1)
        return;
    switch (obj.Prim().StitchType) {
    case stSphere:
        f(0, 0);
        for (int r = 1; r < h - 1; ++r)
            for (int c = 0; c < std::max(w - 1, 1); ++c)
                f(r, c);
        if (h > 1)
            f(h - 1, 0);
        break;
    case stTorus:
        for (int r = 0; r < std::max(h - 1, 1); ++r)
            for (int c = 0; c < std::max(w - 1, 1); ++c)
                f(r, c);
        break;
    case stCylinder:
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < std::max(w - 1, 1); ++c)
                f(r, c);
        break;
    default:
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                f(r, c);
        break;
    }
}

} // namespace

bool StepPoints(TScObjects& project, const TDbl3D& d)
{
    return EditSelected(project, [&d](TDbl3D& p) { IncDbl3D(p, d); });
}

bool SetPoints(TScObjects& project, const TDbl3D& value)
{
    return EditSelected(project, [&value](TDbl3D& p) { p = value; });
}

bool MagnetGrid(TScObjects& project)
{
    const TScObject* obj = project.Active;
    if (!obj || obj->SelPointCount < 2)
        return false;
    const TADbl3D& grid = obj->Prim().Grid;
    TDbl3D sum{0.0, 0.0, 0.0};
    int count = 0;
    ForEachDistinctVertex(*obj, [obj, &grid, &sum, &count](int r, int c) {
        if (obj->PointSelected[Idx(r)][Idx(c)]) {
            IncDbl3D(sum, grid[Idx(r)][Idx(c)]);
            ++count;
        }
    });
    if (count < 2)
        return false;
    const TDbl3D mean{sum[0] / count, sum[1] / count, sum[2] / count};
    return SetPoints(project, mean);
}
