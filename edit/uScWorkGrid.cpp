/*
 * Fills and serves the shared scratch grid: CopyFrom flattens a vertex grid's rows into one
 * row-major buffer, and WorkGrid hands out the single instance.
 */
#include "edit/uScWorkGrid.h"

#include <algorithm>

void TWorkGrid::CopyFrom(const TADbl3D& grid)
{
    const int cols = grid.empty() ? 0 : static_cast<int>(grid[0].size());
    CopyFrom(grid, static_cast<int>(grid.size()), cols);
}

// Needs rows rows of at least cols vertices; negative sizes become 0.
void TWorkGrid::CopyFrom(const TADbl3D& grid, int rows, int cols)
{
    FRows = std::max(rows, 0);
    FCols = std::max(cols, 0);
    // resize keeps the capacity, so repeated edits of one grid reuse the storage.
    FData.resize(static_cast<std::size_t>(FRows) * static_cast<std::size_t>(FCols));
    for (int r = 0; r < FRows; ++r)
        std::copy_n(grid[static_cast<std::size_t>(r)].begin(), FCols,
            FData.begin() + static_cast<std::ptrdiff_t>(r) * FCols);
}

TWorkGrid& WorkGrid()
{
    static TWorkGrid grid;
    return grid;
}
