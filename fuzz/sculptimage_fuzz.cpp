// LoadSculptFile on sculpt map images: the first byte picks the file kind (TGA, PNG,
// BMP), the rest is the file. Whatever the bytes, the reader must hand back a grid of
// one of the sculpt sizes with every coordinate inside the sculpt range.
#include "core/uScReport.h"
#include "fuzz/FuzzHarness.h"
#include "sculptfiles/uScFileIO.h"

#include <QDir>
#include <QTemporaryDir>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace {

TSilentReporter gSilent;
std::unique_ptr<QTemporaryDir> gDir;

bool IsSculptSize(std::size_t columns, std::size_t rows)
{
    return (columns - 1) * (rows - 1) == 1024 && columns >= 5 && rows >= 5;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/sculptimage_fuzz-XXXXXX");
    SetReporter(&gSilent);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static const char* const kExts[] = {".tga", ".png", ".bmp"};
    const std::string name = gDir->path().toStdString() + "/input" + kExts[data[0] % 3];
    if (!WriteFuzzInput(name, data + 1, size - 1))
        return 0;
    TStitchType st = static_cast<TStitchType>(data[0] / 3 % 5);
    TADbl3D grid;
    // Read or not, the grid handed back must be a sound sculpt grid.
    LoadSculptFile(name, st, grid);
    if (grid.empty() || !IsSculptSize(grid[0].size(), grid.size()) || st > stCylinder)
        __builtin_trap();
    for (const auto& row : grid) {
        if (row.size() != grid[0].size())
            __builtin_trap();
        for (const auto& p : row)
            for (double v : p)
                if (!(v >= -0.9921875 && v <= 1.0))
                    __builtin_trap();
    }
    return 0;
}
