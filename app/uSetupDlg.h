// The "Setup" dialog: the user's preferences on the pages "Basic" and "Debug".
// It shows and returns a settings value; the window stores, saves and applies it.
#pragma once

#include "core/uSettings.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QComboBox;
class QPushButton;
class QTabWidget;
class TBMDSpinEdit;

class TSetupDlg : public QDialog {
    Q_OBJECT
public:
    explicit TSetupDlg(QWidget* parent = nullptr);
    // Loads every control from settings and shows the "Basic" page.
    void Load(const TSettings& settings);
    // settings with every control's value stored into it.
    TSettings Store(TSettings settings);
    // The "Set Default" button: changes the controls only. "Smart Scrollbar" is set
    // to smartScrollBar (the value stored now).
    void SetDefault(bool smartScrollBar);

    QTabWidget* PageControl;
    QCheckBox* CheckBox2;       // "Auto Resize"
    QComboBox* ComboBox1;       // "Relocation to LOD"
    TBMDSpinEdit* BMDSpinEdit3; // "Smooth Radius"
    TBMDSpinEdit* BMDSpinEdit1; // "Grid Width"
    QComboBox* ComboBox3;       // "Grid Radian"
    QComboBox* ComboBox2;       // "TGA Save Size"
    QCheckBox* CheckBox1;       // "Auto Rename"
    QCheckBox* CheckBox3;       // "Maximize with Symmety"
    QCheckBox* CheckBox5;       // "Smart Scrollbar"
    TBMDSpinEdit* BMDSpinEdit8; // "Max Objects"
    TBMDSpinEdit* AutosaveEdit; // "Autosave Seconds" (0: no recovery copies)
    TBMDSpinEdit* BMDSpinEdit2; // "Preview Pane Width"
    TBMDSpinEdit* BMDSpinEdit5; // "Preview Scale Factor"
    TBMDSpinEdit* BMDSpinEdit4; // "Edit Scale Factor"
    TBMDSpinEdit* BMDSpinEdit6; // "Edit Scale Max"
    TBMDSpinEdit* BMDSpinEdit7; // "Control Point Width"
    TBMDSpinEdit* BMDSpinEdit9; // "Visible Object Alpha"
    QPushButton* DefaultButton; // "Set Default"
    QPushButton* OkButton;
    QPushButton* CancelButton;

private:
    bool FStoredSmartScrollBar = false;
};

// Opens dlg modally on current; the settings to store when confirmed, nothing on
// Cancel.
std::optional<TSettings> ExecuteSetupDlg(TSetupDlg& dlg, const TSettings& current);
