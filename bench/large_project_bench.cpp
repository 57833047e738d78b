// The editor window with the largest project it takes (run under xvfb-run -a with
// a 1400 x 1000 screen): 32 objects, each on its own 257 x 257 prim of a bumped
// sphere, saved once as project XML and opened in a fresh window per benchmark.
// Figures: an arrow nudge until the preview shows it, a preview frame alone,
// Ctrl+Z after a nudge, ten presses 100 ms apart, the resident memory at rest,
// what 32 undo steps of nudges hold, and the save -> open round trip in the window
// and through oriven-cli.
//
// The memory counters are the process's: run a memory benchmark alone
// (--benchmark_filter=RestRss/preview:1) so that no earlier benchmark's freed but
// kept memory counts.
#include "app/uCentreView.h"
#include "app/uMainActions.h"
#include "app/uMainFrm.h"
#include "core/uScReport.h"
#include "core/uSettings.h"
#include "preview/uPreviewWidget.h"
#include "project/uScObjects.h"
#include "project/uScProjectXml.h"
#include "project/uTextureCache.h"
#include "sculptfiles/uScFileIO.h"
#include "sculptfiles/uScFileName.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kObjects = 32;
constexpr int kSide = 257;
// Opening the project with the preview shown takes seconds on the software renderer.
constexpr qint64 kPatienceMs = 300000;

QTemporaryDir* gDir = nullptr;
// Where the project and its maps are made (--keep_project=DIR: kept after the run).
QString gProjectDir;

// Waits (handling events) until done() holds; false after kPatienceMs.
template <class TDone>
bool Until(TDone&& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > kPatienceMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

double Ms(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// A line of /proc/self/status ("VmRSS:", "VmHWM:") in MiB.
double StatusMiB(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == field) {
            double kib = 0;
            status >> kib;
            return kib / 1024.0;
        }
    }
    return -1;
}

// What the process has allocated and not freed, in MiB (freed memory malloc keeps
// hides in the resident size).
double HeapMiB()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// Object i's prim: a sphere with bumps whose count, height and phase differ from
// every other object's, so that no two grids (or meshes built from them) agree.
TADbl3D BumpedSphere(int i)
{
    const int bumpsAround = 3 + i % 5, bumpsDown = 2 + (i / 5) % 4;
    const double height = 0.05 + 0.01 * (i % 7), phase = 0.37 * i;
    TADbl3D g;
    NewGrid(g, kSide, kSide);
    for (int r = 0; r < kSide; ++r)
        for (int c = 0; c < kSide; ++c) {
            const double u = 2 * M_PI * c / (kSide - 1), v = M_PI * r / (kSide - 1);
            const double radius =
                0.45 * (1 + height * std::sin(bumpsAround * u + phase) * std::sin(bumpsDown * v));
            g[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = {
                radius * std::sin(v) * std::cos(u), radius * std::sin(v) * std::sin(u),
                radius * std::cos(v)};
        }
    return g;
}

// The project file: the 32 sculpt maps written to the temporary folder, each the
// prim of one object, the objects in an 8 x 4 block facing the front. Made once.
QString LargeProject()
{
    static QString file;
    if (!file.isEmpty())
        return file;
    TScPrims prims;
    TScObjects project(prims, false);
    for (int i = 0; i < kObjects; ++i) {
        const TADbl3D grid = BumpedSphere(i);
        const std::string map = SaveSculptImage(
            QDir(gProjectDir).filePath(QStringLiteral("bumped%1.tga").arg(i)).toStdString(), grid,
            64, true);
        prims.AddLoaded(map, stSphere, grid);
        TScObject* obj = project.AddObject("", map, prims.FindByName(map), stSphere);
        obj->Position = {-3.3 + 0.95 * (i % 8), 0.0, 1.4 - 0.95 * (i / 8)};
    }
    project.RecomputeAll();
    const QString name = QDir(gProjectDir).filePath(QStringLiteral("large.xml"));
    const TScWriteResult saved = SaveXmlProject(project, name.toStdString());
    if (saved.Ok())
        file = name;
    return file;
}

class TRecorder final : public TScReporter {
public:
    void ShowMessage(const std::string& text) override { Messages.push_back(text); }
    void ShowWarnings(const std::string& text) override { Messages.push_back(text); }
    void Beep() override { }
    std::vector<std::string> Messages;
};

// A fresh program state and a shown window with the preview shown or hidden,
// whose messages are recorded instead of shown, and which counts the preview
// updates it performs (and the time they take) and the frames the preview draws.
class TWindow {
public:
    explicit TWindow(bool preview)
    {
        Settings = TSettings();
        SetSettingsFile(gDir->filePath("ORIVEN1.ini").toStdString());
        CreateTempFolder();
        Settings.PreViewVisible = preview;
        Frm = std::make_unique<TMainFrm>();
        SetReporter(&Recorder);
        Clock.start();
        QObject::connect(Frm->Preview(), &TPreviewWidget::FrameSwapped, [this] {
            ++Swaps;
            SwapAt = Ms(Clock);
        });
        TScDocument& doc = Frm->Doc();
        doc.ProcessPreview = [this, process = doc.ProcessPreview](TPreviewUpdate kind) {
            ProcessStartAt = Ms(Clock);
            process(kind);
            ProcessEndAt = Ms(Clock);
            ++Processed;
            SwapsAtProcess = Swaps;
        };
        Frm->show();
        Until([this] { return Swaps > 0 || !PreviewShown(); });
        WaitIdle();
    }
    ~TWindow()
    {
        Frm.reset();
        SetReporter(nullptr);
        ForgetTextureCaches();
        RemoveTempFolder();
        SetSettingsFile("");
    }
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;

    TScDocument& Doc() const { return Frm->Doc(); }
    TScObjects& Project() const { return Frm->Doc().Project(); }
    bool PreviewShown() const { return Frm->Preview()->isVisible(); }

    // Nothing waits for the idle pass and, with the preview shown, the frame after
    // the last preview update has been drawn (a frame still to come would be timed
    // with the next input).
    bool Idle() const
    {
        const TScDocument& doc = Frm->Doc();
        return !doc.ChangePending() && doc.PendingPreview() == TPreviewUpdate::None &&
            !doc.Busy() && !doc.IdlePending() && (!PreviewShown() || Swaps > SwapsAtProcess);
    }
    void WaitIdle()
    {
        Until([this] { return Idle(); });
    }
    // Until a preview update after the first `before` has been performed and, with
    // the preview shown, a frame drawn after it.
    bool WaitShown(int before)
    {
        return Until(
            [&] { return Processed > before && (!PreviewShown() || Swaps > SwapsAtProcess); });
    }
    // Opens file as the command line or File > Open does, until the preview shows
    // it and its first undo step is recorded; false unless all objects came without
    // a message.
    bool Open(const QString& file)
    {
        const int before = Processed;
        Frm->OpenFiles({file});
        const bool shown = WaitShown(before);
        WaitIdle();
        return shown && Project().Count() == kObjects && Recorder.Messages.empty();
    }
    bool Trigger(const char* action)
    {
        QAction* a = Frm->Actions().Action(QString::fromLatin1(action));
        if (!a || !a->isEnabled())
            return false;
        a->trigger();
        return true;
    }
    // Opens the project and selects every object, with the pointer over the 2D view
    // (keys act only there).
    bool OpenAndSelectAll()
    {
        if (!Open(LargeProject()) || !Trigger("EditSelectAll"))
            return false;
        WaitIdle();
        QWidget* image = Frm->Centre()->Image();
        QCursor::setPos(image->mapToGlobal(image->rect().center()));
        return Until([&] { return image->rect().contains(image->mapFromGlobal(QCursor::pos())); });
    }
    // A key pressed and released where the window has the focus.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : Frm.get();
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(target, &release);
    }
    // How far the first object stands from where, in arrow steps ("Grid Width").
    double StepsFrom(const TDbl3D& where) const
    {
        const TDbl3D& p = Project()[0].Position;
        return std::hypot(p[0] - where[0], p[1] - where[1], p[2] - where[2]) / Settings.GridWidth;
    }

    std::unique_ptr<TMainFrm> Frm;
    TRecorder Recorder;
    // Times since the window was made (ms): of the last preview update's start and
    // end, and of the last frame drawn.
    QElapsedTimer Clock;
    double ProcessStartAt = 0, ProcessEndAt = 0, SwapAt = 0;
    int Swaps = 0;
    int Processed = 0;
    int SwapsAtProcess = 0;
};

// The time of the first paint of a widget after Arm.
class TPaintClock final : public QObject {
public:
    explicit TPaintClock(QWidget* widget) : FWidget(widget) { widget->installEventFilter(this); }
    ~TPaintClock() override { FWidget->removeEventFilter(this); }
    TPaintClock(const TPaintClock&) = delete;
    TPaintClock& operator=(const TPaintClock&) = delete;
    void Arm(const QElapsedTimer& since)
    {
        FSince = &since;
        Ms = -1;
    }
    bool Painted() const { return Ms >= 0; }
    double Ms = -1;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && FSince && Ms < 0)
            Ms = ::Ms(*FSince);
        return false;
    }

private:
    QWidget* FWidget;
    const QElapsedTimer* FSince = nullptr;
};

// Where the time from an input until the preview shows it goes: until the preview
// update starts (the idle pass, the 2D view drawn before it, and any preview frame
// drawn in between, counted by frames_before_update), the update itself, and from
// its end until the frame after it is drawn (preview shown only).
struct TBreakdown {
    double ToUpdate = 0, Update = 0, Frame = 0, FramesBefore = 0;
    void Add(const TWindow& w, double inputAt, int swapsAtInput)
    {
        ToUpdate += w.ProcessStartAt - inputAt;
        FramesBefore += w.SwapsAtProcess - swapsAtInput;
        Update += w.ProcessEndAt - w.ProcessStartAt;
        if (w.PreviewShown())
            Frame += w.SwapAt - w.ProcessEndAt;
    }
    void Report(benchmark::State& state) const
    {
        const double n = static_cast<double>(state.iterations());
        state.counters["to_update_ms"] = ToUpdate / n;
        state.counters["update_ms"] = Update / n;
        state.counters["frame_ms"] = Frame / n;
        state.counters["frames_before_update"] = FramesBefore / n;
    }
};

// A Right press over the 2D view with every object selected, until the preview has
// performed its update and drawn a frame after it (with the preview hidden: until
// the update is performed). The undo step is recorded between iterations.
void BM_NudgeToPreview(benchmark::State& state)
{
    TWindow w(state.range(0) != 0);
    if (!w.OpenAndSelectAll()) {
        state.SkipWithError("the project did not open");
        return;
    }
    const TDbl3D start = w.Project()[0].Position;
    TBreakdown breakdown;
    for (auto _ : state) {
        const int before = w.Processed;
        QElapsedTimer timer;
        timer.start();
        const double inputAt = Ms(w.Clock);
        const int swapsAtInput = w.Swaps;
        w.Key(Qt::Key_Right);
        if (!w.WaitShown(before)) {
            state.SkipWithError("the preview did not show the nudge");
            return;
        }
        state.SetIterationTime(Ms(timer) / 1000);
        breakdown.Add(w, inputAt, swapsAtInput);
        w.WaitIdle();
    }
    breakdown.Report(state);
    state.counters["steps_moved"] = w.StepsFrom(start);
}
BENCHMARK(BM_NudgeToPreview)
    ->ArgName("preview")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// A frame of the preview with nothing changed (as an orbit step draws one): the
// floor under every figure above that waits for the preview.
void BM_PreviewFrameAtRest(benchmark::State& state)
{
    TWindow w(true);
    if (!w.OpenAndSelectAll()) {
        state.SkipWithError("the project did not open");
        return;
    }
    for (auto _ : state) {
        const int before = w.Swaps;
        QElapsedTimer timer;
        timer.start();
        w.Frm->Preview()->RequestFrame();
        if (!Until([&] { return w.Swaps > before; })) {
            state.SkipWithError("no frame was drawn");
            return;
        }
        state.SetIterationTime(Ms(timer) / 1000);
    }
}
BENCHMARK(BM_PreviewFrameAtRest)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Edit > Undo (Ctrl+Z's action) after a nudge of every object: the time is until
// the preview shows the undone project (with the preview hidden: until its update
// is performed); view_ms until the 2D view paints it.
void BM_UndoAfterNudge(benchmark::State& state)
{
    TWindow w(state.range(0) != 0);
    if (!w.OpenAndSelectAll()) {
        state.SkipWithError("the project did not open");
        return;
    }
    TPaintClock view(w.Frm->Centre()->Image());
    double viewMs = 0;
    TBreakdown breakdown;
    for (auto _ : state) {
        const TDbl3D before = w.Project()[0].Position;
        w.Key(Qt::Key_Right);
        w.WaitIdle();
        const int processed = w.Processed;
        QElapsedTimer timer;
        timer.start();
        const double inputAt = Ms(w.Clock);
        const int swapsAtInput = w.Swaps;
        view.Arm(timer);
        if (!w.Trigger("EditUndo")) {
            state.SkipWithError("Undo is not enabled after the nudge");
            return;
        }
        if (!w.WaitShown(processed) || !Until([&] { return view.Painted(); })) {
            state.SkipWithError("the undo was not shown");
            return;
        }
        state.SetIterationTime(Ms(timer) / 1000);
        viewMs += view.Ms;
        breakdown.Add(w, inputAt, swapsAtInput);
        if (w.Project()[0].Position != before) {
            state.SkipWithError("the undo did not restore the position");
            return;
        }
        w.WaitIdle();
    }
    state.counters["view_ms"] = viewMs / static_cast<double>(state.iterations());
    breakdown.Report(state);
}
BENCHMARK(BM_UndoAfterNudge)
    ->ArgName("preview")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Ten Right presses 100 ms apart, as a user types them, with the preview shown:
// the presses come from another thread's clock and reach the window whenever it
// next handles events, as a windowing system's queued key events do. The time is
// from the first press until the window is idle with every step shown; the
// counter steps_moved says how far the selection went (10 when no key is lost).
void BM_TenPressesApart(benchmark::State& state)
{
    TWindow w(true);
    if (!w.OpenAndSelectAll()) {
        state.SkipWithError("the project did not open");
        return;
    }
    constexpr int kPresses = 10;
    double steps = 0;
    for (auto _ : state) {
        const TDbl3D start = w.Project()[0].Position;
        std::atomic<int> delivered{0};
        QElapsedTimer timer;
        timer.start();
        std::thread clock([&] {
            const auto first = std::chrono::steady_clock::now();
            for (int k = 0; k < kPresses; ++k) {
                std::this_thread::sleep_until(first + std::chrono::milliseconds(100 * k));
                QMetaObject::invokeMethod(
                    qApp,
                    [&] {
                        w.Key(Qt::Key_Right);
                        ++delivered;
                    },
                    Qt::QueuedConnection);
            }
        });
        const bool all = Until([&] { return delivered == kPresses; });
        clock.join();
        if (!all) {
            state.SkipWithError("the presses were not delivered");
            return;
        }
        // Keys kept while the window was busy are replayed after it; wait until a
        // round of events moves nothing more.
        double moved = -1;
        while (moved != w.StepsFrom(start)) {
            moved = w.StepsFrom(start);
            w.WaitIdle();
            QCoreApplication::processEvents();
            w.WaitIdle();
        }
        state.SetIterationTime(Ms(timer) / 1000);
        steps = moved;
    }
    state.counters["presses"] = kPresses;
    state.counters["steps_moved"] = steps;
}
BENCHMARK(BM_TenPressesApart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The resident memory of the window at rest: before opening, after opening the
// project and letting the preview draw it, and (preview shown) after the user
// hides the preview.
void BM_RestRss(benchmark::State& state)
{
    const bool preview = state.range(0) != 0;
    const QString file = LargeProject();
    for (auto _ : state) {
        TWindow w(preview);
        state.counters["rss_empty_MiB"] = StatusMiB("VmRSS:");
        if (!w.Open(file)) {
            state.SkipWithError("the project did not open");
            return;
        }
        state.counters["rss_MiB"] = StatusMiB("VmRSS:");
        state.counters["heap_MiB"] = HeapMiB();
        state.counters["peak_rss_MiB"] = StatusMiB("VmHWM:");
        if (preview) {
            w.Trigger("ActWindowPreview");
            if (!Until([&] { return !w.PreviewShown(); })) {
                state.SkipWithError("the preview did not hide");
                return;
            }
            w.WaitIdle();
            state.counters["rss_hidden_after_MiB"] = StatusMiB("VmRSS:");
        }
    }
}
BENCHMARK(BM_RestRss)
    ->ArgName("preview")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// 32 nudges of every object, each recorded as an undo step (the preview hidden, to
// keep the run short): the growth of what the history holds by its own count, of
// the heap (after the first nudge and after all) and of the resident memory, and
// the last step's own bytes.
void BM_UndoMemoryOf32Nudges(benchmark::State& state)
{
    for (auto _ : state) {
        TWindow w(false);
        if (!w.OpenAndSelectAll()) {
            state.SkipWithError("the project did not open");
            return;
        }
        const TScUndo& history = w.Doc().History();
        const double held = static_cast<double>(history.HeldBytes());
        const double heap = HeapMiB(), rss = StatusMiB("VmRSS:");
        const TDbl3D start = w.Project()[0].Position;
        int recorded = 0;
        double firstHeap = 0;
        for (int i = 0; i < kUndoSlotCount; ++i) {
            const int pos = history.UndoPos();
            w.Key(Qt::Key_Right);
            w.WaitIdle();
            recorded += history.UndoPos() != pos;
            if (i == 0)
                firstHeap = HeapMiB() - heap;
        }
        if (recorded != kUndoSlotCount) {
            state.SkipWithError("not every nudge was recorded");
            return;
        }
        constexpr double kMiB = 1024.0 * 1024.0;
        state.counters["held_MiB"] = static_cast<double>(history.HeldBytes()) / kMiB;
        state.counters["held_growth_MiB"] =
            (static_cast<double>(history.HeldBytes()) - held) / kMiB;
        state.counters["last_step_KiB"] =
            static_cast<double>(history.StepBytes(history.UndoPos())) / 1024.0;
        state.counters["heap_growth_MiB"] = HeapMiB() - heap;
        state.counters["heap_growth_first_MiB"] = firstHeap;
        state.counters["rss_growth_MiB"] = StatusMiB("VmRSS:") - rss;
        state.counters["steps_moved"] = w.StepsFrom(start);
    }
}
BENCHMARK(BM_UndoMemoryOf32Nudges)->Unit(benchmark::kMillisecond)->Iterations(1);

// The largest difference between the grids of two projects with the same prims.
double LargestGridError(const TScObjects& a, const TScObjects& b)
{
    double largest = 0;
    for (int i = 0; i < a.Count() && i < b.Count(); ++i) {
        const TADbl3D& ga = a[i].Prim().Grid;
        const TADbl3D& gb = b[i].Prim().Grid;
        if (ga.size() != gb.size())
            return INFINITY;
        for (std::size_t r = 0; r < ga.size(); ++r) {
            if (ga[r].size() != gb[r].size())
                return INFINITY;
            for (std::size_t c = 0; c < ga[r].size(); ++c)
                for (int k = 0; k < 3; ++k)
                    largest = std::max(largest, std::abs(ga[r][c][k] - gb[r][c][k]));
        }
    }
    return largest;
}

// File > Save Project as ORIVEN XML of the opened project (the dialog answered as
// a user types a name), then opening what was saved, until the preview (hidden)
// has been updated. The project must come back whole: 32 objects, every grid within
// the file's eight decimals.
void BM_SaveOpenRoundTrip_Window(benchmark::State& state)
{
    for (auto _ : state) {
        TWindow w(false);
        if (!w.Open(LargeProject())) {
            state.SkipWithError("the project did not open");
            return;
        }
        TScPrims keptPrims;
        TScObjects kept(keptPrims, false);
        kept.CopyFrom(w.Project());
        const QString typed = gDir->filePath(QStringLiteral("saved"));
        // An existing file would move the save to a numbered name, with a warning.
        QFile::remove(typed + QStringLiteral(".xml"));
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            answer.stop();
            dialog->selectNameFilter(QStringLiteral("ORIVEN XML File (*.xml)"));
            if (auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                field->setText(typed);
            else
                dialog->selectFile(typed);
            static_cast<QDialog*>(dialog)->accept();
        });
        answer.start();
        QElapsedTimer timer;
        timer.start();
        const bool saved = w.Frm->SaveProject();
        const double saveMs = Ms(timer);
        const QString file = w.Doc().FileName();
        if (!saved || file.isEmpty() || !w.Recorder.Messages.empty()) {
            state.SkipWithError(("the project was not saved: " +
                (w.Recorder.Messages.empty() ? file.toStdString() : w.Recorder.Messages[0]))
                                    .c_str());
            return;
        }
        timer.restart();
        // An open of the file the window shows reads it again.
        if (!w.Open(file)) {
            state.SkipWithError(w.Recorder.Messages.empty() ? "the saved project did not open"
                                                            : w.Recorder.Messages[0].c_str());
            return;
        }
        const double openMs = Ms(timer);
        const double error = LargestGridError(kept, w.Project());
        if (!(error <= 5.000001e-9)) {
            state.SkipWithError("the project did not come back whole");
            return;
        }
        state.counters["save_s"] = saveMs / 1000;
        state.counters["open_s"] = openMs / 1000;
        state.counters["file_MB"] = static_cast<double>(QFileInfo(file).size()) / 1e6;
        state.counters["objects"] = w.Project().Count();
        state.counters["largest_error"] = error;
    }
}
BENCHMARK(BM_SaveOpenRoundTrip_Window)->Unit(benchmark::kSecond)->Iterations(1);

#ifdef ORIVEN_CLI
// The same project through oriven-cli: "project" reads it and writes a copy,
// "info" reads the copy and lists its objects.
void BM_SaveOpenRoundTrip_Cli(benchmark::State& state)
{
    const QString file = LargeProject();
    const QString settings = gDir->filePath(QStringLiteral("cli.ini"));
    const QString copy = gDir->filePath(QStringLiteral("cli_copy.xml"));
    // The default settings, not the user's.
    if (QFile empty(settings); !empty.open(QIODevice::WriteOnly)) {
        state.SkipWithError("no settings file for oriven-cli");
        return;
    }
    std::string error;
    auto run = [&](const QStringList& args, QByteArray* out) {
        QProcess cli;
        cli.start(QStringLiteral(ORIVEN_CLI), QStringList{"--settings", settings} + args);
        const bool ok = cli.waitForFinished(static_cast<int>(kPatienceMs)) &&
            cli.exitStatus() == QProcess::NormalExit && cli.exitCode() == 0;
        error = cli.readAllStandardError().toStdString();
        if (out)
            *out = cli.readAllStandardOutput();
        return ok;
    };
    for (auto _ : state) {
        QFile::remove(copy);
        QElapsedTimer timer;
        timer.start();
        if (!run({"project", "--overwrite", file, copy}, nullptr)) {
            state.SkipWithError(("oriven-cli project failed: " + error).c_str());
            return;
        }
        const double projectMs = Ms(timer);
        timer.restart();
        QByteArray info;
        if (!run({"info", copy}, &info)) {
            state.SkipWithError(("oriven-cli info could not read the copy: " + error).c_str());
            return;
        }
        const double infoMs = Ms(timer);
        const QByteArray count = QByteArrayLiteral("objects: ") + QByteArray::number(kObjects);
        if (!info.contains(count)) {
            state.SkipWithError("oriven-cli info did not list every object");
            return;
        }
        state.counters["project_s"] = projectMs / 1000;
        state.counters["info_s"] = infoMs / 1000;
        state.counters["file_MB"] = static_cast<double>(QFileInfo(copy).size()) / 1e6;
        state.counters["objects"] = kObjects;
    }
}
BENCHMARK(BM_SaveOpenRoundTrip_Cli)->Unit(benchmark::kSecond)->Iterations(1);
#endif

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    gDir = &dir;
    gProjectDir = dir.path();
    // --keep_project=DIR makes the project in DIR first, for the editor to open
    // (scripts/measure-rss).
    const std::string keep = "--keep_project=";
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).starts_with(keep)) {
            gProjectDir = QString::fromLocal8Bit(argv[i] + keep.size());
            QDir().mkpath(gProjectDir);
            std::copy(argv + i + 1, argv + argc + 1, argv + i);
            --argc;
            if (LargeProject().isEmpty()) {
                std::fprintf(
                    stderr, "the project could not be written to %s\n", qPrintable(gProjectDir));
                return 1;
            }
            std::printf("%s\n", qPrintable(LargeProject()));
            break;
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gDir = nullptr;
    return 0;
}
