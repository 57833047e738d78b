// Timing of the project model: a project of 32 objects, each on its own 33 x 33
// prim (the undo figures also at 257 x 257, the top of the working range).
// RecordUndo is compared with a plain copy of the same data.
#include "bench/BenchGuiMain.h"
#include "bench/BenchProject.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

struct TBenchProject {
    explicit TBenchProject(int side = kSide)
    {
        AddBenchObjects(Prims, Project, side);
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

// The arrow-key nudge: every object moves a little and is recomputed.
void Nudge(TScObjects& project)
{
    for (int i = 0; i < project.Count(); ++i) {
        project[i].Position[0] += 0.01;
        project[i].Recompute();
    }
}

// An edit of every point of one object's grid, ended as the grid edits end.
void EditWholeGrid(TScObjects& project, int index)
{
    TScPrim& prim = project[index].Prim();
    for (auto& row : prim.Grid)
        for (TDbl3D& p : row)
            p[2] *= 0.99;
    prim.Conform();
    project[index].Recompute();
}

// The bytes the process has allocated and not freed (all of malloc's arenas and
// its mapped blocks): what steps hold, unlike the resident size, which freed
// memory the allocator keeps for reuse hides.
double HeapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

benchmark::Counter Bytes(double bytes)
{
    return benchmark::Counter(bytes, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
}

// A recorded step of a project where nothing changed.
void BM_RecordUndo(benchmark::State& state)
{
    TBenchProject p(static_cast<int>(state.range(0)));
    for (auto _ : state)
        p.History.RecordUndo();
}
BENCHMARK(BM_RecordUndo)->Arg(kSide)->Arg(257)->Unit(benchmark::kMicrosecond);

// A recorded step after a nudge of every object (the nudge is not timed).
void BM_RecordUndoAfterNudge(benchmark::State& state)
{
    TBenchProject p(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        Nudge(p.Project);
        state.ResumeTiming();
        p.History.RecordUndo();
    }
}
BENCHMARK(BM_RecordUndoAfterNudge)->Arg(kSide)->Arg(257)->Unit(benchmark::kMicrosecond);

// What steps add to the heap: one step after a nudge of all objects,
// one after an edit of one whole grid, and the 32 steps of the full ring after
// nudges (the first of them holding the whole project).
void BM_UndoStepMemory(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    double nudge = 0, gridEdit = 0, ring = 0;
    double nudgeHeld = 0, gridEditHeld = 0, ringHeld = 0; // as the history counts them
    for (auto _ : state) {
        {
            TBenchProject p(side);
            p.History.RecordUndo();
            Nudge(p.Project);
            double before = HeapBytes();
            p.History.RecordUndo();
            nudge = HeapBytes() - before;
            nudgeHeld = static_cast<double>(p.History.StepBytes(p.History.UndoPos()));
            EditWholeGrid(p.Project, 5);
            before = HeapBytes();
            p.History.RecordUndo();
            gridEdit = HeapBytes() - before;
            gridEditHeld = static_cast<double>(p.History.StepBytes(p.History.UndoPos()));
        }
        {
            TBenchProject p(side);
            const double before = HeapBytes();
            p.History.RecordUndo();
            for (int i = 1; i < kUndoSlotCount; ++i) {
                Nudge(p.Project);
                p.History.RecordUndo();
            }
            ring = HeapBytes() - before;
            ringHeld = static_cast<double>(p.History.HeldBytes());
        }
    }
    state.counters["nudge_step_bytes"] = Bytes(nudge);
    state.counters["grid_edit_step_bytes"] = Bytes(gridEdit);
    state.counters["ring_of_nudges_bytes"] = Bytes(ring);
    state.counters["nudge_step_held"] = Bytes(nudgeHeld);
    state.counters["grid_edit_step_held"] = Bytes(gridEditHeld);
    state.counters["ring_of_nudges_held"] = Bytes(ringHeld);
}
BENCHMARK(BM_UndoStepMemory)->Arg(kSide)->Arg(257)->Iterations(1)->Unit(benchmark::kMillisecond);

// A whole copy of the data an undo step held when it copied everything (prim
// grids, world points, selection, locks, line flags) into fresh containers that
// replace the previous copy: the yardstick of BM_RecordUndo.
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
    TBenchProject p(static_cast<int>(state.range(0)));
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
BENCHMARK(BM_Undo)->Arg(kSide)->Arg(257)->Unit(benchmark::kMicrosecond);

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
    return RunBenchmarksInGuiApplication(argc, argv);
}
