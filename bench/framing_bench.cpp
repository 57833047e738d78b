// Timing of the preview camera's framing at the top of the working range: 32
// meshes of 257 x 257 vertices (2.1 M), every one framed (Home) and one framed
// (Shift+Home). No drawing: framing reads the vertex boxes the meshes took when
// they were built.
#include "preview/uPreviewFraming.h"
#include "preview/uPreviewScene.h"
#include "project/uScObjects.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

namespace {

constexpr int kMeshes = 32;
constexpr int kSide = 257;

// The project and its preview: wavy sheets in -1 .. 1, each object placed apart.
struct TBigScene {
    TBigScene()
    {
        for (int k = 0; k < kMeshes; ++k) {
            TADbl3D grid;
            NewGrid(grid, kSide, kSide);
            for (int r = 0; r < kSide; ++r)
                for (int c = 0; c < kSide; ++c) {
                    const double x = -1.0 + 2.0 * c / (kSide - 1);
                    const double z = -1.0 + 2.0 * r / (kSide - 1);
                    grid[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = {
                        x, 0.3 * std::sin(5.0 * x + k), z};
                }
            const std::string name = "sheet" + std::to_string(k);
            Prims.AddLoaded(name, stPlane, grid);
            TScObject* obj = Project.AddObject(name, name, Prims.FindByName(name), stPlane);
            obj->Position = {(k % 8) * 3.0, 0.0, (k / 8) * 3.0};
        }
        Scene.RebuildPreview(Project);
    }
    TScPrims Prims;
    TScObjects Project{Prims, false};
    TPreviewScene Scene;
};

void BM_FrameAll_32x257(benchmark::State& state)
{
    TBigScene big;
    for (auto _ : state)
        benchmark::DoNotOptimize(FramePreviewAll(big.Scene, 300, 600));
}
BENCHMARK(BM_FrameAll_32x257)->Unit(benchmark::kMicrosecond);

void BM_FrameOne_257(benchmark::State& state)
{
    TBigScene big;
    const int one[] = {5};
    for (auto _ : state)
        benchmark::DoNotOptimize(FramePreviewForms(big.Scene, one, 300, 600));
}
BENCHMARK(BM_FrameOne_257)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
