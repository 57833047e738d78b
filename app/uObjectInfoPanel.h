// "Object Info": position, size and rotation of the first selected object that
// is neither locked nor hidden, in nine spin edits whose changes by the user
// are emitted per axis.
#pragma once

#include <QColor>
#include <QWidget>

#include <array>

class QLabel;
class TBMDSpinEdit;
class TScDocument;
class TScObjects;

// The axis colours of the panels: X red, Y lime, Z blue.
QColor AxisColour(int axis);
// "X:", "Y:" or "Z:" in its axis colour.
QLabel* AxisLabel(int axis, QWidget* parent);

class TObjectInfoPanel : public QWidget {
    Q_OBJECT
public:
    explicit TObjectInfoPanel(QWidget* parent = nullptr);
    // Follows doc: refreshed after every change of its objects or selection.
    explicit TObjectInfoPanel(TScDocument& doc, QWidget* parent = nullptr);

    // The first object in project order that is Selected, not Locked and Visible
    // supplies the values; the nine edits are enabled exactly when it exists.
    // Emits nothing.
    void Refresh(const TScObjects& project);
    // Edits 1-6 step by gridWidth, 7-9 by 360 / gridRadian degrees.
    void ApplySpinIncrements(double gridWidth, int gridRadian);
    // number 1..9 as BMDSpinEdit1..9; nullptr outside.
    TBMDSpinEdit* Edit(int number) const;

signals:
    void PositionChanged(int axis, double value);
    void SizeChanged(int axis, double value);
    void RotationChanged(double xDeg, double yDeg, double zDeg);
    // Enter was pressed in one of the edits (after its change was emitted).
    void EditReturned();

private:
    void EditChanged(int number);

    std::array<TBMDSpinEdit*, 9> FEdits{};
    // False while Refresh writes the edits, whose Change() must not reach the
    // project as if the user had typed.
    bool FReady = true;
};
