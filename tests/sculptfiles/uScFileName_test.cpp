/*
 * Checks the helpers that name saved files. AutoRename picks a free name in a folder by adding or
 * advancing a numeric counter, and it records one warning line per rename. The tests also cover
 * the collected save-warning text with its show and clear calls, and the process's temporary
 * folder with the file names made in it. FileNameTest installs a recording reporter and empty
 * warnings before each test, then restores the reporter and settings afterwards, so warnings never
 * leak between tests. TempFolderTest notes whether the temporary folder existed and leaves it that
 * way.
 */
#include "sculptfiles/uScFileName.h"

#include "core/uScReport.h"
#include "core/uSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Reporter that only records what it is given: each message and warning text is appended and beeps
// are counted, so tests can check exactly what ShowSaveWarnings passed on.
class TRecordingReporter final : public TScReporter {
public:
    void ShowMessage(const std::string& text) override { Messages.push_back(text); }
    void ShowWarnings(const std::string& text) override { Warnings.push_back(text); }
    void Beep() override { ++Beeps; }
    std::vector<std::string> Messages;
    std::vector<std::string> Warnings;
    int Beeps = 0;
};

class FileNameTest : public ::testing::Test {
protected:
    // Settings are copied before anything else so TearDown can put them back whatever a test
    // changes; the folder string ends in "/" so bare names can be appended to it directly.
    void SetUp() override
    {
        SavedSettings = Settings;
        ClearSaveWarnings();
        SetReporter(&Recorder);
        ASSERT_TRUE(Dir.isValid());
        Folder = Dir.path().toStdString() + "/";
    }
    void TearDown() override
    {
        // The reporter is detached before Recorder is destroyed with the fixture, so no later
        // report reaches a dead object.
        SetReporter(nullptr);
        ClearSaveWarnings();
        Settings = SavedSettings;
    }
    // Opening for writing creates an empty file, and QFile closes it when it goes out of scope; if
    // it cannot be made, the current test stops.
    void Touch(const std::string& bareName) const
    {
        QFile f(QString::fromStdString(Folder + bareName));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    TSettings SavedSettings;
    TRecordingReporter Recorder;
    QTemporaryDir Dir;
    std::string Folder;
};

// One AutoRename scenario: files created first, the bare base and extension asked for, the bare
// name expected, and whether a rename warning must be recorded.
struct TRenameCase {
    const char* Label;
    bool OverWrite;
    std::vector<std::string> Existing;
    std::string Base; // bare; the folder is prepended
    std::string Ext;
    std::string Expected; // bare
    bool Warned;
};

TEST_F(FileNameTest, AutoRenameNumbering)
{
    // Traced: with rock.tga and rock_001.tga taken, counting starts at 001 and settles on 002. A
    // free suffixed base is kept, and an existing _005 is advanced to 006. A _000 or non-numeric
    // suffix counts as part of the base and gets _001 appended. Past 999, the counter widens to
    // 1000 instead of wrapping.
    const TRenameCase cases[] = {
        {"overwrite on keeps an existing name", true, {"rock.tga"}, "rock", ".tga", "rock.tga",
            false},
        {"nothing exists", false, {}, "rock", ".tga", "rock.tga", false},
        {"first free suffix", false, {"rock.tga", "rock_001.tga"}, "rock", ".tga", "rock_002.tga",
            true},
        {"numbering continues from a suffix", false, {"rock_005.tga"}, "rock_005", ".tga",
            "rock_006.tga", true},
        {"continues past taken numbers", false, {"rock_005.tga", "rock_006.tga"}, "rock_005",
            ".tga", "rock_007.tga", true},
        {"suffixed name that is free stays", false, {"rock.tga"}, "rock_005", ".tga",
            "rock_005.tga", false},
        {"suffix 000 is kept", false, {"rock_000.tga"}, "rock_000", ".tga", "rock_000_001.tga",
            true},
        {"non-numeric suffix is kept", false, {"rock_abc.tga"}, "rock_abc", ".tga",
            "rock_abc_001.tga", true},
        {"base of five characters may be", false, {"a_005.tga"}, "a_005", ".tga", "a_006.tga",
            true},
        {"counter 1000 has four digits", false, {"rock_999.tga"}, "rock_999", ".tga",
            "rock_1000.tga", true},
        {"other extension is another name", false, {"rock.tga"}, "rock", ".png", "rock.png", false},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.Label);
        // Each case gets its own empty folder so files from earlier cases cannot make a name
        // taken.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const std::string folder = dir.path().toStdString() + "/";
        for (const auto& e : tc.Existing) {
            QFile f(QString::fromStdString(folder + e));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        // Cleared per case because the warning text accumulates over successive AutoRename calls.
        ClearSaveWarnings();
        EXPECT_EQ(AutoRename(folder + tc.Base, tc.Ext, tc.OverWrite), folder + tc.Expected);
        // The warning names the base as passed, without folder or extension, then the full chosen
        // name in quotes.
        if (tc.Warned)
            EXPECT_EQ(SaveWarnings(), tc.Base + " is Renamed to \"" + folder + tc.Expected + "\".");
        else
            EXPECT_EQ(SaveWarnings(), "");
    }
}

TEST_F(FileNameTest, ShortBaseIsNeverSuffixed)
{
    // The length rule applies to the name as given; a bare name is checked in the
    // current folder (which is how a prim is saved into its folder).
    Touch("_005.tga");
    // "_005" has only four characters and is treated as a plain base (_005_001), while "a_005"
    // with five has its counter advanced to 006.
    Touch("a_005.tga");
    const QString saved = QDir::currentPath();
    // Bare names resolve against the current folder, so it is switched to the test folder and
    // restored before any check runs.
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(Folder)));
    const std::string shortName = AutoRename("_005", ".tga", false);
    const std::string longName = AutoRename("a_005", ".tga", false);
    QDir::setCurrent(saved);
    EXPECT_EQ(shortName, "_005_001.tga");
    EXPECT_EQ(longName, "a_006.tga");
    // Two renames give two lines joined by CRLF; the chosen names are bare because no folder was
    // passed.
    EXPECT_EQ(SaveWarnings(),
        "_005 is Renamed to \"_005_001.tga\".\r\na_005 is Renamed to \"a_006.tga\".");
}

TEST_F(FileNameTest, TwoRenamesGiveTwoLines)
{
    Touch("rock.tga");
    Touch("ball.png");
    Touch("ball_001.png");
    // ball.png and ball_001.png are both taken, so the second call lands on 002; the warnings keep
    // call order.
    EXPECT_EQ(AutoRename(Folder + "rock", ".tga", false), Folder + "rock_001.tga");
    EXPECT_EQ(AutoRename(Folder + "ball", ".png", false), Folder + "ball_002.png");
    EXPECT_EQ(SaveWarnings(),
        "rock is Renamed to \"" + Folder + "rock_001.tga\".\r\n" + "ball is Renamed to \"" +
            Folder + "ball_002.png\".");
}

TEST_F(FileNameTest, DanglingLinkAndFolderCountAsTaken)
{
    // A POSIX symlink whose target does not exist: a name counts as taken even when nothing is
    // behind it.
    ASSERT_EQ(::symlink((Folder + "missing-target").c_str(), (Folder + "link.tga").c_str()), 0);
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(Folder + "dir.tga")));
    // A dangling link and a folder named like the wanted file are both treated as taken, so the
    // check is on the name, not on a readable regular file.
    EXPECT_EQ(AutoRename(Folder + "link", ".tga", false), Folder + "link_001.tga");
    EXPECT_EQ(AutoRename(Folder + "dir", ".tga", false), Folder + "dir_001.tga");
}

TEST_F(FileNameTest, ShowSaveWarningsShowsOnceAndClears)
{
    // With no warnings collected, nothing reaches the reporter.
    ShowSaveWarnings();
    EXPECT_TRUE(Recorder.Warnings.empty());

    AddSaveWarning("first");
    AddSaveWarning("second");
    EXPECT_EQ(SaveWarnings(), "first\r\nsecond");
    // All collected lines go to the reporter as one text in a single call, then the text is
    // emptied, so the next show does nothing.
    ShowSaveWarnings();
    ASSERT_EQ(Recorder.Warnings.size(), 1u);
    EXPECT_EQ(Recorder.Warnings[0], "first\r\nsecond");
    EXPECT_EQ(SaveWarnings(), "");
    ShowSaveWarnings();
    EXPECT_EQ(Recorder.Warnings.size(), 1u);
}

TEST_F(FileNameTest, ClearSaveWarningsEmptiesTheText)
{
    AddSaveWarning("line");
    // After clearing, the next warning starts a fresh text with no leading line break.
    ClearSaveWarnings();
    EXPECT_EQ(SaveWarnings(), "");
    AddSaveWarning("next");
    EXPECT_EQ(SaveWarnings(), "next");
}

class TempFolderTest : public ::testing::Test {
protected:
    // Records only whether the folder existed; its path may change if TearDown has to recreate it.
    void SetUp() override { HadFolder = !TempFolder().empty(); }
    void TearDown() override
    {
        // Leave the process as it was found: other tests may use the folder.
        if (HadFolder)
            CreateTempFolder();
        else
            RemoveTempFolder();
    }
    bool HadFolder = false;
};

TEST_F(TempFolderTest, LifeCycle)
{
    // Removed first so the life cycle starts from no folder; without a folder, TempFileName gives
    // an empty string instead of a file.
    RemoveTempFolder();
    EXPECT_EQ(TempFolder(), "");
    EXPECT_EQ(TempFileName(), "") << "no folder, no file";

    CreateTempFolder();
    const std::string folder = TempFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    // The trailing "/" is dropped so QFileInfo describes the folder itself, which must sit
    // directly in the system temporary folder.
    const QFileInfo info(QString::fromStdString(folder.substr(0, folder.size() - 1)));
    EXPECT_TRUE(info.isDir());
    EXPECT_EQ(info.absolutePath(), QDir(QDir::tempPath()).absolutePath());
    // Read, write and execute for the owner only, nothing for group or others.
    EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms::owner_all)
        << "owner-only";

    // A second create with the folder present keeps the same folder instead of making a new one.
    CreateTempFolder();
    EXPECT_EQ(TempFolder(), folder) << "a second call keeps the folder";

    // Each call creates a distinct empty file inside the folder, named with the ORV prefix.
    const std::string a = TempFileName();
    const std::string b = TempFileName();
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_NE(a, b);
    for (const auto& name : {a, b}) {
        SCOPED_TRACE(name);
        const QFileInfo f(QString::fromStdString(name));
        EXPECT_TRUE(f.isFile());
        EXPECT_EQ(f.size(), 0);
        EXPECT_EQ(f.absolutePath().toStdString() + "/", folder);
        EXPECT_TRUE(f.fileName().startsWith("ORV"));
    }
    // A hidden file with content checks that removal takes every entry, not only visible or empty
    // files.
    QFile hidden(QString::fromStdString(folder + ".hidden"));
    ASSERT_TRUE(hidden.open(QIODevice::WriteOnly));
    hidden.write("x");
    hidden.close();

    RemoveTempFolder();
    EXPECT_EQ(TempFolder(), "");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(folder)));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(a)));
    // A second remove with no folder must not fail.
    RemoveTempFolder(); // nothing left to remove: no effect, no error
}

TEST_F(TempFolderTest, AnotherEditorsFolderSurvives)
{
    // What a second running editor has made under the same temporary folder.
    QTemporaryDir other(QDir::tempPath() + "/ORIVEN-XXXXXX");
    ASSERT_TRUE(other.isValid());
    QFile f(other.filePath("cache"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    RemoveTempFolder();
    CreateTempFolder();
    // The recreated folder must not reuse the other one, and removing ours must leave the other's
    // contents alone.
    EXPECT_NE(TempFolder(), other.path().toStdString() + "/");
    RemoveTempFolder();
    EXPECT_TRUE(QFileInfo::exists(other.filePath("cache")));
}

} // namespace
