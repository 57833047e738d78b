/*
 * Paints the splash picture once into a pixmap and shows it in a borderless QSplashScreen that
 * closes in one of two ways. The first is when it loses activation after having had it. The second
 * is through FinishSplash once the main window is shown. ShowSplash runs before the main window
 * exists; it centres the splash, then repaints and processes events so the picture appears before
 * the event loop starts. Because the window deletes itself when it closes, callers hold it through
 * a QPointer, which FinishSplash tests before each use.
 */
#include "app/uSplashFrm.h"

#include "app/uAboutDlg.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

QPixmap SplashPicture()
{
    // The pixmap has exactly the window's fixed size, so the picture fills it with no scaling.
    QPixmap picture(TSplashFrm::kWidth, TSplashFrm::kHeight);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient background(0, 0, 0, TSplashFrm::kHeight);
    background.setColorAt(0, QColor(0x2b, 0x4a, 0x7a));
    background.setColorAt(1, QColor(0x10, 0x1c, 0x34));
    painter.fillRect(picture.rect(), background);
    // A faint sculpt grid across the whole picture.
    painter.setPen(QPen(QColor(255, 255, 255, 24), 1));
    // Lines start at 16 and repeat every 32 pixels: the 512-pixel width gets 16 vertical lines
    // (16, 48, …, 496) and the 256-pixel height gets 8 horizontal ones.
    for (int x = 16; x < TSplashFrm::kWidth; x += 32)
        painter.drawLine(x, 0, x, TSplashFrm::kHeight);
    for (int y = 16; y < TSplashFrm::kHeight; y += 32)
        painter.drawLine(0, y, TSplashFrm::kWidth, y);
    // The icon ends at x 208 (32 + 176), which leaves a 20-pixel gap before the text column at x
    // 228.
    painter.drawPixmap(QRect(32, 40, 176, 176), QIcon(":/oriven.png").pixmap(176, 176));

    painter.setPen(Qt::white);
    QFont title = painter.font();
    title.setPixelSize(56);
    title.setBold(true);
    painter.setFont(title);
    painter.drawText(QRect(228, 52, 270, 80), Qt::AlignLeft | Qt::AlignVCenter, "ORIVEN");
    // Copying the title font keeps its family and size settings, so bold has to be switched off
    // explicitly.
    QFont subtitle = painter.font();
    subtitle.setPixelSize(17);
    subtitle.setBold(false);
    painter.setFont(subtitle);
    painter.setPen(QColor(0xcf, 0xe4, 0xff));
    painter.drawText(QRect(228, 132, 270, 28), Qt::AlignLeft | Qt::AlignVCenter,
        "- Mulitple Sculpted Prim Editor -");
    // Starts from the non-bold subtitle font, so only the size changes.
    QFont small = painter.font();
    small.setPixelSize(13);
    painter.setFont(small);
    painter.setPen(QColor(0x9f, 0xb8, 0xd8));
    painter.drawText(
        QRect(228, 176, 270, 20), Qt::AlignLeft | Qt::AlignVCenter, "Ver." + ProgramVersion());
    painter.drawText(
        QRect(228, 196, 270, 20), Qt::AlignLeft | Qt::AlignVCenter, "The ORIVEN developers");
    // Ends painting before the pixmap is returned and copied into the splash.
    painter.end();
    return picture;
}

TSplashFrm::TSplashFrm() : QSplashScreen(SplashPicture(), Qt::FramelessWindowHint)
{
    // Any close, whether from changeEvent or FinishSplash, deletes the object, and the QPointer
    // from ShowSplash then becomes null.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kWidth, kHeight);
}

void TSplashFrm::changeEvent(QEvent* event)
{
    QSplashScreen::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    // Closing only after the splash has once been active keeps an early "inactive" change, before
    // the window is ever activated, from closing it at once.
    if (isActiveWindow())
        FWasActive = true;
    else if (FWasActive)
        close();
}

QPointer<TSplashFrm> ShowSplash()
{
    QPointer<TSplashFrm> splash = new TSplashFrm;
    // With no primary screen the splash stays at its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        splash->move(area.center() - QPoint(TSplashFrm::kWidth / 2, TSplashFrm::kHeight / 2));
    }
    splash->show();
    // repaint paints at once, and processEvents lets the window appear before building the main
    // window keeps the thread busy.
    splash->repaint();
    QApplication::processEvents();
    return splash;
}

void FinishSplash(const QPointer<TSplashFrm>& splash, QWidget* mainWindow)
{
    // The splash may already have closed itself on losing activation.
    if (!splash)
        return;
    // finish waits until mainWindow is shown before closing; with no main window the splash closes
    // immediately.
    if (mainWindow)
        splash->finish(mainWindow);
    else
        splash->close();
}
