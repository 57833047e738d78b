#include "export/uScMeshWeld.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

// Cells of 2^-12 (about 2.4e-4) are much wider than the tolerance, so two points
// within 1e-5 of each other lie in the same or in adjacent cells, and a point
// rarely lies near enough to a cell border to probe the neighbour; a power of two
// keeps the scaling exact. Distinct mesh points are hardly ever that close, so
// the cells stay short.
constexpr double kCellScale = 4096.0;
// The tolerance measured in cells is 1e-5 * 2^12 = 0.04096; the margin covers the
// rounding of the subtraction inside SameDbl3D up to kMaxCoord.
constexpr double kNearEdge = 0.042;
// Beyond this the cell numbers would lose integers; such points take the slow path.
constexpr double kMaxCoord = 1e9;

std::uint32_t HashCell(std::int64_t x, std::int64_t y, std::int64_t z)
{
    std::uint64_t h = static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<std::uint64_t>(y) * 0xC2B2AE3D27D4EB4Full;
    h ^= static_cast<std::uint64_t>(z) * 0x165667B19E3779F9ull;
    h ^= h >> 31;
    h *= 0xD6E8FEB86659FD93ull;
    return static_cast<std::uint32_t>(h >> 32);
}

bool FitsCells(const TDbl3D& p)
{
    // Written so that NaN fails too.
    return std::fabs(p[0]) <= kMaxCoord && std::fabs(p[1]) <= kMaxCoord &&
        std::fabs(p[2]) <= kMaxCoord;
}

} // namespace

void WeldScan(std::span<const TDbl3D> points, std::vector<std::int32_t>& target)
{
    const auto n = static_cast<std::int32_t>(points.size());
    target.assign(points.size(), -1);
    for (std::int32_t k = 1; k < n; ++k)
        for (std::int32_t i = 0; i < k; ++i)
            if (target[i] < 0 && SameDbl3D(points[i], points[k]))
                target[k] = i;
}

std::int32_t TScWelder::FindCell(std::int64_t cx, std::int64_t cy, std::int64_t cz) const
{
    std::uint32_t i = HashCell(cx, cy, cz) & Mask;
    while (Slots[i].Head >= 0 && (Slots[i].Cx != cx || Slots[i].Cy != cy || Slots[i].Cz != cz))
        i = (i + 1) & Mask;
    return static_cast<std::int32_t>(i);
}

void TScWelder::Weld(std::span<const TDbl3D> points, std::vector<std::int32_t>& target)
{
    const auto n = static_cast<std::int32_t>(points.size());
    target.assign(points.size(), -1);
    Next.assign(points.size(), -1);
    Odd.clear();
    Kept.clear();
    // At most one cell per point: a table of twice that keeps the load under one half.
    const std::size_t size = std::bit_ceil(std::max<std::size_t>(16, points.size() * 2));
    Slots.assign(size, TCellSlot{0, 0, 0, -1});
    Mask = static_cast<std::uint32_t>(size - 1);

    for (std::int32_t k = 0; k < n; ++k) {
        const TDbl3D& p = points[k];
        std::int32_t best = -1;
        std::int64_t cell[3] = {0, 0, 0};
        const bool regular = FitsCells(p);
        if (regular) {
            std::int64_t lo[3], hi[3];
            for (int d = 0; d < 3; ++d) {
                const double s = p[d] * kCellScale;
                const double c = std::floor(s);
                const double f = s - c;
                cell[d] = static_cast<std::int64_t>(c);
                lo[d] = f <= kNearEdge ? cell[d] - 1 : cell[d];
                hi[d] = f >= 1.0 - kNearEdge ? cell[d] + 1 : cell[d];
            }
            for (std::int64_t cx = lo[0]; cx <= hi[0]; ++cx)
                for (std::int64_t cy = lo[1]; cy <= hi[1]; ++cy)
                    for (std::int64_t cz = lo[2]; cz <= hi[2]; ++cz) {
                        const std::int32_t s = FindCell(cx, cy, cz);
                        // Chains run from the latest point back, so the first match
                        // is the largest index of the cell.
                        for (std::int32_t j = Slots[s].Head; j > best; j = Next[j])
                            if (SameDbl3D(points[j], p)) {
                                best = j;
                                break;
                            }
                    }
            for (auto it = Odd.rbegin(); it != Odd.rend() && *it > best; ++it)
                if (SameDbl3D(points[*it], p)) {
                    best = *it;
                    break;
                }
        } else {
            for (auto it = Kept.rbegin(); it != Kept.rend(); ++it)
                if (SameDbl3D(points[*it], p)) {
                    best = *it;
                    break;
                }
        }
        target[k] = best;
        if (best >= 0)
            continue;
        Kept.push_back(k);
        if (!regular) {
            Odd.push_back(k);
            continue;
        }
        const std::int32_t s = FindCell(cell[0], cell[1], cell[2]);
        if (Slots[s].Head < 0) {
            Slots[s].Cx = cell[0];
            Slots[s].Cy = cell[1];
            Slots[s].Cz = cell[2];
        }
        Next[k] = Slots[s].Head;
        Slots[s].Head = k;
    }
}
