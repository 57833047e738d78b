// ORIVEN editor entry point: the temporary folder, the question about the work of
// editors that ended before saving, the main window (whose document owns the
// project) with the files named on the command line, the recovery copies while it
// runs, and the shutdown in reverse order.
#include "app/uMainFrm.h"
#include "app/uOrivenApp.h"
#include "app/uRecovery.h"
#include "app/uSplashFrm.h"
#include "core/uScError.h"
#include "project/uTextureCache.h"
#include "sculptfiles/uScFileName.h"

#include <QMessageBox>
#include <QStatusBar>

#include <clocale>
#include <memory>

int main(int argc, char** argv)
{
    TOrivenApp app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ORIVEN"));
    // The installed desktop entry (oriven.desktop), from which Wayland
    // compositors take the window's icon and group.
    QApplication::setDesktopFileName(QStringLiteral("oriven"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/oriven.png")));
    // Qt takes the user's locale for the C library too; files are read and
    // written with "." as decimal separator whatever it is.
    std::setlocale(LC_NUMERIC, "C");

    try {
        CreateTempFolder();
    } catch (const TScError& e) {
        QMessageBox::critical(nullptr, QStringLiteral("ORIVEN"), QString::fromUtf8(e.what()));
        return 1;
    }

    int rc = 0;
    {
        QStringList files = QApplication::arguments();
        files.removeFirst();
        // Before anything else, and before the command line's files are opened.
        TRecoveryStore recovery;
        const std::optional<TRecoveryCopy> recovered = AskForRecovery(recovery);
        const QPointer<TSplashFrm> splash = ShowSplash();
        TMainFrm window(files);
        TAutosave autosave(window.Doc(), recovery);
        autosave.ShowMessagesIn(window.statusBar());
        autosave.HandleEndOfSession();
        bool terminated = false;
        QObject::connect(&autosave, &TAutosave::Terminated, [&terminated](int signal) {
            terminated = true;
            QCoreApplication::exit(128 + signal);
        });
        if (recovered)
            autosave.Recover(*recovered);
        window.show();
        FinishSplash(splash, &window);
        rc = QApplication::exec();
        // The window closed: the project was saved, or its changes discarded, or
        // there were none. A signal leaves its last copy for the next start.
        if (!terminated)
            autosave.EndCleanly();
    }
    // Nothing can restore a picture any more; they go while the program's
    // libraries still stand rather than at exit.
    ForgetTextureCaches();
    RemoveTempFolder();
    return rc;
}
