// Cost of the Bitmap tab on the largest grid: the full redraw of a 257 x 257 grid
// at 1920 x 1080 (127 x 71 cells with their headers) with a selection and locks,
// and one rubber-band selection over the whole grid.
#include "bench/BenchGuiMain.h"
#include "core/uSettings.h"
#include "edit/uScBitmap.h"
#include "project/uScObjects.h"

#include <benchmark/benchmark.h>

#include <cstddef>

namespace {

constexpr int kSize = 257;

struct TScene {
    TScPrims Prims;
    TScObjects Project{Prims, false};
    TBitmapView View;

    TScene()
    {
        Settings = TSettings();
        Settings.MaxObjects = 0;
        TADbl3D grid;
        NewGrid(grid, kSize, kSize);
        for (int r = 0; r < kSize; ++r)
            for (int c = 0; c < kSize; ++c)
                grid[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = {
                    -0.99 + 1.98 * c / (kSize - 1), -0.99 + 1.98 * r / (kSize - 1), 0.25};
        Prims.AddLoaded("plane", stPlane, grid);
        TScObject* obj = Project.AddObject("plane", "plane", Prims.FindByName("plane"), stPlane);
        obj->Selected = true;
        Project.UpdateSelection();
        for (int r = 100; r < 200; ++r)
            for (int c = 0; c < 60; ++c) {
                obj->PointSelected[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = true;
                obj->PointLocked[static_cast<std::size_t>(r)][static_cast<std::size_t>(c + 30)] =
                    true;
            }
        obj->UpdatePointSelection();
        obj->ColLines[7] = false;
        obj->RowLines[250] = false;
    }
};

void BM_DrawBitmapView_257_1920x1080(benchmark::State& state)
{
    TScene scene;
    scene.View.DrawBitmapView(scene.Project, 1920, 1080);
    for (auto _ : state) {
        scene.View.DrawBitmapView(scene.Project, 1920, 1080);
        benchmark::DoNotOptimize(scene.View.Image().constBits());
    }
}
BENCHMARK(BM_DrawBitmapView_257_1920x1080)->Unit(benchmark::kMillisecond);

void BM_BitmapSelect_WholeGrid(benchmark::State& state)
{
    TScene scene;
    scene.View.DrawBitmapView(scene.Project, 1920, 1080);
    // From the first cell to far beyond the last: the release is limited to the
    // grid's last column and row, so every vertex is selected.
    const QPoint a(kBitmapCellSize + 1, kBitmapCellSize + 1);
    const QPoint b(kBitmapCellSize * (kSize + 10), kBitmapCellSize * (kSize + 10));
    bool shift = false;
    for (auto _ : state) {
        // Alternating Shift makes every pass write the whole grid (select, then
        // deselect from a selected press cell).
        benchmark::DoNotOptimize(scene.View.BitmapSelect(scene.Project, a, b, shift, false));
        shift = !shift;
    }
}
BENCHMARK(BM_BitmapSelect_WholeGrid)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksInGuiApplication(argc, argv);
}
