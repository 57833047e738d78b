// Timing of the recovery copy: the snapshot the editor takes on its user-interface
// thread, and the text and atomic write its worker thread does, for projects of
// 32 objects, each on its own prim of 33 x 33 or 257 x 257 points; and the check
// of a copy at start-up.
#include "BenchProject.h"
#include "bench/BenchGuiMain.h"
#include "core/uSettings.h"
#include "project/uScObjects.h"
#include "project/uScRecoveryCopy.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

struct TBenchProject {
    explicit TBenchProject(int side)
    {
        Settings.MaxObjects = 0;
        for (int i = 0; i < kObjects; ++i) {
            const std::string name = "prim" + std::to_string(i) + ".tga";
            Prims.AddLoaded(name, stSphere, BenchGrid(i, side));
            TScObject* obj = Project.AddObject("", name, Prims.FindByName(name), stSphere);
            obj->Position = {0.5 * i, 0.1 * i, 0};
            obj->SetRotation(QuatFromEulerDeg({3.0 * i, 5.0 * i, 7.0 * i}));
        }
        Info.ProjectFile = "/home/user/projects/bench.xml";
        Info.TimeMs = 1796000000000;
    }
    TScPrims Prims;
    TScObjects Project{Prims, true};
    TRecoveryInfo Info;
};

// On the user-interface thread: the copy of the grids and the objects' elements.
void BM_RecoverySnapshot(benchmark::State& state)
{
    TBenchProject p(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TRecoverySnapshot snapshot = TakeRecoverySnapshot(p.Project, p.Info);
        benchmark::DoNotOptimize(snapshot.Project.Prims.data());
    }
}
BENCHMARK(BM_RecoverySnapshot)->Arg(33)->Arg(257)->Unit(benchmark::kMillisecond);

// On the worker: the text, its check sum, and the write through a temporary file
// renamed into place.
void BM_RecoveryWrite(benchmark::State& state)
{
    TBenchProject p(static_cast<int>(state.range(0)));
    const TRecoverySnapshot snapshot = TakeRecoverySnapshot(p.Project, p.Info);
    QTemporaryDir dir;
    const std::string path = dir.filePath("copy.xml").toStdString();
    for (auto _ : state)
        WriteRecoveryCopy(snapshot, path);
    state.counters["bytes"] = static_cast<double>(RecoveryCopyText(snapshot).size());
}
BENCHMARK(BM_RecoveryWrite)->Arg(33)->Arg(257)->Unit(benchmark::kMillisecond);

// At start-up: reading a copy and checking it is whole.
void BM_RecoveryCheck(benchmark::State& state)
{
    TBenchProject p(static_cast<int>(state.range(0)));
    QTemporaryDir dir;
    const std::string path = dir.filePath("copy.xml").toStdString();
    WriteRecoveryCopy(TakeRecoverySnapshot(p.Project, p.Info), path);
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadRecoveryCopy(path).Objects);
}
// Only the small project: a copy of 32 grids of 257 x 257 is larger than the
// project reader takes (kMaxProjectXmlSize), like the project file itself.
BENCHMARK(BM_RecoveryCheck)->Arg(33)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksInGuiApplication(argc, argv);
}
