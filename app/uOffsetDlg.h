// The "Offset" dialog of the grid offset command: X and Y shifts in grid steps
// and the two rotation options, enabled by the object's stitching type.
#pragma once

#include "core/uScPrim.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;

// What the dialog shows when it closes, however it is closed.
struct TOffsetChoice {
    int X = 0;
    int Y = 0;
    bool Rotate180 = false;
    bool Rotate90 = false;
};

class TOffsetDlg : public QDialog {
    Q_OBJECT
public:
    // square: the grid has as many columns as rows (the quarter turn needs it).
    TOffsetDlg(TStitchType stitchType, bool square, QWidget* parent = nullptr);
    TOffsetChoice Choice() const;

    QComboBox* ComboBox1; // "X:"
    QComboBox* ComboBox2; // "Y:"
    QCheckBox* CheckBox1; // "Rotate 180 degrees. "
    QCheckBox* CheckBox2; // "Rotate 90 degrees. "
    QPushButton* OkButton;

private:
    void ResetState();
    void RotationToggled(QCheckBox* box, QCheckBox* other, bool on);

    TStitchType FStitchType;
    bool FSquare;
};

// Shows the dialog modally for an object of stitchType and returns what it shows
// when closed.
TOffsetChoice ExecuteOffsetDlg(QWidget* parent, TStitchType stitchType, bool square);
