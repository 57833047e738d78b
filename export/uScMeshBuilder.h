// The sculpt mesh builder: turns one vertex grid with its stitching type into an
// indexed triangle mesh (positions, corner normals, texture coordinates,
// triangles) and writes its lists as the number texts of a COLLADA geometry.
#pragma once

#include "core/uDbl3D.h"
#include "core/uScPrim.h"
#include "export/uScMeshWeld.h"

#include <cstdint>
#include <string>
#include <vector>

// One quad of the grid: the cell between columns x, x+1 and rows y, y+1.
struct TMeshQuad {
    bool Present = false;     // takes part in the output
    bool Tri1 = false;        // its first triangle is emitted
    bool Tri2 = false;        // its second triangle is emitted
    std::int32_t LastCol = 0; // last column of the rectangle this quad starts
    std::int32_t LastRow = 0; // last row of that rectangle
    TDbl3D Normal00{};        // corner normal at grid point (row y, column x)
    TDbl3D Normal01{};        // (row y, column x+1)
    TDbl3D Normal10{};        // (row y+1, column x)
    TDbl3D Normal11{};        // (row y+1, column x+1)
    TDbl3D FaceNormal{};
};

// Entry of the position map and of the texcoord map; entry k is grid point
// (row k / Width, column k % Width).
struct TPEntry {
    std::int32_t Index = 0; // final number in its list (for a welded entry, that of its target)
    bool Used = false;      // referenced by a triangle and not welded onto an earlier entry
};
using TPArray = std::vector<TPEntry>;

// Entry of the normal map: corner normal (Half, Side) of quad (Col, Row). The map
// is a grid of 2(Height-1) rows by 2(Width-1) columns; normal row 2y+Half, normal
// column 2x+Side holds the entry of quad (x, y).
struct TNEntry {
    std::int32_t Index = 0;
    bool Used = false;
    std::int32_t Col = 0;
    std::int32_t Row = 0;
    std::int32_t Half = 0;
    std::int32_t Side = 0;
};
using TNArray = std::vector<TNEntry>;

// "Optimize Mesh": whether flat regions of quads are merged into larger ones.
enum class TOptimizeMesh : std::int32_t {
    None = 0,      // "Not optimize vertices"
    KeepUVMap = 1, // "Optimize vertices - Keep UVMap": evenly spaced strips only, so
                   // the texture coordinates of the merged quads stay where they were
    Full = 2,      // "Optimize vertices": any straight strip
};

// The stored "Optimize Mesh"; a number outside 0 .. 2 merges nothing.
TOptimizeMesh OptimizeMeshFromSetting(int optimizeMesh);

// How coinciding positions and normals are found. Both give the same result;
// the scan is the plain reference, kept for tests and measurements.
enum class TWeldMethod { Hash, Scan };

// One builder state serves any number of builds, one after the other: a build and
// the writing of its lists complete before the next grid is built.
class TScMeshBuilder {
public:
    // hardAngle in degrees; optimizeMesh KeepUVMap or Full merges flat quads.
    // Raises TScError when the grid is smaller than width x height.
    void BuildSculptMesh(const TADbl3D& grid, int width, int height, TStitchType stitchType,
        double hardAngle, TOptimizeMesh optimizeMesh);

    // Each text function appends its number groups (every number preceded by one
    // blank, "." as decimal separator) to `out` and returns the number of groups.
    // `grid` must be the grid of the last build.
    int PositionsText(const TADbl3D& grid, std::string& out) const;
    int NormalsText(std::string& out) const;
    int TexCoordsText(std::string& out) const;
    // Nine indices per triangle: position, normal, texcoord of each corner in turn,
    // offset by the counts already written to the same geometry.
    int TrianglesText(int positionBase, int normalBase, int texCoordBase, std::string& out) const;
    // Empties the three maps (the quad table keeps its memory).
    void ClearMaps();

    void SetWeldMethod(TWeldMethod method) { WeldMethod = method; }

    // Read access for checks.
    int Width() const { return GridWidth; }
    int Height() const { return GridHeight; }
    const TMeshQuad& Quad(int x, int y) const { return Quads[QuadIndex(x, y)]; }
    const TPArray& PositionMap() const { return Positions; }
    const TPArray& TexCoordMap() const { return TexCoords; }
    const TNArray& NormalMap() const { return Normals; }
    const TDbl3D& CornerNormal(const TNEntry& e) const;

private:
    std::size_t QuadIndex(int x, int y) const
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(GridWidth - 1) +
            static_cast<std::size_t>(x);
    }
    TMeshQuad& Q(int x, int y) { return Quads[QuadIndex(x, y)]; }
    const TDbl3D& Face(int x, int y) const { return Quads[QuadIndex(x, y)].FaceNormal; }
    std::int32_t NormalEntry(int normalRow, int normalCol) const
    {
        return normalRow * 2 * (GridWidth - 1) + normalCol;
    }

    void ComputeNormals(const TADbl3D& g, TStitchType stitchType, double hardAngle);
    void CornerNormalsPlaneTorus(bool wrap, double cosHard);
    void CornerNormalsSphereCylinder(bool sphere, double cosHard, double cosHalf);
    void MarkDegenerateQuads(const TADbl3D& g);
    void MergeFlatQuads(const TADbl3D& g, TStitchType stitchType, TOptimizeMesh mode);
    void CollectTriangles(const TADbl3D& g);
    void WeldAndNumber(const TADbl3D& g);

    int GridWidth = 0;
    int GridHeight = 0;
    // What the text functions will write, known once the maps are numbered.
    int PositionCount = 0;
    int NormalCount = 0;
    int TexCoordCount = 0;
    int TriangleCount = 0;
    // Quads addressed y * (Width - 1) + x; grows to the largest grid seen and is
    // never shrunk, so repeated builds do not reallocate it.
    std::vector<TMeshQuad> Quads;
    TPArray Positions;
    TPArray TexCoords;
    TNArray Normals;

    TWeldMethod WeldMethod = TWeldMethod::Hash;
    TScWelder Welder;
    std::vector<TDbl3D> WeldPoints;        // scratch: points of the used entries
    std::vector<std::int32_t> WeldEntries; // scratch: their entry numbers
    std::vector<std::int32_t> WeldTargets; // scratch
};

// The number formats of the mesh lists: " %.5f" per number and " %d" per index,
// independent of the user's locale.
void AppendNumber5(std::string& out, double value);
void AppendIndex(std::string& out, std::int64_t value);
