// Cost of the grid edits on a fully selected 257 x 257 sphere whose prim 32 objects
// share (argument 32), or one object alone (argument 1, which shows the edit's own
// share): each command with its Conform and PrimChanged, which recomputes every
// sharer, PrimChanged alone for comparison, and the heap allocations of one command
// (counted, reported as allocs per iteration; none may grow with the grid).
#include "core/uSettings.h"
#include "edit/uScEqualize.h"
#include "edit/uScGridTransform.h"
#include "edit/uScLockSelect.h"
#include "edit/uScSmooth.h"
#include "project/uScObjects.h"
#include "sculptfiles/uScPrimitives.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>

namespace {

std::atomic<long long> gAllocations{0};

} // namespace

// Every heap allocation of the process is counted, so a benchmark can report how
// many one command makes.
void* operator new(std::size_t size)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

// One 256 x 256-face sphere prim shared by objects objects; the first is Active in
// control-point mode with every vertex selected.
struct TScene {
    TScPrims Prims;
    TScObjects Project{Prims, false};

    explicit TScene(int objects)
    {
        Settings = TSettings();
        Settings.MaxObjects = 0;
        SelectSide(0);
        TStitchType type = stSphere;
        TADbl3D grid;
        MakePrimitive("256x256", type, grid);
        Prims.AddLoaded("big", type, grid);
        TScPrim* prim = Prims.FindByName("big");
        for (int i = 0; i < objects; ++i) {
            TScObject* obj = Project.AddObject("", "big", prim, type);
            obj->Position = {0.3 * i, 0.0, 0.1 * i};
            obj->SetRotation(QuatFromEulerDeg({3.0 * i, 5.0 * i, 7.0 * i}));
            obj->Recompute();
        }
        Project[0].Selected = true;
        Project[0].PointEdit = true;
        Project.UpdateSelection();
        Project[0].SelectAllPoints(true);
    }
};

void Run(benchmark::State& state, const std::function<bool(TScObjects&)>& command)
{
    TScene scene(static_cast<int>(state.range(0)));
    command(scene.Project); // warms the scratch buffers
    long long allocations = 0;
    for (auto _ : state) {
        const long long before = gAllocations.load(std::memory_order_relaxed);
        benchmark::DoNotOptimize(command(scene.Project));
        allocations += gAllocations.load(std::memory_order_relaxed) - before;
    }
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

void BM_SmoothGauss(benchmark::State& s)
{
    Run(s, [](TScObjects& p) { return SmoothActive(p, skGauss, 1.5); });
}
void BM_SmoothAverage(benchmark::State& s)
{
    Run(s, [](TScObjects& p) { return SmoothActive(p, skAverage, 1.5); });
}
void BM_SmoothHorizontal(benchmark::State& s)
{
    Run(s, [](TScObjects& p) { return SmoothActive(p, skHorizontal, 1.5); });
}
void BM_SmoothVertical(benchmark::State& s)
{
    Run(s, [](TScObjects& p) { return SmoothActive(p, skVertical, 1.5); });
}
void BM_Maximize(benchmark::State& s)
{
    Run(s, [](TScObjects& p) { return MaximizeGrid(p, false); });
}
void BM_Offset(benchmark::State& s)
{
    Run(s, [](TScObjects& p) { return OffsetGrid(p, 4, 0); });
}
void BM_Rotate180(benchmark::State& s)
{
    Run(s, [](TScObjects& p) { return RotateGrid(p, true, false); });
}
void BM_FlipHorizontal(benchmark::State& s)
{
    Run(s, [](TScObjects& p) { return FlipGrid(p, TGridSide::Horizontal, kPlaneYZ); });
}
void BM_Mirror(benchmark::State& s)
{
    Run(s, [](TScObjects& p) { return MirrorGrid(p, kPlaneXY); });
}
void BM_InsideOut(benchmark::State& s)
{
    Run(s, [](TScObjects& p) { return InsideOutGrid(p); });
}
// The whole selection is no block on a sphere (it holds the poles), so these run
// on every vertex but the poles: rows 1 .. 255, all 256 distinct columns less one,
// the largest block a sphere can have.
void BM_EqualBlock(benchmark::State& s, bool distance)
{
    TScene scene(static_cast<int>(s.range(0)));
    TScObject& obj = scene.Project[0];
    obj.SelectAllPoints(false);
    for (std::size_t r = 1; r + 1 < obj.PointSelected.size(); ++r)
        for (std::size_t c = 0; c + 2 < obj.PointSelected[r].size(); ++c)
            obj.PointSelected[r][c] = true;
    obj.UpdatePointSelection();
    if (!CanEqualize(obj)) {
        s.SkipWithError("the selection is no block");
        return;
    }
    const auto command = distance ? EqualDistanceActive : EqualIntervalsActive;
    command(scene.Project);
    long long allocations = 0;
    for (auto _ : s) {
        const long long before = gAllocations.load(std::memory_order_relaxed);
        benchmark::DoNotOptimize(command(scene.Project));
        allocations += gAllocations.load(std::memory_order_relaxed) - before;
    }
    s.counters["allocs"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
void BM_EqualIntervals(benchmark::State& s)
{
    BM_EqualBlock(s, false);
}
void BM_EqualDistance(benchmark::State& s)
{
    BM_EqualBlock(s, true);
}
void BM_SelectAllSurface(benchmark::State& s)
{
    Run(s, [](TScObjects& p) {
        return RunLockSelect(p, TLockSelectCommand::SelectAll, false, true) ==
            TLockSelectTarget::Points;
    });
}
// What every grid command above pays for the 32 sharers.
void BM_PrimChangedOnly(benchmark::State& s)
{
    Run(s, [](TScObjects& p) {
        p.PrimChanged();
        return true;
    });
}

} // namespace

BENCHMARK(BM_SmoothGauss)->Arg(1)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmoothAverage)->Arg(1)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmoothHorizontal)->Arg(1)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmoothVertical)->Arg(1)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Maximize)->Arg(1)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Offset)->Arg(1)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rotate180)->Arg(1)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlipHorizontal)->Arg(1)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mirror)->Arg(1)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsideOut)->Arg(1)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EqualIntervals)->Arg(1)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EqualDistance)->Arg(1)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectAllSurface)->Arg(1)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrimChangedOnly)->Arg(1)->Arg(32)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
