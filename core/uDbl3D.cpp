#include "core/uDbl3D.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>

// ---------------------------------------------------------------------------
// Vectors

bool SameDbl3D(const TDbl3D& a, const TDbl3D& b)
{
    return std::fabs(a[0] - b[0]) <= 1e-5 && std::fabs(a[1] - b[1]) <= 1e-5 &&
        std::fabs(a[2] - b[2]) <= 1e-5;
}

void IncDbl3D(TDbl3D& a, const TDbl3D& b)
{
    a[0] += b[0];
    a[1] += b[1];
    a[2] += b[2];
}

TDbl3D ScaleDbl3D(const TDbl3D& a, double s)
{
    return {a[0] * s, a[1] * s, a[2] * s};
}

double CosAngleDbl3D(const TDbl3D& a, const TDbl3D& b)
{
    const double lens = LengthDbl3D(a) * LengthDbl3D(b);
    if (lens == 0.0)
        return 1.0;
    return DotDbl3D(a, b) / lens;
}

double TriangleArea(const TDbl3D& p0, const TDbl3D& p1, const TDbl3D& p2)
{
    const double area = LengthDbl3D(CrossDbl3D(SubDbl3D(p1, p0), SubDbl3D(p2, p0))) / 2.0;
    // Overflow or NaN input counts as a degenerate triangle rather than poisoning sums.
    return std::isfinite(area) ? area : 0.0;
}

double SegmentAngle(double x1, double y1, double x2, double y2)
{
    if (x1 == x2)
        return y1 >= y2 ? std::numbers::pi / 2.0 : -std::numbers::pi / 2.0;
    return std::atan2(y1 - y2, x1 - x2);
}

// ---------------------------------------------------------------------------
// Quaternions

TDblQuat QuatFromAxisAngle(const TDbl3D& axis, double angleRad)
{
    const double s = std::sin(angleRad / 2.0);
    return {axis[0] * s, axis[1] * s, axis[2] * s, std::cos(angleRad / 2.0)};
}

TDblQuat QuatFromEulerRad(const TDbl3D& e)
{
    const TDblQuat qx = QuatFromAxisAngle({1.0, 0.0, 0.0}, e[0]);
    const TDblQuat qy = QuatFromAxisAngle({0.0, 1.0, 0.0}, e[1]);
    const TDblQuat qz = QuatFromAxisAngle({0.0, 0.0, 1.0}, e[2]);
    return QuatMultiply(QuatMultiply(qz, qy), qx);
}

TDblQuat QuatFromEulerDeg(const TDbl3D& e)
{
    const double k = std::numbers::pi / 180.0;
    return QuatFromEulerRad({e[0] * k, e[1] * k, e[2] * k});
}

namespace {

// The candidate triples come in equivalent pairs (X -+ pi, +-pi - Y, Z -+ pi) whose
// matrices agree in exact arithmetic, so their error sums differ only by rounding
// noise, and that noise would pick either triple at random (about half the time
// in plain double). The matrices are therefore built in extended precision and
// rounded to double before they are compared: equivalent triples then give the
// same double matrix (all but about 1 % of rotations), their errors tie exactly
// and the earliest candidate - the principal arctangent branch of X - wins.
// Differences that survive the rounding, such as sin(pi) != 0 making a plain half
// turn about X fit better than the equivalent (0, 180, -180), still decide.
using Ext = long double;

constexpr Ext kPiExt = std::numbers::pi_v<Ext>;

struct TAnglePair {
    Ext a[2];
};

TAnglePair AtanPair(Ext den, Ext num)
{
    Ext a0;
    if (den == 0.0L)
        a0 = num >= 0.0L ? kPiExt / 2.0L : -kPiExt / 2.0L;
    else
        a0 = std::atan(num / den);
    return {{a0, a0 >= 0.0L ? a0 - kPiExt : a0 + kPiExt}};
}

TAnglePair AsinPair(Ext s)
{
    // A quaternion that is not of unit length can push the element past +-1.
    const Ext b0 = std::asin(std::clamp(s, -1.0L, 1.0L));
    return {{b0, b0 >= 0.0L ? kPiExt - b0 : -kPiExt - b0}};
}

} // namespace

TDbl3D QuatToEulerDeg(const TDblQuat& q)
{
    const Ext x = q[0], y = q[1], z = q[2], w = q[3];
    Ext r[3][3];
    r[0][0] = 1.0L - 2.0L * (y * y + z * z);
    r[0][1] = 2.0L * (x * y - z * w);
    r[0][2] = 2.0L * (x * z + y * w);
    r[1][0] = 2.0L * (x * y + z * w);
    r[1][1] = 1.0L - 2.0L * (x * x + z * z);
    r[1][2] = 2.0L * (y * z - x * w);
    r[2][0] = 2.0L * (x * z - y * w);
    r[2][1] = 2.0L * (y * z + x * w);
    r[2][2] = 1.0L - 2.0L * (x * x + y * y);

    TAnglePair cx, cy, cz;
    if (std::fabs(r[2][0] + 1.0L) <= 0.01L) {
        // Gimbal lock near Y = +90 degrees: Z is fixed at 0 and X takes the whole turn.
        cy = {{kPiExt / 2.0L, kPiExt / 2.0L}};
        cz = {{0.0L, 0.0L}};
        cx = AtanPair(r[1][1], r[0][1]);
    } else if (std::fabs(r[2][0] - 1.0L) <= 0.01L) {
        cy = {{-kPiExt / 2.0L, -kPiExt / 2.0L}};
        cz = {{0.0L, 0.0L}};
        cx = AtanPair(r[1][1], -r[0][1]);
    } else {
        cy = AsinPair(-r[2][0]);
        cx = AtanPair(r[2][2], r[2][1]);
        cz = AtanPair(r[0][0], r[1][0]);
    }

    double rd[3][3];
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            rd[row][col] = static_cast<double>(r[row][col]);

    Ext best[3] = {cx.a[0], cy.a[0], cz.a[0]};
    Ext bestErr = std::numeric_limits<Ext>::infinity();
    for (int i = 0; i < 2; ++i) {
        const Ext sx = std::sin(cx.a[i]), csx = std::cos(cx.a[i]);
        for (int j = 0; j < 2; ++j) {
            const Ext sy = std::sin(cy.a[j]), csy = std::cos(cy.a[j]);
            for (int k = 0; k < 2; ++k) {
                const Ext sz = std::sin(cz.a[k]), csz = std::cos(cz.a[k]);
                const Ext m[3][3] = {
                    {csy * csz, sx * sy * csz - csx * sz, csx * sy * csz + sx * sz},
                    {csy * sz, sx * sy * sz + csx * csz, csx * sy * sz - sx * csz},
                    {-sy, sx * csy, csx * csy},
                };
                Ext err = 0.0L;
                for (int row = 0; row < 3; ++row)
                    for (int col = 0; col < 3; ++col) {
                        const Ext d = Ext(rd[row][col]) - Ext(static_cast<double>(m[row][col]));
                        err += d * d;
                    }
                // Strictly smaller: among equal errors the earliest combination wins.
                if (err < bestErr) {
                    bestErr = err;
                    best[0] = cx.a[i];
                    best[1] = cy.a[j];
                    best[2] = cz.a[k];
                }
            }
        }
    }
    const Ext toDeg = 180.0L / kPiExt;
    // + 0.0 turns a negative zero (from arctan(-0)) into 0, so that it is never shown
    // or written as "-0.00000000".
    return {static_cast<double>(best[0] * toDeg) + 0.0, static_cast<double>(best[1] * toDeg) + 0.0,
        static_cast<double>(best[2] * toDeg) + 0.0};
}

// ---------------------------------------------------------------------------
// Grids

void NewGrid(TADbl3D& g, int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    g.assign(static_cast<std::size_t>(height),
        std::vector<TDbl3D>(static_cast<std::size_t>(width), TDbl3D{0.0, 0.0, 0.0}));
}

void ZeroGrid(TADbl3D& g, int width, int height)
{
    const std::size_t rows = std::min(g.size(), static_cast<std::size_t>(std::max(height, 0)));
    for (std::size_t r = 0; r < rows; ++r) {
        auto& row = g[r];
        const std::size_t cols = std::min(row.size(), static_cast<std::size_t>(std::max(width, 0)));
        std::fill(
            row.begin(), row.begin() + static_cast<std::ptrdiff_t>(cols), TDbl3D{0.0, 0.0, 0.0});
    }
}

void FreeGrid(TADbl3D& g)
{
    TADbl3D().swap(g);
}

bool SameGrid(const TADbl3D& a, const TADbl3D& b)
{
    if (a.empty() || b.empty() || a.size() != b.size() || a[0].size() != b[0].size())
        return false;
    // Rows are compared whole so that a ragged grid can never be read past a row's end.
    return a == b;
}

bool FitGridToRange(TADbl3D& g, double lo, double hi)
{
    if (g.empty() || g[0].empty())
        return false;
    TDbl3D mx = g[0][0];
    TDbl3D mn = g[0][0];
    for (const auto& row : g)
        for (const auto& p : row)
            for (int a = 0; a < 3; ++a) {
                mx[a] = std::max(mx[a], p[a]);
                mn[a] = std::min(mn[a], p[a]);
            }
    bool outside = false;
    for (int a = 0; a < 3; ++a)
        if (mx[a] > hi || mn[a] < lo)
            outside = true;
    if (!outside)
        return false;
    for (int a = 0; a < 3; ++a) {
        const double d = mx[a] - mn[a];
        if (!(d > 0.0))
            continue;
        for (auto& row : g)
            for (auto& p : row)
                p[a] = lo + (p[a] - mn[a]) / d * (hi - lo);
    }
    return true;
}

void ResampleGrid(
    TADbl3D& dst, const TADbl3D& src, int srcWidth, int srcHeight, int newWidth, int newHeight)
{
    NewGrid(dst, newWidth, newHeight);
    if (src.empty())
        return;
    // A single row or column has no step; it samples the first one instead of 0/0.
    const double rowStep = newHeight > 1 ? double(srcHeight - 1) / double(newHeight - 1) : 0.0;
    const double colStep = newWidth > 1 ? double(srcWidth - 1) / double(newWidth - 1) : 0.0;
    const long long lastRow = static_cast<long long>(src.size()) - 1;
    for (int i = 0; i < newHeight; ++i) {
        // Clamped so that sizes the caller got wrong can never index outside src.
        const long long srcRowIndex = std::clamp(RoundHalfEven(i * rowStep), 0LL, lastRow);
        const auto& srcRow = src[static_cast<std::size_t>(srcRowIndex)];
        if (srcRow.empty())
            continue;
        const long long lastCol = static_cast<long long>(srcRow.size()) - 1;
        auto& dstRow = dst[static_cast<std::size_t>(i)];
        for (int j = 0; j < newWidth; ++j)
            dstRow[static_cast<std::size_t>(j)] = srcRow[static_cast<std::size_t>(
                std::clamp(RoundHalfEven(j * colStep), 0LL, lastCol))];
    }
}

void ReducedGridSize(int level, int width, int height, int& newWidth, int& newHeight)
{
    if (level <= 0) {
        newWidth = width;
        newHeight = height;
        return;
    }
    // 64-bit arithmetic and a capped level keep absurd arguments from overflowing;
    // for real grids (at most 257 x 257, level <= 4) the results are unchanged.
    const long long f = 1LL << std::min(level, 24);
    const long long faces = static_cast<long long>(width - 1LL) * (height - 1LL);
    long long w = (width - 1LL) / f;
    long long h = (height - 1LL) / f;
    if (w < 4) {
        w = 4;
        h = faces / (f * f * 4);
    }
    if (h < 4) {
        w = faces / (f * f * 4);
        h = 4;
    }
    newWidth = static_cast<int>(w + 1);
    newHeight = static_cast<int>(h + 1);
}

void NewGrid2D(TADbl2D& g, int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    g.assign(static_cast<std::size_t>(height),
        std::vector<TDbl2D>(static_cast<std::size_t>(width), TDbl2D{0.0, 0.0}));
}

void FreeGrid2D(TADbl2D& g)
{
    TADbl2D().swap(g);
}

int LineRank(int index)
{
    if (index % 8 == 0)
        return 0;
    if (index % 4 == 0)
        return 1;
    if (index % 2 == 0)
        return 2;
    return 3;
}

long long RoundHalfEven(double v)
{
    // Saturating: NaN and out-of-range values would make the conversion undefined.
    if (std::isnan(v))
        return 0;
    if (v >= 9.2233720368547758e18)
        return std::numeric_limits<long long>::max();
    if (v <= -9.2233720368547758e18)
        return std::numeric_limits<long long>::min();
    const double fl = std::floor(v);
    const double frac = v - fl; // exact for every double
    double r = fl;
    if (frac > 0.5 || (frac == 0.5 && std::fmod(fl, 2.0) != 0.0))
        r = fl + 1.0;
    return static_cast<long long>(r);
}
