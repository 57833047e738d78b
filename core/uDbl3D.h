// Value types of the geometry: 3D/2D vectors of doubles, vertex grids and
// quaternions, with the free functions every other unit computes with.
#pragma once

#include <array>
#include <cmath>
#include <vector>

// X, Y, Z (or rotation about X, Y, Z for Euler angles).
using TDbl3D = std::array<double, 3>;
// X (horizontal), Y.
using TDbl2D = std::array<double, 2>;
// A vertex grid addressed Grid[Row][Column]; every row has the same length.
using TADbl3D = std::vector<std::vector<TDbl3D>>;
using TADbl2D = std::vector<std::vector<TDbl2D>>;
// Quaternion X, Y, Z, W (W is the scalar part); identity is (0, 0, 0, 1).
using TDblQuat = std::array<double, 4>;

inline constexpr TDblQuat kIdentityQuat{0.0, 0.0, 0.0, 1.0};

// The small vector and quaternion operations are inline: the per-vertex loops of
// the scene objects and the mesh builder call them millions of times per edit.
// Inlined or called, they give the same bits: the build uses plain IEEE double
// arithmetic (no fast-math, and no fused multiply-add on the x86-64 baseline).
// The quaternion rotation is inlined even where the compiler would rather not:
// it is the bulk of turning a grid into world points.
inline TDbl3D AddDbl3D(const TDbl3D& a, const TDbl3D& b)
{
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
inline TDbl3D SubDbl3D(const TDbl3D& a, const TDbl3D& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
inline TDbl3D CrossDbl3D(const TDbl3D& a, const TDbl3D& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline double LengthDbl3D(const TDbl3D& a)
{
    return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
}
// Zero vector when |a| is not > 0.
inline TDbl3D NormalizeDbl3D(const TDbl3D& a)
{
    const double len = LengthDbl3D(a);
    if (!(len > 0.0))
        return {0.0, 0.0, 0.0};
    return {a[0] / len, a[1] / len, a[2] / len};
}
inline double DotDbl3D(const TDbl3D& a, const TDbl3D& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
// Unit edges keep the normal's length equal to the sine of the corner angle,
// which the mesh builder uses as the corner's weight.
inline TDbl3D TriangleNormal(const TDbl3D& p0, const TDbl3D& p1, const TDbl3D& p2)
{
    return CrossDbl3D(NormalizeDbl3D(SubDbl3D(p1, p0)), NormalizeDbl3D(SubDbl3D(p2, p0)));
}
inline TDblQuat QuatConjugate(const TDblQuat& q)
{
    return {-q[0], -q[1], -q[2], q[3]};
}
[[gnu::always_inline]] inline TDblQuat QuatMultiply(const TDblQuat& a, const TDblQuat& b)
{
    const double ax = a[0], ay = a[1], az = a[2], aw = a[3];
    const double bx = b[0], by = b[1], bz = b[2], bw = b[3];
    return {aw * bx + ax * bw + ay * bz - az * by, aw * by - ax * bz + ay * bw + az * bx,
        aw * bz + ax * by - ay * bx + az * bw, aw * bw - ax * bx - ay * by - az * bz};
}
[[gnu::always_inline]] inline TDbl3D QuatRotate(const TDbl3D& v, const TDblQuat& q)
{
    const TDblQuat r = QuatMultiply(QuatMultiply(q, {v[0], v[1], v[2], 0.0}), QuatConjugate(q));
    return {r[0], r[1], r[2]};
}

// Vectors
bool SameDbl3D(const TDbl3D& a, const TDbl3D& b); // |a[i] - b[i]| <= 1e-5 for all i
void IncDbl3D(TDbl3D& a, const TDbl3D& b);
TDbl3D ScaleDbl3D(const TDbl3D& a, double s);
double CosAngleDbl3D(const TDbl3D& a, const TDbl3D& b); // exactly 1 when |a|*|b| = 0
double TriangleArea(const TDbl3D& p0, const TDbl3D& p1, const TDbl3D& p2);
double SegmentAngle(double x1, double y1, double x2, double y2); // radians

// Quaternions (never re-normalised here, nor by the inline operations above)
TDblQuat QuatFromAxisAngle(const TDbl3D& axis, double angleRad);
TDblQuat QuatFromEulerRad(const TDbl3D& e);
TDblQuat QuatFromEulerDeg(const TDbl3D& e);
TDbl3D QuatToEulerDeg(const TDblQuat& q);

// Grids
void NewGrid(TADbl3D& g, int width, int height);
void ZeroGrid(TADbl3D& g, int width, int height);
void FreeGrid(TADbl3D& g);
bool SameGrid(const TADbl3D& a, const TADbl3D& b);
bool FitGridToRange(TADbl3D& g, double lo, double hi);
void ResampleGrid(
    TADbl3D& dst, const TADbl3D& src, int srcWidth, int srcHeight, int newWidth, int newHeight);
void ReducedGridSize(int level, int width, int height, int& newWidth, int& newHeight);
void NewGrid2D(TADbl2D& g, int width, int height);
void FreeGrid2D(TADbl2D& g);

// Nearest integer, halves to the even neighbour (the rounding of every file format here),
// whatever the floating-point rounding mode; saturated, NaN gives 0.
long long RoundHalfEven(double v);

// The rank of grid line `index` in the drawings of a grid: 0 every eighth line, 1
// every other fourth, 2 every other second, 3 the rest. Each view has its own
// colour for a rank.
int LineRank(int index);
