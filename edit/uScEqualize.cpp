#include "edit/uScEqualize.h"

#include "core/uIndex.h"
#include "core/uParallel.h"
#include "core/uScPrim.h"
#include "edit/uScWorkGrid.h"
#include "project/uScObjectList.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

namespace {

int Mod(int i, int n)
{
    return n > 0 ? ((i % n) + n) % n : 0;
}

bool SizesAgree(const TScObject& obj)
{
    const TScPrim& prim = obj.Prim();
    return prim.Width >= 2 && prim.Height >= 1 && obj.Width() == prim.Width &&
        obj.Height() == prim.Height && static_cast<int>(prim.Grid.size()) == prim.Height;
}

// Column runs of rows first .. last on a surface whose columns close (SPHERE,
// CYLINDER): every run starts at the same column and ends at the same column, and
// the rows with a run follow each other.
bool ColumnRunBlock(const TAT3B& s, int w, int first, int last, TEqBlock& b)
{
    bool haveStart = false, haveEnd = false;
    int lastEndRow = -1;
    for (int r = first; r <= last; ++r) {
        const auto& row = s[Idx(r)];
        for (int c = 0; c <= w - 2; ++c) {
            const bool here = row[Idx(c)], next = row[Idx(c + 1)];
            if (next && !here) {
                if (!haveStart) {
                    haveStart = true;
                    b.R1 = r;
                    b.C1 = c + 1;
                } else if (b.C1 != c + 1) {
                    return false;
                }
            }
            if (here && !next) {
                if (haveEnd && (b.C2 != c || r != lastEndRow + 1))
                    return false;
                haveEnd = true;
                b.C2 = c;
                lastEndRow = r;
                b.R2 = r;
            }
        }
    }
    if (b.C1 == w - 1)
        b.C1 = 0;
    // A start without an end (or the reverse) only comes from seam flags that were
    // not merged; such a selection is no block.
    return haveStart && haveEnd && b.R1 <= b.R2;
}

bool TorusBlock(const TAT3B& s, int w, int h, TEqBlock& b)
{
    bool haveColStart = false, haveColEnd = false, haveRowStart = false, haveRowEnd = false;
    // Every edge of one kind must fall on the same line; the first one found sets it.
    auto edgeAt = [](bool& have, int& line, int at) {
        if (have && line != at)
            return false;
        have = true;
        line = at;
        return true;
    };
    for (int r = 0; r <= h - 2; ++r) {
        const auto& row = s[Idx(r)];
        const auto& below = s[Idx(r + 1)];
        for (int c = 0; c <= w - 2; ++c) {
            const bool here = row[Idx(c)], next = row[Idx(c + 1)], down = below[Idx(c)];
            if (next && !here && !edgeAt(haveColStart, b.C1, c + 1))
                return false;
            if (here && !next && !edgeAt(haveColEnd, b.C2, c))
                return false;
            if (down && !here && !edgeAt(haveRowStart, b.R1, r + 1))
                return false;
            if (here && !down && !edgeAt(haveRowEnd, b.R2, r))
                return false;
        }
    }
    if (b.C1 == w - 1)
        b.C1 = 0;
    if (b.R1 == h - 1)
        b.R1 = 0;
    // A selection that covers every row of its columns has no first or last row: a
    // closed band has no ends to space between, so it is not a block.
    return haveColStart && haveColEnd && haveRowStart && haveRowEnd;
}

bool PlaneBlock(const TAT3B& s, int w, int h, TEqBlock& b)
{
    bool any = false;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            if (s[Idx(r)][Idx(c)]) {
                if (!any) {
                    b.C1 = b.C2 = c;
                    b.R1 = b.R2 = r;
                    any = true;
                }
                b.C1 = std::min(b.C1, c);
                b.C2 = std::max(b.C2, c);
                b.R1 = std::min(b.R1, r);
                b.R2 = std::max(b.R2, r);
            }
    return any;
}

// Scratch of the polyline resampling: the points as they were and their running
// lengths. Kept between calls, so only a longer polyline than before allocates.
struct TArcScratch {
    std::vector<TDbl3D> Source;
    std::vector<double> Length;
    std::vector<TDbl3D> Line; // the polyline EqualDistance gathers from the grid
};

// One scratch per worker of a banded pass (RunBands starts at most 8).
TArcScratch& ArcScratch(int worker = 0)
{
    static std::array<TArcScratch, 8> scratch;
    return scratch[Idx(worker)];
}

void ResampleEqualArc(std::span<TDbl3D> points, TArcScratch& s);

void RestoreLocked(TScObject& obj, const TWorkGrid& work)
{
    TScPrim& prim = obj.Prim();
    for (int r = 0; r < prim.Height; ++r)
        for (int c = 0; c < prim.Width; ++c)
            if (obj.PointLocked[Idx(r)][Idx(c)])
                prim.Grid[Idx(r)][Idx(c)] = work.At(r, c);
}

TDbl3D Lerp(const TDbl3D& a, const TDbl3D& b, int j, int n)
{
    // (j * b + (n - j) * a) / n, the form that reproduces the corners exactly.
    TDbl3D p;
    for (int k = 0; k < 3; ++k)
        p[Idx(k)] = (j * b[Idx(k)] + (n - j) * a[Idx(k)]) / n;
    return p;
}

// The grid rows of the block's rows 0 .. Nr and the grid columns of its columns
// 0 .. Nc, worked out once per command rather than for every vertex. The tables are
// kept between calls, so only a larger block than before allocates.
struct TBlockLines {
    std::vector<int> Rows, Cols;
};

const TBlockLines& BlockLines(const TScObject& obj, const TEqBlock& b)
{
    static TBlockLines lines;
    lines.Rows.resize(Idx(b.Nr + 1));
    for (int j = 0; j <= b.Nr; ++j)
        lines.Rows[Idx(j)] = BlockRow(obj, b, j);
    lines.Cols.resize(Idx(b.Nc + 1));
    for (int j = 0; j <= b.Nc; ++j)
        lines.Cols[Idx(j)] = BlockCol(obj, b, j);
    return lines;
}

} // namespace

bool CanEqualize(const TScObject& obj, TEqBlock& block)
{
    if (!SizesAgree(obj))
        return false;
    const TAT3B& s = obj.PointSelected;
    const int w = obj.Width();
    const int h = obj.Height();
    TEqBlock b;
    bool ok = false;
    switch (obj.Prim().StitchType) {
    case stSphere:
        if (h < 3 || s[0][0] || s[Idx(h - 1)][Idx(w - 1)])
            return false;
        ok = ColumnRunBlock(s, w, 1, h - 2, b);
        break;
    case stCylinder:
        ok = ColumnRunBlock(s, w, 0, h - 1, b);
        break;
    case stTorus:
        ok = h >= 2 && TorusBlock(s, w, h, b);
        break;
    case stPlane:
    case stAutoDetect:
        ok = PlaneBlock(s, w, h, b);
        break;
    }
    if (!ok)
        return false;
    const TStitchType type = obj.Prim().StitchType;
    b.Nc = type == stPlane ? b.C2 - b.C1 : Mod(b.C2 - b.C1, w - 1);
    b.Nr = type == stTorus ? Mod(b.R2 - b.R1, h - 1) : b.R2 - b.R1;
    // Every vertex of the block must be selected. For a PLANE this is the test
    // itself; for the others the run rules already imply it once the seam flags are
    // merged, and this keeps a selection with unmerged flags from passing.
    for (int jr = 0; jr <= b.Nr; ++jr)
        for (int jc = 0; jc <= b.Nc; ++jc)
            if (!s[Idx(BlockRow(obj, b, jr))][Idx(BlockCol(obj, b, jc))])
                return false;
    block = b;
    return true;
}

bool CanEqualize(const TScObject& obj)
{
    TEqBlock block;
    return CanEqualize(obj, block);
}

int BlockCol(const TScObject& obj, const TEqBlock& block, int j)
{
    if (obj.Prim().StitchType == stPlane)
        return block.C1 + j;
    return Mod(block.C1 + j, obj.Width() - 1);
}

int BlockRow(const TScObject& obj, const TEqBlock& block, int j)
{
    if (obj.Prim().StitchType == stTorus)
        return Mod(block.R1 + j, obj.Height() - 1);
    return block.R1 + j;
}

void ResampleEqualArc(std::span<TDbl3D> points)
{
    ResampleEqualArc(points, ArcScratch());
}

namespace {

void ResampleEqualArc(std::span<TDbl3D> points, TArcScratch& s)
{
    const std::size_t n = points.size();
    if (n < 3)
        return;
    s.Source.assign(points.begin(), points.end());
    s.Length.resize(n);
    s.Length[0] = 0.0;
    for (std::size_t k = 1; k < n; ++k)
        s.Length[k] = s.Length[k - 1] + LengthDbl3D(SubDbl3D(s.Source[k], s.Source[k - 1]));
    const double total = s.Length[n - 1];
    // Points that all coincide have no direction to space along.
    if (!(total > 0.0) || !std::isfinite(total))
        return;
    std::size_t i = 1;
    for (std::size_t k = 1; k + 1 < n; ++k) {
        const double t = total / static_cast<double>(n - 1) * static_cast<double>(k);
        // t grows with k, so the search goes on from the last piece found.
        while (i < n - 1 && t > s.Length[i])
            ++i;
        const double piece = s.Length[i] - s.Length[i - 1];
        const double u = piece > 0.0 ? (t - s.Length[i - 1]) / piece : 0.0;
        for (int a = 0; a < 3; ++a)
            points[k][Idx(a)] = (1.0 - u) * s.Source[i - 1][Idx(a)] + u * s.Source[i][Idx(a)];
    }
}

} // namespace

bool EqualIntervals(TScObject& obj)
{
    TEqBlock b;
    if (!CanEqualize(obj, b))
        return false;
    TScPrim& prim = obj.Prim();
    TADbl3D& p = prim.Grid;
    TWorkGrid& work = WorkGrid();
    work.CopyFrom(p, prim.Height, prim.Width);

    if (b.Nr > 1)
        for (int j = 1; j < b.Nr; ++j) {
            const std::size_t r = Idx(BlockRow(obj, b, j));
            for (int c : {b.C1, b.C2})
                p[r][Idx(c)] = Lerp(p[Idx(b.R1)][Idx(c)], p[Idx(b.R2)][Idx(c)], j, b.Nr);
        }
    if (b.Nc > 1)
        for (int j = 1; j < b.Nc; ++j) {
            const std::size_t c = Idx(BlockCol(obj, b, j));
            for (int jr = 0; jr <= b.Nr; ++jr) {
                auto& row = p[Idx(BlockRow(obj, b, jr))];
                row[c] = Lerp(row[Idx(b.C1)], row[Idx(b.C2)], j, b.Nc);
            }
        }
    RestoreLocked(obj, work);
    for (int r : {b.R1, b.R2})
        for (int c : {b.C1, b.C2})
            p[Idx(r)][Idx(c)] = work.At(r, c);
    return true;
}

bool EqualDistance(TScObject& obj)
{
    TEqBlock b;
    if (!CanEqualize(obj, b))
        return false;
    TScPrim& prim = obj.Prim();
    TADbl3D& p = prim.Grid;
    TWorkGrid& work = WorkGrid();
    work.CopyFrom(p, prim.Height, prim.Width);
    // Each worker's buffer is as long as the grid's longer side, so no grid is too
    // large for it. A column writes only its own column and a row only its own row,
    // so either pass may go in bands on several threads; the rows come after the
    // columns, whose results they average.
    const int longest = std::max(prim.Width, prim.Height);
    const long long points = static_cast<long long>(b.Nr + 1) * (b.Nc + 1);
    auto lineOf = [longest](int worker) -> std::vector<TDbl3D>& {
        std::vector<TDbl3D>& line = ArcScratch(worker).Line;
        line.resize(Idx(longest));
        return line;
    };
    const TBlockLines& lines = BlockLines(obj, b);
    const auto rowOf = [&lines](int jr) { return lines.Rows[Idx(jr)]; };
    const auto colOf = [&lines](int jc) { return Idx(lines.Cols[Idx(jc)]); };
    if (b.Nr >= 2)
        RunLineBands(b.Nc + 1, 16, points, 1LL << 15, [&](int worker, int jc) {
            std::vector<TDbl3D>& line = lineOf(worker);
            const std::size_t c = colOf(jc);
            for (int jr = 0; jr <= b.Nr; ++jr)
                line[Idx(jr)] = work.Row(rowOf(jr))[c];
            ResampleEqualArc(std::span<TDbl3D>(line.data(), Idx(b.Nr + 1)), ArcScratch(worker));
            for (int jr = 1; jr < b.Nr; ++jr)
                p[Idx(rowOf(jr))][c] = line[Idx(jr)];
        });
    if (b.Nc >= 2)
        RunLineBands(b.Nr + 1, 16, points, 1LL << 15, [&](int worker, int jr) {
            std::vector<TDbl3D>& line = lineOf(worker);
            auto& row = p[Idx(rowOf(jr))];
            const TDbl3D* src = work.Row(rowOf(jr));
            for (int jc = 0; jc <= b.Nc; ++jc)
                line[Idx(jc)] = src[colOf(jc)];
            ResampleEqualArc(std::span<TDbl3D>(line.data(), Idx(b.Nc + 1)), ArcScratch(worker));
            const bool edge = jr == 0 || jr == b.Nr;
            for (int jc = 1; jc < b.Nc; ++jc) {
                TDbl3D& v = row[colOf(jc)];
                const TDbl3D& q = line[Idx(jc)];
                if (edge)
                    v = q;
                else
                    v = {(v[0] + q[0]) / 2.0, (v[1] + q[1]) / 2.0, (v[2] + q[2]) / 2.0};
            }
        });
    for (int r = 0; r < prim.Height; ++r)
        for (int c = 0; c < prim.Width; ++c)
            if (!obj.PointSelected[Idx(r)][Idx(c)] || obj.PointLocked[Idx(r)][Idx(c)])
                p[Idx(r)][Idx(c)] = work.At(r, c);
    return true;
}

namespace {

template <class Op>
bool RunOnActive(TScObjects& project, Op op)
{
    TScObject* obj = project.Active;
    if (obj == nullptr || obj->SelPointCount < 2 || !op(*obj))
        return false;
    obj->Prim().Conform();
    project.PrimChanged();
    return true;
}

} // namespace

bool EqualIntervalsActive(TScObjects& project)
{
    return RunOnActive(project, EqualIntervals);
}

bool EqualDistanceActive(TScObjects& project)
{
    return RunOnActive(project, EqualDistance);
}
