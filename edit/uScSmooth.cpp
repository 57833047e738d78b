#include "edit/uScSmooth.h"

#include "core/uIndex.h"
#include "core/uParallel.h"
#include "edit/uScWorkGrid.h"
#include "project/uScObjectList.h"

#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace {

// A wrap with the seam's period; a side of one vertex has no period and clamps.
int Wrap(int i, int period)
{
    if (period <= 0)
        return 0;
    return ((i % period) + period) % period;
}

int Clamp(int i, int hi)
{
    return i < 0 ? 0 : (i > hi ? hi : i);
}

// Scratch of one pass, kept between passes so that smoothing a grid again
// allocates nothing: the usable flag of every vertex and the neighbour index maps.
struct TSmoothScratch {
    std::vector<std::uint8_t> Usable; // [row * width + col]
    std::vector<int> ColMap;          // [col + 1] for col = -1 .. width
    std::vector<int> RowMap;          // [row + 1] for row = -1 .. height
};

TSmoothScratch& Scratch()
{
    static TSmoothScratch scratch;
    return scratch;
}

bool SizesAgree(const TScObject& obj)
{
    const TScPrim& prim = obj.Prim();
    return prim.Width >= 1 && prim.Height >= 1 && obj.Width() == prim.Width &&
        obj.Height() == prim.Height && static_cast<int>(prim.Grid.size()) == prim.Height;
}

} // namespace

const std::array<TSmoothWeights, 3> AverageKernels{{
    {{{1, 2, 1}, {2, 4, 2}, {1, 2, 1}}}, // skAverage
    {{{0, 1, 0}, {0, 1, 0}, {0, 1, 0}}}, // skHorizontal: along the row only
    {{{0, 0, 0}, {1, 1, 1}, {0, 0, 0}}}, // skVertical: along the column only
}};

TSmoothWeights GaussWeights(double gaussRadius)
{
    const double sigma = gaussRadius >= 1.0 ? gaussRadius : 1.0;
    // The normalisation cancels in the weighted mean; it is kept so the weights are
    // the true density values (0.266 / 0.213 / 0.171 at sigma 1.5).
    const double norm = 1.0 / (std::sqrt(2.0 * std::numbers::pi) * sigma);
    const double e = -1.0 / (2.0 * sigma * sigma);
    TSmoothWeights w{};
    for (int dc = -1; dc <= 1; ++dc)
        for (int dr = -1; dr <= 1; ++dr)
            w[Idx(dc + 1)][Idx(dr + 1)] = norm * std::exp((dc * dc + dr * dr) * e);
    return w;
}

TSmoothWeights SmoothWeights(TSmoothKind kind, double gaussRadius)
{
    switch (kind) {
    case skAverage:
    case skHorizontal:
    case skVertical:
        return AverageKernels[Idx(kind - 1)];
    case skGauss:
        break;
    }
    return GaussWeights(gaussRadius);
}

void StitchIndex(TStitchType type, int width, int height, int& row, int& col)
{
    switch (type) {
    case stSphere:
        if (row < 0) {
            row = 0;
            col = 0;
        } else if (row > height - 1) {
            row = height - 1;
            col = width - 1;
        } else {
            col = Wrap(col, width - 1);
        }
        return;
    case stTorus:
        col = Wrap(col, width - 1);
        row = Wrap(row, height - 1);
        return;
    case stCylinder:
        col = Wrap(col, width - 1);
        row = Clamp(row, height - 1);
        return;
    case stPlane:
    case stAutoDetect:
        break;
    }
    col = Clamp(col, width - 1);
    row = Clamp(row, height - 1);
}

TStitched StitchNeighbour(const TScObject& obj, int row, int col)
{
    TStitched n;
    n.Row = row;
    n.Col = col;
    StitchIndex(obj.Prim().StitchType, obj.Width(), obj.Height(), n.Row, n.Col);
    const std::size_t r = Idx(n.Row), c = Idx(n.Col);
    n.Usable = obj.PointSelected[r][c] && !obj.PointLocked[r][c];
    return n;
}

void SmoothPoints(TScObject& obj, TSmoothKind kind, double gaussRadius)
{
    if (!SizesAgree(obj))
        return;
    TScPrim& prim = obj.Prim();
    const int w = prim.Width;
    const int h = prim.Height;
    const TStitchType type = prim.StitchType;

    TWorkGrid& work = WorkGrid();
    work.CopyFrom(prim.Grid, h, w);
    const TSmoothWeights weights = SmoothWeights(kind, gaussRadius);
    const bool blend = kind == skGauss && gaussRadius < 1.0;
    const double g = gaussRadius;

    // The flags and the stitched neighbour indices once per pass, so the inner loop
    // reads bytes and tables instead of bit vectors and modulos.
    TSmoothScratch& s = Scratch();
    s.Usable.resize(Idx(w) * Idx(h));
    for (int r = 0; r < h; ++r) {
        const auto& sel = obj.PointSelected[Idx(r)];
        const auto& lock = obj.PointLocked[Idx(r)];
        for (int c = 0; c < w; ++c)
            s.Usable[Idx(r) * Idx(w) + Idx(c)] = sel[Idx(c)] && !lock[Idx(c)];
    }
    // Rows inside the grid map on their own; only a SPHERE's step past a pole
    // changes the column too, which the pole branch below handles.
    s.ColMap.resize(Idx(w) + 2);
    s.RowMap.resize(Idx(h) + 2);
    for (int c = -1; c <= w; ++c) {
        int rr = 0, cc = c;
        StitchIndex(type, w, h, rr, cc);
        s.ColMap[Idx(c + 1)] = cc;
    }
    for (int r = -1; r <= h; ++r) {
        int rr = r, cc = 0;
        StitchIndex(type == stSphere ? stCylinder : type, w, h, rr, cc);
        s.RowMap[Idx(r + 1)] = rr;
    }
    const int southPole = 0;                     // vertex (0, 0)
    const int northPole = (h - 1) * w + (w - 1); // vertex (h - 1, w - 1)

    // Every vertex reads the copy taken before the pass and writes only itself, so
    // bands of rows may go on several threads.
    const auto smoothRow = [&](int j) {
        auto& gridRow = prim.Grid[Idx(j)];
        // Per row above, at and below this one: the flat index of its column 0, or
        // for a step past a SPHERE's pole, the pole itself whatever the column.
        int rowStart[3];
        int pole[3];
        for (int dr = -1; dr <= 1; ++dr) {
            const int r = j + dr;
            const bool pastPole = type == stSphere && (r < 0 || r > h - 1);
            pole[dr + 1] = pastPole ? (r < 0 ? southPole : northPole) : -1;
            rowStart[dr + 1] = pastPole ? 0 : s.RowMap[Idx(r + 1)] * w;
        }
        for (int i = 0; i < w; ++i) {
            if (!s.Usable[Idx(j) * Idx(w) + Idx(i)])
                continue;
            // Flat indices of the nine taps, [dc + 1][dr + 1].
            int tap[3][3];
            for (int dr = 0; dr < 3; ++dr)
                for (int dc = 0; dc < 3; ++dc)
                    tap[dc][dr] = pole[dr] >= 0 ? pole[dr] : rowStart[dr] + s.ColMap[Idx(i + dc)];
            auto usable = [&s](int k) { return s.Usable[Idx(k)] != 0; };
            const bool ah = usable(tap[0][1]) && usable(tap[2][1]);
            const bool av = usable(tap[1][0]) && usable(tap[1][2]);
            if (!ah && !av)
                continue;
            const int dcLo = ah ? -1 : 0, dcHi = ah ? 1 : 0;
            const int drLo = av ? -1 : 0, drHi = av ? 1 : 0;
            TDbl3D sum{0.0, 0.0, 0.0};
            double total = 0.0;
            for (int dc = dcLo; dc <= dcHi; ++dc)
                for (int dr = drLo; dr <= drHi; ++dr) {
                    const double wt = weights[Idx(dc + 1)][Idx(dr + 1)];
                    const int k = tap[dc + 1][dr + 1];
                    const TDbl3D& n = work.Flat(Idx(k));
                    sum[0] += wt * n[0];
                    sum[1] += wt * n[1];
                    sum[2] += wt * n[2];
                    total += wt;
                }
            if (total == 0.0)
                continue;
            TDbl3D& v = gridRow[Idx(i)];
            for (int a = 0; a < 3; ++a) {
                const double mean = sum[Idx(a)] / total;
                v[Idx(a)] = blend ? g * mean + (1.0 - g) * work.At(j, i)[Idx(a)] : mean;
            }
        }
    };
    RunLineBands(
        h, 16, static_cast<long long>(w) * h, 1LL << 15, [&](int, int j) { smoothRow(j); });
}

bool SmoothActive(TScObjects& project, TSmoothKind kind, double gaussRadius)
{
    TScObject* obj = project.Active;
    if (obj == nullptr || !SizesAgree(*obj) || obj->SelPointCount < 2)
        return false;
    SmoothPoints(*obj, kind, gaussRadius);
    obj->Prim().Conform();
    project.PrimChanged();
    return true;
}
