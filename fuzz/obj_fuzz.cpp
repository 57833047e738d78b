// libFuzzer target: PELDRO OBJ files through LoadSculptFile (the OBJ reader, its
// sphere fallback and the range fit), then into a prim. Whatever the bytes, the
// result must be a rectangular grid of finite coordinates in the sculpt range.
#include "core/uScError.h"
#include "core/uScPrim.h"
#include "fuzz/FuzzHarness.h"
#include "sculptfiles/uScFileIO.h"

#include <QTemporaryDir>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir dir;
    static const std::string path = dir.filePath("input.obj").toStdString();
    if (!WriteFuzzInput(path, data, size))
        return 0;

    TStitchType stitchType = static_cast<TStitchType>(size % 5);
    TADbl3D grid;
    try {
        LoadSculptFile(path, stitchType, grid);
    } catch (const TScError&) {
        return 0;
    }
    if (grid.empty() || grid.size() > 257 || stitchType > stCylinder)
        __builtin_trap();
    for (const auto& row : grid) {
        if (row.size() != grid[0].size() || row.size() > 257)
            __builtin_trap();
        for (const TDbl3D& p : row)
            for (double v : p)
                if (!std::isfinite(v))
                    __builtin_trap();
    }
    const TScPrim prim("input.obj", grid, stitchType);
    for (const auto& row : prim.Grid)
        for (const TDbl3D& p : row)
            for (double v : p)
                if (!(v >= kSculptMin && v <= kSculptMax))
                    __builtin_trap();
    return 0;
}
