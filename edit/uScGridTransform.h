// Whole-grid transforms of the Active object's prim: flips through a coordinate
// plane, Maximize, the mirror across the middle row, the cyclic offset, the half
// and quarter turns and Inside Out. They ignore vertex selection and locks (the
// flags stay at their indices), change every object that shares the prim, and end
// with Conform and PrimChanged. The dialogs' answers come in as arguments.
#pragma once

#include "core/uScPrim.h"

class TScObjects;

// The buttons of the plane dialog, as it returns them.
inline constexpr int kPlaneNone = -1; // closed without a choice
inline constexpr int kPlaneXY = 0;
inline constexpr int kPlaneYZ = 1;
inline constexpr int kPlaneZX = 2;

// The tags of the flip and mirror actions.
enum class TGridSide { Horizontal = 0, Vertical = 1 };

// Flip Horizontal negates the coordinate plane's normal axis (0 X, 1 Y, 2 Z) and
// reverses every row; Flip Vertical negates the two other axes and reverses rows
// and columns. kPlaneNone (or any other value) cancels: false, nothing is run.
bool FlipGrid(TScObjects& project, TGridSide side, int plane);

// Stretches each axis over the sculpt range: -127/128 .. 1, or with symmetry
// -127/128 .. 127/128. An axis whose values are all equal becomes 0.
bool MaximizeGrid(TScObjects& project, bool withSymmetry);

// The plane the middle row lies flattest in: the button the mirror dialog focuses.
int MirrorFocusPlane(const TScPrim& prim);
// Replaces the rows above the middle row (H - 1) div 2 by the reflection of the
// rows below it through the middle row, along the axis the plane's button names
// (0 mirrors Z, 1 X, 2 Y). kPlaneNone mirrors nothing; Conform and PrimChanged still run.
bool MirrorGrid(TScObjects& project, int plane);

// What the offset dialog offers for a grid: the X and Y shift lists and the two
// rotation boxes.
struct TOffsetChoices {
    bool ShiftX = false;
    bool ShiftY = false;
    bool Rotate180 = false;
    bool Rotate90 = false;
};
TOffsetChoices OffsetChoices(TStitchType type, int width, int height);

// Shifts the distinct vertices cyclically by x columns and y rows (negative shifts
// go the other way); Conform then rebuilds the seam copies.
bool OffsetGrid(TScObjects& project, int x, int y);

// A quarter turn in index space with rotate90 (vertex (r, c) moves to
// (c, N - 1 - r): clockwise with row 0 at the top), else a half turn with rotate180.
// False, and nothing changed, for a quarter turn of a grid that is not square.
bool RotateGrid(TScObjects& project, bool rotate180, bool rotate90);

// Reverses every row, which turns the surface's inside out.
bool InsideOutGrid(TScObjects& project);
