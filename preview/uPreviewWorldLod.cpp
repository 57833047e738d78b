/*
 * Turns a prim's sculpt grid into the preview mesh the world's viewer would build at a given level
 * of detail. It also reports how many points that level samples, out of the prim's own grid.
 * BuildWorldLodMesh resamples through WorldGridFromSculptGrid. WorldLodGridText only asks
 * WorldSamplingOfSculptGrid for the sampled size.
 */
#include "preview/uPreviewWorldLod.h"

#include <cstdint>

void BuildWorldLodMesh(const TScPrim& prim, TWorldLod lod, int pixelsPerFace, TPreviewMesh& mesh)
{
    const TADbl3D grid = WorldGridFromSculptGrid(prim.Grid, pixelsPerFace, prim.StitchType, lod);
    mesh.Vertices.clear();
    mesh.Indices.reset();
    mesh.VertexColumns = mesh.VertexRows = 0;
    // A grid with fewer than two rows or columns has no cell and leaves the mesh empty; it also
    // keeps the divisions by columns - 1 and rows - 1 below from dividing by zero.
    if (grid.size() < 2 || grid[0].size() < 2)
        return;
    const int rows = static_cast<int>(grid.size());
    const int columns = static_cast<int>(grid[0].size());
    mesh.VertexColumns = columns;
    mesh.VertexRows = rows;
    mesh.Vertices.reserve(static_cast<std::size_t>(rows * columns));
    // Vertex rows run from the top as in the editor's meshes, so both views wind
    // their triangles alike. The grid's values are whole 1/128 steps already.
    for (int r = 0; r < rows; ++r) {
        // Grid row i fills vertex row rows - 1 - i, but V keeps i, so with 3 rows vertex row 0
        // takes grid row 2 at V = 1.
        const int i = rows - 1 - r;
        const auto& line = grid[static_cast<std::size_t>(i)];
        for (int j = 0; j < columns; ++j) {
            const TDbl3D& p = line[static_cast<std::size_t>(j)];
            mesh.Vertices.push_back({static_cast<float>(p[0]), static_cast<float>(p[1]),
                static_cast<float>(p[2]), static_cast<float>(j) / static_cast<float>(columns - 1),
                static_cast<float>(i) / static_cast<float>(rows - 1)});
        }
    }
    mesh.Indices = GridTriangles(columns, rows);
}

std::string WorldLodGridText(const TScPrim& prim, TWorldLod lod, int pixelsPerFace)
{
    const TWorldSampling s = WorldSamplingOfSculptGrid(prim.Grid, pixelsPerFace, lod);
    if (s.Rows <= 0 || s.Columns <= 0)
        return {};
    // Width comes from the first row; an empty prim grid reads as 0 across.
    const std::size_t width = prim.Grid.empty() ? 0 : prim.Grid[0].size();
    return std::to_string(s.Columns) + " \u00d7 " + std::to_string(s.Rows) + " of " +
        std::to_string(width) + " \u00d7 " + std::to_string(prim.Grid.size());
}
