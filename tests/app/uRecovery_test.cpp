// Recovery copies through the real window and document: two editors at once, a
// damaged copy, a folder that cannot be written, the start-up question's answers,
// the timer, the last copy on SIGTERM, and a recovered project with its textures
// and file name.
#include "tests/app/uMainFrmFixture.h"

#include "app/uRecovery.h"
#include "app/uRecoveryDlg.h"
#include "project/uScProjectXml.h"
#include "project/uScRecoveryCopy.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTreeWidget>

#include <csignal>

namespace {

class RecoveryTest : public MainFrmTest {
protected:
    void SetUp() override
    {
        MainFrmTest::SetUp();
        // A 60-second interval means the timer should not write during these tests, which write by
        // calling StartWrite; the timer test lowers it to 1.
        Settings.AutosaveSeconds = 60;
        Folder = Path("recovery");
    }

    // An edit of the project, as a command of the window.
    static void Edit(TScDocument& doc, const std::function<void(TScObjects&)>& change)
    {
        // The change runs as a document command, so it reaches the document the way a window edit
        // does, and the project is recomputed after each change.
        doc.Run({QStringLiteral("Edit"),
            [&doc, change] {
                change(doc.Project());
                doc.Project().RecomputeAll();
                return true;
            },
            TPreviewUpdate::None, chObject});
    }
    // Adds a sculpt map of the test folder as an object.
    void AddObject(TScDocument& doc, const QString& file)
    {
        const std::string path = file.toStdString();
        Edit(doc,
            [path](TScObjects& project) { project.AddObject("", path, nullptr, stAutoDetect, 0); });
    }
    // Waits until the writer has answered count writes in all.
    static void WaitWrites(TAutosave& autosave, int count)
    {
        // Both successes and failures count, and the wait also needs no write in progress, so a
        // finished copy can be read right away.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return autosave.Writes() + autosave.Failures() >= count && !autosave.Writing();
        }));
    }
    // A whole copy of a project of `objects` objects in the folder, as a dead editor
    // left it.
    QString WriteOrphan(const QString& name, int objects, const std::string& projectFile)
    {
        QDir().mkpath(Folder);
        TScPrims prims;
        TScObjects project(prims, false);
        const std::string map = WriteSculptMap(name + ".tga").toStdString();
        for (int i = 0; i < objects; ++i)
            project.AddObject("", map, nullptr, stAutoDetect, 0);
        TRecoveryInfo info;
        info.ProjectFile = projectFile;
        // Each object puts the copy one more minute in the past: one object gives 60000 ms before
        // now and two give 120000, so in this test a copy with more objects is older.
        info.TimeMs = QDateTime::currentMSecsSinceEpoch() - 60000LL * objects;
        const QString path = Folder + QLatin1Char('/') + name + QStringLiteral(".xml");
        // The copy is written straight to the folder with no store holding a lock for it, so a
        // store sees it as left behind by a dead editor.
        WriteRecoveryCopy(TakeRecoverySnapshot(project, info), path.toStdString());
        return QFileInfo(path).absoluteFilePath();
    }

    QString Folder;
};

TEST_F(RecoveryTest, TwoEditorsKeepSeparateCopiesAndALiveEditorsCopyIsNotOffered)
{
    TScDocument docA;
    TScDocument docB;
    // Held in unique_ptr so editor A can be destroyed partway through to act out a crash.
    auto storeA = std::make_unique<TRecoveryStore>(Folder);
    auto storeB = std::make_unique<TRecoveryStore>(Folder);
    ASSERT_TRUE(storeA->SlotLocked());
    ASSERT_TRUE(storeB->SlotLocked());
    // Two stores in one folder each lock their own slot and copy path.
    ASSERT_NE(storeA->CopyPath(), storeB->CopyPath());
    auto autosaveA = std::make_unique<TAutosave>(docA, *storeA);
    TAutosave autosaveB(docB, *storeB);
    AddObject(docA, WriteSculptMap("a.tga"));
    AddObject(docB, WriteSculptMap("b.tga"));
    AddObject(docB, WriteSculptMap("c.tga"));
    autosaveA->StartWrite();
    autosaveB.StartWrite();
    WaitWrites(*autosaveA, 1);
    WaitWrites(autosaveB, 1);
    ASSERT_EQ(autosaveA->Writes(), 1);
    ASSERT_EQ(autosaveB.Writes(), 1);
    EXPECT_EQ(ReadRecoveryCopy(storeA->CopyPath().toStdString()).Objects, 1);
    EXPECT_EQ(ReadRecoveryCopy(storeB->CopyPath().toStdString()).Objects, 2);

    // An editor starting now finds both running: nothing to offer.
    {
        TRecoveryStore third(Folder);
        // Both copies belong to stores whose locks are still held, so neither is offered.
        EXPECT_TRUE(third.FindOrphans().empty());
    }
    // Editor A ends without a clean end (its lock goes, its copy stays): only its
    // copy is offered.
    const QString pathA = QFileInfo(storeA->CopyPath()).absoluteFilePath();
    // Destroying A without EndCleanly drops its lock but leaves its copy on disk.
    autosaveA.reset();
    storeA.reset();
    TRecoveryStore fourth(Folder);
    const std::vector<TRecoveryCopy> orphans = fourth.FindOrphans();
    ASSERT_EQ(orphans.size(), 1u);
    EXPECT_EQ(orphans[0].Path, pathA);
    EXPECT_EQ(orphans[0].Objects, 1);
    EXPECT_TRUE(orphans[0].Modified);
    EXPECT_TRUE(orphans[0].Damage.isEmpty());
    fourth.Release(orphans[0]);

    // Editor B ends cleanly: its copy goes.
    autosaveB.EndCleanly();
    EXPECT_FALSE(QFile::exists(storeB->CopyPath()));
    EXPECT_TRUE(QFile::exists(pathA));
}

TEST_F(RecoveryTest, DamagedCopyIsReportedKeptAsideAndNotOfferedAgain)
{
    const QString whole = WriteOrphan("copy-whole", 1, "");
    const QString damaged = Folder + QStringLiteral("/copy-damaged.xml");
    {
        // A whole copy cut short, as a full disk might leave it.
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QFile source(whole);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        // Only the first 500 bytes are copied, leaving a file that cannot be read whole.
        f.write(source.readAll().left(500));
    }
    TRecoveryStore store(Folder);
    QString warning;
    // Both modal handlers are registered before AskForRecovery, which blocks while the warning box
    // and the dialog are shown.
    WhenModal<QMessageBox>([&](QMessageBox* box) {
        warning = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    int offered = -1;
    WhenModal<TRecoveryDlg>([&](TRecoveryDlg* dlg) {
        offered = dlg->List->topLevelItemCount();
        dlg->LaterButton->click();
    });
    // Answering Later returns no copy to recover.
    EXPECT_FALSE(AskForRecovery(store).has_value());
    EXPECT_TRUE(warning.contains(QStringLiteral("damaged"))) << warning.toStdString();
    EXPECT_TRUE(warning.contains(QStringLiteral("incomplete"))) << warning.toStdString();
    EXPECT_EQ(offered, 1) << "the whole copy is still offered";
    EXPECT_FALSE(QFile::exists(damaged));
    // The damaged copy is moved into a "damaged" subfolder, so a later search does not find it
    // again.
    EXPECT_TRUE(QFile::exists(Folder + QStringLiteral("/damaged/copy-damaged.xml")));
    EXPECT_TRUE(QFile::exists(whole)) << "Later keeps it";

    TRecoveryStore next(Folder);
    const std::vector<TRecoveryCopy> orphans = next.FindOrphans();
    ASSERT_EQ(orphans.size(), 1u);
    EXPECT_EQ(orphans[0].Path, whole);
}

TEST_F(RecoveryTest, AFolderThatCannotBeWrittenGivesOneMessageAndTheWorkGoesOn)
{
    TMainFrm& frm = Start({WriteSculptMap("a.tga")});
    // A folder below a regular file cannot be made, whoever runs the test.
    QFile blocker(Path("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The parent path is a file, so the folder cannot be made and no slot is locked.
    TRecoveryStore store(Path("blocker/recovery"));
    EXPECT_FALSE(store.SlotLocked());
    TAutosave autosave(frm.Doc(), store);
    autosave.ShowMessagesIn(frm.statusBar());
    QSignalSpy failed(&autosave, &TAutosave::WriteFailed);
    // Every write fails, yet WriteFailed is checked to fire only once across the three attempts.
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        Edit(frm.Doc(), [i](TScObjects& project) { project[0].Position = {0.1 * i, 0, 0}; });
        WaitIdle();
        autosave.StartWrite();
        WaitWrites(autosave, i);
        EXPECT_EQ(autosave.Failures(), i);
    }
    EXPECT_EQ(failed.count(), 1);
    EXPECT_TRUE(frm.statusBar()->currentMessage().contains(
        QStringLiteral("recovery copy could not be written")))
        << frm.statusBar()->currentMessage().toStdString();
    EXPECT_TRUE(Report.Messages.empty()) << "no message box interrupts the work";
    // The edits are all there and undo still works.
    EXPECT_DOUBLE_EQ(Project()[0].Position[0], 0.3);
    EXPECT_TRUE(frm.Doc().Modified());
    // One undo step takes the last edit back, from 0.3 to 0.2.
    frm.Doc().UndoStep(false);
    WaitIdle();
    EXPECT_DOUBLE_EQ(Project()[0].Position[0], 0.2);
}

TEST_F(RecoveryTest, RecoveryBringsBackTheProjectWithItsTexturesAndFileName)
{
    ASSERT_TRUE(QDir(Dir.path()).mkpath(QStringLiteral("proj")));
    const QString texture = Path("proj/wood.png");
    // An 8x8 image is saved so the texture file exists when the project is loaded again.
    ASSERT_TRUE(QImage(8, 8, QImage::Format_RGB32).save(texture, "PNG"));
    TMainFrm& frm = Start({WriteSculptMap("proj/a.tga"), WriteSculptMap("proj/b.tga")});
    TScDocument& doc = frm.Doc();
    ASSERT_EQ(Project().Count(), 2);
    Edit(doc, [&](TScObjects& project) {
        project[0].Texture.TextureFile = texture.toStdString();
        project[0].Texture.RepeatU = 2;
        project.UpdateTextures();
    });
    WaitIdle();
    // Saved as proj/p.xml, whose texture name is relative ("wood.png").
    const QString file = Path("proj/p.xml");
    ASSERT_TRUE(SaveXmlProject(Project(), file.toStdString()).Ok());
    doc.SetSaved(file);
    ASSERT_FALSE(doc.Modified());
    Edit(doc, [](TScObjects& project) { project[1].Position = {0.5, 0.25, -0.125}; });
    WaitIdle();
    ASSERT_TRUE(doc.Modified());

    // Held in unique_ptr so both can be destroyed without a clean end, along with the window.
    auto store = std::make_unique<TRecoveryStore>(Folder);
    auto autosave = std::make_unique<TAutosave>(doc, *store);
    autosave->StartWrite();
    WaitWrites(*autosave, 1);
    ASSERT_EQ(autosave->Writes(), 1);

    // The editor dies: no clean end.
    autosave.reset();
    store.reset();
    Frm.reset();

    TRecoveryStore next(Folder);
    // With a single copy the list is hidden, Recover is the default button, and the text names the
    // project file.
    WhenModal<TRecoveryDlg>([](TRecoveryDlg* dlg) {
        EXPECT_TRUE(dlg->RecoverButton->isDefault());
        EXPECT_TRUE(dlg->List->isHidden()) << "one copy needs no list";
        EXPECT_TRUE(dlg->Text->text().contains(QStringLiteral("p.xml")));
        dlg->RecoverButton->click();
    });
    const std::optional<TRecoveryCopy> chosen = AskForRecovery(next);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->ProjectFile, file);
    EXPECT_TRUE(chosen->Modified);

    // Recovered before the window shows, as at start-up; the command line's file
    // is opened after that, into the recovered project.
    Frm = std::make_unique<TMainFrm>(QStringList{WriteSculptMap("c.tga")});
    SetReporter(&Report);
    TAutosave again(Frm->Doc(), next);
    ASSERT_TRUE(again.Recover(*chosen));
    Frm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Frm.get()));
    WaitIdle();
    EXPECT_TRUE(Report.Messages.empty());
    // The two recovered objects come first and the command line's c.tga is added after them, at
    // index 2.
    ASSERT_EQ(Project().Count(), 3);
    EXPECT_EQ(Project()[2].Name, "c");
    EXPECT_EQ(Project()[0].Texture.TextureFile, texture.toStdString());
    EXPECT_EQ(Project()[0].Texture.RepeatU, 2);
    EXPECT_TRUE(Project()[1].Texture.TextureFile.empty());
    EXPECT_DOUBLE_EQ(Project()[1].Position[0], 0.5);
    EXPECT_DOUBLE_EQ(Project()[1].Position[1], 0.25);
    EXPECT_DOUBLE_EQ(Project()[1].Position[2], -0.125);
    EXPECT_EQ(Frm->Doc().FileName(), file);
    EXPECT_TRUE(Frm->Doc().Modified());
    // The title begins with an asterisk before the recovered file name because the project is
    // still modified.
    EXPECT_TRUE(Frm->windowTitle().startsWith(QStringLiteral("*p.xml")))
        << Frm->windowTitle().toStdString();
    // The copy became this editor's own; nothing is left to offer.
    EXPECT_TRUE(QFile::exists(next.CopyPath()));
    EXPECT_FALSE(QFile::exists(chosen->Path));
    TRecoveryStore third(Folder);
    EXPECT_TRUE(third.FindOrphans().empty());
}

TEST_F(RecoveryTest, TheQuestionsAnswersWithSeveralCopies)
{
    struct Case {
        const char* what;
        std::vector<TRecoveryAnswer> answers; // one per time the question shows
        bool recovered;
        int left; // copies left in the folder (a recovered one is adopted, so not left)
    } cases[] = {
        {"Recover takes the chosen copy and keeps the other", {TRecoveryAnswer::Recover}, true, 1},
        {"Later keeps both", {TRecoveryAnswer::Later}, false, 2},
        {"Discard deletes the chosen one, then asks again",
            {TRecoveryAnswer::Discard, TRecoveryAnswer::Later}, false, 1},
        {"Discard both", {TRecoveryAnswer::Discard, TRecoveryAnswer::Discard}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(Folder).removeRecursively();
        WriteOrphan("copy-one", 1, "/projects/one.xml");
        const QString two = WriteOrphan("copy-two", 2, "");
        TRecoveryStore store(Folder);
        std::vector<int> rows;
        // answer(i) registers the handler for the i-th showing of the question; Discard shows the
        // question again, so later answers need handlers of their own.
        std::function<void(std::size_t)> answer = [&](std::size_t i) {
            WhenModal<TRecoveryDlg>([&, i](TRecoveryDlg* dlg) {
                rows.push_back(dlg->List->topLevelItemCount());
                // The list is newest first: the one-object copy is the newer.
                dlg->List->setCurrentItem(
                    dlg->List->topLevelItem(dlg->List->topLevelItemCount() - 1));
                // The next handler is registered before the click, so it is in place when the
                // question comes back.
                if (i + 1 < c.answers.size())
                    answer(i + 1);
                switch (c.answers[i]) {
                case TRecoveryAnswer::Recover:
                    dlg->RecoverButton->click();
                    break;
                case TRecoveryAnswer::Discard:
                    dlg->DiscardButton->click();
                    break;
                case TRecoveryAnswer::Later:
                    dlg->LaterButton->click();
                    break;
                }
            });
        };
        answer(0);
        const std::optional<TRecoveryCopy> chosen = AskForRecovery(store);
        EXPECT_EQ(chosen.has_value(), c.recovered);
        if (chosen) {
            // The last item picked above is the older, two-object copy, and that copy is the one
            // returned.
            EXPECT_EQ(chosen->Path, two);
            EXPECT_EQ(chosen->Objects, 2);
            EXPECT_TRUE(chosen->ProjectFile.isEmpty());
            // The chosen copy is discarded through the store before counting, so the case's left
            // count leaves it out.
            store.Discard(*chosen);
        }
        ASSERT_EQ(rows.size(), c.answers.size());
        // The first showing always lists both copies.
        EXPECT_EQ(rows[0], 2);
        EXPECT_EQ(QDir(Folder).entryList({QStringLiteral("*.xml")}, QDir::Files).size(), c.left);
    }
}

TEST_F(RecoveryTest, TheTimerWritesAfterAQuietMomentAndASaveDeletesTheCopy)
{
    Settings.AutosaveSeconds = 1;
    TMainFrm& frm = Start({WriteSculptMap("a.tga")});
    TRecoveryStore store(Folder);
    TAutosave autosave(frm.Doc(), store);
    // A 50 ms quiet time and the 1-second interval let the timer write within the 10-second wait.
    autosave.SetQuietMs(50);
    QSignalSpy written(&autosave, &TAutosave::CopyWritten);
    Edit(frm.Doc(), [](TScObjects& project) { project[0].Position = {0.5, 0, 0}; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return written.count() == 1; }, 10000));
    EXPECT_EQ(ReadRecoveryCopy(store.CopyPath().toStdString()).Objects, 1);

    // Saved: the file holds everything, so the copy goes.
    const QString file = Path("p.xml");
    ASSERT_TRUE(SaveXmlProject(Project(), file.toStdString()).Ok());
    frm.Doc().SetSaved(file);
    // SetSaved removes the copy, since the saved file now holds the whole project.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(store.CopyPath()); }));

    // Changed again: a new copy names the saved file.
    Edit(frm.Doc(), [](TScObjects& project) { project[0].Position = {0.75, 0, 0}; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return written.count() == 2; }, 10000));
    // The copy written after the save records the saved file's name.
    EXPECT_EQ(ReadRecoveryCopy(store.CopyPath().toStdString()).ProjectFile, file.toStdString());
}

TEST_F(RecoveryTest, SigtermAndSighupWriteTheLastCopyBeforeTheEnd)
{
    TMainFrm& frm = Start({WriteSculptMap("a.tga"), WriteSculptMap("b.tga")});
    TRecoveryStore store(Folder);
    TAutosave autosave(frm.Doc(), store);
    // Without this call, raising the signals below would be left to the process's default
    // handling.
    autosave.HandleEndOfSession();
    QSignalSpy terminated(&autosave, &TAutosave::Terminated);
    const int endSignals[] = {SIGTERM, SIGHUP};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(endSignals[i]);
        // The y value differs per signal, 0.25 then 0.5, so each copy shows the edit made just
        // before that signal.
        const double y = 0.25 * (i + 1);
        Edit(frm.Doc(), [y](TScObjects& project) { project[1].Position = {0, y, 0}; });
        WaitIdle();
        ASSERT_EQ(std::raise(endSignals[i]), 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return terminated.count() == i + 1; }));
        // Terminated carries the number of the signal that was raised.
        EXPECT_EQ(terminated[i][0].toInt(), endSignals[i]);
        // The copy holds the edit made just before the signal.
        TScPrims prims;
        TScObjects copy(prims, false);
        // The copy is loaded as a full project to check its objects, not only its recovery data.
        ASSERT_TRUE(LoadXmlProject(copy, store.CopyPath().toStdString()).Read);
        ASSERT_EQ(copy.Count(), 2);
        EXPECT_DOUBLE_EQ(copy[1].Position[1], y);
        EXPECT_TRUE(ReadRecoveryCopy(store.CopyPath().toStdString()).Modified);
    }
}

} // namespace
