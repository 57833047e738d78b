// Small meshes made by the tests of mesh reading and baking (a UV sphere, a cube,
// a torus, a cylinder, a height field), their OBJ and PLY texts, and the distance
// from a point to a triangle mesh.
#pragma once

#include "core/uDbl3D.h"
#include "core/uNumText.h"
#include "sculptfiles/uScMeshImport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace meshtest {

inline constexpr double kTwoPi = 2.0 * std::numbers::pi;

// A tetrahedron with corners at the origin and on the three unit axes.
inline const char* const kTetraObj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\n"
                                     "f 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n";

inline const char* const kTetraPly =
    "ply\nformat ascii 1.0\nelement vertex 4\n"
    "property float x\nproperty float y\nproperty float z\n"
    "element face 4\nproperty list uchar int vertex_indices\nend_header\n"
    "0 0 0\n1 0 0\n0 1 0\n0 0 1\n3 0 2 1\n3 0 1 3\n3 0 3 2\n3 1 2 3\n";

inline const char* const kTetraOff = "OFF\n4 4 0\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n"
                                     "3 0 2 1\n3 0 1 3\n3 0 3 2\n3 1 2 3\n";

inline std::string TetraStl()
{
    const char* corners[4] = {"0 0 0", "1 0 0", "0 1 0", "0 0 1"};
    const int faces[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    std::string s = "solid tetra\n";
    for (const auto& f : faces) {
        s += "facet normal 0 0 0\nouter loop\n";
        for (int k : f)
            s += std::string("vertex ") + corners[k] + "\n";
        s += "endloop\nendfacet\n";
    }
    return s + "endsolid tetra\n";
}

// A binary little-endian PLY of the tetrahedron.
inline std::string TetraPlyBinary()
{
    std::string s = "ply\nformat binary_little_endian 1.0\nelement vertex 4\n"
                    "property float x\nproperty float y\nproperty float z\n"
                    "element face 4\nproperty list uchar int vertex_indices\nend_header\n";
    const float v[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const auto& p : v)
        s.append(reinterpret_cast<const char*>(p), sizeof p);
    const std::int32_t f[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    for (const auto& t : f) {
        s += char(3);
        s.append(reinterpret_cast<const char*>(t), sizeof t);
    }
    return s;
}

// A grid of (rows + 1) x (columns + 1) vertices from point(u, v) with u, v in 0 .. 1,
// two triangles a cell, texture coordinates (u, v) when withUV. Seam and pole
// vertices are repeated, as a sculpt map's are.
template <class TFn>
TScMeshPart GridMesh(const std::string& name, int columns, int rows, bool withUV, const TFn& point)
{
    TScMeshPart part;
    part.Name = name;
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= columns; ++c) {
            const double u = double(c) / columns, v = double(r) / rows;
            part.Positions.push_back(point(u, v));
            if (withUV)
                part.TexCoords.push_back({u, v});
        }
    const auto at = [columns](int r, int c) { return r * (columns + 1) + c; };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            part.Triangles.push_back({at(r, c), at(r, c + 1), at(r + 1, c + 1)});
            part.Triangles.push_back({at(r + 1, c + 1), at(r + 1, c), at(r, c)});
        }
    return part;
}

inline TScMeshPart Sphere(
    double radius, const TDbl3D& centre, bool withUV, int columns = 48, int rows = 24)
{
    return GridMesh("Sphere", columns, rows, withUV, [&](double u, double v) {
        const double a = kTwoPi * u, b = std::numbers::pi * v;
        return TDbl3D{centre[0] + radius * std::sin(b) * std::cos(a),
            centre[1] + radius * std::sin(b) * std::sin(a), centre[2] - radius * std::cos(b)};
    });
}

inline TScMeshPart Torus(
    double ring, double tube, const TDbl3D& centre, bool withUV, int columns = 48, int rows = 24)
{
    return GridMesh("Torus", columns, rows, withUV, [&](double u, double v) {
        const double a = kTwoPi * u, b = kTwoPi * v;
        const double r = ring - tube * std::cos(b);
        return TDbl3D{centre[0] + r * std::cos(a), centre[1] + r * std::sin(a),
            centre[2] - tube * std::sin(b)};
    });
}

inline TScMeshPart Cylinder(
    double radius, double height, bool withUV, int columns = 48, int rows = 8)
{
    return GridMesh("Cylinder", columns, rows, withUV, [&](double u, double v) {
        const double a = kTwoPi * u;
        return TDbl3D{radius * std::cos(a), radius * std::sin(a), (v - 0.5) * height};
    });
}

// A surface over the X Z square facing -Y, with a bump toward the viewer.
inline TScMeshPart HeightField(bool withUV, int columns = 24, int rows = 24)
{
    return GridMesh("Field", columns, rows, withUV, [](double u, double v) {
        const double x = 2.0 * u - 1.0, z = 2.0 * v - 1.0;
        return TDbl3D{x, -0.4 * std::exp(-3.0 * (x * x + z * z)), z};
    });
}

// An axis-aligned box of side `side` centred at centre, each face split into n x n
// squares; with UV each face takes the whole unit square.
inline TScMeshPart Cube(double side, const TDbl3D& centre, bool withUV, int n = 6)
{
    TScMeshPart part;
    part.Name = "Cube";
    const double h = side / 2.0;
    // Face k: normal axis, sign; the two other axes span it.
    for (int axis = 0; axis < 3; ++axis)
        for (int sign : {-1, 1}) {
            const int a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
            const auto base = static_cast<std::int32_t>(part.Positions.size());
            for (int i = 0; i <= n; ++i)
                for (int j = 0; j <= n; ++j) {
                    TDbl3D p = centre;
                    p[static_cast<std::size_t>(axis)] += sign * h;
                    p[static_cast<std::size_t>(a1)] += (2.0 * i / n - 1.0) * h;
                    p[static_cast<std::size_t>(a2)] += (2.0 * j / n - 1.0) * h;
                    part.Positions.push_back(p);
                    if (withUV)
                        part.TexCoords.push_back({double(i) / n, double(j) / n});
                }
            const auto at = [&](int i, int j) { return base + i * (n + 1) + j; };
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) {
                    part.Triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
                    part.Triangles.push_back({at(i + 1, j + 1), at(i, j + 1), at(i, j)});
                }
        }
    return part;
}

inline std::string Num(double v)
{
    return FormatShortest(v);
}

// Wavefront OBJ text of the parts, one "o" object each.
inline std::string ObjText(const std::vector<TScMeshPart>& parts)
{
    std::string s;
    std::size_t base = 1;
    for (const TScMeshPart& p : parts) {
        s += "o " + p.Name + "\n";
        for (const TDbl3D& v : p.Positions)
            s += "v " + Num(v[0]) + " " + Num(v[1]) + " " + Num(v[2]) + "\n";
        for (const TDbl2D& t : p.TexCoords)
            s += "vt " + Num(t[0]) + " " + Num(t[1]) + "\n";
        const bool uv = !p.TexCoords.empty();
        for (const auto& t : p.Triangles) {
            s += "f";
            for (std::int32_t i : t) {
                const std::string k = std::to_string(base + static_cast<std::size_t>(i));
                s += " " + k + (uv ? "/" + k : std::string());
            }
            s += "\n";
        }
        base += p.Positions.size();
    }
    return s;
}

// ASCII PLY text of one part (texture coordinates as the properties s and t).
inline std::string PlyText(const TScMeshPart& p)
{
    const bool uv = !p.TexCoords.empty();
    std::string s = "ply\nformat ascii 1.0\nelement vertex " + std::to_string(p.Positions.size()) +
        "\nproperty float x\nproperty float y\nproperty float z\n";
    if (uv)
        s += "property float s\nproperty float t\n";
    s += "element face " + std::to_string(p.Triangles.size()) +
        "\nproperty list uchar int vertex_indices\nend_header\n";
    for (std::size_t i = 0; i < p.Positions.size(); ++i) {
        const TDbl3D& v = p.Positions[i];
        s += Num(v[0]) + " " + Num(v[1]) + " " + Num(v[2]);
        if (uv)
            s += " " + Num(p.TexCoords[i][0]) + " " + Num(p.TexCoords[i][1]);
        s += "\n";
    }
    for (const auto& t : p.Triangles)
        s += "3 " + std::to_string(t[0]) + " " + std::to_string(t[1]) + " " + std::to_string(t[2]) +
            "\n";
    return s;
}

// Distance from p to triangle a b c (the closest point by the regions of the
// triangle's corners, edges and face).
inline double PointTriangleDistance(
    const TDbl3D& p, const TDbl3D& a, const TDbl3D& b, const TDbl3D& c)
{
    const TDbl3D ab = SubDbl3D(b, a), ac = SubDbl3D(c, a), ap = SubDbl3D(p, a);
    const double d1 = DotDbl3D(ab, ap), d2 = DotDbl3D(ac, ap);
    const auto dist = [&](const TDbl3D& q) { return LengthDbl3D(SubDbl3D(p, q)); };
    if (d1 <= 0 && d2 <= 0)
        return dist(a);
    const TDbl3D bp = SubDbl3D(p, b);
    const double d3 = DotDbl3D(ab, bp), d4 = DotDbl3D(ac, bp);
    if (d3 >= 0 && d4 <= d3)
        return dist(b);
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0)
        return dist(AddDbl3D(a, ScaleDbl3D(ab, d1 / (d1 - d3))));
    const TDbl3D cp = SubDbl3D(p, c);
    const double d5 = DotDbl3D(ab, cp), d6 = DotDbl3D(ac, cp);
    if (d6 >= 0 && d5 <= d6)
        return dist(c);
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0)
        return dist(AddDbl3D(a, ScaleDbl3D(ac, d2 / (d2 - d6))));
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        return dist(AddDbl3D(b, ScaleDbl3D(SubDbl3D(c, b), (d4 - d3) / ((d4 - d3) + (d5 - d6)))));
    const double denom = 1.0 / (va + vb + vc);
    return dist(AddDbl3D(a, AddDbl3D(ScaleDbl3D(ab, vb * denom), ScaleDbl3D(ac, vc * denom))));
}

// Distance from p to the nearest triangle of the mesh.
inline double MeshDistance(const TDbl3D& p, const std::vector<TDbl3D>& positions,
    const std::vector<std::array<std::int32_t, 3>>& triangles)
{
    double best = std::numeric_limits<double>::infinity();
    for (const auto& t : triangles)
        best = std::min(best,
            PointTriangleDistance(p, positions[static_cast<std::size_t>(t[0])],
                positions[static_cast<std::size_t>(t[1])],
                positions[static_cast<std::size_t>(t[2])]));
    return best;
}

// The grid as a triangle mesh: its points and two triangles a cell.
inline void GridTriangles(const TADbl3D& grid, std::vector<TDbl3D>& positions,
    std::vector<std::array<std::int32_t, 3>>& triangles)
{
    const int h = static_cast<int>(grid.size());
    const int w = static_cast<int>(grid[0].size());
    positions.clear();
    triangles.clear();
    for (const auto& row : grid)
        positions.insert(positions.end(), row.begin(), row.end());
    for (int r = 0; r + 1 < h; ++r)
        for (int c = 0; c + 1 < w; ++c) {
            const int a = r * w + c;
            triangles.push_back({a, a + 1, a + w + 1});
            triangles.push_back({a + w + 1, a + w, a});
        }
}

} // namespace meshtest
