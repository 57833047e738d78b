// Timing of the 3D preview with real OpenGL in an off-screen context (on Mesa's
// llvmpipe under xvfb-run): a project of 32 objects of 33 x 33 points, each with
// a 1024 x 1024 picture of its own, drawn into an 800 x 600 framebuffer.
// Every timed step ends with glFinish, so the figures include the GL work.
#include "core/uSettings.h"
#include "preview/uPreviewRenderer.h"
#include "preview/uPreviewScene.h"
#include "project/uScObjects.h"
#include "sculptfiles/uScPrimitives.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int kObjects = 32;
constexpr int kWidth = 800;
constexpr int kHeight = 600;

struct TBenchProject {
    TBenchProject()
    {
        Settings.MaxObjects = 0;
        Settings.ViewLevel = 1;
        for (int i = 0; i < kObjects; ++i) {
            const std::string name = "prim" + std::to_string(i) + ".tga";
            TStitchType type = static_cast<TStitchType>(i % 4);
            TADbl3D grid;
            MakePrimitive("32x32", type, grid);
            Prims.AddLoaded(name, type, grid);
            TScObject* obj = Project.AddObject("", name, Prims.FindByName(name), type);
            obj->Position = {-3.5 + (i % 8), -1.5 + (i / 8), 0.3 * (i % 3)};
            obj->SetScale({0.9, 0.9, 0.9});
            obj->SetRotation(QuatFromEulerDeg({7.0 * i, 11.0 * i, 13.0 * i}));
            // A picture of its own: the grid image with a band of the object's colour.
            QImage picture(1024, 1024, QImage::Format_ARGB32);
            DrawGridImage(picture, 33, 33, true);
            QPainter painter(&picture);
            painter.fillRect(0, 32 * (i % 32), 1024, 32, QColor::fromHsv(i * 11, 200, 230));
            painter.end();
            obj->Texture.Image = std::move(picture);
        }
        Project.RecomputeAll();
        Project.UpdateSelection();
    }
    TScPrims Prims;
    TScObjects Project{Prims, true};
};

// The off-screen GL context every benchmark draws in.
struct TGL {
    QOffscreenSurface Surface;
    QOpenGLContext Context;
    std::unique_ptr<QOpenGLFramebufferObject> Target;
};
TGL* gGL = nullptr;

struct TBenchPreview {
    TBenchPreview()
    {
        Scene.RebuildPreview(P.Project);
        Frame();
    }
    ~TBenchPreview() { Renderer.Release(); }
    void Frame()
    {
        Renderer.Render(Scene, kWidth, kHeight, 1.0);
        gGL->Context.functions()->glFinish();
    }
    void Update(TPreviewUpdate kind)
    {
        Scene.RequestPreviewUpdate(kind);
        Scene.ProcessPreviewUpdate(P.Project);
    }
    void UpdateAndUpload(TPreviewUpdate kind)
    {
        Update(kind);
        Renderer.Upload(Scene);
        gGL->Context.functions()->glFinish();
    }
    // Object 0 alone selected and in control-point editing.
    TScObject& EditFirst()
    {
        P.Project[0].Selected = true;
        P.Project.TogglePointEdit(0);
        P.Project.UpdateSelection();
        UpdateAndUpload(TPreviewUpdate::Selection);
        return P.Project[0];
    }

    TBenchProject P;
    TPreviewScene Scene;
    TPreviewRenderer Renderer;
};

// Kind 3 after a grid edit: every transform, mesh and texture; the pictures are
// the same as before, so no texture goes up again.
void BM_Kind3_Update(benchmark::State& state)
{
    TBenchPreview b;
    for (auto _ : state)
        b.UpdateAndUpload(TPreviewUpdate::Meshes);
    state.counters["uploads"] = b.Renderer.TextureUploads();
}
BENCHMARK(BM_Kind3_Update)->Unit(benchmark::kMillisecond);

void BM_Kind3_UpdateAndFrame(benchmark::State& state)
{
    TBenchPreview b;
    for (auto _ : state) {
        b.Update(TPreviewUpdate::Meshes);
        b.Frame();
    }
}
BENCHMARK(BM_Kind3_UpdateAndFrame)->Unit(benchmark::kMillisecond);

// The worst case: all 32 pictures are new (painted in place beforehand), so all
// are composed and uploaded with their reduced levels.
void BM_Kind3_AllPicturesNew_Update(benchmark::State& state)
{
    TBenchPreview b;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int k = 0; k < kObjects; ++k)
            b.P.Project[k].Texture.Image->setPixel(0, 0, qRgb(n & 255, k, 0));
        ++n;
        state.ResumeTiming();
        b.UpdateAndUpload(TPreviewUpdate::Meshes);
    }
}
BENCHMARK(BM_Kind3_AllPicturesNew_Update)->Unit(benchmark::kMillisecond);

// Kind 2 after a selection command in control-point editing: the active object's
// overlay changes, so its picture is composed and uploaded, and its mesh rebuilt.
void BM_Kind2_Update(benchmark::State& state)
{
    TBenchPreview b;
    TScObject& obj = b.EditFirst();
    int n = 0;
    for (auto _ : state) {
        obj.PointSelected[static_cast<std::size_t>(n % 33)][5] = (n / 33) % 2 == 0;
        ++n;
        b.UpdateAndUpload(TPreviewUpdate::Active);
    }
}
BENCHMARK(BM_Kind2_Update)->Unit(benchmark::kMillisecond);

void BM_Kind2_UpdateAndFrame(benchmark::State& state)
{
    TBenchPreview b;
    TScObject& obj = b.EditFirst();
    int n = 0;
    for (auto _ : state) {
        obj.PointSelected[static_cast<std::size_t>(n % 33)][5] = (n / 33) % 2 == 0;
        ++n;
        b.Update(TPreviewUpdate::Active);
        b.Frame();
    }
}
BENCHMARK(BM_Kind2_UpdateAndFrame)->Unit(benchmark::kMillisecond);

// Kind 0 after a lock command on vertices: only the point-edit object's picture.
void BM_Kind0_Update(benchmark::State& state)
{
    TBenchPreview b;
    TScObject& obj = b.EditFirst();
    int n = 0;
    for (auto _ : state) {
        obj.PointLocked[7][static_cast<std::size_t>(n % 33)] = (n / 33) % 2 == 0;
        ++n;
        b.UpdateAndUpload(TPreviewUpdate::Textures);
    }
}
BENCHMARK(BM_Kind0_Update)->Unit(benchmark::kMillisecond);

void BM_Kind0_UpdateAndFrame(benchmark::State& state)
{
    TBenchPreview b;
    TScObject& obj = b.EditFirst();
    int n = 0;
    for (auto _ : state) {
        obj.PointLocked[7][static_cast<std::size_t>(n % 33)] = (n / 33) % 2 == 0;
        ++n;
        b.Update(TPreviewUpdate::Textures);
        b.Frame();
    }
}
BENCHMARK(BM_Kind0_UpdateAndFrame)->Unit(benchmark::kMillisecond);

// One frame of orbiting at 800 x 600 with all 32 objects.
void BM_OrbitFrame(benchmark::State& state)
{
    TBenchPreview b;
    for (auto _ : state) {
        b.Scene.Orbit(0.7, 1.3);
        b.Frame();
    }
}
BENCHMARK(BM_OrbitFrame)->Unit(benchmark::kMillisecond);

// The part of an update without GL: composing the picture with the control-point
// overlay.
void BM_ComposeOverlay(benchmark::State& state)
{
    TBenchProject p;
    p.Project[0].Selected = true;
    p.Project[0].PointEdit = true;
    p.Project[0].PointSelected[3][3] = true;
    for (auto _ : state)
        benchmark::DoNotOptimize(ComposePreviewTexture(p.Project[0]));
}
BENCHMARK(BM_ComposeOverlay)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    TGL gl;
    gl.Surface.setFormat(QSurfaceFormat::defaultFormat());
    gl.Surface.create();
    gl.Context.setFormat(QSurfaceFormat::defaultFormat());
    if (!gl.Context.create() || !gl.Context.makeCurrent(&gl.Surface)) {
        std::fprintf(stderr, "preview_bench needs an OpenGL context: run it under xvfb-run -a.\n");
        return 1;
    }
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    gl.Target = std::make_unique<QOpenGLFramebufferObject>(kWidth, kHeight, format);
    gl.Target->bind();
    gGL = &gl;
    std::printf("GL: %s | %s\n",
        reinterpret_cast<const char*>(gl.Context.functions()->glGetString(GL_VERSION)),
        reinterpret_cast<const char*>(gl.Context.functions()->glGetString(GL_RENDERER)));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gl.Target.reset();
    gl.Context.doneCurrent();
    return 0;
}
