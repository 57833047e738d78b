// Smoothing of the selected, unlocked vertices of one grid: one pass of a 3 x 3
// weighted average (Gaussian or one of three fixed kernels) that reaches across the
// seams by the stitching type and only along directions whose both neighbours may
// move.
#pragma once

#include "core/uScPrim.h"

#include <array>
#include <cstdint>

class TScObject;
class TScObjects;

// The smoothing kinds; the values are the Tags of the four smoothing actions.
enum TSmoothKind : std::uint8_t {
    skGauss = 0,
    skAverage = 1,
    skHorizontal = 2,
    skVertical = 3,
};

// A 3 x 3 weight set W[dc + 1][dr + 1]: dc is the column offset of a neighbour
// (along a row, "horizontal"), dr its row offset ("vertical").
using TSmoothWeights = std::array<std::array<double, 3>, 3>;

// The fixed kernels of skAverage, skHorizontal and skVertical, in that order.
extern const std::array<TSmoothWeights, 3> AverageKernels;

// The Gaussian weights for a "Gauss Radius" of gaussRadius (sigma is the radius,
// but never below 1).
TSmoothWeights GaussWeights(double gaussRadius);
// The weights of kind.
TSmoothWeights SmoothWeights(TSmoothKind kind, double gaussRadius);

// Maps a neighbour index (row, col), each at most one step outside a width x height
// grid, onto the grid vertex it stands for under the stitching type: closed
// columns wrap with period width - 1, TORUS rows with period height - 1, a step
// past a SPHERE pole lands on the pole vertex, open sides clamp.
void StitchIndex(TStitchType type, int width, int height, int& row, int& col);

struct TStitched {
    int Row = 0;
    int Col = 0;
    bool Usable = false; // the mapped vertex is selected and not locked
};
// StitchIndex on obj's grid, with the mapped vertex's flags.
TStitched StitchNeighbour(const TScObject& obj, int row, int col);

// One smoothing pass over obj's selected, unlocked vertices. Every read comes from
// the grid as it was before the pass. The prim is not conformed here.
void SmoothPoints(TScObject& obj, TSmoothKind kind, double gaussRadius);

// The command: SmoothPoints on the Active object, Conform, PrimChanged. False, and
// nothing changed, without an Active object or with fewer than two selected vertices.
bool SmoothActive(TScObjects& project, TSmoothKind kind, double gaussRadius);
