// WorkGrid: the scratch copy of a vertex grid that the grid edits (smoothing,
// whole-grid transforms, equal spacing) read from while they rewrite the grid in
// place. One process-wide buffer, used by one edit at a time on the GUI thread; it
// keeps its storage between edits, so an edit of a grid no larger than an earlier
// one allocates nothing.
#pragma once

#include "core/uDbl3D.h"

#include <cstddef>
#include <vector>

class TWorkGrid {
public:
    // Copies every vertex of grid (rows of equal length).
    void CopyFrom(const TADbl3D& grid);
    // Copies rows 0 .. rows - 1, columns 0 .. cols - 1 of grid.
    void CopyFrom(const TADbl3D& grid, int rows, int cols);

    int Rows() const { return FRows; }
    int Cols() const { return FCols; }
    const TDbl3D& At(int row, int col) const
    {
        return FData[static_cast<std::size_t>(row) * static_cast<std::size_t>(FCols) +
            static_cast<std::size_t>(col)];
    }
    TDbl3D& At(int row, int col)
    {
        return FData[static_cast<std::size_t>(row) * static_cast<std::size_t>(FCols) +
            static_cast<std::size_t>(col)];
    }
    // The vertex at row * Cols() + col.
    const TDbl3D& Flat(std::size_t index) const { return FData[index]; }
    const TDbl3D* Row(int row) const
    {
        return FData.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(FCols);
    }

private:
    std::vector<TDbl3D> FData;
    int FRows = 0;
    int FCols = 0;
};

// The shared scratch grid.
TWorkGrid& WorkGrid();
