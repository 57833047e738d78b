// The splash window shown while the editor starts: one 512 x 256 picture,
// borderless and centred. It frees itself when it loses activation, and at the
// latest once the main window is on screen.
#pragma once

#include <QPointer>
#include <QSplashScreen>

class TSplashFrm : public QSplashScreen {
    Q_OBJECT
public:
    static constexpr int kWidth = 512;
    static constexpr int kHeight = 256;

    TSplashFrm();

protected:
    void changeEvent(QEvent* event) override;

private:
    bool FWasActive = false;
};

// The splash picture: the program's grid motif, name, subtitle and version.
QPixmap SplashPicture();

// Creates the splash, shows it centred on the primary screen and paints it at
// once, before the main window exists.
QPointer<TSplashFrm> ShowSplash();
// Closes splash (if it still exists) once mainWindow has been shown.
void FinishSplash(const QPointer<TSplashFrm>& splash, QWidget* mainWindow);
