// One COLLADA geometry gathered from the meshes of several grids, and the
// reduced grids of the levels of detail.
#pragma once

#include "core/uDbl3D.h"
#include "core/uScPrim.h"
#include "export/uScColladaWriter.h"
#include "export/uScMeshBuilder.h"

#include <string>
#include <string_view>
#include <vector>

// The triangles of one grid in a geometry, bound to one material.
struct TColladaTriangleSet {
    std::string MatName;
    long long Count = 0;
    std::string Text;
};

// The three number lists of a geometry with their counts, and one triangle set
// per grid added; the triangle indices of each set already count the entries of
// the grids added before it.
struct TColladaGeometry {
    std::string PositionsText;
    std::string NormalsText;
    std::string TexCoordsText;
    long long PositionCount = 0;
    long long NormalCount = 0;
    long long TexCoordCount = 0;
    std::vector<TColladaTriangleSet> TriangleSets;
};

// Builds the mesh of one grid with hardAngle (degrees) and the mesh optimisation,
// appends its lists to the geometry as a triangle set of material matName, and
// empties the builder's maps.
void AddSculptMesh(TScMeshBuilder& builder, TColladaGeometry& geometry, const TADbl3D& grid,
    int width, int height, TStitchType stitchType, std::string_view matName, double hardAngle,
    TOptimizeMesh optimizeMesh);

// The geometry element: start, the three sources, vertices, one triangles block
// per set, end.
void WriteGeometry(TColladaLines& lines, std::string_view geoId, const TColladaGeometry& geometry);

// Grid size at level of detail `level` (0 keeps the size): ReducedGridSize, but
// never fewer than two points along an axis (a grid too small for the level is
// built from the smallest grid resampling can make instead of failing) and never
// more than the full grid has.
void LodGridSize(int level, int width, int height, int& newWidth, int& newHeight);
// The grid resampled (nearest point) to LodGridSize; first and last rows and
// columns are those of the full grid. Level 0, or a grid without quads, is copied.
void LodGrid(const TADbl3D& grid, int width, int height, int level, TADbl3D& reduced, int& newWidth,
    int& newHeight);
