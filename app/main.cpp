// ORIVEN editor entry point: the temporary folder, the main window (whose
// document owns the project) with the files named on the command line, and the
// shutdown in reverse order.
#include "app/uMainFrm.h"
#include "app/uOrivenApp.h"
#include "app/uSplashFrm.h"
#include "core/uScError.h"
#include "project/uTextureCache.h"
#include "sculptfiles/uScFileName.h"

#include <QMessageBox>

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
        const QPointer<TSplashFrm> splash = ShowSplash();
        TMainFrm window(files);
        window.show();
        FinishSplash(splash, &window);
        rc = QApplication::exec();
    }
    // Nothing can restore a picture any more; they go while the program's
    // libraries still stand rather than at exit.
    ForgetTextureCaches();
    RemoveTempFolder();
    return rc;
}
