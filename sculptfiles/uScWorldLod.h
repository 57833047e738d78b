// What the virtual world's viewer samples from a sculpt map at each of its four
// levels of detail, and the grids it builds from those samples.
#pragma once

#include "core/uDbl3D.h"
#include "core/uScPrim.h"

#include <array>
#include <vector>

class QImage;

// The viewer's levels of detail, lowest first.
enum class TWorldLod { Lowest = 0, Low = 1, Medium = 2, High = 3 };
inline constexpr int kWorldLodCount = 4;
inline constexpr std::array<TWorldLod, kWorldLodCount> kWorldLods = {
    TWorldLod::Lowest, TWorldLod::Low, TWorldLod::Medium, TWorldLod::High};

// Faces a side the viewer budgets for the level: 6, 8, 16, 32.
int WorldLodSides(TWorldLod lod);
// "Lowest", "Low", "Medium", "High".
const char* WorldLodName(TWorldLod lod);

// The points a level takes from a map of Width x Height pixels. X and Y are the
// pixel columns and rows of the column and row points before the stitching
// adjustments (0 ... Width and 0 ... Height, Y counted from the bottom line).
struct TWorldSampling {
    int Sides = 0;
    int Width = 0;
    int Height = 0;
    int Rows = 0;
    int Columns = 0;
    std::vector<int> X;
    std::vector<int> Y;
};

// The viewer's sampling of a width x height map at sides faces a side. Empty (no
// points) when either side is not positive.
TWorldSampling WorldSampling(int width, int height, int sides);

// The pixel the viewer reads for row point i and column point j once the stitching
// adjustments are made: column 0 ... Width - 1, row counted from the bottom line.
struct TWorldPixel {
    int X = 0;
    int Y = 0;
};
TWorldPixel WorldPixelAt(const TWorldSampling& sampling, TStitchType stitchType, int i, int j);

// The grid the viewer builds from an image (Rows x Columns points, row 0 from the
// bottom), each channel decoded as the editor decodes it (ByteToCoord), so that
// the grid can stand in for an editor grid. The viewer's own coordinates are
// (b / 255 - 0.5): the same surface scaled by 128 / 255 (kWorldUnitsPerCoord)
// and shifted by -0.5 / 255.
TADbl3D WorldGridFromImage(
    const QImage& image, TStitchType stitchType, const TWorldSampling& sampling);

// The grid the viewer builds at lod from a sculpt grid written as a map of
// pixelsPerFace pixels per face ("Tga Size" / 32), without writing the map: every
// sampled pixel takes the quantised colour of the vertex whose square covers it.
// Empty for an empty grid or a non-positive scale.
TADbl3D WorldGridFromSculptGrid(
    const TADbl3D& grid, int pixelsPerFace, TStitchType stitchType, TWorldLod lod);
// The sampling WorldGridFromSculptGrid uses for that grid and scale.
TWorldSampling WorldSamplingOfSculptGrid(const TADbl3D& grid, int pixelsPerFace, TWorldLod lod);

inline constexpr double kWorldUnitsPerCoord = 128.0 / 255.0;

// The largest distance from a point of the full grid to the coarser grid's surface
// (each quad split along its diagonal from (r, c) to (r + 1, c + 1)), searched
// near the point's surface position (its row and column fractions). 0 unless both
// grids hold at least two rows and columns.
double LargestLodDistance(const TADbl3D& full, const TADbl3D& coarse);
