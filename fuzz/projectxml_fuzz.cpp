// IsXmlProject and LoadXmlProject on arbitrary bytes. Whatever the file holds, the
// load must end with a consistent project: a file that is no project (IsXmlProject
// false) leaves the open project as it was and reports one error; otherwise every
// object sits on a prim of the project's cache with a sculpt-sized grid and its
// transform inside the clamps.
#include "core/uScReport.h"
#include "core/uSettings.h"
#include "fuzz/FuzzHarness.h"
#include "project/uScObjects.h"
#include "project/uScProjectXml.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace {

class TCountingReporter final : public TScReporter {
public:
    void ShowMessage(const std::string&) override { ++Messages; }
    void ShowWarnings(const std::string&) override { }
    void Beep() override { }
    int Messages = 0;
};

TCountingReporter gReporter;
std::unique_ptr<QTemporaryDir> gDir;

// Small limits: the default ones let a few hundred bytes declare 128 of the
// largest grids (most of a gigabyte with their objects), which only makes a run
// slow; the paths that check the limits are the same at any size. Two of the
// largest grids still fit.
const TProjectLimits kFuzzLimits{1u << 20, 2 * (kMaxGridPoints + kLoadItemPoints)};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/projectxml_fuzz-XXXXXX");
    SetReporter(&gReporter);
    // A few objects are enough to reach every path; the point budget bounds the rest.
    Settings.MaxObjects = 8;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string name = gDir->path().toStdString() + "/input.xml";
    if (!WriteFuzzInput(name, data, size))
        return 0;

    TScPrims prims;
    TScObjects project(prims, false);
    prims.AddLoaded("keep.tga", stPlane, {{{0, 0, 0}, {0, 0, 0}}, {{0, 0, 0}, {0, 0, 0}}});
    project.AddObject("Keep", "", prims.FindByName("keep.tga"), stPlane);

    const bool isProject = IsXmlProject(name, kFuzzLimits);
    gReporter.Messages = 0;
    LoadXmlProject(project, name, 0, kFuzzLimits);
    if (!isProject &&
        (gReporter.Messages != 1 || project.Count() != 1 || project[0].Name != "Keep"))
        __builtin_trap();
    if (gReporter.Messages > 1)
        __builtin_trap();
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
        if (!(obj.Texture.OffsetU >= -1 && obj.Texture.OffsetU <= 1 && obj.Texture.RepeatU >= 0.1 &&
                obj.Texture.RepeatU <= 4))
            __builtin_trap();
    }
    return 0;
}
