// The window's dialog commands: each opens its dialog, and on OK the window
// applies the answer; Cancel changes nothing.
#include "uMainFrmFixture.h"

#include "app/controls/BMDSpinEdit.h"
#include "app/uAboutDlg.h"
#include "app/uAddDlg.h"
#include "app/uColladaDlg.h"
#include "app/uScObjPrmDlg.h"
#include "app/uSetupDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>

#include <cmath>

namespace {

using DialogActionsTest = MainFrmTest;

// Choosing width 128 makes the dialog pick height 8, because 128 times 8 reaches the 1024-face
// limit, so the object is named "128x8"; the change is pending at first and becomes undoable once
// the event loop goes idle.
TEST_F(DialogActionsTest, AddObjectAddsTheChosenSizeAsOneUndoStep)
{
    Start();
    ASSERT_TRUE(Act("FileAddObject")->isEnabled());
    WhenModal<TAddDlg>([](TAddDlg* dlg) {
        dlg->RadioButton1->click();
        const int index = dlg->ComboBox2->findText("128");
        dlg->ComboBox2->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, and the size rule reacts to activated, so the
        // signal is raised by hand as a user's pick would raise it.
        emit dlg->ComboBox2->activated(index);
        dlg->OkButton->click();
    });
    Act("FileAddObject")->trigger();
    ASSERT_EQ(Project().Count(), 1);
    EXPECT_EQ(Project()[0].Name, "128x8");
    EXPECT_TRUE(Frm->Doc().ChangePending());
    // CanUndo is checked only after WaitIdle, because ChangePending shows that the change is still
    // queued and not yet recorded.
    WaitIdle();
    EXPECT_TRUE(Frm->Doc().CanUndo());

    // A second run that is cancelled must add nothing, so the count stays at one.
    WhenModal<TAddDlg>([](TAddDlg* dlg) { dlg->CancelButton->click(); });
    Act("FileAddObject")->trigger();
    EXPECT_EQ(Project().Count(), 1);
}

TEST_F(DialogActionsTest, PropertyIsOfferedForExactlyOneSelectedObject)
{
    Start({WriteSculptMap("a.tga"), WriteSculptMap("b.tga")});
    ASSERT_EQ(Project().Count(), 2);
    struct TCase {
        std::vector<bool> Selected;
        bool Enabled;
    };
    // Each case gives the two objects' selection flags and the expected enabling: Property is
    // enabled when exactly one object is selected, and disabled when none or both are.
    const TCase cases[] = {{{false, false}, false}, {{true, false}, true}, {{false, true}, true},
        {{true, true}, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Selected[0] << c.Selected[1]);
        for (int i = 0; i < 2; ++i)
            Project()[i].Selected = c.Selected[static_cast<std::size_t>(i)];
        // The action's enabled state is recomputed from the project's selection, so both calls
        // must run after the flags change or the check would read a stale state.
        Project().UpdateSelection();
        Frm->Actions().UpdateActions();
        EXPECT_EQ(Act("Pop2Property")->isEnabled(), c.Enabled);
    }
}

TEST_F(DialogActionsTest, PropertyRenamesTheActiveObjectAndRefreshesItsTexture)
{
    Start({WriteSculptMap("cone.tga")});
    ASSERT_EQ(Project().Count(), 1);
    Project()[0].Selected = true;
    Project().UpdateSelection();
    Frm->Actions().UpdateActions();
    // An invented cache path lets the test see that applying a flipped texture replaces it.
    Project()[0].Texture.CacheFile = Path("stale.png").toStdString();
    // The spy is created just before the trigger, so it counts only the Changed emissions caused
    // by the Property command.
    QSignalSpy edited(&Frm->Doc(), &TScDocument::Changed);

    WhenModal<TScObjPrmDlg>([](TScObjPrmDlg* dlg) {
        EXPECT_EQ(dlg->Edit1->text(), "cone");
        dlg->Edit1->setText("Spire");
        dlg->CheckBox1->click();
        dlg->OkButton->click();
    });
    Act("Pop2Property")->trigger();
    EXPECT_EQ(Project()[0].Name, "Spire");
    EXPECT_TRUE(Project()[0].Texture.FlipX);
    EXPECT_NE(Project()[0].Texture.CacheFile, Path("stale.png").toStdString());
    EXPECT_EQ(Frm->Doc().PendingPreview(), TPreviewUpdate::Textures);
    EXPECT_FALSE(Frm->Doc().ChangePending()) << "not an undo step of its own";
    EXPECT_EQ(edited.count(), 1) << "but a change the unsaved-changes question must know of";
    WaitIdle();

    // Cancel after editing the name must keep "Spire", so the dialog's edits reach the object only
    // on OK.
    WhenModal<TScObjPrmDlg>([](TScObjPrmDlg* dlg) {
        dlg->Edit1->setText("Other");
        dlg->CancelButton->click();
    });
    Act("Pop2Property")->trigger();
    EXPECT_EQ(Project()[0].Name, "Spire");
}

TEST_F(DialogActionsTest, SetupOkStoresSavesAndAppliesWhileCancelChangesNothing)
{
    Start();
    // The settings store is deleted first, so finding it afterwards proves that a save happened.
    const QString store = QString::fromStdString(SettingsFile());
    QFile::remove(store);
    // A changed grid entry and a Default click are both thrown away by Cancel, so GridRadian must
    // still read 36 afterwards.
    WhenModal<TSetupDlg>([](TSetupDlg* dlg) {
        dlg->ComboBox3->setCurrentIndex(dlg->ComboBox3->findText("15"));
        dlg->DefaultButton->click();
        dlg->CancelButton->click();
    });
    Act("FileSetup")->trigger();
    EXPECT_EQ(Settings.GridRadian, 36);
    EXPECT_FALSE(QFileInfo::exists(store)) << "Cancel saves nothing";

    WhenModal<TSetupDlg>([](TSetupDlg* dlg) {
        // The entry "5.625" degrees is 360 divided by 64, so OK stores 64 steps per turn and sets
        // the rotation step to 2π/64 radians.
        dlg->ComboBox3->setCurrentIndex(dlg->ComboBox3->findText("5.625"));
        dlg->CheckBox5->setChecked(true);
        dlg->OkButton->click();
    });
    Act("FileSetup")->trigger();
    EXPECT_EQ(Settings.GridRadian, 64);
    EXPECT_TRUE(Settings.SmartScrollBar);
    EXPECT_NEAR(RotationStep, 2 * M_PI / 64, 1e-12);
    ASSERT_TRUE(QFileInfo::exists(store));
    // The in-memory settings are reset before LoadSettings, so the check reads only what comes
    // back from the store file.
    Settings = TSettings{};
    LoadSettings();
    EXPECT_EQ(Settings.GridRadian, 64) << "the store holds what was confirmed";
}

TEST_F(DialogActionsTest, AboutOpensAndClosesWithOk)
{
    Start();
    bool shown = false;
    WhenModal<TAboutDlg>([&shown](TAboutDlg* dlg) {
        // The label must read the product name followed by the build's version string.
        shown = dlg->ProductName->text() == "ORIVEN Ver." + ProgramVersion();
        dlg->OkButton->click();
    });
    Act("HelpAbout")->trigger();
    EXPECT_TRUE(shown);
}

TEST_F(DialogActionsTest, PreviewWidthChosenInSetupIsThePanesAndIsKept)
{
    // OK resizes the preview pane at once; closing the window must then persist the width, which
    // reloading from the store confirms.
    TMainFrm& frm = Start();
    WhenModal<TSetupDlg>([](TSetupDlg* dlg) {
        dlg->BMDSpinEdit2->SetValue(420);
        dlg->OkButton->click();
    });
    Act("FileSetup")->trigger();
    EXPECT_EQ(Settings.PreViewWidth, 420) << "the dialog offers up to 500";
    EXPECT_EQ(frm.PreviewPane()->width(), 420);
    ASSERT_TRUE(frm.close());
    Settings = TSettings{};
    LoadSettings();
    EXPECT_EQ(Settings.PreViewWidth, 420);
}

TEST_F(DialogActionsTest, ColladaOptionsAreAskedBeforeAnExport)
{
    // SaveOBJ2 is set so the test can see whether the Collada dialog's OK clears it; the file
    // dialog is answered in advance with the Collada filter and a path that has no extension.
    Start({WriteSculptMap("ball.tga")});
    Settings.SaveOBJ2 = true;
    AnswerFileDialog("Collada File (*.dae)", Path("mesh"));
    WhenModal<TColladaDlg>([](TColladaDlg* dlg) {
        dlg->CheckBox3->setChecked(false);
        dlg->CancelButton->click();
    });
    // Cancelling the options stops the export: neither setting changes and no file is written.
    EXPECT_FALSE(Frm->SaveProject());
    EXPECT_TRUE(Settings.SaveCubePhisics);
    EXPECT_TRUE(Settings.SaveOBJ2);
    EXPECT_FALSE(QFileInfo::exists(Path("mesh.dae")));

    AnswerFileDialog("Collada File (*.dae)", Path("mesh"));
    WhenModal<TColladaDlg>([](TColladaDlg* dlg) {
        dlg->CheckBox3->setChecked(false);
        dlg->OkButton->click();
    });
    // An export is no save of the project.
    EXPECT_FALSE(Frm->SaveProject());
    // OK stores the unticked physics option and clears SaveOBJ2, and the export adds the .dae
    // extension to the chosen path.
    EXPECT_FALSE(Settings.SaveCubePhisics);
    EXPECT_FALSE(Settings.SaveOBJ2);
    EXPECT_TRUE(QFileInfo::exists(Path("mesh.dae")));
}

} // namespace
