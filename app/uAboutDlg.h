// The "Version Infomation" dialog: the program's version, maker and the
// libraries it is built with, with their licences.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The program's four-part version, "1.0.0.0", from the build.
QString ProgramVersion();

class TAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit TAboutDlg(QWidget* parent = nullptr);

    QLabel* ProductName; // "ORIVEN Ver." + version
    QLabel* Credits;     // one line per library
    QPushButton* OkButton;
};
