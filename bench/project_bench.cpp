// Timing of the project model: a project of 32 objects, each on its own 33 x 33
// prim. RecordUndo is compared with a plain copy of the same data.
#include "bench/BenchProject.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

struct TBenchProject {
    TBenchProject()
    {
        AddBenchObjects(Prims, Project);
        for (int i = 0; i < kObjects; ++i) {
            Project[i].PointSelected[static_cast<std::size_t>(i)][3] = true;
            Project[i].UpdatePointSelection();
        }
        Project.RecomputeAll();
    }
    TScPrims Prims;
    TScObjects Project{Prims, true};
    TScUndo History{Project};
};

void BM_RecordUndo(benchmark::State& state)
{
    TBenchProject p;
    for (auto _ : state)
        p.History.RecordUndo();
}
BENCHMARK(BM_RecordUndo)->Unit(benchmark::kMicrosecond);

// The same data as one undo step (prim grids, world points, selection,
// locks, line flags) copied into fresh containers that replace the previous copy.
void BM_PlainCopyOfUndoData(benchmark::State& state)
{
    TBenchProject p;
    struct TPlain {
        TADbl3D Grid, World;
        TAT3B Selected, Locked;
        TELine Rows, Cols;
    };
    std::vector<TPlain> copies;
    for (auto _ : state) {
        copies.clear();
        for (int i = 0; i < p.Project.Count(); ++i) {
            const TScObject& o = p.Project[i];
            copies.push_back({o.Prim().Grid, o.WorldPoints, o.PointSelected, o.PointLocked,
                o.RowLines, o.ColLines});
        }
        benchmark::DoNotOptimize(copies.data());
    }
}
BENCHMARK(BM_PlainCopyOfUndoData)->Unit(benchmark::kMicrosecond);

// One undo (the redo that sets the next iteration up is not timed).
void BM_Undo(benchmark::State& state)
{
    TBenchProject p;
    p.History.RecordUndo();
    p.Project[0].Position = {9, 9, 9};
    p.History.RecordUndo();
    for (auto _ : state) {
        p.History.Undo();
        state.PauseTiming();
        p.History.Redo();
        state.ResumeTiming();
    }
    if (!p.History.UndoEnabled())
        state.SkipWithError("undo switched off");
}
BENCHMARK(BM_Undo)->Unit(benchmark::kMicrosecond);

void BM_RecomputeAll(benchmark::State& state)
{
    TBenchProject p;
    for (auto _ : state)
        p.Project.RecomputeAll();
}
BENCHMARK(BM_RecomputeAll)->Unit(benchmark::kMicrosecond);

void BM_ViewChanged(benchmark::State& state)
{
    TBenchProject p;
    int side = 0;
    for (auto _ : state) {
        SelectSide(side);
        side = (side + 1) % kViewSideCount;
        p.Project.ViewChanged();
    }
}
BENCHMARK(BM_ViewChanged)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Grid images draw text, which needs a GUI application; no window is shown.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
