// The Bitmap tool's point edits on the active object's grid: step, set and magnet.
#include "edit/uScBitmap.h"

#include "core/uIndex.h"
#include "core/uScPrim.h"
#include "edit/uScDistinctVertices.h"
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
