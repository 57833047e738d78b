// The "Collada Option" dialog shown before a COLLADA export: scale, hard angle,
// levels of detail, physics shape and vertex optimisation of section "Collada".
#pragma once

#include "core/uSettings.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;

class TColladaDlg : public QDialog {
    Q_OBJECT
public:
    explicit TColladaDlg(QWidget* parent = nullptr);
    // Shows the Collada values of settings.
    void Load(const TSettings& settings);
    // settings with the dialog's five values and "Save OBJ2" off.
    TSettings Store(TSettings settings) const;
    // The "Default" button.
    void SetDefault();

    QSpinBox* SpinEdit2;         // "Scale"
    QSpinBox* SpinEdit1;         // "Hard Angle"
    QCheckBox* CheckBox1;        // "Save lowest/low/medium/high LoD"
    QCheckBox* CheckBox3;        // "Save Cube Phisics Shape"
    QCheckBox* UploaderNamesBox; // "Name LoD files for the uploader" ("Uploader Names")
    QComboBox* ComboBox1;        // vertex optimisation
    QPushButton* OkButton;
    QPushButton* CancelButton;
    QPushButton* BitBtn3; // "Default"
};

// Opens dlg modally on current; the settings to use when confirmed, nothing on Cancel.
std::optional<TSettings> ExecuteColladaDlg(TColladaDlg& dlg, const TSettings& current);
