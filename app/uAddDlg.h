// The "Add Object" dialog: new objects either as primitive grids of a chosen size
// or from sculpt files, with a stitching type. It only asks; AddChosenObjects
// adds what it returns.
#pragma once

#include "core/uScPrim.h"

#include <QDialog>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TScObjects;

struct TAddChoice {
    TStitchType StitchType = stAutoDetect;
    bool FromFile = false;
    std::string SizeName;           // "32x32" etc. when not FromFile
    std::vector<std::string> Files; // full paths when FromFile
};

class TAddDlg : public QDialog {
    Q_OBJECT
public:
    explicit TAddDlg(QWidget* parent = nullptr);
    // The opening rules; the controls keep their other state between uses.
    void Prepare();
    TAddChoice Choice() const;
    // What "Browse" does with the files chosen in the file dialog.
    void SetFiles(const QStringList& files);
    QStringList Files() const { return FFiles; }

    QComboBox* ComboBox1;       // "Sititch Type"
    QRadioButton* RadioButton1; // "Set Size:"
    QComboBox* ComboBox2;       // width
    QComboBox* ComboBox3;       // height
    QRadioButton* RadioButton2; // "From file"
    QLineEdit* Edit1;
    QPushButton* BitBtn3; // "Browse"
    QPushButton* OkButton;
    QPushButton* CancelButton;

private:
    void EnableRule();
    // A side was chosen in chosen; other follows so that the grid keeps 1024 faces at most.
    void SizeRule(QComboBox* chosen, QComboBox* other);
    void Browse();

    QStringList FFiles;
};

// Opens dlg modally; the confirmed choice, or nothing on Cancel.
std::optional<TAddChoice> ExecuteAddDlg(TAddDlg& dlg);

// Adds the chosen objects to project (named after the size, or after each file
// without folder and extension) and recomputes every object.
void AddChosenObjects(TScObjects& project, const TAddChoice& choice);
