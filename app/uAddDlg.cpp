/*
 * Shows the Add Object dialog and turns its answer into new objects. Prepare resets the sizes and
 * applies the enable rules before each showing. EnableRule ties the size boxes, Browse and OK to
 * the checked radio button, and SizeRule adjusts the other side whenever the user picks one.
 * Choice reads the controls into a TAddChoice. ExecuteAddDlg returns that choice only on OK, and
 * AddChosenObjects adds one object per file or one sized grid and then recomputes the project.
 */
#include "app/uAddDlg.h"

#include "app/uFaceSizeChoice.h"
#include "core/uSettings.h"
#include "project/uScObjectList.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TAddDlg::TAddDlg(QWidget* parent)
    : QDialog(parent),
      ComboBox1(new QComboBox(this)),
      RadioButton1(new QRadioButton("Set Size:", this)),
      ComboBox2(new QComboBox(this)),
      ComboBox3(new QComboBox(this)),
      RadioButton2(new QRadioButton("From file", this)),
      Edit1(new QLineEdit(this)),
      BitBtn3(new QPushButton("Browse", this)),
      OkButton(new QPushButton("OK", this)),
      CancelButton(new QPushButton("Cancel", this))
{
    setWindowTitle("Add Object");
    // The item order matters: Choice casts indices 0 to 3 straight to TStitchType, and "Auto
    // Detect" at index 4 maps to stAutoDetect.
    ComboBox1->addItems({"SPHERE", "TORUS", "PLANE", "CYLINDER", "Auto Detect"});
    // Nothing chosen until the first opening picks "Auto Detect".
    ComboBox1->setCurrentIndex(-1);
    const QStringList sizes = FaceSideChoices();
    ComboBox2->addItems(sizes);
    ComboBox3->addItems(sizes);
    // Read-only, so the field only ever shows what SetFiles put there, and FFiles stays in step
    // with it.
    Edit1->setReadOnly(true);
    Edit1->setMinimumWidth(220);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Sititch Type", this), 0, 0);
    grid->addWidget(ComboBox1, 0, 1, 1, 3);
    grid->addWidget(RadioButton1, 1, 0);
    grid->addWidget(ComboBox2, 1, 1);
    grid->addWidget(new QLabel("x", this), 1, 2, Qt::AlignCenter);
    grid->addWidget(ComboBox3, 1, 3);
    grid->addWidget(RadioButton2, 2, 0);
    grid->addWidget(Edit1, 2, 1, 1, 3);
    grid->addWidget(BitBtn3, 3, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    OkButton->setDefault(true);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(RadioButton1, &QRadioButton::clicked, this, &TAddDlg::EnableRule);
    connect(RadioButton2, &QRadioButton::clicked, this, &TAddDlg::EnableRule);
    // activated: the user's choice only, not the lists set by the rules.
    connect(ComboBox2, &QComboBox::activated, this, [this] { SizeRule(ComboBox2, ComboBox3); });
    connect(ComboBox3, &QComboBox::activated, this, [this] { SizeRule(ComboBox3, ComboBox2); });
    connect(BitBtn3, &QPushButton::clicked, this, &TAddDlg::Browse);
    // Applies the opening rules once here as well, so the dialog is consistent even when shown
    // without ExecuteAddDlg.
    Prepare();
}

// Runs before each showing. Both sides go back to 32 every time, while the stitch type keeps the
// user's last pick. Only the very first opening, with index -1, selects "Auto Detect".
void TAddDlg::Prepare()
{
    ComboBox2->setCurrentText("32");
    ComboBox3->setCurrentText("32");
    // SizeRule enables OK unconditionally, so EnableRule must come after it to settle OK by the
    // checked radio button.
    SizeRule(ComboBox2, ComboBox3);
    EnableRule();
    if (ComboBox1->currentIndex() < 0)
        ComboBox1->setCurrentIndex(ComboBox1->findText("Auto Detect"));
}

void TAddDlg::EnableRule()
{
    // No radio button is checked by default, so a fresh dialog takes the last branch: both sizes
    // blank and OK disabled until a mode is chosen.
    const bool bySize = RadioButton1->isChecked();
    const bool byFile = RadioButton2->isChecked();
    ComboBox2->setEnabled(bySize);
    ComboBox3->setEnabled(bySize);
    BitBtn3->setEnabled(byFile);
    if (byFile) {
        // In file mode OK waits until at least one file name is shown.
        OkButton->setEnabled(!Edit1->text().isEmpty());
    } else if (bySize) {
        // Each click on "Set Size:" resets both sides to 32, dropping any earlier pick.
        ComboBox2->setCurrentText("32");
        ComboBox3->setCurrentText("32");
        OkButton->setEnabled(true);
    } else {
        ComboBox2->setCurrentIndex(-1);
        ComboBox3->setCurrentIndex(-1);
        OkButton->setEnabled(false);
    }
}

void TAddDlg::SizeRule(QComboBox* chosen, QComboBox* other)
{
    // Reached from the user's pick in either size box and from Prepare. OK is enabled because a
    // full size is now chosen.
    KeepWithinMapFaces(chosen, other, true);
    OkButton->setEnabled(true);
}

void TAddDlg::SetFiles(const QStringList& files)
{
    // FFiles keeps the full paths that Choice hands on, while the field shows only the names
    // joined by commas. For example, "/maps/a.tga" and "/maps/b.png" show as "a.tga,b.png". An
    // empty list clears the field and disables OK.
    FFiles = files;
    QStringList names;
    for (const QString& file : files)
        names << QFileInfo(file).fileName();
    Edit1->setText(names.join(","));
    OkButton->setEnabled(!Edit1->text().isEmpty());
}

void TAddDlg::Browse()
{
    // Qt's own dialog: the same under every platform and under test displays.
    QFileDialog dialog(this, "Select Sculpt map File");
    dialog.setFileMode(QFileDialog::ExistingFiles);
    // Appended when a typed name has no extension; in this mode only existing files can be chosen.
    dialog.setDefaultSuffix("tga");
    dialog.setNameFilters({"All File (*.tga *.obj *.xml *.bmp *.png)",
        "TGA Sculpt Map File (*.tga)", "PELDRO OBJ File (*.obj)", "PELDRO XML File (*.xml)",
        "BMP Sculpt Map File (*.bmp)", "PNG Sculpt Map File (*.png)"});
    if (dialog.exec() == QDialog::Accepted)
        SetFiles(dialog.selectedFiles());
}

TAddChoice TAddDlg::Choice() const
{
    TAddChoice choice;
    const int stitch = ComboBox1->currentIndex();
    // Index 4 ("Auto Detect") and -1 (nothing chosen) both give stAutoDetect.
    choice.StitchType =
        stitch >= 0 && stitch <= 3 ? static_cast<TStitchType>(stitch) : stAutoDetect;
    if (RadioButton1->isChecked()) {
        // Gives a name such as "32x32". AddChosenObjects uses it as both the object's name and its
        // file argument.
        choice.SizeName = (ComboBox2->currentText() + "x" + ComboBox3->currentText()).toStdString();
    } else if (RadioButton2->isChecked()) {
        choice.FromFile = true;
        // Files are copied only in file mode. With no radio button checked, the choice carries
        // neither a size nor files, and AddChosenObjects then only recomputes.
        for (const QString& file : FFiles)
            choice.Files.push_back(file.toStdString());
    }
    return choice;
}

std::optional<TAddChoice> ExecuteAddDlg(TAddDlg& dlg)
{
    // Prepare runs before each exec, so every opening starts from the same size and enable state.
    dlg.Prepare();
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.Choice();
}

void AddChosenObjects(TScObjects& project, const TAddChoice& choice)
{
    if (choice.FromFile) {
        // Each object is named after its file's complete base name: "/maps/head.v2.tga" gives
        // "head.v2".
        for (const std::string& file : choice.Files)
            project.AddObject(
                QFileInfo(QString::fromStdString(file)).completeBaseName().toStdString(), file,
                nullptr, choice.StitchType, Settings.MaxObjects);
    } else if (!choice.SizeName.empty()) {
        project.AddObject(
            choice.SizeName, choice.SizeName, nullptr, choice.StitchType, Settings.MaxObjects);
    }
    // Runs even when nothing was added.
    project.RecomputeAll();
}
