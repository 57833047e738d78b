#include "sculptfiles/uScWorldLod.h"

#include "sculptfiles/uScFileIO.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <limits>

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

TDbl3D Sub(const TDbl3D& a, const TDbl3D& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

double Dot(const TDbl3D& a, const TDbl3D& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

double PointSegmentDistance(const TDbl3D& p, const TDbl3D& a, const TDbl3D& b)
{
    const TDbl3D ab = Sub(b, a);
    const double length2 = Dot(ab, ab);
    const double t = length2 > 0.0 ? std::clamp(Dot(Sub(p, a), ab) / length2, 0.0, 1.0) : 0.0;
    const TDbl3D d = Sub(p, TDbl3D{a[0] + ab[0] * t, a[1] + ab[1] * t, a[2] + ab[2] * t});
    return std::sqrt(Dot(d, d));
}

// Distance from p to the triangle abc, by the region of the closest point: a
// vertex, an edge or the face. A sphere's pole quads give triangles with two
// corners in one place, measured as their edges (the regions would divide by 0).
double PointTriangleDistance(const TDbl3D& p, const TDbl3D& a, const TDbl3D& b, const TDbl3D& c)
{
    const TDbl3D ab = Sub(b, a);
    const TDbl3D ac = Sub(c, a);
    const TDbl3D n{ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2],
        ab[0] * ac[1] - ab[1] * ac[0]};
    if (Dot(n, n) <= 1e-24 * Dot(ab, ab) * Dot(ac, ac) || Dot(n, n) == 0.0)
        return std::min({PointSegmentDistance(p, a, b), PointSegmentDistance(p, b, c),
            PointSegmentDistance(p, c, a)});
    const TDbl3D ap = Sub(p, a);
    const auto dist = [&p](const TDbl3D& q) { return std::sqrt(Dot(Sub(p, q), Sub(p, q))); };
    const auto along = [](const TDbl3D& from, const TDbl3D& dir, double t) {
        return TDbl3D{from[0] + dir[0] * t, from[1] + dir[1] * t, from[2] + dir[2] * t};
    };
    const double d1 = Dot(ab, ap);
    const double d2 = Dot(ac, ap);
    if (d1 <= 0 && d2 <= 0)
        return dist(a);
    const TDbl3D bp = Sub(p, b);
    const double d3 = Dot(ab, bp);
    const double d4 = Dot(ac, bp);
    if (d3 >= 0 && d4 <= d3)
        return dist(b);
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0)
        return dist(along(a, ab, d1 / (d1 - d3)));
    const TDbl3D cp = Sub(p, c);
    const double d5 = Dot(ab, cp);
    const double d6 = Dot(ac, cp);
    if (d6 >= 0 && d5 <= d6)
        return dist(c);
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0)
        return dist(along(a, ac, d2 / (d2 - d6)));
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        return dist(along(b, Sub(c, b), (d4 - d3) / ((d4 - d3) + (d5 - d6))));
    const double sum = va + vb + vc;
    const double v = vb / sum;
    const double w = vc / sum;
    return dist(TDbl3D{
        a[0] + ab[0] * v + ac[0] * w, a[1] + ab[1] * v + ac[1] * w, a[2] + ab[2] * v + ac[2] * w});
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

TADbl3D WorldGridFromImage(
    const QImage& image, TStitchType stitchType, const TWorldSampling& sampling)
{
    if (sampling.Rows <= 0 || sampling.Columns <= 0 || image.width() != sampling.Width ||
        image.height() != sampling.Height)
        return {};
    const QImage argb =
        image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32
        ? image
        : image.convertToFormat(QImage::Format_ARGB32);
    TADbl3D grid(static_cast<std::size_t>(sampling.Rows),
        std::vector<TDbl3D>(static_cast<std::size_t>(sampling.Columns)));
    for (int i = 0; i < sampling.Rows; ++i) {
        for (int j = 0; j < sampling.Columns; ++j) {
            const TWorldPixel p = WorldPixelAt(sampling, stitchType, i, j);
            const auto* line =
                reinterpret_cast<const QRgb*>(argb.constScanLine(sampling.Height - 1 - p.Y));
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
    return WorldSampling(
        (width - 1) * pixelsPerFace, (height - 1) * pixelsPerFace, WorldLodSides(lod));
}

TADbl3D WorldGridFromSculptGrid(
    const TADbl3D& grid, int pixelsPerFace, TStitchType stitchType, TWorldLod lod)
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
    TADbl3D out(
        static_cast<std::size_t>(s.Rows), std::vector<TDbl3D>(static_cast<std::size_t>(s.Columns)));
    for (int i = 0; i < s.Rows; ++i) {
        for (int j = 0; j < s.Columns; ++j) {
            const TWorldPixel p = WorldPixelAt(s, stitchType, i, j);
            const int line = s.Height - 1 - p.Y;
            const int fromTop = std::min((line + half) / k, height - 1);
            const int column = std::min((p.X + half) / k, width - 1);
            const TDbl3D& v = grid[static_cast<std::size_t>(height - 1 - fromTop)]
                                  [static_cast<std::size_t>(column)];
            out[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = {
                Quantised(v[0]), Quantised(v[1]), Quantised(v[2])};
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
    // The nearest surface point lies near the same surface position, so only the
    // quads around it are searched: one ring of quads beyond the one that holds
    // the position, which also covers the offset of the coarse level's truncated
    // pixel positions (under one coarse quad).
    const auto at = [&coarse](int r, int c) -> const TDbl3D& {
        return coarse[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
    };
    double largest = 0.0;
    for (int a = 0; a < rows; ++a) {
        const int r0 =
            std::min(static_cast<int>(static_cast<double>(a) / (rows - 1) * (coarseRows - 1)),
                coarseRows - 2);
        for (int b = 0; b < columns; ++b) {
            const int c0 = std::min(
                static_cast<int>(static_cast<double>(b) / (columns - 1) * (coarseColumns - 1)),
                coarseColumns - 2);
            const TDbl3D& p = full[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)];
            double nearest = std::numeric_limits<double>::infinity();
            for (int r = std::max(r0 - 1, 0); r <= std::min(r0 + 1, coarseRows - 2); ++r) {
                for (int c = std::max(c0 - 1, 0); c <= std::min(c0 + 1, coarseColumns - 2); ++c) {
                    nearest = std::min(nearest,
                        PointTriangleDistance(p, at(r, c), at(r, c + 1), at(r + 1, c + 1)));
                    nearest = std::min(nearest,
                        PointTriangleDistance(p, at(r, c), at(r + 1, c + 1), at(r + 1, c)));
                }
            }
            largest = std::max(largest, nearest);
        }
    }
    return largest;
}
