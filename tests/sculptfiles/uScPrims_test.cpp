/*
 * Exercises TScPrims, a list of sculpt prims that are shared by file name and counted by holds,
 * and the functions that write a prim to a folder or into object XML. Acquire loads or generates a
 * prim and Release drops a hold, freeing the prim at zero. AddLoaded adds a prim without a hold,
 * and Snapshot copies the whole list into another while recording which copy belongs to which
 * source. The saving tests write real files into a temporary folder and read them back with
 * LoadSculptFile. The fixture swaps the global Settings and reporter for each test and restores
 * them afterwards.
 */
#include "sculptfiles/uScPrims.h"

#include "core/uScReport.h"
#include "core/uSettings.h"
#include "sculptfiles/uScFileIO.h"
#include "sculptfiles/uScFileName.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A grid on the sculpt map lattice (whole channel bytes), already in prim form for
// PLANE, so that it survives a round trip through an image exactly.
TADbl3D ByteGrid(int width, int height, int seed)
{
    TADbl3D g;
    NewGrid(g, width, height);
    // Each component comes from a whole byte spread by row, column and seed, so grids built with
    // different seeds hold different values.
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            g[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = {
                ByteToCoord((c * 7 + seed) % 256), ByteToCoord((r * 5 + seed) % 256),
                ByteToCoord((c * r + seed) % 256)};
    return g;
}

// Collects messages and warnings in one list, in the order reported, so a test can check what the
// code under test said. Beeps are dropped.
class TRecordingReporter final : public TScReporter {
public:
    void ShowMessage(const std::string& text) override { Messages.push_back(text); }
    void ShowWarnings(const std::string& text) override { Messages.push_back(text); }
    void Beep() override { }
    std::vector<std::string> Messages;
};

class PrimsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings is global, so it is copied here and restored in TearDown; each test then starts
        // from the same values.
        SavedSettings = Settings;
        // FileOverWrite off and TgaSize 64 form the baseline. The save calls below pass their own
        // overwrite flag and map size.
        Settings.FileOverWrite = false;
        Settings.TgaSize = 64;
        ClearSaveWarnings();
        // TearDown uninstalls the recorder before the fixture, and with it the recorder, is
        // destroyed.
        SetReporter(&Recorder);
        // A fatal failure here keeps the test body from running without a folder.
        ASSERT_TRUE(Dir.isValid());
    }
    void TearDown() override
    {
        Settings = SavedSettings;
        ClearSaveWarnings();
        SetReporter(nullptr);
    }

    // The folder path ends in a slash, so file names are appended directly.
    std::string Folder() const { return Dir.path().toStdString() + "/"; }
    std::string Path(const std::string& name) const { return Folder() + name; }
    bool Exists(const std::string& name) const
    {
        return QFileInfo::exists(QString::fromStdString(Path(name)));
    }
    qint64 SizeOf(const std::string& name) const
    {
        return QFileInfo(QString::fromStdString(Path(name))).size();
    }
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        // Names come back sorted, so the expected lists below are in name order.
        for (const QString& n : QDir(Dir.path()).entryList(QDir::Files, QDir::Name))
            names.push_back(n.toStdString());
        return names;
    }

    TSettings SavedSettings;
    TRecordingReporter Recorder;
    QTemporaryDir Dir;
};

TEST_F(PrimsTest, AcquireSharesByFileNameAndReleaseFreesAtZero)
{
    const TADbl3D grid = ByteGrid(33, 33, 1);
    const std::string rock =
        SaveSculptFile(Path("rock.tga"), stPlane, grid, kDefaultTgaSize, false);
    ASSERT_EQ(rock, Path("rock.tga"));

    TScPrims prims;
    // A name with an extension is shared. The second Acquire returns the same prim and only adds a
    // hold, keeping the PLANE type and the grid read from the file by the first call.
    TScPrim& a = prims.Acquire(rock, stPlane);
    TScPrim& b = prims.Acquire(rock, stSphere);
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(prims.Count(), 1);
    EXPECT_EQ(a.RefCount, 2);
    EXPECT_EQ(a.FileName, rock);
    EXPECT_EQ(a.StitchType, stPlane);
    EXPECT_EQ(a.Grid, grid);

    // Each Release takes back one hold. The prim leaves the list only when its count reaches zero.
    prims.Release(rock);
    ASSERT_EQ(prims.Count(), 1);
    EXPECT_EQ(prims.FindByName(rock), &a);
    EXPECT_EQ(a.RefCount, 1);
    prims.Release(rock);
    EXPECT_EQ(prims.Count(), 0);
    EXPECT_EQ(prims.FindByName(rock), nullptr);
    prims.Release(rock); // unknown names are ignored
    EXPECT_EQ(prims.Count(), 0);
}

TEST_F(PrimsTest, NamesMatchExactlyAndCaseSensitively)
{
    TScPrims prims;
    // With no file at that path, Acquire still makes a prim (33 rows for SPHERE) under the name
    // exactly as given.
    TScPrim& a = prims.Acquire(Path("rock.tga"), stSphere); // no such file: the fallback shape
    EXPECT_EQ(a.FileName, Path("rock.tga"));
    EXPECT_EQ(a.Grid.size(), 33u);
    TScPrim& b = prims.Acquire(Path("Rock.tga"), stSphere);
    // Matching is exact and case-sensitive, and a bare file name does not match the full path.
    EXPECT_NE(&a, &b);
    EXPECT_EQ(prims.IndexOfName(Path("rock.tga")), 0);
    EXPECT_EQ(prims.IndexOfName(Path("Rock.tga")), 1);
    EXPECT_EQ(prims.IndexOfName("rock.tga"), -1);
}

TEST_F(PrimsTest, GeneratedShapesGetUniqueNamesAndAreNeverShared)
{
    TScPrims prims;
    // A name without an extension is generated afresh each time. It gets the smallest free _N
    // suffix, even when the size name repeats.
    TScPrim& first = prims.Acquire("32x32", stAutoDetect);
    TScPrim& second = prims.Acquire("32x32", stSphere);
    EXPECT_NE(&first, &second);
    EXPECT_EQ(first.FileName, "32x32_1");
    EXPECT_EQ(second.FileName, "32x32_2");
    EXPECT_EQ(first.RefCount, 1);
    EXPECT_EQ(second.RefCount, 1);
    EXPECT_EQ(first.StitchType, stSphere); // auto detection resolves to SPHERE
    EXPECT_EQ(first.Grid.size(), 33u);

    TScPrim& wide = prims.Acquire("256x4", stPlane);
    EXPECT_EQ(wide.FileName, "256x4_1");
    EXPECT_EQ(wide.Width, 257);
    EXPECT_EQ(wide.Height, 5);
    // Acquiring a generated name again makes a new prim too: only names with an
    // extension are shared.
    TScPrim& again = prims.Acquire("32x32_1", stSphere);
    EXPECT_EQ(again.FileName, "32x32_1_1");
    EXPECT_EQ(prims.Count(), 4);
}

TEST_F(PrimsTest, UniqueNameTakesTheSmallestFreeNumber)
{
    TScPrims prims;
    // An empty base becomes noname. The suffix is the smallest number not yet taken, so the gap
    // rock_2 between rock_1 and rock_3 is filled. An extension stays in front of the suffix.
    EXPECT_EQ(prims.UniqueName(""), "noname_1");
    TADbl3D g = ByteGrid(3, 3, 0);
    prims.AddLoaded("noname_1", stPlane, g);
    prims.AddLoaded("rock_1", stPlane, g);
    prims.AddLoaded("rock_3", stPlane, g);
    EXPECT_EQ(prims.UniqueName(""), "noname_2");
    EXPECT_EQ(prims.UniqueName("rock"), "rock_2");
    EXPECT_EQ(prims.UniqueName("stone"), "stone_1");
    EXPECT_EQ(prims.UniqueName("rock.tga"), "rock.tga_1");
}

TEST_F(PrimsTest, AddLoadedSkipsOnlyKnownNamesWithExtension)
{
    TScPrims prims;
    const TADbl3D a = ByteGrid(5, 5, 1);
    const TADbl3D b = ByteGrid(5, 5, 2);
    // Prims added this way start with no hold, RefCount 0.
    prims.AddLoaded("rock.tga", stPlane, a);
    prims.AddLoaded("rock.tga", stPlane, b); // already there: nothing happens
    prims.AddLoaded("32x32_1", stPlane, a);
    prims.AddLoaded("32x32_1", stPlane, b); // no extension: added again
    ASSERT_EQ(prims.Count(), 3);
    EXPECT_EQ(prims[0].Grid, a);
    EXPECT_EQ(prims[0].RefCount, 0);
    EXPECT_EQ(prims[2].Grid, b);
    EXPECT_EQ(prims.FindByName("32x32_1"), &prims[1]);

    // A prim nobody counted a hold on is not freed by a release: it stays until Clear.
    prims.Release("rock.tga");
    ASSERT_EQ(prims.Count(), 3);
    EXPECT_EQ(prims[0].RefCount, -1);
}

TEST_F(PrimsTest, PrimsKeepTheirAddressWhileTheListGrows)
{
    TScPrims prims;
    // A hundred more prims must not move the first one, since Acquire hands out references that
    // must stay valid while the list grows.
    TScPrim& first = prims.Acquire("4x4", stPlane);
    for (int i = 0; i < 100; ++i)
        prims.Acquire("4x4", stPlane);
    EXPECT_EQ(prims.FindByName("4x4_1"), &first);
    EXPECT_EQ(prims.FindByName("4x4_101"), &prims[100]);
}

TEST_F(PrimsTest, ClearEmptiesTheList)
{
    TScPrims prims;
    prims.Acquire("32x32", stSphere);
    prims.Acquire("8x8", stTorus);
    prims.AddLoaded("rock.tga", stPlane, ByteGrid(3, 3, 0));
    ASSERT_EQ(prims.Count(), 3);
    prims.Clear();
    EXPECT_EQ(prims.Count(), 0);
    EXPECT_EQ(prims.IndexOfName("32x32_1"), -1);
    // With the list empty, the smallest free suffix is _1 again.
    EXPECT_EQ(prims.UniqueName("32x32"), "32x32_1");
}

TEST_F(PrimsTest, SnapshotPairsEveryPrimWithAnEqualCopy)
{
    TScPrims source;
    source.Acquire("16x16", stTorus);
    // Two Acquires of one file give one shared prim with two holds, so the source holds three
    // prims in all.
    TScPrim& shared = source.Acquire(Path("a.tga"), stCylinder);
    source.Acquire(Path("a.tga"), stCylinder);
    source.AddLoaded("b.xml", stPlane, ByteGrid(9, 5, 3));
    ASSERT_EQ(shared.RefCount, 2);

    TScPrims target;
    target.Acquire("4x4", stPlane); // whatever the target held is freed first
    // The table starts with a stale entry. Snapshot replaces it with one pair per source prim, in
    // list order.
    TScPrimTbl table{{nullptr, nullptr}};
    source.Snapshot(target, table);
    ASSERT_EQ(table.size(), 3u);
    ASSERT_EQ(target.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto& pair = table[static_cast<std::size_t>(i)];
        EXPECT_EQ(pair.Source, &source[i]);
        EXPECT_EQ(pair.Copy, &target[i]);
        EXPECT_NE(pair.Source, pair.Copy);
        EXPECT_EQ(pair.Copy->FileName, pair.Source->FileName);
        EXPECT_EQ(pair.Copy->StitchType, pair.Source->StitchType);
        EXPECT_EQ(pair.Copy->RefCount, pair.Source->RefCount);
        EXPECT_EQ(pair.Copy->Width, pair.Source->Width);
        EXPECT_EQ(pair.Copy->Height, pair.Source->Height);
        EXPECT_EQ(pair.Copy->Grid, pair.Source->Grid);
        // FindCopy maps a source prim to its copy through the table, and a null source maps to
        // null.
        EXPECT_EQ(FindCopy(table, pair.Source), pair.Copy);
    }
    EXPECT_EQ(target.FindByName("4x4_1"), nullptr);
    EXPECT_EQ(FindCopy(table, nullptr), nullptr);

    // The copies are independent of their sources.
    table[0].Copy->Grid[1][1] = {0.5, 0.5, 0.5};
    EXPECT_NE(table[0].Source->Grid[1][1], (TDbl3D{0.5, 0.5, 0.5}));

    // A list snapshotted into itself keeps its prims.
    source.Snapshot(source, table);
    ASSERT_EQ(source.Count(), 3);
    ASSERT_EQ(table.size(), 3u);
    // Each pair now maps a prim to itself.
    EXPECT_EQ(table[1].Source, &shared);
    EXPECT_EQ(table[1].Copy, &shared);
}

TEST_F(PrimsTest, SaveToFolderDoesNotRewriteAFileHoldingTheSameGrid)
{
    const TADbl3D grid = ByteGrid(33, 33, 4);
    // The existing file is a 128 x 128 map; a write now would make a 64 x 64 one.
    ASSERT_EQ(SaveSculptFile(Path("rock.tga"), stPlane, grid, 128, false), Path("rock.tga"));
    const qint64 size = SizeOf("rock.tga");

    // Only the file part of the prim's name counts. folder + rock.tga already holds this grid, so
    // the prim is just renamed to the bare file name and the 128-pixel file is left as it was.
    TScPrim prim("/elsewhere/rock.tga", grid, stPlane);
    SaveToFolder(prim, Folder(), ".tga", false, 64);
    EXPECT_EQ(prim.FileName, "rock.tga");
    EXPECT_EQ(SizeOf("rock.tga"), size);
    EXPECT_EQ(Files(), std::vector<std::string>{"rock.tga"});
    EXPECT_EQ(SaveWarnings(), "");
}

TEST_F(PrimsTest, SaveToFolderRenamesWhenTheFileDiffers)
{
    const TADbl3D old = ByteGrid(33, 33, 4);
    ASSERT_FALSE(SaveSculptFile(Path("rock.tga"), stPlane, old, kDefaultTgaSize, false).empty());
    ASSERT_FALSE(
        SaveSculptFile(Path("rock_001.tga"), stPlane, old, kDefaultTgaSize, false).empty());

    // rock.tga holds another grid and overwriting is off, so the lowest free three-digit suffix is
    // taken. rock_001.tga exists, so rock_002.tga is written and a warning names the new path.
    TScPrim prim("rock.tga", ByteGrid(33, 33, 5), stPlane);
    SaveToFolder(prim, Folder(), ".tga", false, kDefaultTgaSize);
    EXPECT_EQ(prim.FileName, "rock_002.tga");
    EXPECT_EQ(Files(), (std::vector<std::string>{"rock.tga", "rock_001.tga", "rock_002.tga"}));
    EXPECT_EQ(SaveWarnings(), "rock is Renamed to \"" + Path("rock_002.tga") + "\".");
    // The old file is kept, the new one holds the prim.
    TStitchType st = stPlane;
    TADbl3D read;
    LoadSculptFile(Path("rock.tga"), st, read);
    EXPECT_EQ(read, old);
    LoadSculptFile(Path("rock_002.tga"), st, read);
    EXPECT_EQ(read, prim.Grid);

    // Saved again unchanged: the renamed file now holds the grid, nothing is written.
    ClearSaveWarnings();
    SaveToFolder(prim, Folder(), ".tga", false, kDefaultTgaSize);
    EXPECT_EQ(prim.FileName, "rock_002.tga");
    EXPECT_EQ(Files().size(), 3u);
    EXPECT_EQ(SaveWarnings(), "");
}

TEST_F(PrimsTest, SaveToFolderOverwritesWhenAllowed)
{
    ASSERT_FALSE(
        SaveSculptFile(Path("rock.tga"), stPlane, ByteGrid(33, 33, 4), kDefaultTgaSize, true)
            .empty());
    TScPrim prim("rock.tga", ByteGrid(33, 33, 5), stPlane);
    // With overwrite on, the differing file is replaced under its own name and no warning is
    // raised.
    SaveToFolder(prim, Folder(), ".tga", true, kDefaultTgaSize);
    EXPECT_EQ(prim.FileName, "rock.tga");
    EXPECT_EQ(Files(), std::vector<std::string>{"rock.tga"});
    EXPECT_EQ(SaveWarnings(), "");
    TStitchType st = stPlane;
    TADbl3D read;
    LoadSculptFile(Path("rock.tga"), st, read);
    EXPECT_EQ(read, prim.Grid);
}

TEST_F(PrimsTest, SaveToFolderExtensionAndName)
{
    struct TCase {
        const char* FileName;
        const char* Ext;
        const char* Written; // the file made in the empty folder and the prim's new name
    };
    // An empty Ext keeps the prim's own extension where that format can be written. A name without
    // an extension gets .xml.
    const TCase cases[] = {
        {"/some/where/rock.tga", ".tga", "rock.tga"},
        {"C:\\maps\\rock.tga", ".tga", "rock.tga"},
        {"rock.png", "", "rock.png"},
        {"rock.xml", "", "rock.xml"},
        {"32x32_1", "", "32x32_1.xml"},
        {"32x32_1", ".tga", "32x32_1.tga"},
        {"rock.TGA", "", "rock.tga"}, // images are written with lower-case extensions
        {"rock.bmp", "", "rock.tga"}, // a ".bmp" request is written as TGA
        {"rock.obj", "", "rock.xml"}, // OBJ is read only: the grid goes to object XML
        {"rock.dat", "", "rock.xml"},
    };
    for (const TCase& tc : cases) {
        SCOPED_TRACE(tc.FileName);
        // Each case uses a fresh folder, so no earlier file can be matched or force a rename.
        QTemporaryDir dir;
        const std::string folder = dir.path().toStdString() + "/";
        TScPrim prim(tc.FileName, ByteGrid(33, 33, 6), stPlane);
        SaveToFolder(prim, folder, tc.Ext, false, kDefaultTgaSize);
        EXPECT_EQ(prim.FileName, tc.Written);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QString(tc.Written)});
        TStitchType st = stPlane;
        TADbl3D read;
        // Every written file must read back to the same grid, whatever format it was written in.
        EXPECT_TRUE(LoadSculptFile(folder + tc.Written, st, read).Read);
        EXPECT_EQ(read, prim.Grid);
    }
    EXPECT_EQ(SaveWarnings(), "");
}

TEST_F(PrimsTest, SaveToFolderTreatsAnUnreadableFileAsDiffering)
{
    // A directory in the way of the object XML file reads as nothing we know.
    ASSERT_TRUE(QDir(Dir.path()).mkdir("rock.xml"));
    TScPrim prim("rock.xml", ByteGrid(5, 5, 1), stPlane);
    // A file that cannot be read counts as differing, so saving moves on to rock_001.xml instead
    // of stopping.
    SaveToFolder(prim, Folder(), "", false, kDefaultTgaSize);
    EXPECT_EQ(prim.FileName, "rock_001.xml");
    EXPECT_TRUE(Exists("rock_001.xml"));
    // The object XML reader said why it could not read the file.
    ASSERT_EQ(Recorder.Messages.size(), 1u);
    EXPECT_EQ(Recorder.Messages[0].rfind("XML Read Error: ", 0), 0u);
}

TEST_F(PrimsTest, SaveAllWritesEveryPrimAsTga)
{
    TScPrims prims;
    prims.AddLoaded("a.xml", stPlane, ByteGrid(33, 33, 1));
    prims.AddLoaded("b", stPlane, ByteGrid(65, 17, 2));
    prims.Acquire("32x32", stPlane);
    // Every prim is written as TGA, whatever its old extension or lack of one. The prim's name
    // becomes the bare file name.
    prims.SaveAll(
        Dir.path().toStdString(), false, kDefaultTgaSize); // the separator is added when missing
    EXPECT_EQ(prims[0].FileName, "a.tga");
    EXPECT_EQ(prims[1].FileName, "b.tga");
    EXPECT_EQ(prims[2].FileName, "32x32_1.tga");
    EXPECT_EQ(Files(), (std::vector<std::string>{"32x32_1.tga", "a.tga", "b.tga"}));
}

TEST_F(PrimsTest, XmlTextIsTheSculptedPrimElement)
{
    // Values are written with eight decimals, row by row from the top and left to right within a
    // row, and each line ends in CRLF. Only the last path part of the prim's name appears in the
    // name element.
    const TADbl3D grid{
        {{-0.5, 0.25, 1.0}, {0.125, 0.0, -0.9921875}}, {{0.0, 0.0, 0.0}, {1.0, 1.0, 1.0}}};
    const TScPrim prim("some/folder/rock.tga", grid, stPlane);
    EXPECT_EQ(GetXmlText(prim),
        "<sculpted_prim>\r\n"
        "<name>rock.tga</name>\r\n"
        "<object stitching_type=\"Plane\" width=\"2\" height=\"2\" />\r\n"
        "<vertex>\r\n"
        "<value left=\"0\" top=\"0\">-0.50000000 0.25000000 1.00000000</value>\r\n"
        "<value left=\"1\" top=\"0\">0.12500000 0.00000000 -0.99218750</value>\r\n"
        "<value left=\"0\" top=\"1\">0.00000000 0.00000000 0.00000000</value>\r\n"
        "<value left=\"1\" top=\"1\">1.00000000 1.00000000 1.00000000</value>\r\n"
        "</vertex>\r\n"
        "</sculpted_prim>\r\n");
    // A prim with an empty grid gives empty text, not an element without vertices.
    EXPECT_EQ(GetXmlText(TScPrim("empty", TADbl3D{}, stPlane)), "");
}

} // namespace
