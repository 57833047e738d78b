/*
 * Builds the start-up recovery dialog from the copies it is given and turns the button pressed
 * into a choice. With one copy, the label describes that copy and the list is hidden. With
 * several, the list shows one row per copy in the given order, and the first row is selected. Each
 * button stores its answer and accepts the dialog, and Choice pairs that answer with the current
 * row's index.
 */
#include "app/uRecoveryDlg.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString TimeText(const QDateTime& time)
{
    return QLocale::system().toString(time, QLocale::ShortFormat);
}

QString StateText(const TRecoveryCopy& copy)
{
    return copy.Modified ? QStringLiteral("unsaved changes") : QStringLiteral("saved");
}

} // namespace

QString RecoveryCopyTitle(const TRecoveryCopy& copy)
{
    if (copy.ProjectFile.isEmpty())
        return QStringLiteral("a new project (never saved)");
    const QFileInfo file(copy.ProjectFile);
    // For example, "/work/p.xml" gives "p.xml in /work", with the folder in the platform's
    // separators.
    return QStringLiteral("%1 in %2").arg(file.fileName(), QDir::toNativeSeparators(file.path()));
}

TRecoveryDlg::TRecoveryDlg(const std::vector<TRecoveryCopy>& copies, QWidget* parent)
    : QDialog(parent),
      Text(new QLabel(this)),
      List(new QTreeWidget(this)),
      RecoverButton(new QPushButton(QStringLiteral("&Recover"), this)),
      DiscardButton(new QPushButton(QStringLiteral("&Discard"), this)),
      LaterButton(new QPushButton(QStringLiteral("&Later"), this))
{
    setObjectName(QStringLiteral("RecoveryDlg"));
    setWindowTitle(QStringLiteral("ORIVEN - Recover Work"));
    Text->setWordWrap(true);
    Text->setTextFormat(Qt::PlainText);
    const int count = static_cast<int>(copies.size());
    if (count == 1) {
        const TRecoveryCopy& c = copies.front();
        Text->setText(QStringLiteral("ORIVEN ended before the project was saved. A recovery copy "
                                     "of it was kept:\n\n%1\ntaken %2, %3 object(s), %4.\n\n"
                                     "Recover it, discard it, or keep it for the next start?")
                          .arg(RecoveryCopyTitle(c), TimeText(c.Time))
                          .arg(c.Objects)
                          .arg(StateText(c)));
        // The hidden list is still filled and its first row made current, so Choice reports index
        // 0 for the single copy.
        List->hide();
    } else {
        Text->setText(QStringLiteral("ORIVEN ended before these projects were saved. Choose the "
                                     "copy to recover or discard; the others are kept for the "
                                     "next start. \"Later\" keeps them all."));
    }
    List->setObjectName(QStringLiteral("RecoveryList"));
    List->setRootIsDecorated(false);
    List->setUniformRowHeights(true);
    List->setHeaderLabels({QStringLiteral("Time"), QStringLiteral("Project"),
        QStringLiteral("Objects"), QStringLiteral("State")});
    for (const TRecoveryCopy& c : copies)
        new QTreeWidgetItem(List,
            {TimeText(c.Time),
                c.ProjectFile.isEmpty() ? QStringLiteral("(new project)")
                                        : QDir::toNativeSeparators(c.ProjectFile),
                QString::number(c.Objects), StateText(c)});
    for (int column = 0; column < List->columnCount(); ++column)
        List->resizeColumnToContents(column);
    // Choice then has a current row even if the user never clicks one. With no copies,
    // topLevelItem(0) is null and Choice falls back to index 0.
    List->setCurrentItem(List->topLevelItem(0));
    // The width is the header's length plus 8, capped at 900, so that long project paths cannot
    // widen the dialog past 900 pixels.
    List->setMinimumWidth(std::min(900, List->header()->length() + 8));
    // A double-click also makes that row current, so it recovers the row that was double-clicked.
    connect(List, &QTreeWidget::itemDoubleClicked, RecoverButton, &QPushButton::click);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RecoverButton);
    buttons->addWidget(DiscardButton);
    buttons->addWidget(LaterButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Text);
    layout->addWidget(List, 1);
    layout->addLayout(buttons);
    Text->setMinimumWidth(420);

    RecoverButton->setDefault(true);
    RecoverButton->setFocus();
    // All three buttons accept the dialog, so only Escape or closing the window leaves it
    // rejected.
    auto answer = [this](TRecoveryAnswer a) {
        FAnswer = a;
        accept();
    };
    connect(
        RecoverButton, &QPushButton::clicked, this, [answer] { answer(TRecoveryAnswer::Recover); });
    connect(
        DiscardButton, &QPushButton::clicked, this, [answer] { answer(TRecoveryAnswer::Discard); });
    connect(LaterButton, &QPushButton::clicked, this, [answer] { answer(TRecoveryAnswer::Later); });
}

TRecoveryChoice TRecoveryDlg::Choice() const
{
    // A rejected dialog counts as Later, whatever FAnswer holds.
    if (result() != QDialog::Accepted)
        return {TRecoveryAnswer::Later, 0};
    QTreeWidgetItem* item = List->currentItem();
    return {FAnswer, item ? List->indexOfTopLevelItem(item) : 0};
}
