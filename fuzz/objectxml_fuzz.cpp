// LoadSculptFile on object XML files. Whatever the bytes, the reader must hand back a
// rectangular grid of at most 257 points a side, inside the sculpt range, with a
// stored stitching type; errors go to the (silent) reporter.
#include "core/uScReport.h"
#include "fuzz/FuzzHarness.h"
#include "sculptfiles/uScFileIO.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace {

TSilentReporter gSilent;
std::unique_ptr<QTemporaryDir> gDir;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/objectxml_fuzz-XXXXXX");
    SetReporter(&gSilent);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string name = gDir->path().toStdString() + "/input.xml";
    if (!WriteFuzzInput(name, data, size))
        return 0;
    TStitchType st = stAutoDetect;
    TADbl3D grid;
    // Read or not, the grid handed back must be a sound sculpt grid.
    LoadSculptFile(name, st, grid);
    if (grid.size() < 2 || grid.size() > 257 || grid[0].size() < 2 || grid[0].size() > 257 ||
        st > stCylinder)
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
