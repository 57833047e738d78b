// Makes a control accept files dropped from the desktop and tells which files
// were dropped where.
#pragma once

#include <QObject>
#include <QPoint>
#include <QStringList>

class QWidget;

class TDropDst : public QObject {
    Q_OBJECT
public:
    // Watches control (an event filter; the control is also the parent) and
    // accepts file drops from creation on.
    explicit TDropDst(QWidget* control);
    QWidget* Control() const { return FControl; }
    bool AcceptDrop() const { return FAcceptDrop; }
    void SetAcceptDrop(bool accept);

signals:
    // Full local paths in the order the drop lists them, and the drop point in
    // the control's coordinates.
    void FileDrop(const QStringList& files, const QPoint& point);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* FControl;
    bool FAcceptDrop = true;
};
