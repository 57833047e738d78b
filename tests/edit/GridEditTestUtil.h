// Fixtures of the grid-edit tests: grids written as 2-D literals of one coordinate,
// an object made from such a grid, and vertex lists to select or lock.
#pragma once

#include "TsuchiTestUtil.h"

#include <initializer_list>
#include <utility>
#include <vector>

using TCells = std::vector<std::pair<int, int>>; // (row, col)

// A grid whose X values are the literal (rows top to bottom); Y and Z are 0.
inline TADbl3D XGrid(std::initializer_list<std::initializer_list<double>> rows)
{
    TADbl3D g;
    for (const auto& row : rows) {
        g.emplace_back();
        for (double x : row)
            g.back().push_back({x, 0.0, 0.0});
    }
    return g;
}

// A w x h grid of distinct points inside the sculpt range: X by column, Y by row,
// Z by both.
inline TADbl3D DistinctGrid(int w, int h)
{
    TADbl3D g;
    NewGrid(g, w, h);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            g[Ix(r)][Ix(c)] = {-0.9 + 1.8 * c / std::max(1, w - 1),
                -0.9 + 1.8 * r / std::max(1, h - 1), 0.01 * ((3 * r + 7 * c) % 50)};
    return g;
}

class TGridEditTest : public TTsuchiTest {
protected:
    // An object on a new prim of grid (conformed on creation), selected alone with
    // control-point editing on.
    TScObject& Object(const std::string& name, TStitchType type, const TADbl3D& grid)
    {
        TScObject& obj = Add(name, Prim(name, type, grid));
        SelectOnly(obj, true);
        return obj;
    }
    static void SetFlags(TAT3B& flags, const TCells& cells, bool value = true)
    {
        for (const auto& [r, c] : cells)
            flags[Ix(r)][Ix(c)] = value;
    }
    // Exactly cells selected (merged across the seams and counted).
    static void Select(TScObject& obj, const TCells& cells)
    {
        for (auto& row : obj.PointSelected)
            std::fill(row.begin(), row.end(), false);
        SetFlags(obj.PointSelected, cells);
        obj.UpdatePointSelection();
    }
    static void SelectAll(TScObject& obj) { obj.SelectAllPoints(true); }
    static TCells Rect(int r1, int r2, int c1, int c2)
    {
        TCells cells;
        for (int r = r1; r <= r2; ++r)
            for (int c = c1; c <= c2; ++c)
                cells.emplace_back(r, c);
        return cells;
    }
};
