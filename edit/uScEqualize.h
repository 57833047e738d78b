// Equal spacing of a rectangular block of selected vertices: Equal Intervals makes
// the block the bilinear patch of its four corners, Equal Distance spaces every
// row and column of it evenly along its own path. Blocks of closed surfaces may
// cross the seam.
#pragma once

#include "core/uDbl3D.h"

#include <span>

class TScObject;
class TScObjects;

// A block: first and last column C1, C2 and row R1, R2, with the step counts of the
// column walk C1 -> C2 and the row walk R1 -> R2. Closed sides walk with the seam's
// period, so C1 may lie right of C2 (and, on a TORUS, R1 below R2).
struct TEqBlock {
    int C1 = 0;
    int C2 = 0;
    int R1 = 0;
    int R2 = 0;
    int Nc = 0;
    int Nr = 0;
};

// True when obj's selected vertices form a block, which is then stored in block.
// False for a SPHERE with a pole selected, for two runs in one row, and for a
// TORUS selection that closes around the surface (it has no first or last row).
bool CanEqualize(const TScObject& obj, TEqBlock& block);
bool CanEqualize(const TScObject& obj);

// The column (row) of step j of the block's walk.
int BlockCol(const TScObject& obj, const TEqBlock& block, int j);
int BlockRow(const TScObject& obj, const TEqBlock& block, int j);

// Respaces points 1 .. n - 2 of the polyline at equal lengths along it; the ends
// stay. A polyline of fewer than three points or of no length is left as it is.
void ResampleEqualArc(std::span<TDbl3D> points);

// The operations on obj's grid: false, and nothing changed, when CanEqualize fails.
// Locked vertices and the block's corners keep their places. The prim is not
// conformed here.
bool EqualIntervals(TScObject& obj);
bool EqualDistance(TScObject& obj);

// The commands on the Active object: with at least two selected vertices the
// operation, then Conform and PrimChanged when it changed the grid. The result is
// the operation's.
bool EqualIntervalsActive(TScObjects& project);
bool EqualDistanceActive(TScObjects& project);
