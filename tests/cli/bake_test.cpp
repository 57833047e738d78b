// End-to-end runs of oriven-cli bake: mesh files written here (OBJ, PLY) baked into
// maps, object XML and projects, with the renaming rule, the exit statuses and the
// messages of the other commands, and maps that check finds nothing wrong with.
#include "CliTestUtil.h"

#include "../sculptfiles/MeshTestUtil.h"

#include <QDir>

#include <string>
#include <vector>

namespace {

using namespace meshtest;

class BakeTest : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        // A sphere at (-3, 0, 1) of radius 1 with texture coordinates, and a torus
        // of radius 2 and tube 0.5 at (4, 2, 0) without.
        TScMeshPart ball = Sphere(1.0, {-3, 0, 1}, true, 32, 16);
        ball.Name = "Ball";
        TScMeshPart ring = Torus(2.0, 0.5, {4, 2, 0}, false, 32, 16);
        ring.Name = "Ring";
        WriteFile("two.obj", QByteArray::fromStdString(ObjText({ball, ring})));
        WriteFile("ball.ply", QByteArray::fromStdString(PlyText(ball)));
    }

    QStringList Files() const { return QDir(Dir.path()).entryList(QDir::Files); }
};

TEST_F(BakeTest, HelpDescribesTheCommand)
{
    const TRun all = Cli(Dir, {"--help"}, true);
    EXPECT_NE(all.Out.find("\n  bake        "), std::string::npos) << all.Out;
    const TRun one = Cli(Dir, {"bake", "--help"}, true);
    EXPECT_EQ(one.Code, 0);
    EXPECT_EQ(one.Out.rfind("Usage: oriven-cli bake [OPTIONS] MESH OUT\n", 0), 0u) << one.Out;
    for (const char* option : {"--type TYPE", "--size CxR", "--by uv|projection", "--merge",
             "--scale S", "--project", "--tga-size", "--overwrite", "--settings FILE"})
        EXPECT_NE(one.Out.find(option), std::string::npos) << option;
}

TEST_F(BakeTest, WrongUsageExitsWithTwoAndWritesNothing)
{
    const std::vector<QStringList> cases = {
        {"bake"},
        {"bake", "two.obj"},
        {"bake", "two.obj", "out.tga", "extra.tga"},
        {"bake", "two.obj", "out.dae"},
        {"bake", "two.obj", "out"},
        {"bake", "--type", "cone", "two.obj", "out.tga"},
        {"bake", "--type", "auto", "two.obj", "out.tga"},
        {"bake", "--size", "3x32", "two.obj", "out.xml"},
        {"bake", "--size", "257x4", "two.obj", "out.xml"},
        {"bake", "--size", "32", "two.obj", "out.xml"},
        {"bake", "--size", "16x16", "two.obj", "out.tga"},
        {"bake", "--size", "16x16", "two.obj", "out.txt"},
        {"bake", "--by", "normals", "two.obj", "out.tga"},
        {"bake", "--scale", "0", "two.obj", "out.tga"},
        {"bake", "--scale", "nan", "two.obj", "out.tga"},
        {"bake", "--scale", "1e9", "two.obj", "out.tga"},
        {"bake", "--project", "two.obj", "out.tga"},
        {"bake", "--tga-size", "100", "two.obj", "out.tga"},
        {"bake", "--merge=yes", "two.obj", "out.tga"},
        {"bake", "--bogus", "two.obj", "out.tga"},
        // Usage is checked before the mesh is looked for.
        {"bake", "--by", "normals", "missing.obj", "out.tga"},
    };
    const QStringList before = Files();
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const TRun r = Run(args);
        EXPECT_FALSE(r.Crashed);
        EXPECT_EQ(r.Code, 2) << r.Err;
        EXPECT_TRUE(r.Out.empty()) << r.Out;
        EXPECT_EQ(r.Err.rfind("oriven-cli: error: ", 0), 0u) << r.Err;
        EXPECT_NE(r.Err.find("Try \"oriven-cli bake --help\"."), std::string::npos) << r.Err;
    }
    EXPECT_EQ(Files(), before);
}

// A file of two meshes becomes a project of two objects, each where its mesh stood
// and as large as its bounding box; the text project's maps pass the check.
TEST_F(BakeTest, TwoMeshesBecomeTwoObjectsAtTheirPlacesAndSizes)
{
    struct TCase {
        QStringList Args;
        const char* Out;
        QStringList Written;
    };
    const TCase cases[] = {
        {{"bake", "--project", "two.obj", "house.xml"}, "house.xml", {"house.xml"}},
        {{"bake", "--type", "torus", "two.obj", "town.txt"}, "town.txt",
            {"Ball.tga", "Ring.tga", "town.txt"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Out);
        const std::string out = Ok(c.Args);
        for (const QString& f : c.Written)
            EXPECT_NE(out.find(f.toStdString() + "\n"), std::string::npos) << out;
        const QJsonArray info = InfoJson({c.Out});
        ASSERT_EQ(info.size(), 1);
        const QJsonArray objects = info[0].toObject()["objects"].toArray();
        ASSERT_EQ(objects.size(), 2);
        const struct {
            const char* Name;
            double Position[3];
            double Size[3];
        } expected[] = {
            {"Ball", {-3, 0, 1}, {2, 2, 2}},
            {"Ring", {4, 2, 0}, {5, 5, 1}},
        };
        for (int i = 0; i < 2; ++i) {
            const QJsonObject o = objects[i].toObject();
            EXPECT_EQ(o["name"].toString(), expected[i].Name);
            EXPECT_EQ(o["width"].toInt(), 33);
            EXPECT_EQ(o["height"].toInt(), 33);
            for (int a = 0; a < 3; ++a) {
                // The mesh's facets reach the box of the analytic shape only
                // where vertices lie on it.
                EXPECT_NEAR(o["position"].toArray()[a].toDouble(), expected[i].Position[a], 0.03);
                EXPECT_NEAR(o["size"].toArray()[a].toDouble(), expected[i].Size[a], 0.05);
            }
        }
    }
    const TRun check = Run({"check", "Ball.tga", "Ring.tga"});
    EXPECT_EQ(check.Code, 0) << check.Out << check.Err;
    EXPECT_EQ(check.Out.find("problem "), std::string::npos) << check.Out;
}

// Several meshes and one map name: one map a mesh under numbered names that are
// renamed together; with --merge one map.
TEST_F(BakeTest, SeveralMeshesGiveOneMapEach)
{
    EXPECT_EQ(Ok({"bake", "two.obj", "part.png"}), "part-1.png\npart-2.png\n");
    const TRun again = Run({"bake", "two.obj", "part.png"});
    EXPECT_EQ(again.Code, 0);
    EXPECT_EQ(again.Out, "part_001-1.png\npart_001-2.png\n");
    EXPECT_NE(
        again.Err.find("warning: part-1 is Renamed to \"part_001-1.png\"."), std::string::npos)
        << again.Err;
    EXPECT_EQ(Ok({"bake", "--overwrite", "two.obj", "part.png"}), "part-1.png\npart-2.png\n");

    EXPECT_EQ(Ok({"bake", "--merge", "two.obj", "all.tga"}), "all.tga\n");
    EXPECT_FALSE(Exists("all-1.tga"));
    const QJsonObject merged = InfoJson({"all.tga"})[0].toObject();
    EXPECT_EQ(merged["width"].toInt(), 33);
    EXPECT_FALSE(merged["fallback"].toBool(true));

    // --merge in a project: one object over both meshes' box, from -4 to 6.5
    // along X (more than an object's 10 m: reported), from -1 to 4.5 along Y.
    const TRun merging = Run({"bake", "--merge", "--project", "two.obj", "merged.xml"});
    EXPECT_EQ(merging.Code, 0);
    EXPECT_NE(merging.Err.find("\"two\" is 10.5 x 5.5 x 2.5 m"), std::string::npos) << merging.Err;
    const QJsonArray objects = InfoJson({"merged.xml"})[0].toObject()["objects"].toArray();
    ASSERT_EQ(objects.size(), 1);
    EXPECT_EQ(objects[0].toObject()["name"].toString(), "two");
    EXPECT_NEAR(objects[0].toObject()["size"].toArray()[0].toDouble(), 10.0, 1e-9);
    EXPECT_NEAR(objects[0].toObject()["size"].toArray()[1].toDouble(), 5.5, 0.05);

    const TRun check = Run({"check", "part-1.png", "part-2.png", "all.tga"});
    EXPECT_EQ(check.Code, 0) << check.Out << check.Err;
}

TEST_F(BakeTest, OptionsShapeTheGrid)
{
    // Object XML keeps any size; --type and --size are what info reads back.
    Ok({"bake", "--type", "cylinder", "--size", "40x20", "ball.ply", "ball.xml"});
    const QJsonObject xml = InfoJson({"ball.xml"})[0].toObject();
    EXPECT_EQ(xml["kind"].toString(), "object-xml");
    EXPECT_EQ(xml["width"].toInt(), 41);
    EXPECT_EQ(xml["height"].toInt(), 21);
    EXPECT_EQ(xml["stitching"].toString(), "CYLINDER");

    // --scale scales the places and sizes alike.
    Ok({"bake", "--scale", "0.5", "--project", "ball.ply", "half.xml"});
    const QJsonObject half =
        InfoJson({"half.xml"})[0].toObject()["objects"].toArray()[0].toObject();
    EXPECT_NEAR(half["position"].toArray()[0].toDouble(), -1.5, 0.02);
    EXPECT_NEAR(half["size"].toArray()[0].toDouble(), 1.0, 0.02);

    // By UV and by projection both give a map of the sphere that passes the check;
    // the texture coordinates make the difference.
    Ok({"bake", "--by", "uv", "--tga-size", "128", "ball.ply", "uv.tga"});
    Ok({"bake", "--by", "projection", "ball.ply", "projection.tga"});
    EXPECT_NE(ReadFile("uv.tga"), ReadFile("projection.tga"));
    const TRun check = Run({"check", "--stitch", "sphere", "uv.tga", "projection.tga"});
    EXPECT_EQ(check.Code, 0) << check.Out;
    EXPECT_NE(check.Out.find("uv.tga: 128 x 128 pixels"), std::string::npos) << check.Out;
}

TEST_F(BakeTest, MeshesThatCannotBeBakedExitWithOneAndWriteNothing)
{
    WriteFile("points.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\n");
    WriteFile("flat.obj", "v 0 0 0\nv 1 1 1\nv 2 2 2\nf 1 2 3\n");
    WriteFile("broken.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n");
    WriteFile("claims.ply",
        "ply\nformat ascii 1.0\nelement vertex 50000000\nproperty float x\nproperty float y\n"
        "property float z\nend_header\n0 0 0\n");
    WriteFile("mesh.xyz", "no mesh at all\n");
    QDir(Dir.path()).mkdir("folder.obj");
    const struct {
        QStringList Args;
        const char* Error;
    } cases[] = {
        {{"bake", "missing.obj", "out.tga"}, "error: cannot read \"missing.obj\": no such file"},
        {{"bake", "folder.obj", "out.tga"}, "it is a folder"},
        {{"bake", "points.obj", "out.tga"},
            "error: cannot read \"points.obj\": the file holds no triangles"},
        {{"bake", "flat.obj", "out.tga"},
            "error: cannot bake \"defaultobject\" of \"flat.obj\": the mesh has no surface"},
        {{"bake", "broken.obj", "out.tga"}, "vertex index out of range"},
        {{"bake", "claims.ply", "out.tga"}, "announces 50000000 vertex elements"},
        {{"bake", "mesh.xyz", "out.tga"}, "No suitable reader"},
        {{"bake", "--by", "uv", "two.obj", "out.txt"},
            "error: cannot bake \"Ring\" of \"two.obj\": cannot bake by UV: it has no texture "
            "coordinates"},
    };
    const QStringList before = Files();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args.join(' ').toStdString());
        const TRun r = Run(c.Args);
        EXPECT_FALSE(r.Crashed);
        EXPECT_EQ(r.Code, 1);
        EXPECT_TRUE(r.Out.empty()) << r.Out;
        EXPECT_NE(r.Err.find(c.Error), std::string::npos) << r.Err;
    }
    EXPECT_EQ(Files(), before);
}

TEST_F(BakeTest, WhatABakeCouldNotDoIsAWarning)
{
    // A bowl: rays from above pass its rim. A box of 30 m: larger than an object.
    TScMeshPart bowl = GridMesh("Bowl", 24, 6, false, [](double u, double v) {
        return TDbl3D{std::sin(1.5 * v) * std::cos(kTwoPi * u),
            std::sin(1.5 * v) * std::sin(kTwoPi * u), -std::cos(1.5 * v)};
    });
    TScMeshPart big = Cube(30.0, {0, 0, 0}, false, 2);
    big.Name = "Hall";
    WriteFile("bowl.obj", QByteArray::fromStdString(ObjText({bowl})));
    WriteFile("hall.obj", QByteArray::fromStdString(ObjText({big})));
    const TRun bowlRun = Run({"bake", "bowl.obj", "bowl.tga"});
    EXPECT_EQ(bowlRun.Code, 0);
    EXPECT_NE(bowlRun.Err.find("warning: "), std::string::npos);
    EXPECT_NE(
        bowlRun.Err.find(" of 1089 grid points of \"Bowl\" met no surface"), std::string::npos)
        << bowlRun.Err;
    const TRun hall = Run({"bake", "--project", "hall.obj", "hall.xml"});
    EXPECT_EQ(hall.Code, 0);
    EXPECT_NE(
        hall.Err.find("warning: \"Hall\" is 30 x 30 x 30 m; an object's sides are 0.01 to 10 m"),
        std::string::npos)
        << hall.Err;
    EXPECT_NEAR(InfoJson({"hall.xml"})[0]
                    .toObject()["objects"]
                    .toArray()[0]
                    .toObject()["size"]
                    .toArray()[0]
                    .toDouble(),
        10.0, 1e-9);
    // --scale brings it into range, silently.
    const TRun scaled = Run({"bake", "--project", "--scale", "0.1", "hall.obj", "small.xml"});
    EXPECT_EQ(scaled.Code, 0);
    EXPECT_TRUE(scaled.Err.empty()) << scaled.Err;
}

} // namespace
