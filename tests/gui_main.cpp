// Entry of the GUI tests (preview and editor window): a QApplication on the
// platform the environment gives (xcb under xvfb-run), because a QOpenGLWidget
// needs a real window system; Qt's test mode keeps the real user's configuration
// out of reach.
#include <QApplication>
#include <QElapsedTimer>
#include <QLibrary>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdio>
#include <string_view>

#include <dlfcn.h>
#include <link.h>

namespace {

// Xvfb starts over whenever its last client leaves (xvfb-run does not ask it not
// to), and a test process that connects meanwhile is refused, which Qt treats as
// fatal. ctest runs one process per test, several at once, so before Qt connects
// this waits until the server takes a connection, and keeps that connection open
// until Qt has its own, so that the server cannot start over in between. libxcb
// is what Qt's xcb platform loads itself, so it is there whenever that can work.
class TDisplayHold {
public:
    TDisplayHold()
    {
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
        if (!platform.isEmpty() && platform != "xcb")
            return;
        const auto connect = reinterpret_cast<TConnect>(FXcb.resolve("xcb_connect"));
        const auto check = reinterpret_cast<TCheck>(FXcb.resolve("xcb_connection_has_error"));
        FDisconnect = reinterpret_cast<TDisconnect>(FXcb.resolve("xcb_disconnect"));
        if (!connect || !check || !FDisconnect)
            return;
        QElapsedTimer timer;
        timer.start();
        while (true) {
            FConnection = connect(nullptr, nullptr);
            if (check(FConnection) == 0 || timer.elapsed() > 20000)
                return;
            FDisconnect(FConnection);
            FConnection = nullptr;
            QThread::msleep(50);
        }
    }
    ~TDisplayHold()
    {
        if (FConnection)
            FDisconnect(FConnection);
    }
    TDisplayHold(const TDisplayHold&) = delete;
    TDisplayHold& operator=(const TDisplayHold&) = delete;

private:
    using TConnect = void* (*)(const char*, int*);
    using TCheck = int (*)(void*);
    using TDisconnect = void (*)(void*);

    QLibrary FXcb{QStringLiteral("xcb"), 1};
    TDisconnect FDisconnect = nullptr;
    void* FConnection = nullptr;
};

// Mesa unloads its driver when Qt closes the display, before the leak checker of
// the sanitizer builds looks at the heap; what the driver keeps until the end
// then shows with frames in no module, past every suppression. Keeping the
// driver (and what it loaded) mapped lets the suppressions name it.
void KeepGLDriverLoaded()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find("_dri.so") != std::string_view::npos ||
                name.find("libLLVM") != std::string_view::npos)
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (ctest's discovery) opens no window.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fprintf(stderr,
            "The GUI tests need a display with OpenGL; run them under "
            "xvfb-run -a.\n");
        return 1;
    }
    const TDisplayHold display;
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    KeepGLDriverLoaded();
    return result;
}
