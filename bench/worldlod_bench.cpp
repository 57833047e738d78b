// Switching the preview between the editor's view and the world's levels of
// detail: the meshes of 32 objects of 33 x 33 points rebuilt from the grids the
// viewer samples (no OpenGL; the upload is the preview benchmark's business).
#include "core/uSettings.h"
#include "preview/uPreviewScene.h"
#include "project/uScObjects.h"
#include "sculptfiles/uScPrimitives.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kObjects = 32;

struct TBenchProject {
    TBenchProject()
    {
        Settings.MaxObjects = 0;
        Settings.ViewLevel = 1;
        Settings.TgaSize = 64;
        for (int i = 0; i < kObjects; ++i) {
            const std::string name = "prim" + std::to_string(i) + ".tga";
            TStitchType type = static_cast<TStitchType>(i % 4);
            TADbl3D grid;
            MakePrimitive("32x32", type, grid);
            Prims.AddLoaded(name, type, grid);
            Project.AddObject("", name, Prims.FindByName(name), type);
        }
        Scene.RebuildPreview(Project);
    }
    TScPrims Prims;
    TScObjects Project{Prims, false};
    TPreviewScene Scene;
};

// range(0): -1 the editor's view, 0 ... 3 Lowest ... High.
void BM_SwitchLevelMeshes(benchmark::State& state)
{
    static TBenchProject bench;
    const int level = static_cast<int>(state.range(0));
    for (auto _ : state) {
        bench.Scene.WorldLod =
            level < 0 ? std::nullopt : std::optional<TWorldLod>(static_cast<TWorldLod>(level));
        for (int k = 0; k < kObjects; ++k)
            bench.Scene.BuildPreviewMesh(bench.Project, k);
        benchmark::DoNotOptimize(bench.Scene.Form(kObjects - 1).Vertices.data());
    }
}
BENCHMARK(BM_SwitchLevelMeshes)->DenseRange(-1, 3)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Composing the objects' pictures needs a GUI application; no window is shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
