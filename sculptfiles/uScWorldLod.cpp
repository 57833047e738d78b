#include "sculptfiles/uScWorldLod.h"

#include "sculptfiles/uScFileIO.h"

#include <QImage>

#include <algorithm>
#include <cmath>

// Every step below is done in single precision on purpose: the viewer computes its
// point counts and pixel positions in floats, and the double results differ (a
// double 1/6 * 64 and a float one truncate alike, but the accumulated loop over
// the path does not), so doubles would sample other pixels at some sizes.

namespace {

// Points of the viewer's loop over the path: both ends, and every step from 1/s
// while the running float sum stays below 1. Rounding in that sum can add a point.
int PathPointCount(int steps)
{
    const float step = 1.0f / static_cast<float>(steps);
    int count = 2;
    for (float t = step; t < 1.0f; t += step)
        ++count;
    return count;
}

// The profile's loop starts at 0 and adds the end only when the last step falls
// short of 1 by more than 0.0001, so a sum that lands just below 1 stands for the
// end rather than adding a point beside it.
int ProfilePointCount(int steps)
{
    const float step = 1.0f / static_cast<float>(steps);
    int count = 1;
    float last = 0.0f;
    for (float t = step; t < 1.0f; t += step) {
        ++count;
        last = t;
    }
    if (1.0f - last > 0.0001f)
        ++count;
    return count;
}

std::vector<int> PixelPositions(int points, int pixels)
{
    std::vector<int> out(static_cast<std::size_t>(points), 0);
    if (points < 2)
        return out;
    const float last = static_cast<float>(points - 1);
    for (int k = 0; k < points; ++k)
        out[static_cast<std::size_t>(k)] =
            static_cast<int>(static_cast<float>(k) / last * static_cast<float>(pixels));
    return out;
}

int GridWidth(const TADbl3D& grid)
{
    if (grid.empty())
        return 0;
    std::size_t width = grid.front().size();
    for (const auto& row : grid)
        width = std::min(width, row.size());
    return static_cast<int>(width);
}

double Quantised(double v)
{
    return ByteToCoord(CoordToByte(v));
}

} // namespace

int WorldLodSides(TWorldLod lod)
{
    switch (lod) {
    case TWorldLod::Lowest:
        return 6;
    case TWorldLod::Low:
        return 8;
    case TWorldLod::Medium:
        return 16;
    case TWorldLod::High:
        break;
    }
    return 32;
}

const char* WorldLodName(TWorldLod lod)
{
    switch (lod) {
    case TWorldLod::Lowest:
        return "Lowest";
    case TWorldLod::Low:
        return "Low";
    case TWorldLod::Medium:
        return "Medium";
    case TWorldLod::High:
        break;
    }
    return "High";
}

TWorldSampling WorldSampling(int width, int height, int sides)
{
    TWorldSampling s;
    s.Sides = sides;
    s.Width = width;
    s.Height = height;
    if (width <= 0 || height <= 0 || sides <= 0)
        return s;
    // The vertex budget: the level's faces, but never more than a quarter of the
    // pixels (a 32 x 32 map gives 256 even at High).
    const long long budgetLevel = static_cast<long long>(sides) * sides;
    const long long budgetMap = static_cast<long long>(width) * height / 4;
    const int v = static_cast<int>(budgetMap > 0 ? std::min(budgetLevel, budgetMap) : budgetLevel);
    const float ratio = static_cast<float>(width) / static_cast<float>(height);
    int pathSteps = static_cast<int>(std::sqrt(static_cast<float>(v) / ratio));
    pathSteps = std::max(pathSteps, 4);
    const int profileSteps = std::max(v / pathSteps, 4);
    pathSteps = v / profileSteps;
    s.Rows = PathPointCount(pathSteps);
    s.Columns = ProfilePointCount(profileSteps);
    s.X = PixelPositions(s.Columns, width);
    s.Y = PixelPositions(s.Rows, height);
    return s;
}

TWorldPixel WorldPixelAt(const TWorldSampling& sampling, TStitchType stitchType, int i, int j)
{
    TWorldPixel p{sampling.X[static_cast<std::size_t>(j)], sampling.Y[static_cast<std::size_t>(i)]};
    const int w = sampling.Width;
    const int h = sampling.Height;
    if (stitchType == stSphere && (i == 0 || p.Y == h))
        p.X = w / 2;
    if (p.Y == h)
        p.Y = stitchType == stTorus ? 0 : h - 1;
    if (p.X == w)
        p.X = stitchType == stPlane ? w - 1 : 0;
    return p;
}

TADbl3D WorldGridFromImage(const QImage& image, TStitchType stitchType, const TWorldSampling& sampling)
{
    if (sampling.Rows <= 0 || sampling.Columns <= 0 || image.width() != sampling.Width ||
        image.height() != sampling.Height)
        return {};
    const QImage argb = image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32
                            ? image
                            : image.convertToFormat(QImage::Format_ARGB32);
    TADbl3D grid(static_cast<std::size_t>(sampling.Rows),
                 std::vector<TDbl3D>(static_cast<std::size_t>(sampling.Columns)));
    for (int i = 0; i < sampling.Rows; ++i) {
        for (int j = 0; j < sampling.Columns; ++j) {
            const TWorldPixel p = WorldPixelAt(sampling, stitchType, i, j);
            const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(sampling.Height - 1 - p.Y));
            const QRgb px = line[p.X];
            grid[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = {
                ByteToCoord(qRed(px)), ByteToCoord(qGreen(px)), ByteToCoord(qBlue(px))};
        }
    }
    return grid;
}

TWorldSampling WorldSamplingOfSculptGrid(const TADbl3D& grid, int pixelsPerFace, TWorldLod lod)
{
    const int width = GridWidth(grid);
    const int height = static_cast<int>(grid.size());
    if (width < 2 || height < 2 || pixelsPerFace <= 0)
        return WorldSampling(0, 0, WorldLodSides(lod));
    return WorldSampling((width - 1) * pixelsPerFace, (height - 1) * pixelsPerFace, WorldLodSides(lod));
}

TADbl3D WorldGridFromSculptGrid(const TADbl3D& grid, int pixelsPerFace, TStitchType stitchType,
                                TWorldLod lod)
{
    const TWorldSampling s = WorldSamplingOfSculptGrid(grid, pixelsPerFace, lod);
    if (s.Rows <= 0 || s.Columns <= 0)
        return {};
    const int width = GridWidth(grid);
    const int height = static_cast<int>(grid.size());
    const int k = pixelsPerFace;
    const int half = k / 2;
    // The map paints vertex c over the pixels c*k - k/2 ... c*k + k/2 - 1 and grid
    // row 0 at the bottom, so a pixel's vertex is found without painting the map.
    TADbl3D out(static_cast<std::size_t>(s.Rows), std::vector<TDbl3D>(static_cast<std::size_t>(s.Columns)));
    for (int i = 0; i < s.Rows; ++i) {
        for (int j = 0; j < s.Columns; ++j) {
            const TWorldPixel p = WorldPixelAt(s, stitchType, i, j);
            const int line = s.Height - 1 - p.Y;
            const int fromTop = std::min((line + half) / k, height - 1);
            const int column = std::min((p.X + half) / k, width - 1);
            const TDbl3D& v = grid[static_cast<std::size_t>(height - 1 - fromTop)][static_cast<std::size_t>(column)];
            out[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = {Quantised(v[0]), Quantised(v[1]),
                                                                             Quantised(v[2])};
        }
    }
    return out;
}

double LargestLodDistance(const TADbl3D& full, const TADbl3D& coarse)
{
    const int rows = static_cast<int>(full.size());
    const int columns = GridWidth(full);
    const int coarseRows = static_cast<int>(coarse.size());
    const int coarseColumns = GridWidth(coarse);
    if (rows < 2 || columns < 2 || coarseRows < 2 || coarseColumns < 2)
        return 0.0;
    double largest = 0.0;
    for (int a = 0; a < rows; ++a) {
        const double u = static_cast<double>(a) / (rows - 1) * (coarseRows - 1);
        const int r0 = std::min(static_cast<int>(u), coarseRows - 2);
        const double fu = u - r0;
        const auto& lo = coarse[static_cast<std::size_t>(r0)];
        const auto& hi = coarse[static_cast<std::size_t>(r0 + 1)];
        for (int b = 0; b < columns; ++b) {
            const double v = static_cast<double>(b) / (columns - 1) * (coarseColumns - 1);
            const int c0 = std::min(static_cast<int>(v), coarseColumns - 2);
            const double fv = v - c0;
            const auto c = static_cast<std::size_t>(c0);
            double sum = 0.0;
            for (int k = 0; k < 3; ++k) {
                const double bottom = lo[c][k] + (lo[c + 1][k] - lo[c][k]) * fv;
                const double top = hi[c][k] + (hi[c + 1][k] - hi[c][k]) * fv;
                const double d = full[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)][k] -
                                 (bottom + (top - bottom) * fu);
                sum += d * d;
            }
            largest = std::max(largest, std::sqrt(sum));
        }
    }
    return largest;
}
