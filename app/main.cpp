// ORIVEN editor entry point: the units' start-up (prim cache, temporary folder,
// project and undo history), the main window with the files named on the command
// line, and the shutdown in reverse order.
#include "app/uMainFrm.h"
#include "app/uSplashFrm.h"
#include "core/uScError.h"
#include "project/uScObjects.h"
#include "sculptfiles/uScFileName.h"

#include <QApplication>
#include <QMessageBox>

#include <clocale>
#include <memory>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ORIVEN"));
    // The installed desktop entry (oriven.desktop), from which Wayland
    // compositors take the window's icon and group.
    QApplication::setDesktopFileName(QStringLiteral("oriven"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/oriven.png")));
    // Qt takes the user's locale for the C library too; files are read and
    // written with "." as decimal separator whatever it is.
    std::setlocale(LC_NUMERIC, "C");

    CreateGlobalPrims();
    try {
        CreateTempFolder();
    } catch (const TScError& e) {
        QMessageBox::critical(nullptr, QStringLiteral("ORIVEN"), QString::fromUtf8(e.what()));
        return 1;
    }
    CreateMainProject();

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
    DestroyMainProject();
    DestroyGlobalPrims();
    RemoveTempFolder();
    return rc;
}
