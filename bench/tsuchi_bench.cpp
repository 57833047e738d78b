// Cost of the TSUCHI view while dragging: the fast redraw of a 1000 x 700 view with
// 32 visible 33 x 33 objects in object mode and in point mode, one mouse move of a
// 32-object selection, the two together (one drag frame), and a full redraw at
// 1920 x 1080.
#include "bench/BenchGuiMain.h"
#include "core/uSettings.h"
#include "edit/uTsuchiEdit.h"
#include "project/uScObjects.h"
#include "sculptfiles/uScPrimitives.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// 32 spheres of their own prims in 8 columns and 4 rows filling a 1000 x 700 view
// at the default zoom (128 pixels per metre); the first one is in point edit.
struct TScene {
    TScPrims Prims;
    TScObjects Project{Prims, false};
    TTsuchiEdit Edit;

    explicit TScene(bool pointMode)
    {
        Settings = TSettings();
        Settings.MaxObjects = 0;
        SelectSide(0);
        for (int i = 0; i < 32; ++i) {
            TStitchType type = stSphere;
            TADbl3D grid;
            MakePrimitive("32x32", type, grid);
            const std::string name = "sphere" + std::to_string(i);
            Prims.AddLoaded(name, type, grid);
            TScObject* obj = Project.AddObject(name, name, Prims.FindByName(name), type);
            obj->Position = {-3.3 + 0.95 * (i % 8), 0.0, 1.4 - 0.95 * (i / 8)};
            obj->Scale = {0.9, 0.9, 0.9};
            obj->Recompute();
            obj->Selected = !pointMode || i == 0;
        }
        if (pointMode) {
            TScObject& obj = Project[0];
            obj.PointEdit = true;
            obj.Scale = {5.0, 5.0, 5.0}; // fills the view: many points on screen
            obj.Position = {0.0, 0.0, 0.0};
            obj.Recompute();
            for (int r = 8; r <= 24; ++r)
                for (int c = 4; c <= 12; ++c)
                    obj.PointSelected[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] =
                        true;
            obj.UpdatePointSelection();
        }
        Project.UpdateSelection();
        Project.UpdateFrame(true);
        Edit.View.DrawTsuchi(Project, 1000, 700);
    }

    // Starts a move drag just right of the frame centre (inside the frame).
    bool StartMove()
    {
        const QPoint c = Edit.View.ToScreen(Project.FrameCentre);
        Edit.MouseDown(Project, TMouseButton::Left, c.x() + 8, c.y(), 0);
        return Edit.DragMode == TDragMode::Move;
    }
};

void BM_DrawTsuchiFast_ObjectMode(benchmark::State& state)
{
    TScene scene(false);
    for (auto _ : state) {
        scene.Edit.View.DrawTsuchiFast(scene.Project);
        benchmark::DoNotOptimize(scene.Edit.View.Image().constBits());
    }
}
BENCHMARK(BM_DrawTsuchiFast_ObjectMode)->Unit(benchmark::kMillisecond);

void BM_DrawTsuchiFast_PointMode(benchmark::State& state)
{
    TScene scene(true);
    for (auto _ : state) {
        scene.Edit.View.DrawTsuchiFast(scene.Project);
        benchmark::DoNotOptimize(scene.Edit.View.Image().constBits());
    }
}
BENCHMARK(BM_DrawTsuchiFast_PointMode)->Unit(benchmark::kMillisecond);

// The same frames on a screen of twice the density: four times the device pixels
// to fill, the lines and squares one device pixel thin.
void BM_DrawTsuchiFast_Ratio2(benchmark::State& state)
{
    TScene scene(state.range(0) != 0);
    scene.Edit.View.DrawTsuchi(scene.Project, 1000, 700, 2.0);
    for (auto _ : state) {
        scene.Edit.View.DrawTsuchiFast(scene.Project);
        benchmark::DoNotOptimize(scene.Edit.View.Image().constBits());
    }
}
BENCHMARK(BM_DrawTsuchiFast_Ratio2)
    ->ArgName("point_mode")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

void BM_MouseMove_32Objects(benchmark::State& state)
{
    TScene scene(false);
    if (!scene.StartMove())
        state.SkipWithError("the press did not start a move");
    int dx = 0;
    for (auto _ : state) {
        dx = (dx + 1) % 40;
        benchmark::DoNotOptimize(scene.Edit.MouseMove(scene.Project, 500 + dx, 350, 0));
    }
}
BENCHMARK(BM_MouseMove_32Objects)->Unit(benchmark::kMicrosecond);

// One frame of a drag as the window runs it: the move, then the fast redraw.
void BM_DragFrame_ObjectMode(benchmark::State& state)
{
    TScene scene(false);
    if (!scene.StartMove())
        state.SkipWithError("the press did not start a move");
    int dx = 0;
    for (auto _ : state) {
        dx = (dx + 1) % 40;
        if (scene.Edit.MouseMove(scene.Project, 500 + dx, 350, 0))
            scene.Edit.View.DrawTsuchiFast(scene.Project);
    }
}
BENCHMARK(BM_DragFrame_ObjectMode)->Unit(benchmark::kMillisecond);

void BM_DragFrame_PointMode(benchmark::State& state)
{
    TScene scene(true);
    if (!scene.StartMove())
        state.SkipWithError("the press did not start a move");
    int dx = 0;
    for (auto _ : state) {
        dx = (dx + 1) % 40;
        if (scene.Edit.MouseMove(scene.Project, 500 + dx, 350, 0))
            scene.Edit.View.DrawTsuchiFast(scene.Project);
    }
}
BENCHMARK(BM_DragFrame_PointMode)->Unit(benchmark::kMillisecond);

void BM_DrawTsuchi_1920x1080(benchmark::State& state)
{
    TScene scene(state.range(0) != 0);
    for (auto _ : state) {
        scene.Edit.View.DrawTsuchi(scene.Project, 1920, 1080);
        benchmark::DoNotOptimize(scene.Edit.View.Image().constBits());
    }
}
BENCHMARK(BM_DrawTsuchi_1920x1080)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("pointMode")
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksInGuiApplication(argc, argv);
}
