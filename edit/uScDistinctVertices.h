// Visiting each vertex of a sculpt grid once, whatever its seams repeat: the
// averages of Magnet in both views count a seam's vertex a single time.
#pragma once
#include "core/uScPrim.h"
#include "project/uScObject.h"

#include <algorithm>

// Calls f(row, col) once for every distinct vertex of obj's grid, at its first
// place: a SPHERE's poles once, the last column of a closed surface and the last
// row of a TORUS left out.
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
