// Welding of coinciding points: each point is matched against the points kept
// before it, with the tolerance of SameDbl3D (1e-5 per component).
#pragma once

#include "core/uDbl3D.h"

#include <cstdint>
#include <span>
#include <vector>

// The rule both weld functions implement, for points k = 0, 1, 2, ... in order:
// target[k] = the largest j < k whose point was kept (target[j] = -1) and is
// SameDbl3D to point k; -1 (point k is kept) when there is none. SameDbl3D is not
// transitive, so the result depends on the order, and a point is never matched
// against a point that was itself welded away.

// The plain quadratic scan: the reference the hashed version must agree with.
void WeldScan(std::span<const TDbl3D> points, std::vector<std::int32_t>& target);

// The same result in about linear time: kept points go into an open-addressing
// hash of grid cells larger than the tolerance, and a point probes only the cells
// within the tolerance of it. Holds its scratch memory between calls.
class TScWelder {
public:
    void Weld(std::span<const TDbl3D> points, std::vector<std::int32_t>& target);

private:
    struct TCellSlot {
        std::int64_t Cx, Cy, Cz;
        std::int32_t Head; // latest kept point of the cell, -1 when the slot is free
    };
    std::int32_t FindCell(std::int64_t cx, std::int64_t cy, std::int64_t cz) const;

    std::vector<TCellSlot> Slots;
    std::vector<std::int32_t> Next; // per point: the kept point before it in the same cell
    std::vector<std::int32_t> Odd;  // kept points that do not fit the cell grid (huge, NaN)
    std::vector<std::int32_t> Kept; // every kept point, for queries from odd points
    std::uint32_t Mask = 0;
};
