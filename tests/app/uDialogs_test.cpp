// The dialogs driven through their real controls: what they show for given
// values and what they return. Modal runs get their clicks posted before exec.
#include "app/controls/BMDSpinEdit.h"
#include "app/uAboutDlg.h"
#include "app/uAddDlg.h"
#include "app/uColladaDlg.h"
#include "app/uMirrorDlg.h"
#include "app/uOffsetDlg.h"
#include "app/uScObjPrmDlg.h"
#include "app/uSetupDlg.h"
#include "app/uSplashFrm.h"
#include "core/uScReport.h"
#include "project/uScObjects.h"
#include "sculptfiles/uVCLBitmapEx.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Stands in for the application reporter while it lives: the constructor registers it through
// SetReporter and the destructor clears the registration, so the messages and beeps raised during
// its lifetime are recorded here.
class TRecordingReporter final : public TScReporter {
public:
    TRecordingReporter() { SetReporter(this); }
    ~TRecordingReporter() override { SetReporter(nullptr); }
    // Copying is deleted because a copy's destructor would reset the reporter to null while the
    // original is still registered.
    TRecordingReporter(const TRecordingReporter&) = delete;
    TRecordingReporter& operator=(const TRecordingReporter&) = delete;
    void ShowMessage(const std::string& text) override { Messages.push_back(text); }
    void ShowWarnings(const std::string&) override { }
    void Beep() override { ++Beeps; }
    std::vector<std::string> Messages;
    int Beeps = 0;
};

// What a user's pick in a list does: the entry becomes current and "activated" fires.
void Choose(QComboBox* list, const QString& text)
{
    const int index = list->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    list->setCurrentIndex(index);
    emit list->activated(index);
}

// Types text into widget one key at a time, characters beyond ASCII included.
void TypeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        // Qt key codes for printable ASCII equal the upper-case character codes, so upper-casing
        // gives the key; any other character travels only as event text, with Key_unknown as its
        // key.
        const int key = c.unicode() < 128 ? c.toUpper().unicode() : int(Qt::Key_unknown);
        // A press and a release are both sent, as for a real keystroke, and the event text keeps
        // the original case.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// Runs action from inside the dialog's own event loop, once exec has started.
void WhenOpen(const std::function<void()>& action)
{
    // A zero-delay timer queued on the application runs only when an event loop spins, so a call
    // made just before exec fires inside the dialog's modal loop.
    QTimer::singleShot(0, qApp, action);
}

// ---- Add Object ----

TEST(AddDlg, OpeningWithoutASourceLeavesOkDisabledAndTheSizeListsEmpty)
{
    // Prepare readies the dialog for a run; with no source picked, OK stays disabled and both size
    // lists have no current entry.
    TAddDlg dlg;
    dlg.Prepare();
    EXPECT_FALSE(dlg.OkButton->isEnabled());
    EXPECT_EQ(dlg.ComboBox2->currentIndex(), -1);
    EXPECT_EQ(dlg.ComboBox3->currentIndex(), -1);
    EXPECT_EQ(dlg.ComboBox1->currentText(), "Auto Detect");

    // Picking the set-size source enables OK and the width list, disables the file button and
    // fills in 32 by 32.
    dlg.RadioButton1->click();
    EXPECT_TRUE(dlg.OkButton->isEnabled());
    EXPECT_TRUE(dlg.ComboBox2->isEnabled());
    EXPECT_FALSE(dlg.BitBtn3->isEnabled());
    EXPECT_EQ(dlg.ComboBox2->currentText(), "32");
    EXPECT_EQ(dlg.ComboBox3->currentText(), "32");

    dlg.RadioButton2->click();
    EXPECT_FALSE(dlg.OkButton->isEnabled()) << "no file chosen yet";
    EXPECT_FALSE(dlg.ComboBox2->isEnabled());
    EXPECT_TRUE(dlg.BitBtn3->isEnabled());
    // Only the base names are shown, joined by commas without spaces, and OK becomes available
    // once files are set.
    dlg.SetFiles({"/data/maps/cone.tga", "/data/other/ring.obj"});
    EXPECT_EQ(dlg.Edit1->text(), "cone.tga,ring.obj");
    EXPECT_TRUE(dlg.OkButton->isEnabled());
}

TEST(AddDlg, ChoosingASideKeepsTheGridAtMost1024Faces)
{
    struct TCase {
        const char* Width; // set first (before the choice)
        const char* Height;
        bool ChooseWidth; // the side the user picks
        const char* Chosen;
        const char* ExpectedWidth;
        const char* ExpectedHeight;
    };
    // Width 256 on 32x32 forces height 4, since 256 times 4 is 1024; width 8 on 32x4 keeps height
    // 4 because 8 times 4 already fits; height 128 forces width 8; with both lists empty the other
    // side becomes the largest size that fits, 16 for width 64 and 256 for height 4.
    const TCase cases[] = {
        {"32", "32", true, "256", "256", "4"},
        {"32", "4", true, "8", "8", "4"},
        {"32", "32", false, "128", "8", "128"},
        {"4", "256", true, "16", "16", "64"},
        {"", "", true, "64", "64", "16"}, // no height yet: the largest that fits
        {"", "", false, "4", "256", "4"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Width << "x" << c.Height << " choose " << c.Chosen);
        TAddDlg dlg;
        dlg.Prepare();
        dlg.RadioButton1->click();
        // findText gives -1 for the empty strings, and setCurrentIndex(-1) leaves the list with no
        // current entry.
        dlg.ComboBox2->setCurrentIndex(dlg.ComboBox2->findText(c.Width));
        dlg.ComboBox3->setCurrentIndex(dlg.ComboBox3->findText(c.Height));
        // Choose emits activated, which the size rule responds to; a bare setCurrentIndex would
        // not trigger the rule.
        Choose(c.ChooseWidth ? dlg.ComboBox2 : dlg.ComboBox3, c.Chosen);
        EXPECT_EQ(dlg.ComboBox2->currentText(), c.ExpectedWidth);
        EXPECT_EQ(dlg.ComboBox3->currentText(), c.ExpectedHeight);
        EXPECT_TRUE(dlg.OkButton->isEnabled());
    }
}

TEST(AddDlg, SetSizeWithAutoDetectAddsAPrimitiveNamedAfterItsSize)
{
    TAddDlg dlg;
    // Width 64 leads to height 16 under the 1024-face limit, and that size names the primitive.
    WhenOpen([&] {
        dlg.RadioButton1->click();
        Choose(dlg.ComboBox2, "64");
        dlg.ComboBox1->setCurrentIndex(dlg.ComboBox1->findText("Auto Detect"));
        dlg.OkButton->click();
    });
    const std::optional<TAddChoice> choice = ExecuteAddDlg(dlg);
    ASSERT_TRUE(choice.has_value());
    EXPECT_FALSE(choice->FromFile);
    EXPECT_EQ(choice->SizeName, "64x16");
    EXPECT_EQ(choice->StitchType, stAutoDetect);

    TScPrims prims;
    TScObjects project(prims, false);
    // The added object has one more point than faces on each side, 65 by 17 for a 64x16 grid.
    AddChosenObjects(project, *choice);
    ASSERT_EQ(project.Count(), 1);
    EXPECT_EQ(project[0].Name, "64x16");
    EXPECT_EQ(project[0].Width(), 65);
    EXPECT_EQ(project[0].Height(), 17);
}

TEST(AddDlg, ChoicesCarryTheStitchTypeAndTheChosenFiles)
{
    TAddDlg dlg;
    dlg.Prepare();
    dlg.RadioButton2->click();
    dlg.SetFiles({"/maps/a.b.tga", "/maps/c.png"});
    // Indices 0 to 4 of the stitch-type list are expected to map to the TStitchType values of the
    // same number.
    for (int index = 0; index < 5; ++index) {
        SCOPED_TRACE(index);
        dlg.ComboBox1->setCurrentIndex(index);
        const TAddChoice choice = dlg.Choice();
        EXPECT_EQ(choice.StitchType, static_cast<TStitchType>(index));
        EXPECT_TRUE(choice.FromFile);
        EXPECT_EQ(choice.Files, (std::vector<std::string>{"/maps/a.b.tga", "/maps/c.png"}));
    }
    // Cancelling yields no choice, and the file names set earlier must survive it.
    WhenOpen([&] { dlg.CancelButton->click(); });
    EXPECT_FALSE(ExecuteAddDlg(dlg).has_value());
    EXPECT_EQ(dlg.Edit1->text(), "a.b.tga,c.png") << "the dialog keeps its state between uses";
}

// ---- Object Property ----

class ObjPrmDlgTest : public ::testing::Test {
protected:
    // The fixture object is a 32x16 plane with a cache path and a repeat and offset that are not
    // the defaults, so the tests can tell the dialog's values from default ones.
    ObjPrmDlgTest() : FProject(FPrims, false)
    {
        FObject = FProject.AddObject("Cone", "32x16", nullptr, stPlane);
        FObject->Texture.CacheFile = "/tmp/rendered.png";
        FObject->Texture.RepeatU = 2;
        FObject->Texture.OffsetV = -0.5;
        FObject->Archived = false;
    }
    TScPrims FPrims;
    TScObjects FProject;
    TScObject* FObject = nullptr;
};

TEST_F(ObjPrmDlgTest, OpeningShowsTheObjectAndItsPrim)
{
    ASSERT_NE(FObject, nullptr);
    TScObjPrmDlg dlg;
    dlg.Open(*FObject);
    EXPECT_EQ(dlg.windowTitle(), "Object Property");
    EXPECT_EQ(dlg.Edit1->text(), "Cone");
    // The two size lists split the "32x16" size name into its width and height.
    EXPECT_EQ(dlg.ComboBox2->currentText(), "32");
    EXPECT_EQ(dlg.ComboBox3->currentText(), "16");
    EXPECT_EQ(dlg.ComboBox1->currentText(), "PLANE");
    EXPECT_TRUE(dlg.Edit2->isReadOnly());
    EXPECT_TRUE(dlg.Edit3->isReadOnly());
    // The spin edits show the fixture's RepeatU of 2 and OffsetV of -0.5.
    EXPECT_DOUBLE_EQ(dlg.BMDSpinEdit1->Value(), 2);
    EXPECT_DOUBLE_EQ(dlg.BMDSpinEdit3->Value(), -0.5);
    EXPECT_FALSE(dlg.CheckBox3->isChecked());
    // Without a texture the preview is the grid picture without labels.
    QImage grid(TScObjPrmDlg::kPreviewSize, TScObjPrmDlg::kPreviewSize, QImage::Format_ARGB32);
    grid.fill(Qt::white);
    DrawGridImage(grid, 33, 17, false);
    EXPECT_EQ(dlg.Preview(), grid);
}

TEST_F(ObjPrmDlgTest, NameFieldsTakeOnlyNameCharactersAndBeepOnOthers)
{
    struct TCase {
        QString Typed;
        QString Expected;
        int Beeps;
    };
    // Each rejected character is dropped and costs one beep: one space gives one beep, and "x#y/z"
    // loses the # and the / for two beeps.
    const TCase cases[] = {
        {" ", "", 1},
        {"a b", "ab", 1},
        {"Az09-._~", "Az09-._~", 0},
        {"x#y/z", "xyz", 2},
        {QString::fromUtf8("\xC3\xA9"), "", 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Typed.toStdString());
        TScObjPrmDlg dlg;
        dlg.Edit1->clear();
        // The reporter is created after clear, so only the typed keys can count as beeps; as a
        // loop local it is unregistered before the next case starts.
        TRecordingReporter reporter;
        TypeText(dlg.Edit1, c.Typed);
        EXPECT_EQ(dlg.Edit1->text(), c.Expected);
        EXPECT_EQ(reporter.Beeps, c.Beeps);
    }
    TScObjPrmDlg dlg;
    dlg.Edit1->setText("abc");
    TRecordingReporter reporter;
    // Backspace is an editing key rather than a character, so it must delete without a beep.
    QTest::keyClick(dlg.Edit1, Qt::Key_Backspace);
    EXPECT_EQ(dlg.Edit1->text(), "ab");
    EXPECT_EQ(reporter.Beeps, 0);
    EXPECT_EQ(dlg.Edit1->maxLength(), 63);
}

TEST_F(ObjPrmDlgTest, OnlyATextureChangeDropsTheRenderedCache)
{
    struct TCase {
        const char* What;
        std::function<void(TScObjPrmDlg&)> Change;
        bool CacheKept;
    };
    // The cases run in order on the same object, so the checks after the loop see the combined
    // result of every case.
    const TCase cases[] = {
        {"nothing", [](TScObjPrmDlg&) {}, true},
        {"archived", [](TScObjPrmDlg& d) { d.CheckBox3->click(); }, true},
        {"name", [](TScObjPrmDlg& d) { d.Edit1->setText("Ring"); }, true},
        {"repeat", [](TScObjPrmDlg& d) { d.BMDSpinEdit2->SetValue(3); }, false},
        {"offset", [](TScObjPrmDlg& d) { d.BMDSpinEdit4->SetValue(0.25); }, false},
        {"flip", [](TScObjPrmDlg& d) { d.CheckBox2->click(); }, false},
        {"mesh", [](TScObjPrmDlg& d) { d.BitBtn5->click(); }, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // The cache path is restored before every case, so each case is judged on its own change
        // alone.
        FObject->Texture.CacheFile = "/tmp/rendered.png";
        TScObjPrmDlg dlg;
        WhenOpen([&] {
            c.Change(dlg);
            dlg.OkButton->click();
        });
        const std::optional<TObjectProperty> values = ExecuteObjPrmDlg(dlg, *FObject);
        ASSERT_TRUE(values.has_value());
        ApplyObjectProperty(*FObject, *values);
        // An empty cache path means the rendered texture was dropped.
        EXPECT_EQ(FObject->Texture.CacheFile.empty(), !c.CacheKept);
    }
    EXPECT_EQ(FObject->Name, "Ring");
    EXPECT_TRUE(FObject->Archived) << "Mesh ticks Archived";
    EXPECT_DOUBLE_EQ(FObject->Texture.RepeatV, 1) << "Mesh resets the placement";
}

TEST_F(ObjPrmDlgTest, CancelAndAnEmptyNameLeaveTheObjectAlone)
{
    TScObjPrmDlg dlg;
    // Values changed before Cancel are thrown away: ExecuteObjPrmDlg returns nothing and RepeatU
    // stays 2.
    WhenOpen([&] {
        dlg.BMDSpinEdit1->SetValue(7);
        dlg.CancelButton->click();
    });
    EXPECT_FALSE(ExecuteObjPrmDlg(dlg, *FObject).has_value());
    EXPECT_DOUBLE_EQ(FObject->Texture.RepeatU, 2);

    // Applying values with an emptied name must change neither the name nor the cached texture.
    dlg.Open(*FObject);
    dlg.Edit1->clear();
    ApplyObjectProperty(*FObject, dlg.Values());
    EXPECT_EQ(FObject->Name, "Cone");
    EXPECT_EQ(FObject->Texture.CacheFile, "/tmp/rendered.png");
}

TEST_F(ObjPrmDlgTest, PreviewRendersTheTextureAsTheObjectWould)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("checker.png");
    // A 4 by 4 checker of two opaque colours makes the tiling, offset and flip visible in the
    // preview.
    QImage picture(4, 4, QImage::Format_ARGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            picture.setPixel(x, y, (x + y) % 2 ? 0xFFFF0000 : 0xFF0000FF);
    ASSERT_TRUE(picture.save(file));

    TScObjPrmDlg dlg;
    dlg.Open(*FObject);
    // Choosing a new texture file resets the repeat to 1 and the offset to 0 before the test sets
    // its own values.
    dlg.SetTextureFile(file);
    EXPECT_EQ(dlg.Edit3->text(), file);
    EXPECT_DOUBLE_EQ(dlg.BMDSpinEdit1->Value(), 1) << "a new texture starts with one repeat";
    EXPECT_DOUBLE_EQ(dlg.BMDSpinEdit3->Value(), 0);
    dlg.BMDSpinEdit1->SetValue(3);
    dlg.BMDSpinEdit3->SetValue(0.3);
    dlg.CheckBox1->click();

    // The expected preview is built from the same file through TileTexture, with matching RepeatU,
    // OffsetV and FlipX, at 256 by 256.
    TVCLBitmapEx loaded;
    loaded.LoadFromFile(file.toStdString());
    TTexture values;
    values.RepeatU = 3;
    values.OffsetV = 0.3;
    values.FlipX = true;
    EXPECT_EQ(dlg.Preview(), TileTexture(loaded.Image, values, 256, 256));
}

// ---- Setup ----

TEST(SetupDlg, GridRadianEntriesMapToStepsPerTurnBothWays)
{
    struct TCase {
        int Steps;
        const char* Entry; // nullptr: no entry
    };
    // Each entry is the step in degrees, 360 divided by the steps per turn: 64 steps give 5.625
    // and 24 give 15, while 7 and 100 have no listed entry.
    const TCase cases[] = {{360, "1"}, {72, "5"}, {64, "5.625"}, {36, "10"}, {32, "11.25"},
        {24, "15"}, {16, "22.5"}, {12, "30"}, {10, "36"}, {8, "45"}, {6, "60"}, {5, "72"},
        {7, nullptr}, {100, nullptr}};
    TSetupDlg dlg;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Steps);
        TSettings settings;
        settings.GridRadian = c.Steps;
        dlg.Load(settings);
        // With no entry the list shows nothing, and Store must keep the incoming value rather than
        // replace it.
        if (!c.Entry) {
            EXPECT_EQ(dlg.ComboBox3->currentIndex(), -1);
            EXPECT_EQ(dlg.Store(settings).GridRadian, c.Steps) << "no entry keeps the setting";
            continue;
        }
        EXPECT_EQ(dlg.ComboBox3->currentText(), c.Entry);
        // The setting is overwritten before Store, so the stored value can only come from the list
        // entry.
        settings.GridRadian = 1;
        EXPECT_EQ(dlg.Store(settings).GridRadian, c.Steps);
    }
}

TEST(SetupDlg, EveryControlRoundTripsItsSetting)
{
    TSettings in;
    in.ObjectResize = false;
    in.RearrangeType = 2;
    in.GaussRadius = 1.25;
    in.GridWidth = 0.125;
    in.GridRadian = 64;
    in.TgaSize = 128;
    in.FileOverWrite = true;
    in.MaximizeWithSymmetry = true;
    in.SmartScrollBar = true;
    in.MaxObjects = 7;
    in.AutosaveSeconds = 15;
    in.PreViewWidth = 300;
    in.PreViewPaneScaleFactor = 1.5;
    in.EditScaleFactor = 1.07;
    in.EditScaleMax = 250000;
    in.PointerSize = 9;
    in.VisibleObjectAlpha = 0.3;
    TSetupDlg dlg;
    // Starting on another tab shows that Load returns the dialog to the first tab.
    dlg.PageControl->setCurrentIndex(1);
    dlg.Load(in);
    EXPECT_EQ(dlg.PageControl->currentIndex(), 0) << "opens on \"Basic\"";
    EXPECT_FALSE(dlg.CheckBox1->isChecked()) << "Auto Rename is the inverse of File OverWrite";
    // TgaSize 128 shows as "128x128" and RearrangeType 2 as "by Parent".
    EXPECT_EQ(dlg.ComboBox2->currentText(), "128x128");
    EXPECT_EQ(dlg.ComboBox1->currentText(), "by Parent");
    // Store is given default settings, so every matching value must have come from the controls.
    const TSettings out = dlg.Store(TSettings());
    EXPECT_EQ(out.ObjectResize, in.ObjectResize);
    EXPECT_EQ(out.RearrangeType, in.RearrangeType);
    EXPECT_DOUBLE_EQ(out.GaussRadius, in.GaussRadius);
    EXPECT_DOUBLE_EQ(out.GridWidth, in.GridWidth);
    EXPECT_EQ(out.GridRadian, in.GridRadian);
    EXPECT_EQ(out.TgaSize, in.TgaSize);
    EXPECT_EQ(out.FileOverWrite, in.FileOverWrite);
    EXPECT_EQ(out.MaximizeWithSymmetry, in.MaximizeWithSymmetry);
    EXPECT_EQ(out.SmartScrollBar, in.SmartScrollBar);
    EXPECT_EQ(out.MaxObjects, in.MaxObjects);
    EXPECT_EQ(out.AutosaveSeconds, in.AutosaveSeconds);
    EXPECT_EQ(out.PreViewWidth, in.PreViewWidth);
    EXPECT_DOUBLE_EQ(out.PreViewPaneScaleFactor, in.PreViewPaneScaleFactor);
    EXPECT_DOUBLE_EQ(out.EditScaleFactor, in.EditScaleFactor);
    EXPECT_DOUBLE_EQ(out.EditScaleMax, in.EditScaleMax);
    EXPECT_EQ(out.PointerSize, in.PointerSize);
    EXPECT_DOUBLE_EQ(out.VisibleObjectAlpha, in.VisibleObjectAlpha);
}

TEST(SetupDlg, IntegerSettingsAreRoundedFromTheirFields)
{
    TSetupDlg dlg;
    dlg.Load(TSettings());
    // Text is written straight into the fields, so Store must read and round the raw text: 6.6
    // becomes 7 and 2.4 becomes 2.
    dlg.BMDSpinEdit8->Field()->setText("6.6");
    dlg.BMDSpinEdit7->Field()->setText("2.4");
    dlg.BMDSpinEdit2->Field()->setText("");
    const TSettings out = dlg.Store(TSettings());
    EXPECT_EQ(out.MaxObjects, 7);
    EXPECT_EQ(out.PointerSize, 2);
    EXPECT_EQ(out.PreViewWidth, 100) << "an emptied field reads as its minimum";
}

TEST(SetupDlg, SetDefaultChangesOnlyTheControlsUntilOk)
{
    TSettings current;
    current.GaussRadius = 1.1;
    current.GridRadian = 8;
    current.SmartScrollBar = true;
    current.FileOverWrite = true;
    current.MaxObjects = 3;
    current.AutosaveSeconds = 0;
    TSetupDlg dlg;
    // A Default click followed by Cancel must return nothing.
    WhenOpen([&] {
        dlg.DefaultButton->click();
        dlg.CancelButton->click();
    });
    EXPECT_FALSE(ExecuteSetupDlg(dlg, current).has_value());

    // Default then OK returns the default value for every checked control, except SmartScrollBar,
    // which keeps the true it had in current.
    WhenOpen([&] {
        dlg.DefaultButton->click();
        dlg.OkButton->click();
    });
    const std::optional<TSettings> out = ExecuteSetupDlg(dlg, current);
    ASSERT_TRUE(out.has_value());
    EXPECT_TRUE(out->ObjectResize);
    EXPECT_EQ(out->RearrangeType, 1);
    EXPECT_DOUBLE_EQ(out->GaussRadius, 1.5);
    EXPECT_DOUBLE_EQ(out->GridWidth, 0.25);
    EXPECT_EQ(out->GridRadian, 36);
    EXPECT_EQ(out->TgaSize, 64);
    EXPECT_FALSE(out->FileOverWrite);
    EXPECT_FALSE(out->MaximizeWithSymmetry);
    EXPECT_TRUE(out->SmartScrollBar) << "kept as stored";
    EXPECT_EQ(out->PreViewWidth, 270);
    EXPECT_DOUBLE_EQ(out->PreViewPaneScaleFactor, 1.2);
    EXPECT_DOUBLE_EQ(out->EditScaleFactor, 1.15);
    EXPECT_DOUBLE_EQ(out->EditScaleMax, 100000);
    EXPECT_EQ(out->PointerSize, 3);
    EXPECT_EQ(out->MaxObjects, 32);
    EXPECT_EQ(out->AutosaveSeconds, 60);
    EXPECT_DOUBLE_EQ(out->VisibleObjectAlpha, 0);
}

// ---- Collada Option ----

TEST(ColladaDlg, OkStoresTheFiveValuesAndAlwaysTurnsSaveObj2Off)
{
    TSettings current;
    current.Scale = 2.6;
    current.HardAngle = 44.4;
    current.SaveLOD = false;
    current.SaveCubePhisics = true;
    current.OptimizeMesh = 2;
    current.SaveOBJ2 = true;
    current.UploaderNames = true;
    TColladaDlg dlg;
    WhenOpen([&] {
        // A scale of 2.6 and a hard angle of 44.4 are shown rounded to whole numbers, 3 and 44,
        // and OK stores those rounded values.
        EXPECT_EQ(dlg.SpinEdit2->value(), 3);
        EXPECT_EQ(dlg.SpinEdit1->value(), 44);
        EXPECT_EQ(dlg.ComboBox1->currentText(), "Optimize vertices");
        // Ticking CheckBox1 turns SaveLOD from false to true.
        dlg.CheckBox1->click();
        dlg.OkButton->click();
    });
    std::optional<TSettings> out = ExecuteColladaDlg(dlg, current);
    ASSERT_TRUE(out.has_value());
    EXPECT_DOUBLE_EQ(out->Scale, 3);
    EXPECT_DOUBLE_EQ(out->HardAngle, 44);
    EXPECT_TRUE(out->SaveLOD);
    EXPECT_TRUE(out->SaveCubePhisics);
    EXPECT_EQ(out->OptimizeMesh, 2);
    EXPECT_FALSE(out->SaveOBJ2);

    WhenOpen([&] {
        // BitBtn3 resets the controls to their defaults: a hard angle of 75, a scale of 1 and no
        // optimisation.
        dlg.BitBtn3->click();
        dlg.OkButton->click();
    });
    out = ExecuteColladaDlg(dlg, current);
    ASSERT_TRUE(out.has_value());
    EXPECT_DOUBLE_EQ(out->HardAngle, 75);
    EXPECT_DOUBLE_EQ(out->Scale, 1);
    EXPECT_EQ(out->OptimizeMesh, 0);
    EXPECT_TRUE(out->SaveLOD);
    EXPECT_TRUE(out->SaveCubePhisics);
    EXPECT_FALSE(out->SaveOBJ2);
    EXPECT_FALSE(out->UploaderNames) << "the documented names are the default";

    WhenOpen([&] {
        // Cancel after a reset returns nothing, so the reset lives only in the controls.
        dlg.BitBtn3->click();
        dlg.CancelButton->click();
    });
    EXPECT_FALSE(ExecuteColladaDlg(dlg, current).has_value());
}

// ---- About and splash ----

TEST(AboutDlg, ShowsTheBuildVersionAndCreditsTheLibrariesInUse)
{
    TAboutDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "Version Infomation");
    // The version label must be the product name followed by four numbers separated by dots.
    EXPECT_TRUE(QRegularExpression("^ORIVEN Ver\\.\\d+\\.\\d+\\.\\d+\\.\\d+$")
                    .match(dlg.ProductName->text())
                    .hasMatch())
        << dlg.ProductName->text().toStdString();
    EXPECT_EQ(dlg.ProductName->text(), "ORIVEN Ver." + ProgramVersion());
    // One line per library: its name, its version and its licence.
    for (const char* library : {"Qt", "libpng", "libjpeg-turbo", "zlib", "pugixml"}) {
        SCOPED_TRACE(library);
        // Matches one whole line: the library name, a space, a version of at least two dotted
        // numbers, " - ", then text that contains License; the name is escaped so that any regex
        // characters in it match literally.
        const QRegularExpression line(
            QString("(^|\\n)%1 \\d+(\\.\\d+)+ - [^\\n]*License[^\\n]*(\\n|$)")
                .arg(QRegularExpression::escape(library)));
        EXPECT_TRUE(line.match(dlg.Credits->text()).hasMatch())
            << dlg.Credits->text().toStdString();
    }
    EXPECT_TRUE(dlg.OkButton->isDefault());
}

TEST(SplashFrm, ABorderlessPictureGoneOnceTheMainWindowShows)
{
    // The picture and the splash window are both expected to measure 512 by 256.
    const QPixmap picture = SplashPicture();
    EXPECT_EQ(picture.size(), QSize(512, 256));
    QPointer<TSplashFrm> splash = ShowSplash();
    ASSERT_FALSE(splash.isNull());
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->size(), QSize(512, 256));
    EXPECT_TRUE(splash->windowFlags().testFlag(Qt::FramelessWindowHint));
    QWidget mainWindow;
    mainWindow.show();
    // After FinishSplash is given the shown main window, the splash must be destroyed; QTRY_VERIFY
    // keeps processing events until the QPointer turns null on deletion.
    FinishSplash(splash, &mainWindow);
    QTRY_VERIFY(splash.isNull());
}

} // namespace
