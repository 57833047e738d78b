// Exports named for the world's mesh uploader: which files a model.dae target
// gives, the names inside them, and renaming that keeps the set together.
#include "export/uScExport.h"

#include "ExportTestTools.h"
#include "core/uFileUtil.h"
#include "core/uSettings.h"
#include "project/uScObjects.h"
#include "sculptfiles/uScFileName.h"
#include "sculptfiles/uScPrimitives.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace exporttest;

class UploaderNames : public ::testing::Test {
protected:
    // Each test starts from one project object, "ball", built from a 32 x 32 sphere primitive.
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        // The trailing slash lets file names be appended directly to the folder.
        FFolder = FDir.path().toStdString() + "/";
        // Save warnings are collected across calls, so they are cleared here and in TearDown to
        // keep each test's notes to itself.
        ClearSaveWarnings();
        TStitchType st = stSphere;
        TADbl3D grid;
        MakePrimitive("32x32", st, grid);
        FPrims.AddLoaded("ball.tga", st, grid);
        TScObject* obj = FProject.AddObject("ball", "ball.tga", FPrims.FindByName("ball.tga"), st);
        ASSERT_NE(nullptr, obj);
        // The object is recomputed before any export uses it.
        obj->Recompute();
    }
    void TearDown() override { ClearSaveWarnings(); }

    const std::string& Folder() const { return FFolder; }

    // Opening for writing creates an empty file; the renaming tests use such files to take names.
    void Touch(const std::string& name) const
    {
        QFile f(QString::fromStdString(Folder() + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    // The files written, without the folder.
    std::vector<std::string> Export(bool lod, bool physics, bool overwrite = false)
    {
        TColladaOptions options;
        options.UploaderNames = true;
        options.SaveLOD = lod;
        options.SavePhysics = physics;
        options.OverWrite = overwrite;
        options.OptimizeMesh =
            TOptimizeMesh::None; // every grid point but the poles stays a position
        const TScWriteResult result = ExportCollada(FProject, Folder() + "model.dae", options);
        EXPECT_EQ("", result.Error);
        std::vector<std::string> names;
        for (const std::string& f : result.Written)
            names.push_back(f.substr(Folder().size()));
        return names;
    }

    // The ids of the geometries and nodes of a written document.
    std::vector<std::string> ModelNames(const std::string& name) const
    {
        // Each entry is "id|name"; all geometries come before all nodes.
        TXmlDocument doc = ParseXml(ReadWholeFile(Folder() + name));
        EXPECT_EQ("", doc.Error) << name;
        std::vector<std::string> ids;
        for (const char* element : {"geometry", "node"})
            for (const TXmlNode* n : doc.Root.All(element))
                ids.push_back(n->At("id") + "|" + n->At("name"));
        return ids;
    }

    QTemporaryDir FDir;
    std::string FFolder;
    TScPrims FPrims;
    // FPrims is passed to the project's constructor, so it has to be declared, and so constructed,
    // before FProject.
    TScObjects FProject{FPrims, false};
};

TEST_F(UploaderNames, FilesOfTheSetAndTheirModelNames)
{
    struct TCase {
        bool Lod;
        bool Physics;
        std::vector<std::string> Files;
    };
    const TCase cases[] = {
        {false, false, {"model.dae"}},
        {false, true, {"model.dae", "model_PHYS.dae"}},
        {true, false, {"model_LOD0.dae", "model_LOD1.dae", "model_LOD2.dae", "model.dae"}},
        {true, true,
            {"model_LOD0.dae", "model_LOD1.dae", "model_LOD2.dae", "model.dae", "model_PHYS.dae"}},
    };
    for (const TCase& tc : cases) {
        SCOPED_TRACE(std::to_string(tc.Lod) + std::to_string(tc.Physics));
        // Overwrite is on, so names taken in an earlier case cannot cause a rename.
        const std::vector<std::string> files = Export(tc.Lod, tc.Physics, true);
        EXPECT_EQ(files, tc.Files);
        // The folder holds exactly the files reported as written, nothing more.
        EXPECT_EQ(static_cast<qsizetype>(tc.Files.size()),
            QDir(FDir.path()).entryList(QDir::Files).size());
        const std::vector<std::string> names = ModelNames("model.dae");
        // The geometry and node ids stay "model" whatever suffix the file carries, and the name
        // attribute is empty.
        EXPECT_EQ(names, (std::vector<std::string>{"model-Mesh-0|", "model|"}));
        for (const std::string& f : files)
            EXPECT_EQ(ModelNames(f), names) << f;
        // The folder is emptied so the next case starts with no files.
        for (const QString& f : QDir(FDir.path()).entryList(QDir::Files))
            QFile::remove(FDir.filePath(f));
    }
}

// 33 x 33 points, then 17 x 17, 9 x 9, 5 x 5, with both poles and the seam welded.
TEST_F(UploaderNames, EachSuffixHoldsItsLevel)
{
    const std::vector<std::string> files = Export(true, false);
    ASSERT_EQ(files.size(), 4u);
    std::vector<long long> counts;
    for (const std::string& f : files) {
        TXmlDocument doc = ParseXml(ReadWholeFile(Folder() + f));
        // The count of the first source's accessor, read in the order the files were written.
        counts.push_back(std::stoll(doc.Root.First("source")->First("accessor")->At("count")));
    }
    // The smallest grid comes first: 5 x 5 = 25 points, the welded seam leaves 5 x 4 = 20, and
    // each pole row of 4 becomes one point, so 20 - 6 = 14.
    EXPECT_EQ(counts, (std::vector<long long>{14, 58, 242, 994}));
}

TEST_F(UploaderNames, RenamingMovesTheWholeSet)
{
    struct TCase {
        const char* Label;
        std::vector<std::string> Existing;
        std::string Base;
        int Notes;
    };
    const TCase cases[] = {
        {"all free", {}, "model", 0},
        {"one level taken", {"model_LOD1.dae"}, "model_001", 5},
        {"physics taken", {"model_PHYS.dae"}, "model_001", 5},
        {"next base partly taken", {"model.dae", "model_001_LOD0.dae"}, "model_002", 5},
        {"unrelated names", {"model-low.dae", "model_LOD3.dae"}, "model", 0},
    };
    int n = 0;
    for (const TCase& tc : cases) {
        SCOPED_TRACE(tc.Label);
        // Each case gets its own subfolder, so files touched for one case cannot affect another.
        const QString sub = QString::number(++n);
        ASSERT_TRUE(QDir(FDir.path()).mkdir(sub));
        // Touch and Export both go through Folder(), so changing FFolder moves them to the
        // subfolder.
        FFolder = FDir.filePath(sub).toStdString() + "/";
        for (const std::string& e : tc.Existing)
            Touch(e);
        // Cleared so that SaveWarningsSince(0) sees only the notes of this export.
        ClearSaveWarnings();
        // Overwrite is off here, which is what allows the renaming.
        const std::vector<std::string> files = Export(true, true);
        const std::vector<std::string> expected = {tc.Base + "_LOD0.dae", tc.Base + "_LOD1.dae",
            tc.Base + "_LOD2.dae", tc.Base + ".dae", tc.Base + "_PHYS.dae"};
        EXPECT_EQ(files, expected);
        const std::vector<std::string> notes = SaveWarningsSince(0);
        EXPECT_EQ(static_cast<int>(notes.size()), tc.Notes) << SaveWarnings();
        if (!notes.empty()) {
            EXPECT_EQ(
                notes[1], "model_LOD0 is Renamed to \"" + Folder() + tc.Base + "_LOD0.dae\".");
        }
        // The existing files are left as they were.
        for (const std::string& e : tc.Existing)
            EXPECT_EQ(ReadWholeFile(Folder() + e), "") << e;
    }
}

TEST_F(UploaderNames, OverwriteKeepsTheBase)
{
    // model_LOD1.dae is taken, but with overwrite on, the base name stays and no warning is
    // written.
    Touch("model_LOD1.dae");
    EXPECT_EQ(Export(true, false, true),
        (std::vector<std::string>{
            "model_LOD0.dae", "model_LOD1.dae", "model_LOD2.dae", "model.dae"}));
    EXPECT_EQ("", SaveWarnings());
}

TEST(UploaderNamesSetting, OffByDefaultAndCarriedIntoTheOptions)
{
    EXPECT_FALSE(TSettings{}.UploaderNames);
    TSettings s;
    s.UploaderNames = true;
    // ColladaOptionsFrom carries the setting into the export options.
    EXPECT_TRUE(ColladaOptionsFrom(s).UploaderNames);
    EXPECT_FALSE(TColladaOptions{}.UploaderNames);
}

} // namespace
