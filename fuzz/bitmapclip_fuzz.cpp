// libFuzzer target: clipboard blocks of copied grid points, which come from
// outside the program. A block the decoder accepts must encode back to the same
// bytes with finite numbers and counts within the grid; pasting any bytes into
// a 9 x 9 object of each stitching type must leave its grid in the sculpt range
// with the seams stitched, and bytes the decoder refuses must change nothing.
#include "core/uScPrim.h"
#include "edit/uScBitmapClip.h"
#include "fuzz/FuzzHarness.h"
#include "project/uScObjects.h"
#include "sculptfiles/uScObjectXml.h"
#include "sculptfiles/uScPrimitives.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

constexpr int kGridSize = 9;
constexpr int kMaxSize = kMaxGridSide;

// One project per stitching type with one selected 9 x 9 object.
struct TTarget {
    TScPrims Prims;
    TScObjects Project{Prims, false};
    TADbl3D Original;

    explicit TTarget(TStitchType type)
    {
        TADbl3D grid;
        NewGrid(grid, kGridSize, kGridSize);
        for (int r = 0; r < kGridSize; ++r)
            for (int c = 0; c < kGridSize; ++c)
                grid[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = {
                    0.1 * c - 0.4, 0.1 * r - 0.4, 0.05 * (r - c)};
        Prims.AddLoaded("fuzz", type, grid);
        TScPrim* prim = Prims.FindByName("fuzz");
        prim->Conform();
        Original = prim->Grid;
        TScObject* obj = Project.AddObject("fuzz", "fuzz", prim, type);
        obj->Selected = true;
        Project.UpdateSelection();
    }

    // The original grid, no locks but one, and a selection placed by the input.
    TScObject& Reset(std::size_t seed)
    {
        TScObject& obj = *Project.Active;
        obj.Prim().Grid = Original;
        obj.SelectAllPoints(false);
        for (auto& row : obj.PointLocked)
            row.assign(row.size(), false);
        obj.PointLocked[4][4] = true;
        obj.PointSelected[seed % kGridSize][(seed / kGridSize) % kGridSize] = true;
        obj.UpdatePointSelection();
        return obj;
    }
};

bool InRange(const TADbl3D& grid)
{
    for (const auto& row : grid)
        for (const TDbl3D& p : row)
            for (double v : p)
                if (!(v >= kSculptMin && v <= kSculptMax))
                    return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<TBitmapBlock> block = DecodeBitmapBlock(bytes, kMaxSize, kMaxSize);
    if (block) {
        if (block->Width < 1 || block->Height < 1 || block->Width > kMaxSize ||
            block->Height > kMaxSize)
            __builtin_trap();
        for (const TDbl3D& p : block->Points)
            for (double v : p)
                if (!std::isfinite(v))
                    __builtin_trap();
        if (EncodeBitmapBlock(*block) != bytes)
            __builtin_trap();
    }

    static std::array<std::unique_ptr<TTarget>, 4> targets;
    // The low bytes of the first X pick the stitching type and the selected vertex,
    // so that sound blocks reach every type.
    const auto type = static_cast<TStitchType>((size > 8 ? data[8] : size) & 3u);
    if (!targets[type])
        targets[type] = std::make_unique<TTarget>(type);
    TTarget& target = *targets[type];
    TScObject& obj = target.Reset(size > 9 ? data[9] : size);
    const TDbl3D locked = obj.Prim().Grid[4][4];
    // Any sound block pastes, a bigger one than the grid the part that meets it.
    const bool sound = block.has_value();
    const bool pasted = PasteBlock(target.Project, bytes);
    if (pasted != sound)
        __builtin_trap();
    if (!pasted && obj.Prim().Grid != target.Original)
        __builtin_trap();
    if (!InRange(obj.Prim().Grid) || obj.Prim().Grid[4][4] != locked)
        __builtin_trap();
    TADbl3D stitched = obj.Prim().Grid;
    TScPrim check("check", stitched, type);
    check.ApplyStitching();
    if (check.Grid != obj.Prim().Grid)
        __builtin_trap();
    return 0;
}
