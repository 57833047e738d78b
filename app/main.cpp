// ORIVEN editor entry point. The main window and its panels grow here; for now
// the program loads the settings, shows its window and writes the settings back.
#include "core/uSettings.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    LoadSettings();
    QMainWindow window;
    window.setWindowTitle("ORIVEN");
    window.resize(1000, 700);
    if (Settings.MaximizedWindow)
        window.showMaximized();
    else
        window.show();
    const int rc = app.exec();
    SaveSettings(window.isMaximized());
    return rc;
}
