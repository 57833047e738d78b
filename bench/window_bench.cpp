// Timing of the editor window as a user meets it (run under xvfb-run -a with a
// 1280 x 1024 screen): a drag frame in the real window next to the library's
// drag frame, start-up until the first painted frame, and opening a 32-object
// project whose objects each have a 1024 x 1024 JPEG texture, next to the floor
// of decoding those pictures and tiling them alone.
#include "app/uCentreView.h"
#include "app/uMainFrm.h"
#include "core/uSettings.h"
#include "preview/uPreviewWidget.h"
#include "project/uScObjects.h"
#include "project/uScProjectXml.h"
#include "project/uTextureCache.h"
#include "sculptfiles/uScFileName.h"
#include "sculptfiles/uScPrimitives.h"
#include "sculptfiles/uVCLBitmapEx.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kObjects = 32;
constexpr int kImageWidth = 1000;
constexpr int kImageHeight = 700;
constexpr int kTextureSize = 1024;

QTemporaryDir* gDir = nullptr;

// The drag benchmarks' scene: 32 spheres of 33 x 33 points in a 8 x 4 block, all
// selected, at the default zoom (the library benchmark's scene).
void AddDragObjects(TScPrims& prims, TScObjects& project)
{
    Settings.MaxObjects = 0;
    SelectSide(0);
    for (int i = 0; i < kObjects; ++i) {
        TStitchType type = stSphere;
        TADbl3D grid;
        MakePrimitive("32x32", type, grid);
        const std::string name = "sphere" + std::to_string(i);
        prims.AddLoaded(name, type, grid);
        TScObject* obj = project.AddObject(name, name, prims.FindByName(name), type);
        obj->Position = {-3.3 + 0.95 * (i % 8), 0.0, 1.4 - 0.95 * (i / 8)};
        obj->Scale = {0.9, 0.9, 0.9};
        obj->Recompute();
        obj->Selected = true;
    }
    project.UpdateSelection();
    project.UpdateFrame(true);
}

// Waits (handling events) until done() holds; false after 60 s.
template <class TDone>
bool Until(TDone&& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// A fresh program state around one window's life.
struct TProgram {
    TProgram()
    {
        Settings = TSettings();
        SetSettingsFile(gDir->filePath("ORIVEN1.ini").toStdString());
        CreateTempFolder();
    }
    ~TProgram()
    {
        ForgetTextureCaches();
        RemoveTempFolder();
    }
};

struct TShownWindow {
    explicit TShownWindow(bool preview)
    {
        Settings.PreViewVisible = preview;
        Frm = std::make_unique<TMainFrm>();
        QObject::connect(Frm->Preview(), &TPreviewWidget::FrameSwapped, [this] { ++Swaps; });
        Frm->show();
        Until([this] { return Swaps > 0 || !Frm->Preview()->isVisible(); });
        WaitIdle();
    }
    void WaitIdle()
    {
        TScDocument& doc = Frm->Doc();
        Until([&] {
            return !doc.ChangePending() && doc.PendingPreview() == TPreviewUpdate::None &&
                !doc.Busy();
        });
    }
    std::unique_ptr<TMainFrm> Frm;
    int Swaps = 0;
};

// The library's figure: one mouse move of the drag and the fast redraw.
void BM_DragFrame_Library(benchmark::State& state)
{
    Settings = TSettings();
    TScPrims prims;
    TScObjects project(prims, false);
    AddDragObjects(prims, project);
    TTsuchiEdit edit;
    edit.View.DrawTsuchi(project, kImageWidth, kImageHeight);
    const QPoint c = edit.View.ToScreen(project.FrameCentre);
    edit.MouseDown(project, TMouseButton::Left, c.x() + 8, c.y(), 0);
    if (edit.DragMode != TDragMode::Move)
        state.SkipWithError("the press did not start a move");
    int dx = 0;
    for (auto _ : state) {
        dx = (dx + 1) % 40;
        if (edit.MouseMove(project, c.x() + 8 + dx, c.y(), 0))
            edit.View.DrawTsuchiFast(project);
    }
}
BENCHMARK(BM_DragFrame_Library)->Unit(benchmark::kMillisecond);

// The same move as a mouse event delivered to the window's 2D view, until the
// view has repainted.
void BM_DragFrame_Window(benchmark::State& state)
{
    const TProgram program;
    TShownWindow w(false);
    AddDragObjects(w.Frm->Doc().Prims(), w.Frm->Doc().Project());
    w.Frm->Doc().RefreshAll();
    QWidget* image = w.Frm->Centre()->Image();
    // Grow the window until the 2D image has the library benchmark's size.
    w.Frm->resize(w.Frm->size() + QSize(kImageWidth, kImageHeight) - image->size());
    if (!Until([&] { return image->size() == QSize(kImageWidth, kImageHeight); })) {
        state.SkipWithError("the 2D view did not reach 1000 x 700");
        return;
    }
    w.Frm->Doc().RedrawView();
    w.WaitIdle();
    const QPoint c =
        w.Frm->Doc().Tsuchi.View.ToScreen(w.Frm->Doc().Project().FrameCentre) + QPoint(8, 0);
    QMouseEvent press(QEvent::MouseButtonPress, c, image->mapToGlobal(c), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(image, &press);
    if (w.Frm->Doc().Tsuchi.DragMode != TDragMode::Move)
        state.SkipWithError("the press did not start a move");
    int dx = 0;
    for (auto _ : state) {
        dx = (dx + 1) % 40;
        const QPoint p = c + QPoint(dx, 0);
        QMouseEvent move(QEvent::MouseMove, p, image->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
            Qt::NoModifier);
        QApplication::sendEvent(image, &move);
        image->repaint();
    }
    QMouseEvent release(QEvent::MouseButtonRelease, c, image->mapToGlobal(c), Qt::LeftButton,
        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(image, &release);
    w.WaitIdle();
    state.counters["image_w"] = image->width();
    state.counters["image_h"] = image->height();
}
BENCHMARK(BM_DragFrame_Window)->Unit(benchmark::kMillisecond);

// Constructing and showing the window with an empty project until the preview
// and the 2D view have painted their first frame.
void BM_StartUpToFirstFrame(benchmark::State& state)
{
    const TProgram program;
    for (auto _ : state) {
        Settings = TSettings();
        auto frm = std::make_unique<TMainFrm>();
        bool swapped = false, painted = false;
        QObject::connect(frm->Preview(), &TPreviewWidget::FrameSwapped, [&] { swapped = true; });
        struct TPaintSpy : QObject {
            bool* Flag;
            explicit TPaintSpy(bool* flag) : Flag(flag) { }
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::Paint)
                    *Flag = true;
                return false;
            }
        } spy(&painted);
        frm->Centre()->Image()->installEventFilter(&spy);
        frm->show();
        if (!Until([&] { return swapped && painted; }))
            state.SkipWithError("no first frame");
        state.PauseTiming();
        frm->Centre()->Image()->removeEventFilter(&spy);
        frm.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUpToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

// The textured project: 32 objects on the shared benchmark grids, each with a
// 1024 x 1024 JPEG of its own, saved as project XML. Made once.
QString TexturedProject()
{
    static QString file;
    if (!file.isEmpty())
        return file;
    const TProgram program;
    TScPrims prims;
    TScObjects project(prims, true);
    Settings.MaxObjects = 0;
    for (int i = 0; i < kObjects; ++i) {
        TStitchType type = stSphere;
        TADbl3D grid;
        MakePrimitive("32x32", type, grid);
        const std::string name = gDir->filePath(QStringLiteral("map%1.tga").arg(i)).toStdString();
        prims.AddLoaded(name, type, grid);
        TScObject* obj = project.AddObject("", name, prims.FindByName(name), type);
        obj->Position = {-3.5 + (i % 8), 0.0, -1.5 + (i / 8)};
        QImage picture(kTextureSize, kTextureSize, QImage::Format_RGB32);
        QPainter painter(&picture);
        QLinearGradient g(0, 0, kTextureSize, kTextureSize);
        g.setColorAt(0, QColor::fromHsv(i * 11, 200, 230));
        g.setColorAt(1, QColor::fromHsv((i * 11 + 120) % 360, 120, 90));
        painter.fillRect(picture.rect(), g);
        for (int k = 0; k < 64; ++k)
            painter.fillRect((k * 97 + i * 13) % kTextureSize, (k * 61) % kTextureSize, 40, 40,
                QColor::fromHsv((k * 23) % 360, 255, 255));
        painter.end();
        const QString texture = gDir->filePath(QStringLiteral("texture%1.jpg").arg(i));
        picture.save(texture, "JPG", 90);
        obj->Texture.TextureFile = texture.toStdString();
    }
    file = gDir->filePath(QStringLiteral("textured.xml"));
    SaveXmlProject(project, file.toStdString());
    return file;
}

// Opening the textured project in the window until every texture reached the
// preview (the rebuild performed and a frame drawn after it).
void BM_OpenTexturedProject_Window(benchmark::State& state)
{
    const QString file = TexturedProject();
    const TProgram program;
    TShownWindow w(true);
    TScDocument& doc = w.Frm->Doc();
    const auto process = doc.ProcessPreview;
    bool processed = false;
    int swapsAfter = 0;
    doc.ProcessPreview = [&](TPreviewUpdate kind) {
        process(kind);
        processed = true;
        swapsAfter = w.Swaps;
    };
    for (auto _ : state) {
        processed = false;
        w.Frm->OpenFiles({file});
        if (!Until([&] { return processed && w.Swaps > swapsAfter; }))
            state.SkipWithError("the preview did not show the project");
        state.PauseTiming();
        w.WaitIdle();
        state.ResumeTiming();
    }
    state.counters["objects"] = w.Frm->Doc().Project().Count();
    state.counters["forms"] = w.Frm->Preview()->Scene().FormCount();
}
BENCHMARK(BM_OpenTexturedProject_Window)->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor: decoding the 32 JPEGs and tiling each into its object's picture.
void BM_OpenTexturedProject_DecodeAndTileFloor(benchmark::State& state)
{
    TexturedProject();
    int iw = 0, ih = 0;
    GridImageSize(33, 33, iw, ih);
    const TTexture values;
    for (auto _ : state) {
        for (int i = 0; i < kObjects; ++i) {
            TVCLBitmapEx picture;
            picture.LoadFromFile(
                gDir->filePath(QStringLiteral("texture%1.jpg").arg(i)).toStdString());
            benchmark::DoNotOptimize(TileTexture(picture.Image, values, iw, ih));
        }
    }
    state.counters["picture_w"] = iw;
}
BENCHMARK(BM_OpenTexturedProject_DecodeAndTileFloor)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    gDir = &dir;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gDir = nullptr;
    return 0;
}
