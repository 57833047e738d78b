// End-to-end runs of oriven-cli transform: the operations in the order given, each
// the editor's command on the whole grid, checked byte for byte against the same
// commands run here on the grid the file holds; wrong usage and grids an operation
// cannot take.
#include "CliTestUtil.h"

#include "edit/uScGridTransform.h"
#include "edit/uScSmooth.h"
#include "project/uScObjects.h"
#include "sculptfiles/uScObjectXml.h"

#include <functional>

namespace {

using TCommands = std::function<void(TScObjects&)>;

// Adds two helpers: one writes an input grid as object XML, the other builds the exact text the
// CLI must write by running the editor's commands in-process on the same grid.
class TransformTest : public CliTest {
protected:
    // An object XML file of a w x h grid of distinct points of the given type.
    void WriteInput(const QString& name, TStitchType type, int w, int h) const
    {
        TADbl3D g;
        // Each point is a different value of smooth functions of row and column, so any flip, turn
        // or offset that moves points changes the output; y runs from -0.8 on the first row to 0.8
        // on the last, so h must be at least 2.
        NewGrid(g, w, h);
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                g[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = {
                    0.9 * std::sin(0.7 * c + 0.2 * r), -0.8 + 1.6 * r / (h - 1),
                    0.5 * std::cos(0.3 * c * r)};
        WriteFile(name, QByteArray::fromStdString(ObjectXmlText(type, g)));
    }

    // The object XML text the editor's commands make of the file's grid.
    std::string Expected(const QString& input, const TCommands& commands) const
    {
        TStitchType type = stAutoDetect;
        TADbl3D grid;
        // The grid and type are read back from the file rather than rebuilt, so both sides start
        // from exactly what the CLI reads.
        EXPECT_TRUE(ReadObjectXml(Path(input).toStdString(), type, grid).Read);
        TScPrims prims;
        TScObjects project(prims, false);
        // The project holds one prim loaded from that grid and one object using it, which the
        // commands then receive.
        prims.AddLoaded("expected", type, grid);
        TScObject* obj = project.AddObject("", "expected", prims.FindByName("expected"), type);
        // Selecting the object, switching it to point edit and selecting all its points makes each
        // command act on the whole grid.
        obj->Selected = true;
        obj->PointEdit = true;
        project.UpdateSelection();
        obj->SelectAllPoints(true);
        commands(project);
        // The result goes through the same writer as WriteInput, so comparing the text compares
        // the grids byte for byte.
        return ObjectXmlText(type, obj->Prim().Grid);
    }
};

TEST_F(TransformTest, AppliesTheCommandsInTheOrderGiven)
{
    struct TCase {
        const char* Name;
        TStitchType Type;
        int W, H;
        QStringList Args;
        TCommands Commands;
    };
    // Each case pairs CLI options with the editor calls they must match; plane names are accepted
    // in either case, e.g. "ZX".
    const TCase cases[] = {
        {"flip horizontal", stPlane, 9, 7, {"--flip-h", "yz"},
            [](TScObjects& p) { FlipGrid(p, TGridSide::Horizontal, kPlaneYZ); }},
        {"flip vertical", stSphere, 9, 7, {"--flip-v", "ZX"},
            [](TScObjects& p) { FlipGrid(p, TGridSide::Vertical, kPlaneZX); }},
        {"turn, then flip", stPlane, 7, 7, {"--rotate", "90", "--flip-h", "xy"},
            [](TScObjects& p) {
                RotateGrid(p, false, true);
                FlipGrid(p, TGridSide::Horizontal, kPlaneXY);
            }},
        {"flip, then turn", stPlane, 7, 7, {"--flip-h", "xy", "--rotate", "90"},
            [](TScObjects& p) {
                FlipGrid(p, TGridSide::Horizontal, kPlaneXY);
                RotateGrid(p, false, true);
            }},
        {"mirror and offset", stTorus, 9, 9, {"--mirror", "zx", "--offset", "3,-2"},
            [](TScObjects& p) {
                MirrorGrid(p, kPlaneZX);
                OffsetGrid(p, 3, -2);
            }},
        {"offset and half turn of a sphere", stSphere, 9, 5, {"--offset=-1,0", "--rotate", "180"},
            [](TScObjects& p) {
                OffsetGrid(p, -1, 0);
                RotateGrid(p, true, false);
            }},
        {"inside out", stCylinder, 9, 5, {"--inside-out"}, [](TScObjects& p) { InsideOutGrid(p); }},
        {"maximize by the setting (on)", stPlane, 5, 5, {"--maximize"},
            [](TScObjects& p) { MaximizeGrid(p, true); }},
        {"maximize, symmetry switched off", stPlane, 5, 5, {"--maximize", "--no-symmetric"},
            [](TScObjects& p) { MaximizeGrid(p, false); }},
        {"gauss smoothing with the setting's radius", stSphere, 9, 9, {"--smooth", "gauss"},
            [](TScObjects& p) { SmoothActive(p, skGauss, 2.0); }},
        {"gauss smoothing with a radius for the run", stSphere, 9, 9,
            {"--radius", "0.5", "--smooth", "gauss"},
            [](TScObjects& p) { SmoothActive(p, skGauss, 0.5); }},
        {"an operation given twice counts at its last place", stTorus, 9, 9,
            {"--smooth", "vertical", "--inside-out", "--maximize", "--smooth", "average"},
            [](TScObjects& p) {
                InsideOutGrid(p);
                MaximizeGrid(p, true);
                SmoothActive(p, skAverage, 2.0);
            }},
    };
    // These settings give the defaults the cases rely on: maximize with symmetry unless
    // --no-symmetric, and Gauss radius 2 unless --radius is given.
    WriteSettings("[Setup]\nMaximize%20With%20Symmetry=true\nGauss%20Radius=2\n");
    int n = 0;
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Name);
        // Each case has its own input and output names, so no earlier file can cause a rename.
        const QString in = QString("in%1.xml").arg(n), out = QString("out%1.xml").arg(n);
        ++n;
        WriteInput(in, t.Type, t.W, t.H);
        EXPECT_EQ(
            Ok(QStringList{"transform"} + t.Args + QStringList{in, out}), out.toStdString() + "\n");
        EXPECT_EQ(ReadFile(out).toStdString(), Expected(in, t.Commands));
    }
}

TEST_F(TransformTest, WritesMapsByTheExtensionAsConvertDoes)
{
    Ok({"primitive", "32x32", "torus", "torus.tga"});
    // The output extension picks the format, and the 32x32 torus still has 33 columns and torus
    // stitching after a quarter turn.
    EXPECT_EQ(Ok({"transform", "--rotate", "90", "torus.tga", "turned.png"}), "turned.png\n");
    const QJsonArray info = InfoJson({"turned.png"});
    ASSERT_EQ(info.size(), 1);
    EXPECT_EQ(info[0].toObject()["stitching"].toString(), "TORUS");
    EXPECT_EQ(info[0].toObject()["width"].toInt(), 33);
    // An existing file is not replaced: the name moves on.
    const TRun again = Run({"transform", "--inside-out", "torus.tga", "turned.png"});
    EXPECT_EQ(again.Code, 0);
    EXPECT_NE(again.Out, "turned.png\n");
    EXPECT_FALSE(again.Out.empty());
}

TEST_F(TransformTest, GridsAnOperationCannotTakeFailWithOneAndWriteNothing)
{
    // A square sphere and cylinder, a 65 x 17 plane and an 11 x 13 plane.
    Ok({"primitive", "32x32", "sphere", "sphere.xml"});
    Ok({"primitive", "32x32", "cylinder", "cylinder.xml"});
    Ok({"primitive", "64x16", "plane", "wide.xml"});
    Ok({"primitive", "10x12", "plane", "odd.xml"});
    // Refused here: quarter turns of the sphere, the cylinder and the non-square plane, even after
    // maximize or with --type torus; these offsets of the sphere and cylinder; a grid with no
    // sculpt map size written as TGA; and a missing input.
    const std::vector<QStringList> cases = {
        {"transform", "--rotate", "90", "sphere.xml", "out.xml"},
        {"transform", "--rotate", "90", "cylinder.xml", "out.xml"},
        {"transform", "--rotate", "90", "wide.xml", "out.xml"},
        {"transform", "--maximize", "--rotate", "90", "wide.xml", "out.xml"},
        {"transform", "--offset", "0,1", "sphere.xml", "out.xml"},
        {"transform", "--offset", "2,-1", "cylinder.xml", "out.xml"},
        {"transform", "--type", "torus", "--rotate", "90", "wide.xml", "out.xml"},
        {"transform", "--inside-out", "odd.xml", "out.tga"}, // no sculpt map size
        {"transform", "--inside-out", "missing.xml", "out.xml"},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const TRun r = Run(args);
        EXPECT_FALSE(r.Crashed);
        EXPECT_EQ(r.Code, 1) << r.Err;
        EXPECT_TRUE(r.Out.empty());
        EXPECT_EQ(r.Err.rfind("oriven-cli: ", 0), 0u) << r.Err;
        // Exactly one newline means the message is a single line.
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
        // Both output names are checked after every case, so no partial output may be left.
        EXPECT_FALSE(Exists("out.xml"));
        EXPECT_FALSE(Exists("out.tga"));
    }
    // The quarter turn of a square torus and the row shift of a plane are fine.
    Ok({"transform", "--type", "torus", "--rotate", "90", "sphere.xml", "torus.xml"});
    Ok({"transform", "--offset", "0,1", "wide.xml", "shifted.xml"});
}

TEST_F(TransformTest, WrongUsageExitsWithTwoAndWritesNothing)
{
    Ok({"primitive", "32x32", "plane", "in.xml"});
    // Refused: the plane "xz" although "zx" is accepted, missing or malformed values, --radius 3
    // and nan while 0.5 passes, an unknown type, an unsupported extension, a missing output and
    // --tga-size 100.
    const std::vector<QStringList> cases = {
        {"transform", "in.xml", "out.xml"}, // no operation
        {"transform", "--flip-h", "xz", "in.xml", "out.xml"},
        {"transform", "--flip-v", "in.xml", "out.xml"},
        {"transform", "--mirror", "1", "in.xml", "out.xml"},
        {"transform", "--smooth", "median", "in.xml", "out.xml"},
        {"transform", "--rotate", "45", "in.xml", "out.xml"},
        {"transform", "--offset", "1", "in.xml", "out.xml"},
        {"transform", "--offset", "1,x", "in.xml", "out.xml"},
        {"transform", "--offset", "1,2,3", "in.xml", "out.xml"},
        {"transform", "--maximize=yes", "in.xml", "out.xml"},
        {"transform", "--smooth", "gauss", "--radius", "3", "in.xml", "out.xml"},
        {"transform", "--smooth", "gauss", "--radius", "nan", "in.xml", "out.xml"},
        {"transform", "--type", "cone", "--inside-out", "in.xml", "out.xml"},
        {"transform", "--inside-out", "in.xml", "out.bmp"},
        {"transform", "--inside-out", "in.xml"},
        {"transform", "--tga-size", "100", "--inside-out", "in.xml", "out.tga"},
    };
    // The same before-and-after listing as the usage test above, so nothing may be written or
    // renamed.
    const QStringList before = QDir(Dir.path()).entryList(QDir::Files);
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const TRun r = Run(args);
        EXPECT_FALSE(r.Crashed);
        EXPECT_EQ(r.Code, 2) << r.Err;
        EXPECT_TRUE(r.Out.empty()) << r.Out;
        EXPECT_EQ(r.Err.rfind("oriven-cli: ", 0), 0u) << r.Err;
    }
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), before);
}

TEST_F(TransformTest, HelpDescribesTheOperations)
{
    EXPECT_NE(Cli(Dir, {"--help"}, true).Out.find("\n  transform "), std::string::npos);
    const TRun r = Cli(Dir, {"transform", "--help"}, true);
    EXPECT_EQ(r.Code, 0);
    EXPECT_EQ(r.Out.rfind("Usage: oriven-cli transform ", 0), 0u);
    // Each option must appear together with its argument form, e.g. "--rotate 180|90".
    for (const char* option : {"--flip-h PLANE", "--flip-v PLANE", "--mirror PLANE", "--maximize",
             "--offset X,Y", "--rotate 180|90", "--inside-out", "--smooth KIND", "--radius R",
             "--symmetric", "--settings FILE"})
        EXPECT_NE(r.Out.find(option), std::string::npos) << option;
}

} // namespace
