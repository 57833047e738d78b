/*
 * Tests the text project format: splitting and quoting record fields, loading records of map name,
 * position, scale, rotation and stitch type into a project, and saving a project as a text file
 * with TGA sculpt maps beside it. The fixture owns a temporary folder, a prim cache and a project
 * over that cache. Helpers write maps and raw text into the folder before each load or save. Loads
 * are checked for the objects they make and for leaving the open project alone when a file gives
 * no records. Saves are checked for the files they create, the warnings they return and whether
 * the result opens again under the same limits.
 */
#include "ProjectTestUtil.h"

#include "core/uFileUtil.h"
#include "project/uScProjectXml.h"
#include "project/uScTextProject.h"
#include "sculptfiles/uScFileIO.h"
#include "sculptfiles/uScFileName.h"
#include "sculptfiles/uVCLBitmapEx.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>

namespace {

// Expected record for one object on a "ball" map at the origin, unit scale, no rotation and sphere
// stitching. The reader test parses it and the writer test must produce it byte for byte, so both
// directions are checked against one string.
constexpr const char* kExampleLine =
    "ball:<0.00000000,0.00000000,0.00000000>:<1.00000000,1.00000000,1.00000000>:"
    "<0.00000000,0.00000000,0.00000000>:SPHERE";

// A 33 x 33 grid on the channel lattice, so that a TGA sculpt map holds it exactly;
// its first and last columns agree, so cylinder stitching leaves it as it is.
TADbl3D MapGrid(int seed)
{
    // Each coordinate comes from a byte passed through ByteToCoord, so a TGA map can store it
    // without loss. Columns use c % 32, so column 32 repeats column 0. For seed 5, cell (0, 0)
    // gets bytes (5, 0, 5) and cell (0, 32) gets the same bytes. Different seeds give different
    // grids, which later tests use to tell maps apart after a save and reload.
    TADbl3D g;
    NewGrid(g, 33, 33);
    for (int r = 0; r < 33; ++r)
        for (int c = 0; c < 33; ++c)
            g[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = {
                ByteToCoord(((c % 32) * 7 + seed) % 256), ByteToCoord((r * 7) % 256),
                ByteToCoord((r + 3 * (c % 32) + seed) % 256)};
    return g;
}

// Writes the bytes exactly as given, with no newline translation, so tests control CR, LF, CRLF
// and embedded NUL bytes. The ASSERTs inside this void helper end only the helper, not the calling
// test.
void WriteText(const QString& path, const std::string& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(
        f.write(text.data(), static_cast<qint64>(text.size())), static_cast<qint64>(text.size()));
}

class TextProject : public TProjectTest {
protected:
    // Settings is shared state, so each test starts from known values. With FileOverWrite off, a
    // save that meets an existing file of the same name renames its map instead of replacing it.
    // ClearSaveWarnings resets the list that SaveWarningsSince reads.
    void SetUp() override
    {
        TProjectTest::SetUp();
        ASSERT_TRUE(FDir.isValid());
        Settings.MaxObjects = 0;
        Settings.FileOverWrite = false;
        Settings.TgaSize = 64;
        ClearSaveWarnings();
    }

    // Absolute path inside the test's temporary folder, as a std::string for the project API.
    std::string Path(const QString& rel) const { return FDir.filePath(rel).toStdString(); }
    // A TGA sculpt map holding grid at rel (the folder is made).
    std::string WriteMap(const QString& rel, const TADbl3D& grid)
    {
        // The EXPECT checks that SaveSculptImage returned the path that was asked for, which means
        // the map was not written under another name.
        const std::string path = Path(rel);
        QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
        EXPECT_EQ(SaveSculptImage(path, grid, kDefaultTgaSize, false), path);
        return path;
    }
    TScObject& AddFromFile(TScObjects& project, const std::string& name, const std::string& file,
        TStitchType type = stPlane)
    {
        // A null prim makes AddObject build the prim from the file, using the given stitch type.
        TScObject* obj = project.AddObject(name, file, nullptr, type);
        EXPECT_NE(obj, nullptr);
        return *obj;
    }
    // MakeKeptProject and ExpectKeptProject work as a pair: they build, then recognise, a
    // one-object project that a refused load must leave in place.
    void MakeKeptProject()
    {
        TScPrim& prim = LoadedPrim(FPrims, "keep.tga", stPlane, TestGrid(4, 4));
        FProject.AddObject("Keep", "", &prim, stPlane)->Position = {1, 2, 3};
    }
    void ExpectKeptProject()
    {
        ASSERT_EQ(FProject.Count(), 1);
        EXPECT_EQ(FProject[0].Name, "Keep");
        EXPECT_TRUE(Near3(FProject[0].Position, {1, 2, 3}));
    }
    QStringList FilesIn(const QString& rel) const
    {
        return QDir(FDir.filePath(rel)).entryList(QDir::Files, QDir::Name);
    }

    QTemporaryDir FDir;
    TRecordingReporter FReporter;
    TScPrims FPrims;
    // Members are destroyed in reverse order, so the project goes before the prim cache it points
    // into.
    TScObjects FProject{FPrims, false};
};

// The cases show the splitting rules: a colon or unquoted whitespace ends a field, double quotes
// group a field, and a doubled quote inside them is one literal quote. An unclosed quote runs to
// the end of the line. Empty fields between colons or at either end are kept, while padding around
// fields is dropped. A blank line gives no fields, and a NUL byte ends the line, so the 10-byte
// case yields only "a" and "b".
TEST(TextProjectLine, SplitsLikeADelimitedList)
{
    using V = std::vector<std::string>;
    struct TCase {
        std::string Line;
        V Fields;
    };
    const TCase cases[] = {
        {kExampleLine,
            {"ball", "<0.00000000,0.00000000,0.00000000>", "<1.00000000,1.00000000,1.00000000>",
                "<0.00000000,0.00000000,0.00000000>", "SPHERE"}},
        {"my ball:<1,2,3>", {"my", "ball", "<1,2,3>"}},
        {"\"my ball\":x", {"my ball", "x"}},
        {"\"say \"\"hi\"\"\":x", {"say \"hi\"", "x"}},
        {"\"open:x", {"open:x"}},
        {"a::b", {"a", "", "b"}},
        {"a:", {"a", ""}},
        {":a", {"", "a"}},
        {"  a : b  ", {"a", "b"}},
        {"", {}},
        {"   ", {}},
        {std::string("a:b\0:c:d:e", 10), {"a", "b"}},
        {"a\tb", {"a", "b"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Line);
        EXPECT_EQ(SplitTextProjectLine(c.Line), c.Fields);
    }
}

// The map is found by the record's name plus ".tga", relative to the project file's folder. The
// CRLF ending must not become part of the stitch name.
TEST_F(TextProject, ExampleLineReadsOneObject)
{
    const TADbl3D grid = MapGrid(5);
    WriteMap("proj/ball.tga", grid);
    const std::string file = Path("proj/p.txt");
    WriteText(QString::fromStdString(file), std::string(kExampleLine) + "\r\n");
    LoadTextProject(FProject, file);
    ASSERT_EQ(FProject.Count(), 1);
    const TScObject& o = FProject[0];
    EXPECT_EQ(o.Name, "ball");
    EXPECT_EQ(o.Prim().FileName, Path("proj/ball.tga"));
    EXPECT_EQ(o.Prim().StitchType, stSphere);
    ASSERT_EQ(o.Prim().Width, 33);
    ASSERT_EQ(o.Prim().Height, 33);
    EXPECT_EQ(o.Prim().Grid[16][16], grid[16][16]); // the map's grid, not a primitive
    EXPECT_TRUE(Near3(o.Position, {0, 0, 0}));
    EXPECT_TRUE(Near3(o.Scale, {1, 1, 1}));
    EXPECT_TRUE(Near3(QuatToEulerDeg(o.Rotation), {0, 0, 0}));
    EXPECT_EQ(o.WorldPoints.size(), 33u);
}

// The object is named "anything" but its record starts with "ball": the name field comes from the
// map file, not the object. The save writes ball.tga next to p.txt and ends each record with CRLF.
TEST_F(TextProject, ExampleObjectIsWrittenAsTheExampleLine)
{
    TScPrim& prim = LoadedPrim(FPrims, "ball.tga", stSphere, MapGrid(1));
    FProject.AddObject("anything", "", &prim, stSphere);
    EXPECT_EQ(TextProjectRecord(FProject[0]), kExampleLine);
    const std::string file = Path("p.txt");
    SaveTextProject(FProject, file, Settings.FileOverWrite, kDefaultTgaSize);
    EXPECT_EQ(ReadWholeFile(file), std::string(kExampleLine) + "\r\n");
    EXPECT_EQ(FilesIn("."), (QStringList{"ball.tga", "p.txt"}));
}

TEST_F(TextProject, MapsAreWrittenAtTheTgaSizeGiven)
{
    TScPrim& prim = LoadedPrim(FPrims, "ball.tga", stSphere, MapGrid(1));
    FProject.AddObject("ball", "", &prim, stSphere);
    // Each size saves into its own folder, so the second save does not meet the first save's
    // ball.tga and rename it.
    for (int tgaSize : {64, 128}) {
        SCOPED_TRACE(tgaSize);
        const QString folder = QString::number(tgaSize);
        ASSERT_TRUE(QDir(FDir.path()).mkdir(folder));
        ASSERT_TRUE(SaveTextProject(FProject, Path(folder + "/p.txt"), false, tgaSize).Ok());
        TVCLBitmapEx map;
        map.LoadFromFile(Path(folder + "/ball.tga"));
        EXPECT_EQ(map.Width(), tgaSize);
        EXPECT_EQ(map.Height(), tgaSize);
    }
}

// Expected clamping, from the cases: position to -10..10 (11 becomes 10, -12 becomes -10), scale
// to 0.01..10 (20 becomes 10) and rotation to -360..360. A scale field that is not a vector gives
// 0.01 on every axis. A short or unreadable rotation gives zeros, and a non-number inside a vector
// reads as 0. Stitch names ignore case, an unknown name such as "cone" gives sphere, and fields
// after the fifth are ignored.
TEST_F(TextProject, FieldsClampAndStitchNames)
{
    struct TCase {
        const char* Line;
        std::string Name;
        TStitchType Type;
        TDbl3D Position, Scale, Rotation;
    };
    const TCase cases[] = {
        {"m1:<1,2,3>:<0.5,2,20>:<10,400,-400>:sphere", "m1", stSphere, {1, 2, 3}, {0.5, 2, 10},
            {10, 360, -360}},
        {"m2:<11,-12,0.5>:bad:<1,2>:cone", "m2", stSphere, {10, -10, 0.5}, {0.01, 0.01, 0.01},
            {0, 0, 0}},
        {"m3:<a,1,2>:<1,1,1>:<0,0,0>:Torus", "m3", stTorus, {0, 1, 2}, {1, 1, 1}, {0, 0, 0}},
        {"m4:<1,1,1>:<3,3,3>:<0,0,0>:PLANE:extra", "m4", stPlane, {1, 1, 1}, {3, 3, 3}, {0, 0, 0}},
        {"m5:<1,1,1>:<1,1,1>:<0,0,0>:cylinder", "m5", stCylinder, {1, 1, 1}, {1, 1, 1}, {0, 0, 0}},
        // A space splits the map name: "ball" becomes the position, and so on.
        {"my ball:<1,1,1>:<2,2,2>:<0,0,0>:PLANE", "my", stSphere, {0, 0, 0}, {1, 1, 1}, {2, 2, 2}},
        {"\"my ball\":<1,1,1>:<2,2,2>:<0,0,0>:PLANE", "my ball", stPlane, {1, 1, 1}, {2, 2, 2},
            {0, 0, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Line);
        const std::string file = Path("f.txt");
        WriteText(QString::fromStdString(file), std::string(c.Line) + "\r\n");
        LoadTextProject(FProject, file);
        ASSERT_EQ(FProject.Count(), 1);
        const TScObject& o = FProject[0];
        EXPECT_EQ(o.Name, c.Name);
        EXPECT_EQ(o.Prim().FileName, Path(QString::fromStdString(c.Name) + ".tga"));
        EXPECT_EQ(o.Prim().StitchType, c.Type);
        // No such map: the "32x32" primitive.
        EXPECT_EQ(o.Prim().Width, 33);
        EXPECT_EQ(o.Prim().Height, 33);
        EXPECT_TRUE(Near3(o.Position, c.Position));
        EXPECT_TRUE(Near3(o.Scale, c.Scale));
        // Rotations are compared after a round trip through a quaternion, because angles such as
        // 360 and -360 come back as equivalent but different Euler triples.
        EXPECT_TRUE(
            Near3(QuatToEulerDeg(o.Rotation), QuatToEulerDeg(QuatFromEulerDeg(c.Rotation)), 1e-7));
    }
}

// Lines with fewer than five fields are skipped without error. CR, LF and CRLF each end a line, so
// only b is a full record here.
TEST_F(TextProject, ShortLinesAreIgnored)
{
    const std::string file = Path("s.txt");
    WriteText(QString::fromStdString(file),
        "a:<1,1,1>:<1,1,1>:<0,0,0>\r\n\r\nrubbish\nb:<1,0,0>:<1,1,1>:<0,0,0>:PLANE\rc:d\r\n");
    LoadTextProject(FProject, file);
    ASSERT_EQ(FProject.Count(), 1);
    EXPECT_EQ(FProject[0].Name, "b");
}

TEST_F(TextProject, NoRecordLeavesTheOpenProjectUntouched)
{
    struct TCase {
        const char* Label;
        std::string Text; // empty: no file
    };
    const TCase cases[] = {
        {"four fields", "a:<1,1,1>:<1,1,1>:<0,0,0>\r\nb:c:d:e\r\n"},
        {"blank lines", "\r\n   \r\n\n"},
        {"binary", std::string("\0:a:b:c:d:e\xFF\xFE", 13)},
        {"missing file", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Label);
        FProject.ClearObjects();
        MakeKeptProject();
        // The case's index, taken from its address in the array, names a separate file for each
        // case.
        const std::string file = Path(QString("n%1.txt").arg(&c - cases));
        if (!c.Text.empty())
            WriteText(QString::fromStdString(file), c.Text);
        // A file with no records, or no file at all, must neither throw nor replace the open
        // project.
        EXPECT_NO_THROW(LoadTextProject(FProject, file));
        ExpectKeptProject();
    }
}

TEST_F(TextProject, TextThatHoldsNoObjectsIsRefusedNamingTheLine)
{
    struct TCase {
        const char* Label;
        std::string Text;
        std::string Reason;
    };
    const TCase cases[] = {
        {"five words", "the quick brown fox jumps\r\n",
            "line 1 is not an object of a text project: \"the quick brown fox jumps\"."},
        {"a good record, then prose",
            "a:<1,1,1>:<1,1,1>:<0,0,0>:PLANE\r\n\r\nsee you at five then\r\n",
            "line 3 is not an object of a text project: \"see you at five then\"."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Label);
        FProject.ClearObjects();
        MakeKeptProject();
        const std::string file = Path(QString("w%1.txt").arg(&c - cases));
        WriteText(QString::fromStdString(file), c.Text);
        const TScReadResult read = LoadTextProject(FProject, file);
        EXPECT_FALSE(read.Read);
        EXPECT_EQ(read.Reason, c.Reason);
        ExpectKeptProject();
    }
}

// Both objects were added from the same file, so the cache holds one prim. The save writes that
// map once, and both records name it "ball". Written lists the map first and the project file
// last.
TEST_F(TextProject, SharedSculptMapIsWrittenOnce)
{
    const std::string map = WriteMap("src/ball.tga", MapGrid(3));
    AddFromFile(FProject, "one", map).Position = {1, 0, 0};
    AddFromFile(FProject, "two", map).Position = {-1, 0, 0};
    ASSERT_EQ(FPrims.Count(), 1);
    QDir().mkpath(FDir.filePath("out"));
    const std::string file = Path("out/p.txt");
    const TScWriteResult result =
        SaveTextProject(FProject, file, Settings.FileOverWrite, kDefaultTgaSize);
    EXPECT_EQ(FilesIn("out"), (QStringList{"ball.tga", "p.txt"}));
    const std::string text = ReadWholeFile(file);
    // rfind with position 0 checks that the text starts with this record.
    EXPECT_EQ(text.rfind("ball:<1.00000000,0.00000000,0.00000000>:", 0), 0u) << text;
    EXPECT_NE(text.find("\r\nball:<-1.00000000,0.00000000,0.00000000>:"), std::string::npos);
    EXPECT_TRUE(result.Warnings.empty());
    EXPECT_EQ(result.Written,
        (std::vector<std::string>{FDir.filePath("out/ball.tga").toStdString(), file}));
}

TEST_F(TextProject, UnchangedMapsAreNotRewritten)
{
    const std::string map = WriteMap("proj/ball.tga", MapGrid(7));
    // The map is dated far in the past. If the two saves later leave this date in place, they did
    // not write the file.
    const QDateTime old = QDateTime::fromSecsSinceEpoch(1000000000);
    {
        QFile f(QString::fromStdString(map));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    const std::string before = ReadWholeFile(map);
    AddFromFile(FProject, "ball", map);
    // The map already sits in the project's folder with the same grid. The second save lists only
    // the text file as written and gives no rename warning.
    SaveTextProject(FProject, Path("proj/p.txt"), Settings.FileOverWrite, kDefaultTgaSize);
    const TScWriteResult again =
        SaveTextProject(FProject, Path("proj/p.txt"), Settings.FileOverWrite, kDefaultTgaSize);
    EXPECT_EQ(QFileInfo(QString::fromStdString(map)).lastModified(), old);
    EXPECT_EQ(ReadWholeFile(map), before);
    EXPECT_EQ(FilesIn("proj"), (QStringList{"ball.tga", "p.txt"}));
    EXPECT_TRUE(again.Warnings.empty());
    EXPECT_EQ(again.Written, std::vector<std::string>{Path("proj/p.txt")});
    EXPECT_EQ(ReadWholeFile(Path("proj/p.txt")).substr(0, 5), "ball:");
}

// out/ball.tga already holds another grid and overwrite is off. The object's map is therefore
// written as ball_001.tga, and its record is named "ball_001" so it reads back from that file.
TEST_F(TextProject, RenamedMapsAreReportedInTheSaveWarnings)
{
    const std::string other = WriteMap("out/ball.tga", MapGrid(9));
    const std::string otherBytes = ReadWholeFile(other);
    AddFromFile(FProject, "ball", WriteMap("src/ball.tga", MapGrid(2)));
    const TScWriteResult result =
        SaveTextProject(FProject, Path("out/p.txt"), Settings.FileOverWrite, kDefaultTgaSize);
    EXPECT_TRUE(result.Ok()) << result.Error;
    ASSERT_EQ(result.Warnings.size(), 1u);
    EXPECT_NE(result.Warnings[0].find("ball is Renamed to"), std::string::npos)
        << result.Warnings[0];
    EXPECT_NE(result.Warnings[0].find("ball_001.tga"), std::string::npos);
    // They stay in the save warnings too, for the caller's one warning box.
    EXPECT_EQ(SaveWarningsSince(0), result.Warnings);
    // The rename goes only to the result and the save warnings, not through the reporter.
    EXPECT_TRUE(FReporter.Warnings.empty());
    EXPECT_EQ(ReadWholeFile(Path("out/p.txt")).substr(0, 9), "ball_001:");
    EXPECT_EQ(ReadWholeFile(other), otherBytes); // the other map is left alone
}

TEST_F(TextProject, MapsSharingABaseNameKeepTheirGrids)
{
    // With overwrite on or off, two maps named ball.tga from different folders must not share one
    // output file. The second always becomes ball_001.tga with one warning, and a reload gives
    // each object its own grid.
    for (bool overwrite : {true, false}) {
        SCOPED_TRACE(overwrite);
        Settings.FileOverWrite = overwrite;
        FProject.ClearObjects();
        FReporter.Warnings.clear();
        // A separate set of folders per setting keeps the first pass's files out of the second
        // pass.
        const QString out = QString("out%1").arg(overwrite);
        QDir().mkpath(FDir.filePath(out));
        AddFromFile(FProject, "one", WriteMap(QString("a%1/ball.tga").arg(overwrite), MapGrid(4)));
        AddFromFile(FProject, "two", WriteMap(QString("b%1/ball.tga").arg(overwrite), MapGrid(8)));
        const std::string file = Path(out + "/p.txt");
        ClearSaveWarnings();
        const TScWriteResult result =
            SaveTextProject(FProject, file, Settings.FileOverWrite, kDefaultTgaSize);
        EXPECT_EQ(FilesIn(out), (QStringList{"ball.tga", "ball_001.tga", "p.txt"}));
        EXPECT_EQ(result.Warnings.size(), 1u);

        TScPrims prims;
        TScObjects loaded(prims, false);
        LoadTextProject(loaded, file);
        ASSERT_EQ(loaded.Count(), 2);
        EXPECT_EQ(loaded[0].Prim().Grid, MapGrid(4));
        EXPECT_EQ(loaded[1].Prim().Grid, MapGrid(8));
    }
}

TEST_F(TextProject, XmlAndTextProjectsReloadToTheSameObjects)
{
    // Object b is added from rock's own file, so it shares rock's prim. Both formats must keep two
    // prims for three objects after reloading.
    TScObject& a = AddFromFile(FProject, "rock", WriteMap("src/rock.tga", MapGrid(11)), stPlane);
    a.Position = {1.5, -2.25, 0.125};
    a.SetScale({0.5, 3, 9.5});
    a.SetRotation(QuatFromEulerDeg({15, -30, 45}));
    TScObject& b = AddFromFile(FProject, "rock", a.Prim().FileName, stPlane); // shares rock
    b.Position = {-4, 0, 0};
    TScObject& c = AddFromFile(FProject, "tube", WriteMap("src/tube.tga", MapGrid(12)), stCylinder);
    c.SetScale({2, 2, 0.25});

    QDir().mkpath(FDir.filePath("out"));
    SaveXmlProject(FProject, Path("out/p.xml"));
    SaveTextProject(FProject, Path("out/p.txt"), Settings.FileOverWrite, kDefaultTgaSize);
    TScPrims xmlPrims, textPrims;
    TScObjects fromXml(xmlPrims, false), fromText(textPrims, false);
    LoadXmlProject(fromXml, Path("out/p.xml"));
    LoadTextProject(fromText, Path("out/p.txt"));
    // No reporter message may appear during either save or load.
    EXPECT_TRUE(FReporter.Messages.empty());
    ASSERT_EQ(fromXml.Count(), 3);
    ASSERT_EQ(fromText.Count(), 3);
    EXPECT_EQ(xmlPrims.Count(), 2);
    EXPECT_EQ(textPrims.Count(), 2);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TScObject& x = fromXml[i];
        const TScObject& t = fromText[i];
        EXPECT_EQ(x.Name, FProject[i].Name);
        EXPECT_EQ(t.Name, FProject[i].Name);
        EXPECT_EQ(x.Prim().StitchType, t.Prim().StitchType);
        EXPECT_EQ(x.Prim().Grid, t.Prim().Grid);
        EXPECT_EQ(x.Prim().Grid, FProject[i].Prim().Grid);
        EXPECT_TRUE(Near3(x.Position, t.Position));
        EXPECT_TRUE(Near3(x.Scale, t.Scale));
        EXPECT_TRUE(Near3(QuatToEulerDeg(x.Rotation), QuatToEulerDeg(t.Rotation), 1e-7));
        EXPECT_TRUE(Near3(x.Position, FProject[i].Position));
    }
    // Sharing survives the reload: both objects on rock point to one prim in each reloaded cache.
    EXPECT_EQ(&fromText[0].Prim(), &fromText[1].Prim());
    EXPECT_EQ(&fromXml[0].Prim(), &fromXml[1].Prim());
}

// Each map is a prim read once however many records name it; each record is an
// object. A missing map gives the "32x32" primitive (33 x 33 points).
TEST_F(TextProject, PointBudgetTakesEachMapOnce)
{
    // One budget item is a 33 x 33 grid plus kLoadItemPoints, and the limit is ten items. The
    // table gives how many objects and prims each file yields before the limit stops it.
    const long long item = 33 * 33 + kLoadItemPoints;
    const struct {
        const char* Label;
        int Records;
        bool OwnMaps; // every record names a map of its own
        int Loaded;   // objects read before the budget stops, or all
        bool Throws;
    } cases[] = {
        {"ten records on one map", 10, false, 10, false},
        {"eleven records on one map", 11, false, 10, true},
        {"ten records on their own maps", 10, true, 10, false},
        // The eleventh map is refused before its object is made.
        {"fifteen records on their own maps", 15, true, 10, true},
    };
    TProjectLimits limits;
    limits.MaxLoadPoints = 10 * item;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        std::string text;
        for (int i = 0; i < c.Records; ++i)
            text += (c.OwnMaps ? "m" + std::to_string(i) : std::string("m")) +
                ":<0,0,0>:<1,1,1>:<0,0,0>:PLANE\n";
        const std::string file = Path(QString("big%1.txt").arg(&c - cases));
        WriteText(QString::fromStdString(file), text);
        // A load that exceeds the budget throws TScError. The objects read before that point stay
        // in the project, as the count check below shows.
        if (c.Throws)
            EXPECT_THROW(LoadTextProject(FProject, file, 0, limits), TScError);
        else
            EXPECT_NO_THROW(LoadTextProject(FProject, file, 0, limits));
        // Each case's load replaces the objects left by the previous case, so the count is that
        // case's alone.
        ASSERT_EQ(FProject.Count(), c.Loaded);
        EXPECT_EQ(FProject.Prims().Count(), c.OwnMaps ? c.Loaded : 1);
        EXPECT_EQ(FProject[0].WorldPoints.size(), 33u);
    }
}

// The third argument caps the object count at 2, so record c is skipped. The skip gives one beep
// and one warning that states the count and the cap.
TEST_F(TextProject, MaxObjectsSkipsRecordsWithABeep)
{
    const std::string file = Path("m.txt");
    WriteText(QString::fromStdString(file),
        "a:<0,0,0>:<1,1,1>:<0,0,0>:PLANE\r\nb:<0,0,0>:<1,1,1>:<0,0,0>:PLANE\r\n"
        "c:<0,0,0>:<1,1,1>:<0,0,0>:PLANE\r\n");
    const TScReadResult result = LoadTextProject(FProject, file, 2);
    ASSERT_EQ(FProject.Count(), 2);
    EXPECT_EQ(FProject[1].Name, "b");
    EXPECT_EQ(FReporter.Beeps, 1);
    ASSERT_FALSE(result.Warnings.empty());
    EXPECT_EQ(result.Warnings.back(), "1 object was left out at the \"Max Objects\" limit of 2.");
    // Passing 0 sets no cap, and all three records load.
    LoadTextProject(FProject, file, 0);
    EXPECT_EQ(FProject.Count(), 3);
}

// TextProjectField quotes a field that holds a space, tab, colon or quote, or that is empty, and
// doubles every quote inside. Splitting the quoted field followed by a second field must give back
// the original text.
TEST(TextProjectLine, EveryFieldWrittenSplitsBackTheSame)
{
    const struct {
        const char* Text;
        const char* Written;
    } cases[] = {
        {"ball", "ball"},
        {"flat map", "\"flat map\""},
        {"a:b", "\"a:b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"lead", "\"\"\"lead\""},
        {"tab\there", "\"tab\there\""},
        {"", "\"\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        const std::string field = TextProjectField(c.Text);
        EXPECT_EQ(field, c.Written);
        const std::vector<std::string> fields = SplitTextProjectLine(field + ":<1,2,3>");
        ASSERT_EQ(fields.size(), 2u);
        EXPECT_EQ(fields[0], c.Text);
    }
}

// The writer refuses what the reader with the same limits refuses, before any map
// is written; what it writes opens again under those limits.
TEST_F(TextProject, WhatIsSavedOpensAgainUnderTheSameLimits)
{
    QDir().mkpath(FDir.filePath("out"));
    TScPrim& shared = LoadedPrim(FPrims, "shared.tga", stPlane, MapGrid(1));
    for (int i = 0; i < 3; ++i)
        FProject.AddObject("o" + std::to_string(i), "shared.tga", &shared, stPlane);
    // The budget here is two items, and the three objects on one map need more, so the save is
    // refused before any file is written.
    const long long item = 33 * 33 + kLoadItemPoints;
    TProjectLimits limits;
    limits.MaxLoadPoints = 2 * item;
    const TScWriteResult refused =
        SaveTextProject(FProject, Path("out/p.txt"), false, kDefaultTgaSize, limits);
    EXPECT_EQ(refused.Error,
        "The project is too large to load (its objects hold more than " + std::to_string(2 * item) +
            " grid points). It was not saved: it could not be opened "
            "again.");
    EXPECT_TRUE(FilesIn("out").isEmpty());

    // Three objects on one map fit three grids: the map is taken once.
    limits.MaxLoadPoints = 3 * item;
    ASSERT_TRUE(SaveTextProject(FProject, Path("out/p.txt"), false, kDefaultTgaSize, limits).Ok());
    TScPrims prims;
    TScObjects loaded(prims, false);
    EXPECT_TRUE(LoadTextProject(loaded, Path("out/p.txt"), 0, limits).Read);
    EXPECT_EQ(loaded.Count(), 3);
    EXPECT_EQ(prims.Count(), 1);
}

// The longest record: a map name of a path's length made of quotes, the widest
// numbers and the longest stitch type name stay within the record bound.
TEST_F(TextProject, LongestRecordStaysWithinItsBound)
{
    // The widest record uses a name of kMaxNameBytes - 4 quote characters plus ".tga". Each quote
    // is doubled when written. Position -10 and rotation near -180, -90, -180 give the longest
    // numbers, and cylinder is the longest stitch name.
    TScPrims cache;
    TScObjects project(cache, false);
    const std::string name = std::string(kMaxNameBytes - 4, '"') + ".tga";
    TScPrim& prim = LoadedPrim(cache, name, stCylinder, TestGrid(4, 4));
    TScObject* obj = project.AddObject("o", name, &prim, stCylinder);
    ASSERT_NE(obj, nullptr);
    obj->Position = {-10, -10, -10};
    obj->SetRotation(QuatFromEulerDeg({-179.5, -89.5, -179.5}));
    const std::string record = TextProjectRecord(*obj) + "\r\n";
    EXPECT_LE(record.size(), kMaxTextRecordBytes);
    // The lower bound confirms the quotes really were doubled, so the test covers the worst case
    // and not a short record.
    EXPECT_GT(record.size(), 2 * (kMaxNameBytes - 4) + 100);
}

// Map names with a space or a colon must be quoted when written, or the reader would split them.
// Each object must come back with its own grid and position.
TEST_F(TextProject, NamesThatNeedQuotesReadBackOnTheirOwnMaps)
{
    QDir().mkpath(FDir.filePath("out"));
    const char* names[] = {"flat map", "a:b"};
    for (int i = 0; i < 2; ++i)
        AddFromFile(
            FProject, names[i], WriteMap(QString("src/%1.tga").arg(names[i]), MapGrid(i + 1)))
            .Position = {i + 1.0, 0, 0};
    const std::string file = Path("out/p.txt");
    ASSERT_TRUE(SaveTextProject(FProject, file, Settings.FileOverWrite, kDefaultTgaSize).Ok());
    TScPrims prims;
    TScObjects loaded(prims, false);
    const TScReadResult result = LoadTextProject(loaded, file);
    EXPECT_TRUE(result.Read);
    EXPECT_TRUE(result.Warnings.empty());
    ASSERT_EQ(loaded.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(loaded[i].Name, names[i]);
        EXPECT_EQ(loaded[i].Prim().Grid, MapGrid(i + 1));
        EXPECT_TRUE(Near3(loaded[i].Position, {i + 1.0, 0, 0}));
    }
}

TEST_F(TextProject, SaveWritesNothingThatWouldNotReadBack)
{
    QDir().mkpath(FDir.filePath("out"));
    const std::string file = Path("out/p.txt");
    // No objects: the reader takes a file without records for no project.
    const TScWriteResult empty =
        SaveTextProject(FProject, file, Settings.FileOverWrite, kDefaultTgaSize);
    EXPECT_FALSE(empty.Ok());
    EXPECT_NE(empty.Error.find("no object"), std::string::npos) << empty.Error;

    // A grid no sculpt map holds.
    TScPrim& odd = LoadedPrim(FPrims, "odd.xml", stPlane, TestGrid(9, 5));
    FProject.AddObject("panel", "", &odd, stPlane);
    const TScWriteResult wrongSize =
        SaveTextProject(FProject, file, Settings.FileOverWrite, kDefaultTgaSize);
    EXPECT_FALSE(wrongSize.Ok());
    EXPECT_NE(wrongSize.Error.find("\"panel\""), std::string::npos) << wrongSize.Error;
    EXPECT_NE(wrongSize.Error.find("9 x 5"), std::string::npos) << wrongSize.Error;
    for (const auto* r : {&empty, &wrongSize})
        EXPECT_TRUE(r->Written.empty());
    EXPECT_TRUE(FilesIn("out").isEmpty());

    // A map that cannot be written: the project is not written either, and the
    // error names the map.
    FProject.ClearObjects();
    AddFromFile(FProject, "ball", WriteMap("src/ball.tga", MapGrid(5)));
    AddFromFile(FProject, "ring", WriteMap("src/ring.tga", MapGrid(6)));
    // A folder at out/ring.tga stops that map from being written. The maps are written in order,
    // so ball.tga is already on disk and listed in Written, but p.txt is not written.
    QDir().mkpath(FDir.filePath("out/ring.tga"));
    Settings.FileOverWrite = true;
    const TScWriteResult blocked =
        SaveTextProject(FProject, file, Settings.FileOverWrite, kDefaultTgaSize);
    EXPECT_FALSE(blocked.Ok());
    EXPECT_NE(blocked.Error.find("ring.tga"), std::string::npos) << blocked.Error;
    EXPECT_EQ(blocked.Written, std::vector<std::string>{Path("out/ball.tga")});
    EXPECT_EQ(FilesIn("out"), QStringList{"ball.tga"});
}

// Both "lost" records fall back to the primitive, yet lost.tga is named in a single warning. The
// load still succeeds with all three objects.
TEST_F(TextProject, ReadResultNamesTheMapsThatGaveTheFallback)
{
    WriteMap("good.tga", MapGrid(1));
    const std::string file = Path("p.txt");
    WriteText(QString::fromStdString(file),
        "good:<0,0,0>:<1,1,1>:<0,0,0>:PLANE\r\n"
        "lost:<0,0,0>:<1,1,1>:<0,0,0>:PLANE\r\n"
        "lost:<1,0,0>:<1,1,1>:<0,0,0>:PLANE\r\n");
    const TScReadResult result = LoadTextProject(FProject, file);
    EXPECT_TRUE(result.Read);
    ASSERT_EQ(FProject.Count(), 3);
    ASSERT_EQ(result.Warnings.size(), 1u);
    EXPECT_NE(result.Warnings[0].find("lost.tga"), std::string::npos) << result.Warnings[0];

    const struct {
        const char* Name;
        const char* Text;
    } unread[] = {{"none.txt", nullptr}, {"words.txt", "just words\r\n"}};
    for (const auto& c : unread) {
        SCOPED_TRACE(c.Name);
        if (c.Text)
            WriteText(FDir.filePath(c.Name), c.Text);
        const TScReadResult r = LoadTextProject(FProject, Path(c.Name));
        EXPECT_FALSE(r.Read);
        EXPECT_FALSE(r.Reason.empty());
        EXPECT_EQ(FProject.Count(), 3);
    }
}

} // namespace
