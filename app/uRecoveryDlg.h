// The start-up question about recovery copies: what each copy holds (when it was
// taken, the project's file, its objects) and the answer: "Recover" (the
// default), "Discard" or "Later". With several copies the user picks one in a list.
#pragma once

#include "app/uRecovery.h"

#include <QDialog>

#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;

enum class TRecoveryAnswer { Recover, Discard, Later };

struct TRecoveryChoice {
    TRecoveryAnswer Answer = TRecoveryAnswer::Later;
    int Index = 0; // the copy the answer is about
};

class TRecoveryDlg : public QDialog {
    Q_OBJECT
public:
    TRecoveryDlg(const std::vector<TRecoveryCopy>& copies, QWidget* parent = nullptr);
    // The answer given; closing the dialog otherwise is "Later".
    TRecoveryChoice Choice() const;

    QLabel* Text;
    QTreeWidget* List; // the copies, newest first (shown with more than one)
    QPushButton* RecoverButton;
    QPushButton* DiscardButton;
    QPushButton* LaterButton;

private:
    TRecoveryAnswer FAnswer = TRecoveryAnswer::Later;
};

// "Saved project.xml" / "New project" with the folder, as the dialog names a copy.
QString RecoveryCopyTitle(const TRecoveryCopy& copy);
