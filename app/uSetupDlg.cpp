/*
 * Provides the "Setup" dialog, which edits the user's preferences on two tabs, "Basic" and
 * "Debug". Load copies a TSettings into the controls, and Store copies the controls back into a
 * TSettings taken by value. Store therefore leaves fields the dialog cannot express as they were.
 * Some settings are converted on the way: the relocation choice maps through a small table, grid
 * rotation is shown in degrees per step, TGA size is shown as an index, and "Auto Rename" is the
 * inverse of FileOverWrite. "Set Default" resets the controls but keeps the Smart Scrollbar value
 * recorded by the last Load.
 */
#include "app/uSetupDlg.h"

#include "app/controls/BMDSpinEdit.h"
#include "edit/uTsuchiEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Degrees per rotation step; the setting holds the steps per full turn.
const QStringList kGridRadianEntries = {
    "1", "5", "5.625", "10", "11.25", "15", "22.5", "30", "36", "45", "60", "72"};

// Like the object dialog's helper, but with the number of decimal places chosen per control;
// integer settings use 0.
TBMDSpinEdit* NewSpinEdit(
    QWidget* parent, double minValue, double maxValue, double increment, int precision)
{
    auto* edit = new TBMDSpinEdit(parent);
    edit->SetMinValue(minValue);
    edit->SetMaxValue(maxValue);
    edit->SetIncrement(increment);
    edit->SetPrecision(precision);
    edit->SetGuageHeight(2);
    return edit;
}

// The items of "Relocation to LOD"; the stored "no relocation" shows none of them.
constexpr TRelocation kRelocationItems[] = {TRelocation::Linear, TRelocation::Parent};

// Spin edits hold doubles, so integer settings are rounded to the nearest integer, with halves
// going away from zero, rather than truncated.
int RoundToInt(double v)
{
    return static_cast<int>(std::lround(v));
}

} // namespace

TSetupDlg::TSetupDlg(QWidget* parent)
    : QDialog(parent),
      PageControl(new QTabWidget(this)),
      CheckBox2(new QCheckBox("Auto Resize", this)),
      ComboBox1(new QComboBox(this)),
      BMDSpinEdit3(NewSpinEdit(this, 1, 2, 0.1, 3)),
      BMDSpinEdit1(NewSpinEdit(this, 0, 0.25, 0.01, 3)),
      ComboBox3(new QComboBox(this)),
      ComboBox2(new QComboBox(this)),
      CheckBox1(new QCheckBox("Auto Rename", this)),
      CheckBox3(new QCheckBox("Maximize with Symmety", this)),
      CheckBox5(new QCheckBox("Smart Scrollbar", this)),
      BMDSpinEdit8(NewSpinEdit(this, 0, kMaxObjectsSetting, 1, 0)),
      AutosaveEdit(NewSpinEdit(this, 0, 3600, 10, 0)),
      BMDSpinEdit2(NewSpinEdit(this, 100, 500, 1, 0)),
      BMDSpinEdit5(NewSpinEdit(this, 1, 2, 0.1, 2)),
      BMDSpinEdit4(NewSpinEdit(this, 1, 2, 0.01, 2)),
      BMDSpinEdit6(NewSpinEdit(this, 10000, 1000000, 10000, 0)),
      BMDSpinEdit7(NewSpinEdit(this, 1, 20, 1, 0)),
      BMDSpinEdit9(NewSpinEdit(this, 0, 1, 0.1, 2)),
      DefaultButton(new QPushButton("Set Default", this)),
      OkButton(new QPushButton("OK", this)),
      CancelButton(new QPushButton("Cancel", this))
{
    setWindowTitle("Setup");
    ComboBox1->addItems({"by Linear", "by Parent"});
    ComboBox3->addItems(kGridRadianEntries);
    ComboBox2->addItems({"64x64", "128x128"});

    auto* basic = new QWidget(PageControl);
    auto* basicForm = new QFormLayout(basic);
    basicForm->addRow(CheckBox2);
    basicForm->addRow("Relocation to LOD", ComboBox1);
    basicForm->addRow("Smooth Radius", BMDSpinEdit3);
    basicForm->addRow("Grid Width", BMDSpinEdit1);
    basicForm->addRow("Grid Radian", ComboBox3);
    basicForm->addRow("TGA Save Size", ComboBox2);
    basicForm->addRow(CheckBox1);
    basicForm->addRow(CheckBox3);
    basicForm->addRow(CheckBox5);
    basicForm->addRow("Max Objects", BMDSpinEdit8);
    basicForm->addRow("Autosave Seconds", AutosaveEdit);
    PageControl->addTab(basic, "Basic");

    auto* debug = new QWidget(PageControl);
    auto* debugForm = new QFormLayout(debug);
    debugForm->addRow("Preview Pane Width", BMDSpinEdit2);
    debugForm->addRow("Preview Scale Factor", BMDSpinEdit5);
    debugForm->addRow("Edit Scale Factor", BMDSpinEdit4);
    debugForm->addRow("Edit Scale Max", BMDSpinEdit6);
    debugForm->addRow("Control Point Width", BMDSpinEdit7);
    debugForm->addRow("Visible Object Alpha", BMDSpinEdit9);
    PageControl->addTab(debug, "Debug");

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(DefaultButton);
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    OkButton->setDefault(true);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Passes the Smart Scrollbar value recorded by Load, not the checkbox's current state.
    connect(
        DefaultButton, &QPushButton::clicked, this, [this] { SetDefault(FStoredSmartScrollBar); });
}

void TSetupDlg::Load(const TSettings& settings)
{
    // Saved so that "Set Default" can restore the stored Smart Scrollbar state rather than a fixed
    // default.
    FStoredSmartScrollBar = settings.SmartScrollBar;
    CheckBox2->setChecked(settings.ObjectResize);
    // A stored relocation value that is neither Linear nor Parent is not found, so the box shows
    // no item; for example, no relocation gives index -1.
    const auto item = std::find(std::begin(kRelocationItems), std::end(kRelocationItems),
        RelocationFromSetting(settings.RearrangeType));
    ComboBox1->setCurrentIndex(item == std::end(kRelocationItems)
            ? -1
            : static_cast<int>(item - std::begin(kRelocationItems)));
    BMDSpinEdit3->SetValue(settings.GaussRadius);
    BMDSpinEdit1->SetValue(settings.GridWidth);
    // Converts each entry to steps per full turn and selects the entry equal to the setting. For
    // example, "10" gives 36, "22.5" gives 16 and "5.625" gives 64. With no match the box is left
    // empty.
    int radian = -1;
    for (int i = 0; i < kGridRadianEntries.size(); ++i)
        if (RoundToInt(360.0 / QLocale::c().toDouble(kGridRadianEntries[i])) == settings.GridRadian)
            radian = i;
    ComboBox3->setCurrentIndex(radian);
    // Any size other than 128 shows as "64x64".
    ComboBox2->setCurrentIndex(settings.TgaSize == 128 ? 1 : 0);
    // "Auto Rename" is shown as the inverse of FileOverWrite.
    CheckBox1->setChecked(!settings.FileOverWrite);
    CheckBox3->setChecked(settings.MaximizeWithSymmetry);
    CheckBox5->setChecked(settings.SmartScrollBar);
    BMDSpinEdit8->SetValue(settings.MaxObjects);
    AutosaveEdit->SetValue(settings.AutosaveSeconds);
    BMDSpinEdit2->SetValue(settings.PreViewWidth);
    BMDSpinEdit5->SetValue(settings.PreViewPaneScaleFactor);
    BMDSpinEdit4->SetValue(settings.EditScaleFactor);
    BMDSpinEdit6->SetValue(settings.EditScaleMax);
    BMDSpinEdit7->SetValue(settings.PointerSize);
    BMDSpinEdit9->SetValue(settings.VisibleObjectAlpha);
    PageControl->setCurrentIndex(0);
}

// Taking settings by value lets fields without a control pass through from the caller's copy
// unchanged.
TSettings TSetupDlg::Store(TSettings settings)
{
    settings.ObjectResize = CheckBox2->isChecked();
    // With no item selected, RearrangeType keeps its incoming value, so a stored "no relocation"
    // survives OK.
    if (const int item = ComboBox1->currentIndex();
        item >= 0 && item < std::ssize(kRelocationItems))
        settings.RearrangeType = static_cast<int>(kRelocationItems[item]);
    settings.GaussRadius = BMDSpinEdit3->Value();
    settings.GridWidth = BMDSpinEdit1->Value();
    if (ComboBox3->currentIndex() >= 0) {
        // Read with "." whatever the user's locale.
        const double degrees = QLocale::c().toDouble(ComboBox3->currentText());
        if (degrees > 0)
            settings.GridRadian = RoundToInt(360.0 / degrees);
    }
    // Index 0 gives 64 and index 1 gives 128; no selection (-1) is clamped to 64.
    settings.TgaSize = (std::max(0, ComboBox2->currentIndex()) + 1) * 64;
    settings.FileOverWrite = !CheckBox1->isChecked();
    settings.MaximizeWithSymmetry = CheckBox3->isChecked();
    settings.SmartScrollBar = CheckBox5->isChecked();
    settings.MaxObjects = RoundToInt(BMDSpinEdit8->Value());
    settings.AutosaveSeconds = RoundToInt(AutosaveEdit->Value());
    settings.PreViewWidth = RoundToInt(BMDSpinEdit2->Value());
    settings.PreViewPaneScaleFactor = BMDSpinEdit5->Value();
    settings.EditScaleFactor = BMDSpinEdit4->Value();
    settings.EditScaleMax = BMDSpinEdit6->Value();
    settings.PointerSize = RoundToInt(BMDSpinEdit7->Value());
    settings.VisibleObjectAlpha = BMDSpinEdit9->Value();
    return settings;
}

// Changes only the controls; nothing is stored until OK, and Cancel discards the defaults.
void TSetupDlg::SetDefault(bool smartScrollBar)
{
    CheckBox2->setChecked(true);
    ComboBox1->setCurrentIndex(0);
    BMDSpinEdit3->SetValue(1.5);
    BMDSpinEdit1->SetValue(0.25);
    // The "10" entry, which corresponds to 36 steps per turn.
    ComboBox3->setCurrentIndex(kGridRadianEntries.indexOf("10"));
    ComboBox2->setCurrentIndex(0);
    CheckBox1->setChecked(true);
    CheckBox3->setChecked(false);
    CheckBox5->setChecked(smartScrollBar);
    BMDSpinEdit2->SetValue(270);
    BMDSpinEdit5->SetValue(1.2);
    BMDSpinEdit4->SetValue(1.15);
    BMDSpinEdit6->SetValue(100000);
    BMDSpinEdit7->SetValue(3);
    BMDSpinEdit8->SetValue(32);
    AutosaveEdit->SetValue(60);
    BMDSpinEdit9->SetValue(0);
}

// Store starts from current, so fields the dialog does not show, or leaves unselected, come back
// unchanged.
std::optional<TSettings> ExecuteSetupDlg(TSetupDlg& dlg, const TSettings& current)
{
    dlg.Load(current);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.Store(current);
}
