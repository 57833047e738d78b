// LoadTextProject on arbitrary bytes, in a folder that holds one real sculpt map
// (ball.tga), so records can name it or name maps that do not exist. The load either
// leaves the open project as it was (no record) or builds objects on prims of the
// project's cache with their transforms inside the clamps; only a point budget
// overrun may raise, and only TScError.
#include "core/uScError.h"
#include "core/uScReport.h"
#include "core/uSettings.h"
#include "fuzz/FuzzHarness.h"
#include "project/uScObjects.h"
#include "project/uScTextProject.h"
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

// Small limits: with the default ones every record of an input becomes an object
// with a prim of its own; these stop a load after 16 maps of 33 x 33 points, so
// that the budget's refusal is reached by short inputs too.
const TProjectLimits kFuzzLimits{1u << 20, 16 * (33 * 33 + kLoadItemPoints)};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/textproject_fuzz-XXXXXX");
    SetReporter(&gSilent);
    Settings.MaxObjects = 8;
    TADbl3D grid;
    NewGrid(grid, 33, 33);
    for (int r = 0; r < 33; ++r)
        for (int c = 0; c < 33; ++c)
            grid[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = {
                ByteToCoord(c * 7), ByteToCoord(r * 7), ByteToCoord((r + c) % 256)};
    SaveSculptImage(gDir->path().toStdString() + "/ball.tga", grid, kDefaultTgaSize, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string name = gDir->path().toStdString() + "/input.txt";
    if (!WriteFuzzInput(name, data, size))
        return 0;

    TScPrims prims;
    TScObjects project(prims, false);
    prims.AddLoaded("keep.tga", stPlane, {{{0, 0, 0}, {0, 0, 0}}, {{0, 0, 0}, {0, 0, 0}}});
    project.AddObject("Keep", "", prims.FindByName("keep.tga"), stPlane);

    try {
        LoadTextProject(project, name, 0, kFuzzLimits);
    } catch (const TScError&) {
    }
    for (int i = 0; i < project.Count(); ++i) {
        const TScObject& obj = project[i];
        bool inCache = false;
        for (int k = 0; k < prims.Count(); ++k)
            inCache = inCache || &prims[k] == &obj.Prim();
        const TScPrim& prim = obj.Prim();
        if (!inCache || prim.RefCount < 1 || prim.Width < 2 || prim.Height < 2 ||
            prim.Width > 257 || prim.Height > 257 ||
            static_cast<int>(obj.WorldPoints.size()) != prim.Height)
            __builtin_trap();
        if (!WithinBox(obj.Position, -10, 10) || !WithinBox(obj.Scale, 0.01, 10))
            __builtin_trap();
    }
    // The kept object is there exactly when nothing was replaced.
    const bool kept =
        project.Count() == 1 && project[0].Name == "Keep" && prims.FindByName("keep.tga");
    if (!kept && prims.FindByName("keep.tga"))
        __builtin_trap();
    return 0;
}
