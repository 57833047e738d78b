#include "export/uScColladaGeometry.h"

#include <algorithm>

void AddSculptMesh(TScMeshBuilder& builder, TColladaGeometry& geometry, const TADbl3D& grid,
    int width, int height, TStitchType stitchType, std::string_view matName, double hardAngle,
    TOptimizeMesh optimizeMesh)
{
    builder.BuildSculptMesh(grid, width, height, stitchType, hardAngle, optimizeMesh);
    TColladaTriangleSet set;
    set.MatName = matName;
    set.Count = builder.TrianglesText(static_cast<int>(geometry.PositionCount),
        static_cast<int>(geometry.NormalCount), static_cast<int>(geometry.TexCoordCount), set.Text);
    geometry.PositionCount += builder.PositionsText(grid, geometry.PositionsText);
    geometry.NormalCount += builder.NormalsText(geometry.NormalsText);
    geometry.TexCoordCount += builder.TexCoordsText(geometry.TexCoordsText);
    geometry.TriangleSets.push_back(std::move(set));
    builder.ClearMaps();
}

void WriteGeometry(TColladaLines& lines, std::string_view geoId, const TColladaGeometry& geometry)
{
    std::size_t text =
        geometry.PositionsText.size() + geometry.NormalsText.size() + geometry.TexCoordsText.size();
    for (const TColladaTriangleSet& set : geometry.TriangleSets)
        text += set.Text.size() + 1024;
    lines.Reserve(text + 4096);
    WriteGeometryStart(lines, geoId);
    WritePositionsSource(lines, geoId, geometry.PositionsText, geometry.PositionCount);
    WriteNormalsSource(lines, geoId, geometry.NormalsText, geometry.NormalCount);
    WriteMapSource(lines, geoId, geometry.TexCoordsText, geometry.TexCoordCount);
    WriteVertices(lines, geoId);
    for (const TColladaTriangleSet& set : geometry.TriangleSets)
        WriteTriangles(lines, geoId, set.MatName, set.Count, set.Text);
    WriteGeometryEnd(lines);
}

void LodGridSize(int level, int width, int height, int& newWidth, int& newHeight)
{
    if (level <= 0 || width < 2 || height < 2) {
        newWidth = width;
        newHeight = height;
        return;
    }
    ReducedGridSize(level, width, height, newWidth, newHeight);
    // Below four quads on a side the reduction may ask for more points than the
    // grid has; nearest-point resampling would then repeat rows or columns, whose
    // quads are dropped as degenerate and whose texture coordinates no longer match
    // the full grid's. The full size along that axis gives the same shape.
    newWidth = std::clamp(newWidth, 2, width);
    newHeight = std::clamp(newHeight, 2, height);
}

void LodGrid(const TADbl3D& grid, int width, int height, int level, TADbl3D& reduced, int& newWidth,
    int& newHeight)
{
    LodGridSize(level, width, height, newWidth, newHeight);
    if (newWidth == width && newHeight == height) {
        reduced = grid;
        return;
    }
    ResampleGrid(reduced, grid, width, height, newWidth, newHeight);
}
