// Value types of the geometry: 3D/2D vectors of doubles, vertex grids and
// quaternions, with the free functions every other unit computes with.
#pragma once

#include <array>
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

// Vectors
bool SameDbl3D(const TDbl3D& a, const TDbl3D& b);  // |a[i] - b[i]| <= 1e-5 for all i
TDbl3D AddDbl3D(const TDbl3D& a, const TDbl3D& b);
void IncDbl3D(TDbl3D& a, const TDbl3D& b);
TDbl3D SubDbl3D(const TDbl3D& a, const TDbl3D& b);
TDbl3D ScaleDbl3D(const TDbl3D& a, double s);
TDbl3D CrossDbl3D(const TDbl3D& a, const TDbl3D& b);
double LengthDbl3D(const TDbl3D& a);
TDbl3D NormalizeDbl3D(const TDbl3D& a);  // zero vector when |a| is not > 0
double DotDbl3D(const TDbl3D& a, const TDbl3D& b);
double CosAngleDbl3D(const TDbl3D& a, const TDbl3D& b);  // exactly 1 when |a|*|b| = 0
TDbl3D TriangleNormal(const TDbl3D& p0, const TDbl3D& p1, const TDbl3D& p2);
double TriangleArea(const TDbl3D& p0, const TDbl3D& p1, const TDbl3D& p2);
double SegmentAngle(double x1, double y1, double x2, double y2);  // radians

// Quaternions (never re-normalised here)
TDblQuat QuatConjugate(const TDblQuat& q);
TDblQuat QuatMultiply(const TDblQuat& a, const TDblQuat& b);
TDblQuat QuatFromAxisAngle(const TDbl3D& axis, double angleRad);
TDblQuat QuatFromEulerRad(const TDbl3D& e);
TDblQuat QuatFromEulerDeg(const TDbl3D& e);
TDbl3D QuatRotate(const TDbl3D& v, const TDblQuat& q);
TDbl3D QuatToEulerDeg(const TDblQuat& q);

// Grids
void NewGrid(TADbl3D& g, int width, int height);
void ZeroGrid(TADbl3D& g, int width, int height);
void FreeGrid(TADbl3D& g);
bool SameGrid(const TADbl3D& a, const TADbl3D& b);
bool FitGridToRange(TADbl3D& g, double lo, double hi);
void ResampleGrid(TADbl3D& dst, const TADbl3D& src, int srcWidth, int srcHeight, int newWidth,
                  int newHeight);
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
