/*
 * Edits the COLLADA export options of a TSettings in a modal dialog. Load copies the values into
 * the widgets, the user changes them or presses Default, and Store writes them back into a copy.
 * ExecuteColladaDlg runs these steps in that order, so a cancelled dialog leaves the caller's
 * settings untouched.
 */
#include "app/uColladaDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

TColladaDlg::TColladaDlg(QWidget* parent)
    : QDialog(parent),
      SpinEdit2(new QSpinBox(this)),
      SpinEdit1(new QSpinBox(this)),
      CheckBox1(new QCheckBox("Save lowest/low/medium/high LoD", this)),
      CheckBox3(new QCheckBox("Save Cube Phisics Shape", this)),
      UploaderNamesBox(new QCheckBox("Name LoD files for the uploader", this)),
      ComboBox1(new QComboBox(this)),
      OkButton(new QPushButton("OK", this)),
      CancelButton(new QPushButton("Cancel", this)),
      BitBtn3(new QPushButton("Default", this))
{
    setWindowTitle("Collada Option");
    // Scale takes whole numbers from 1 to 64, and a stored value outside that range is clamped by
    // the spin box when it is loaded.
    SpinEdit2->setRange(1, 64);
    SpinEdit1->setRange(0, 180);
    // The item order is the stored value: Store saves the current index as OptimizeMesh and Load
    // selects that index again, so reordering these strings changes what saved settings mean.
    ComboBox1->addItems(
        {"Not optimize vertices", "Optimize vertices - Keep UVMap", "Optimize vertices"});
    auto* form = new QFormLayout;
    form->addRow("Scale", SpinEdit2);
    form->addRow("Hard Angle", SpinEdit1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn3);
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(CheckBox1);
    layout->addWidget(CheckBox3);
    layout->addWidget(UploaderNamesBox);
    layout->addWidget(ComboBox1);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    OkButton->setDefault(true);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn3, &QPushButton::clicked, this, &TColladaDlg::SetDefault);
}

void TColladaDlg::Load(const TSettings& settings)
{
    // std::lround rounds half away from zero, so a stored 2.5 shows as 3 and 2.4 shows as 2.
    SpinEdit2->setValue(static_cast<int>(std::lround(settings.Scale)));
    SpinEdit1->setValue(static_cast<int>(std::lround(settings.HardAngle)));
    CheckBox1->setChecked(settings.SaveLOD);
    CheckBox3->setChecked(settings.SaveCubePhisics);
    UploaderNamesBox->setChecked(settings.UploaderNames);
    // An OptimizeMesh outside the three items, such as 5 or -1, selects the first item rather than
    // leaving the combo box without a choice.
    ComboBox1->setCurrentIndex(
        settings.OptimizeMesh >= 0 && settings.OptimizeMesh < ComboBox1->count()
            ? settings.OptimizeMesh
            : 0);
}

// settings is taken by value, so every field this dialog does not show passes through as it came
// in.
TSettings TColladaDlg::Store(TSettings settings) const
{
    settings.Scale = SpinEdit2->value();
    settings.HardAngle = SpinEdit1->value();
    settings.SaveLOD = CheckBox1->isChecked();
    settings.SaveCubePhisics = CheckBox3->isChecked();
    settings.UploaderNames = UploaderNamesBox->isChecked();
    settings.OptimizeMesh = ComboBox1->currentIndex();
    // "Save OBJ2" adds no file to an export; confirming this dialog always turns it off.
    settings.SaveOBJ2 = false;
    return settings;
}

// Only the widgets are reset; the settings change only if the dialog is then confirmed with OK.
void TColladaDlg::SetDefault()
{
    SpinEdit1->setValue(75);
    SpinEdit2->setValue(1);
    ComboBox1->setCurrentIndex(0);
    CheckBox1->setChecked(true);
    CheckBox3->setChecked(true);
    UploaderNamesBox->setChecked(false);
}

std::optional<TSettings> ExecuteColladaDlg(TColladaDlg& dlg, const TSettings& current)
{
    dlg.Load(current);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    // Storing into current keeps its other fields, so the result differs only in the dialog's
    // values and SaveOBJ2.
    return dlg.Store(current);
}
