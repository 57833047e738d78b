/*
 * Builds the Offset dialog, whose enabled controls depend on the stitch type and on whether the
 * grid is square. ResetState returns every control to zero or unchecked and re-enables those the
 * type allows. RotationToggled keeps the two rotation boxes exclusive and disables the shifts
 * while either is checked. Choice reads the shown values, and ExecuteOffsetDlg returns them
 * however the dialog was closed.
 */
#include "app/uOffsetDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TOffsetDlg::TOffsetDlg(TStitchType stitchType, bool square, QWidget* parent)
    : QDialog(parent),
      ComboBox1(new QComboBox(this)),
      ComboBox2(new QComboBox(this)),
      CheckBox1(new QCheckBox("Rotate 180 degrees. ", this)),
      CheckBox2(new QCheckBox("Rotate 90 degrees. ", this)),
      OkButton(new QPushButton("OK", this)),
      FStitchType(stitchType),
      FSquare(square)
{
    setWindowTitle("Offset");
    // Choice parses the item text, so "-4" gives a shift of -4.
    const QStringList shifts = {"0", "1", "2", "4", "8", "16", "-1", "-2", "-4", "-8", "-16"};
    ComboBox1->addItems(shifts);
    ComboBox2->addItems(shifts);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("X:", this), 0, 0);
    grid->addWidget(ComboBox1, 0, 1);
    grid->addWidget(new QLabel("Y:", this), 1, 0);
    grid->addWidget(ComboBox2, 1, 1);
    grid->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(CheckBox1);
    layout->addWidget(CheckBox2);
    layout->addLayout(buttons);
    OkButton->setDefault(true);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CheckBox1, &QCheckBox::toggled, this,
        [this](bool on) { RotationToggled(CheckBox1, CheckBox2, on); });
    connect(CheckBox2, &QCheckBox::toggled, this,
        [this](bool on) { RotationToggled(CheckBox2, CheckBox1, on); });
    ResetState();
}

void TOffsetDlg::ResetState()
{
    for (QComboBox* list : {ComboBox1, ComboBox2}) {
        list->setCurrentIndex(0);
        list->setEnabled(false);
    }
    for (QCheckBox* box : {CheckBox1, CheckBox2}) {
        // Signals are blocked so that unchecking here does not call RotationToggled, which would
        // call ResetState again.
        const QSignalBlocker block(box);
        box->setChecked(false);
        box->setEnabled(false);
    }
    switch (FStitchType) {
    case stSphere:
    case stCylinder:
        ComboBox1->setEnabled(true);
        CheckBox1->setEnabled(true);
        break;
    case stTorus:
    case stPlane:
        ComboBox1->setEnabled(true);
        ComboBox2->setEnabled(true);
        CheckBox1->setEnabled(true);
        // The quarter turn is offered only for square grids; other stitch types enable nothing and
        // give an all-zero choice.
        CheckBox2->setEnabled(FSquare);
        break;
    default:
        break;
    }
}

void TOffsetDlg::RotationToggled(QCheckBox* box, QCheckBox* other, bool on)
{
    // Unchecking a box restores everything the stitch type allows, with the shifts back at 0.
    if (!on) {
        ResetState();
        return;
    }
    for (QComboBox* list : {ComboBox1, ComboBox2}) {
        list->setCurrentIndex(0);
        list->setEnabled(false);
    }
    // Blocked because the other box's toggled(false) would run ResetState and undo the disabling
    // above; for example, checking the 90-degree box on a square torus leaves only that box
    // enabled.
    const QSignalBlocker block(other);
    other->setChecked(false);
    other->setEnabled(false);
    box->setEnabled(true);
}

TOffsetChoice TOffsetDlg::Choice() const
{
    TOffsetChoice choice;
    choice.X = ComboBox1->currentText().toInt();
    choice.Y = ComboBox2->currentText().toInt();
    choice.Rotate180 = CheckBox1->isChecked();
    choice.Rotate90 = CheckBox2->isChecked();
    return choice;
}

TOffsetChoice ExecuteOffsetDlg(QWidget* parent, TStitchType stitchType, bool square)
{
    TOffsetDlg dlg(stitchType, square, parent);
    dlg.exec();
    return dlg.Choice();
}
