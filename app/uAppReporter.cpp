/*
 * Shows the reporter's three outputs with Qt: a modal information box and a modal warning box,
 * both titled ORIVEN over the stored parent, and the platform beep.
 */
#include "app/uAppReporter.h"

#include <QApplication>
#include <QMessageBox>

void TAppReporter::ShowMessage(const std::string& text)
{
    QMessageBox::information(FParent, QStringLiteral("ORIVEN"), QString::fromStdString(text));
}

void TAppReporter::ShowWarnings(const std::string& text)
{
    QMessageBox::warning(
        FParent, QStringLiteral("ORIVEN"), QString::fromStdString(text), QMessageBox::Ok);
}

void TAppReporter::Beep()
{
    QApplication::beep();
}
