// "Bitmap Tool": steps the selected control points of the active object by
// "Step:" channel units along one axis, or sets the single selected point to
// the channel values of the X, Y and Z edits.
#pragma once

#include <QWidget>

#include <array>

class QAbstractButton;
class QLabel;
class QPushButton;
class QToolButton;
class TBMDSpinEdit;
class TScDocument;
class TScObjects;

class TBitmapToolPanel : public QWidget {
    Q_OBJECT
public:
    explicit TBitmapToolPanel(QWidget* parent = nullptr);
    // Follows doc: refreshed after every change of the grid, the selection or the tab.
    explicit TBitmapToolPanel(TScDocument& doc, QWidget* parent = nullptr);

    // With a selected layer row, u := Active exists and is not Locked and
    // n := Active's SelPointCount; else u := false, n := 0. Step and the six
    // buttons are enabled iff n > 0 and u, the X/Y/Z edits and "Update" iff
    // n = 1 and u. With n = 1 the edits show the selected point as channel
    // values c * 128 + 127 (not rounded), otherwise 127.
    void Refresh(bool hasSelectedRow, const TScObjects& project);
    double Step() const;
    // axis 0..2, sign +1 up / -1 down; nullptr otherwise.
    QAbstractButton* StepButton(int axis, int sign) const;
    QAbstractButton* UpdateButton() const;
    TBMDSpinEdit* StepEdit() const { return FStep; }
    QLabel* StepLabel() const { return FStepLabel; }
    // axis 0..2: NEX, NEY, NEZ.
    TBMDSpinEdit* ValueEdit(int axis) const;

signals:
    void StepClicked(int axis, int sign);
    // The channel values 0..255 of NEX, NEY, NEZ.
    void UpdateClicked(double x, double y, double z);

private:
    QLabel* FStepLabel;
    TBMDSpinEdit* FStep;
    std::array<QToolButton*, 6> FStepButtons{}; // axis * 2, +1 for down
    std::array<TBMDSpinEdit*, 3> FValues{};
    QPushButton* FUpdate;
};
