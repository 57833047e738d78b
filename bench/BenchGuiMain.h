// The main function of the benchmark programs whose work draws pictures or text.
#pragma once

#include <QGuiApplication>
#include <benchmark/benchmark.h>

// QPainter (grid images, text, the views) needs a GUI application; the offscreen
// platform gives one without a display, unless the caller chose a platform.
inline int RunBenchmarksInGuiApplication(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
