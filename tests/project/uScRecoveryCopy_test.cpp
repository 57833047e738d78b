// The recovery copy: what it holds beside the project, that a project reader
// takes it as a project, that textures survive its living in another folder, and
// that every kind of damage is told from a whole copy.
#include "ProjectTestUtil.h"

#include "core/uFileUtil.h"
#include "project/uScProjectXml.h"
#include "project/uScRecoveryCopy.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

namespace {

class RecoveryCopy : public TProjectTest {
protected:
    void SetUp() override
    {
        TProjectTest::SetUp();
        ASSERT_TRUE(FDir.isValid());
        Settings.MaxObjects = 0;
    }
    TScObject& Add(const std::string& name, const std::string& prim, int side)
    {
        TScPrim& p = LoadedPrim(FPrims, prim, stSphere, TestGrid(side, side));
        TScObject* obj = FProject.AddObject(name, prim, &p, stSphere);
        EXPECT_NE(obj, nullptr);
        return *obj;
    }
    std::string Path(const QString& rel) const { return FDir.filePath(rel).toStdString(); }

    QTemporaryDir FDir;
    TRecordingReporter FReporter;
    TScPrims FPrims;
    TScObjects FProject{FPrims, false};
};

TEST_F(RecoveryCopy, HoldsTheProjectItsFileAndSavedStateAndReadsBackAsAProject)
{
    // The project lives in proj/ with its texture beside it; the copy elsewhere.
    ASSERT_TRUE(QDir(FDir.path()).mkpath("proj/tex"));
    const QString texture = FDir.filePath("proj/tex/wood.png");
    ASSERT_TRUE(QImage(4, 4, QImage::Format_ARGB32).save(texture, "PNG"));
    TScObject& a = Add("Ball <1>", "ball.tga", 9);
    a.Position = {1.5, -2, 0.25};
    a.Texture.TextureFile = texture.toStdString();
    a.Texture.RepeatU = 2;
    Add("Plain", "plain.tga", 5).Locked = true;

    TRecoveryInfo info;
    info.ProjectFile = Path("proj/p&q.xml");
    info.Modified = true;
    info.TimeMs = 1796000000123;
    const TRecoverySnapshot snapshot = TakeRecoverySnapshot(FProject, info);
    // The snapshot is a copy: later edits do not reach it.
    FPrims[0].Grid[0][0] = {0.5, 0.5, 0.5};
    a.Texture.RepeatU = 3;

    ASSERT_TRUE(QDir(FDir.path()).mkpath("recovery"));
    const std::string copy = Path("recovery/copy.xml");
    WriteRecoveryCopy(snapshot, copy);
    const TRecoveryInfo read = ReadRecoveryCopy(copy);
    EXPECT_EQ(read.ProjectFile, info.ProjectFile);
    EXPECT_TRUE(read.Modified);
    EXPECT_EQ(read.TimeMs, info.TimeMs);
    EXPECT_EQ(read.Objects, 2);

    TScPrims prims;
    TScObjects loaded(prims, false);
    const TScReadResult result = LoadXmlProject(loaded, copy);
    EXPECT_TRUE(result.Read) << result.Reason;
    EXPECT_TRUE(result.Warnings.empty());
    EXPECT_TRUE(FReporter.Messages.empty());
    ASSERT_EQ(loaded.Count(), 2);
    EXPECT_EQ(loaded[0].Name, "Ball <1>");
    EXPECT_TRUE(Near3(loaded[0].Position, {1.5, -2, 0.25}, 5e-9));
    EXPECT_EQ(loaded[0].Texture.TextureFile, QDir::cleanPath(texture).toStdString());
    EXPECT_EQ(loaded[0].Texture.RepeatU, 2);
    EXPECT_TRUE(Near3(loaded[0].Prim().Grid[0][0], TestGrid(9, 9)[0][0], 5e-9));
    EXPECT_TRUE(loaded[1].Locked);

    // A saved project's copy says so.
    info.Modified = false;
    info.ProjectFile.clear();
    const TRecoveryInfo saved =
        ParseRecoveryCopy(RecoveryCopyText(TakeRecoverySnapshot(FProject, info)));
    EXPECT_FALSE(saved.Modified);
    EXPECT_TRUE(saved.ProjectFile.empty());
}

TEST_F(RecoveryCopy, TheProjectPartIsWhatASaveWrites)
{
    Add("A", "/one/ball.tga", 5);
    Add("B", "/two/ball.tga", 4);
    const std::string file = Path("p.xml");
    ASSERT_TRUE(SaveXmlProject(FProject, file).Ok());
    TRecoveryInfo info;
    info.ProjectFile = file;
    const std::string copy = RecoveryCopyText(TakeRecoverySnapshot(FProject, info));
    const std::string saved = ReadWholeFile(file);
    const std::string end = "</document>\r\n";
    ASSERT_GT(saved.size(), end.size());
    EXPECT_EQ(
        copy.substr(0, saved.size() - end.size()), saved.substr(0, saved.size() - end.size()));
    EXPECT_EQ(copy.substr(copy.size() - end.size()), end);
}

TEST_F(RecoveryCopy, DamageIsToldFromAWholeCopy)
{
    Add("A", "a.tga", 6);
    TRecoveryInfo info;
    info.ProjectFile = "/home/u/a.xml";
    info.TimeMs = 1796000000000;
    const std::string whole = RecoveryCopyText(TakeRecoverySnapshot(FProject, info));
    ASSERT_NO_THROW(ParseRecoveryCopy(whole));
    EXPECT_NO_THROW(ParseRecoveryCopy(whole + "\r\n\r\n")) << "blank lines after the end";

    const std::size_t record = whole.rfind("<oriven_recovery ");
    const std::size_t value = whole.find("<value");
    ASSERT_NE(record, std::string::npos);
    ASSERT_NE(value, std::string::npos);
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string s = whole;
        const auto at = s.rfind(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? s : s.replace(at, from.size(), to);
    };
    std::string flipped = whole;
    flipped[value + 30] ^= 1;
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"a project file without the record", ProjectXmlText(TakeProjectXmlSnapshot(FProject, ""))},
        {"cut inside the grid", whole.substr(0, value + 40)},
        {"cut inside the record", whole.substr(0, record + 30)},
        {"cut before the end tag", whole.substr(0, whole.size() - 5)},
        {"a byte of the grid changed", flipped},
        {"the length changed", replaced("length=\"", "length=\"1")},
        {"the check sum changed", replaced("crc32=\"", "crc32=\"f")},
        {"another record version", replaced("version=\"1\"", "version=\"2\"")},
        {"no time", replaced("time=\"", "time=\"x")},
        {"no saved state", replaced("modified=\"True\"", "modified=\"yes\"")},
        {"a malformed record", replaced("</oriven_recovery>", "</oriven>")},
        {"text after the end", whole + "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(ParseRecoveryCopy(c.bytes), TScError);
    }
    // Every prefix of the copy is damaged, however it was cut.
    for (std::size_t n = 0; n < whole.size(); n += 97) {
        SCOPED_TRACE(n);
        EXPECT_THROW(ParseRecoveryCopy(std::string_view(whole).substr(0, n)), TScError);
    }
}

} // namespace
