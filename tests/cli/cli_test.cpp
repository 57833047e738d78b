// End-to-end runs of the real oriven-cli program: every command on files the
// tool itself makes, checking what it writes, prints and returns.
#include "CliTestUtil.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Checks that the top-level help lists each command and that "COMMAND --help" exits 0, prints a
// usage line first and leaves stderr empty.
TEST_F(CliTest, HelpNamesEveryCommandAndEachCommandHasItsOwn)
{
    const TRun all = Cli(Dir, {"--help"}, true);
    EXPECT_EQ(all.Code, 0);
    const char* commands[] = {
        "info", "primitive", "convert", "project", "export", "bake", "render"};
    for (const char* c : commands) {
        SCOPED_TRACE(c);
        // The search text is a newline, two spaces, the command and a space, so a command
        // mentioned only inside another line's description does not count.
        EXPECT_NE(all.Out.find(std::string("\n  ") + c + " "), std::string::npos);
        const TRun one = Cli(Dir, {c, "--help"}, true);
        EXPECT_EQ(one.Code, 0);
        // rfind with start position 0 can only match at the very beginning, so comparing its
        // result with 0 is a prefix test; the same idiom checks the "oriven-cli: " prefix of error
        // messages below.
        EXPECT_EQ(one.Out.rfind(std::string("Usage: oriven-cli ") + c + " ", 0), 0u) << one.Out;
        EXPECT_NE(one.Out.find("--settings FILE"), std::string::npos);
        EXPECT_TRUE(one.Err.empty());
    }
    // Accepts "-h" as well as "--help", and checks that each command's help names its own options,
    // here render's and export's.
    EXPECT_NE(Cli(Dir, {"render", "-h"}, true).Out.find("--point-edit N"), std::string::npos);
    EXPECT_NE(Cli(Dir, {"export", "--help"}, true).Out.find("--hard-angle DEG"), std::string::npos);
}

TEST_F(CliTest, WrongUsageExitsWithTwoAndWritesNothing)
{
    // The only input the cases name is made first, so every refusal comes from the arguments and
    // not from a missing file.
    Ok({"primitive", "32x32", "sphere", "in.tga"});
    const std::vector<QStringList> cases = {
        {},
        {"frobnicate"},
        {"--bogus", "info", "in.tga"},
        {"info"},
        {"info", "--bogus", "in.tga"},
        {"info", "--json=yes", "in.tga"},
        {"primitive", "32x32", "sphere"},
        {"primitive", "32", "sphere", "out.tga"},
        {"primitive", "0x32", "sphere", "out.xml"},
        {"primitive", "257x4", "sphere", "out.xml"},
        {"primitive", "32x32", "cube", "out.tga"},
        {"primitive", "10x12", "plane", "out.png"},
        {"primitive", "32x32", "sphere", "out.jpg"},
        {"primitive", "--tga-size", "100", "32x32", "sphere", "out.tga"},
        {"convert", "in.tga"},
        {"convert", "in.tga", "out.bmp"},
        {"convert", "--type", "cone", "in.tga", "out.xml"},
        {"convert", "--type"},
        {"project", "in.tga", "out.dae"},
        {"export", "in.tga", "out.obj"},
        {"export", "--scale", "0.5", "in.tga", "out.dae"},
        {"export", "--optimize", "3", "in.tga", "out.dae"},
        {"export", "--hard-angle", "nan", "in.tga", "out.dae"},
        {"export", "--lod=1", "in.tga", "out.dae"},
        {"render", "in.tga", "out.jpg"},
        {"render", "--side", "6", "in.tga", "out.png"},
        {"render", "--size", "0x10", "in.tga", "out.png"},
        {"render", "--size", "10", "in.tga", "out.png"},
        {"render", "--zoom", "-1", "in.tga", "out.png"},
        {"render", "--point-edit", "2", "in.tga", "out.png"},
    };
    // The listing taken before the runs is compared with the one taken after, so a usage error
    // that still created or renamed any file fails the test.
    const QStringList before = QDir(Dir.path()).entryList(QDir::Files);
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const TRun r = Run(args);
        EXPECT_FALSE(r.Crashed);
        // Usage errors must exit with 2, kept apart from the 1 that unreadable input gives in the
        // last test, and print only an "oriven-cli: " message on stderr.
        EXPECT_EQ(r.Code, 2) << r.Err;
        EXPECT_TRUE(r.Out.empty()) << r.Out;
        EXPECT_EQ(r.Err.rfind("oriven-cli: ", 0), 0u) << r.Err;
    }
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), before);
}

TEST_F(CliTest, PrimitiveWritesEachKindThatInfoReadsBack)
{
    // Each case is one primitive to generate and what info must report for it; the grid is one
    // point larger than the requested size in each direction, e.g. "64x16" gives 65 x 17.
    struct TCase {
        const char* Size;
        const char* Type;
        const char* Out;
        int Width;
        int Height;
        const char* Stitching;
        const char* Kind;
    };
    const TCase cases[] = {
        {"32x32", "sphere", "sphere.tga", 33, 33, "SPHERE", "tga"},
        {"64x16", "torus", "torus.png", 65, 17, "TORUS", "png"},
        {"8x128", "Cylinder", "cylinder.tga", 9, 129, "CYLINDER", "tga"},
        {"32x32", "plane", "plane.png", 33, 33, "PLANE", "png"},
        {"10x12", "plane", "plane.xml", 11, 13, "PLANE", "object-xml"},
        {"3x200", "torus", "torus.xml", 4, 201, "TORUS", "object-xml"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Out);
        // Ok's result is compared with the run's stdout, which for primitive is the written file
        // name on a line of its own.
        EXPECT_EQ(Ok({"primitive", c.Size, c.Type, c.Out}), std::string(c.Out) + "\n");
        const QJsonArray info = InfoJson({c.Out});
        ASSERT_EQ(info.size(), 1);
        const QJsonObject o = info[0].toObject();
        EXPECT_EQ(o["file"].toString(), c.Out);
        EXPECT_EQ(o["kind"].toString(), c.Kind);
        EXPECT_EQ(o["width"].toInt(), c.Width);
        EXPECT_EQ(o["height"].toInt(), c.Height);
        EXPECT_EQ(o["stitching"].toString(), c.Stitching);
        // toBool(true) makes a missing "fallback" key read as true, so the check passes only if
        // info writes the key with false.
        EXPECT_FALSE(o["fallback"].toBool(true));
    }
    // Without --json, info prints each file name followed by indented "key: value" lines, in the
    // order the files are given.
    const std::string text = Ok({"info", "torus.png", "plane.xml"});
    EXPECT_EQ(text,
        "torus.png\n  kind: PNG sculpt map\n  grid: 65 x 17\n  stitching: TORUS\n"
        "  fallback: no\nplane.xml\n  kind: object XML\n  grid: 11 x 13\n"
        "  stitching: PLANE\n  fallback: no\n");
}

TEST_F(CliTest, ExistingFilesAreRenamedUnlessOverwriteIsAsked)
{
    Ok({"primitive", "32x32", "sphere", "rock.tga"});
    // Writing to a name that already exists goes to the next numbered name, "rock_001.tga", prints
    // that name on stdout and warns on stderr, but still exits 0.
    const TRun second = Run({"primitive", "32x32", "torus", "rock.tga"});
    EXPECT_EQ(second.Code, 0);
    EXPECT_EQ(second.Out, "rock_001.tga\n");
    EXPECT_NE(second.Err.find("warning: rock is Renamed to \"rock_001.tga\"."), std::string::npos)
        << second.Err;
    // The first file is still the sphere it was, so the rename left it untouched.
    EXPECT_EQ(InfoJson({"rock.tga"})[0].toObject()["stitching"].toString(), "SPHERE");

    // Object XML files are renamed the same way.
    Ok({"primitive", "4x4", "plane", "grid.xml"});
    EXPECT_EQ(Ok({"primitive", "4x4", "plane", "grid.xml"}), "grid_001.xml\n");

    // The option and the setting both overwrite in place.
    EXPECT_EQ(Ok({"primitive", "--overwrite", "32x32", "torus", "rock.tga"}), "rock.tga\n");
    EXPECT_EQ(InfoJson({"rock.tga"})[0].toObject()["stitching"].toString(), "TORUS");
    // "File%20OverWrite" is the settings key with its space percent-encoded; with it true the run
    // writes in place and prints no warning.
    WriteSettings("[Setup]\nFile%20OverWrite=true\n");
    const TRun third = Run({"primitive", "32x32", "cylinder", "rock.tga"});
    EXPECT_EQ(third.Out, "rock.tga\n");
    EXPECT_TRUE(third.Err.empty()) << third.Err;
    // rock_001.tga already exists, so a rename would have produced rock_002.tga; its absence shows
    // the setting stopped the rename.
    EXPECT_FALSE(Exists("rock_002.tga"));
}

// Width of a TGA file from its header.
int TgaWidth(const QByteArray& bytes)
{
    // Reads the little-endian 16-bit image width at bytes 12 and 13 of the 18-byte TGA header,
    // e.g. bytes 0x80 and 0x00 give 128; a shorter array gives -1.
    return bytes.size() < 18
        ? -1
        : static_cast<unsigned char>(bytes[12]) | static_cast<unsigned char>(bytes[13]) << 8;
}

TEST_F(CliTest, SettingsFileIsReadAndOptionsOverrideIt)
{
    Ok({"primitive", "32x32", "sphere", "default.tga"});
    // With no setting a 32x32 primitive is saved 64 pixels wide, so the image width comes from the
    // TGA size and not from the 33-point grid.
    EXPECT_EQ(TgaWidth(ReadFile("default.tga")), 64);
    WriteSettings("[Setup]\nTga%20Size=128\n");
    Ok({"primitive", "32x32", "sphere", "big.tga"});
    EXPECT_EQ(TgaWidth(ReadFile("big.tga")), 128);
    // --tga-size for this run wins over the 128 from the settings file.
    Ok({"primitive", "--tga-size", "64", "32x32", "sphere", "small.tga"});
    EXPECT_EQ(TgaWidth(ReadFile("small.tga")), 64);

    // The settings file may also follow the command.
    const TRun r = Cli(Dir,
        {"primitive", "32x32", "sphere", "late.tga", "--settings", Path("settings.ini")}, true);
    EXPECT_EQ(r.Code, 0);
    EXPECT_EQ(TgaWidth(ReadFile("late.tga")), 128);

    const TRun missing =
        Cli(Dir, {"--settings", Path("none.ini"), "primitive", "32x32", "sphere", "x.tga"}, true);
    // A settings file that cannot be found is an input failure, exit 1 rather than 2, with a
    // message naming the file, and the command writes nothing.
    EXPECT_EQ(missing.Code, 1);
    EXPECT_NE(missing.Err.find("none.ini"), std::string::npos);
    EXPECT_FALSE(Exists("x.tga"));
}

TEST_F(CliTest, ConvertRoundTripsAMapThroughObjectXmlExactly)
{
    Ok({"primitive", "64x16", "torus", "map.tga"});
    EXPECT_EQ(Ok({"convert", "map.tga", "map.xml"}), "map.xml\n");
    EXPECT_EQ(Ok({"convert", "map.xml", "back.tga"}), "back.tga\n");
    // The TGA written from the XML is byte-identical to the original, so the conversion loses
    // nothing in either direction.
    EXPECT_EQ(ReadFile("back.tga"), ReadFile("map.tga"));
    EXPECT_EQ(Ok({"convert", "map.xml", "map.png"}), "map.png\n");
    const QJsonObject png = InfoJson({"map.png"})[0].toObject();
    // Converting to PNG keeps the 65-point width and torus stitching of the 64x16 grid.
    EXPECT_EQ(png["width"].toInt(), 65);
    EXPECT_EQ(png["stitching"].toString(), "TORUS");
    EXPECT_TRUE(ReadFile("map.xml").startsWith("<?xml"));

    // A requested type is written into object XML; "auto" keeps the detected one.
    Ok({"convert", "--type", "plane", "map.tga", "plane.xml"});
    EXPECT_EQ(InfoJson({"plane.xml"})[0].toObject()["stitching"].toString(), "PLANE");
    Ok({"convert", "--type=auto", "map.tga", "auto.xml"});
    EXPECT_EQ(InfoJson({"auto.xml"})[0].toObject()["stitching"].toString(), "TORUS");

    // A grid that no sculpt map holds is refused rather than written unreadable.
    Ok({"primitive", "10x12", "plane", "odd.xml"});
    const TRun odd = Run({"convert", "odd.xml", "odd.tga"});
    // The refusal is an input failure, exit 1, and no file is left behind.
    EXPECT_EQ(odd.Code, 1);
    EXPECT_NE(odd.Err.find("no sculpt map size"), std::string::npos);
    EXPECT_FALSE(Exists("odd.tga"));
}

TEST_F(CliTest, ProjectConvertsBetweenTextAndXml)
{
    Ok({"primitive", "32x32", "sphere", "ball.tga"});
    Ok({"primitive", "32x32", "torus", "ring.tga"});
    // Each text project line is name:<position>:<size>:<rotation>:STITCHING with CRLF endings; the
    // checks below show the object "ball" loads ball.tga.
    WriteFile("scene.txt",
        "ball:<1,2,3>:<0.5,1,2>:<0,0,90>:SPHERE\r\n"
        "ring:<-1,0,0.25>:<1,1,1>:<45,0,0>:TORUS\r\n");
    EXPECT_EQ(Ok({"project", "scene.txt", "scene.xml"}), "scene.xml\n");
    EXPECT_EQ(Ok({"project", "scene.xml", "again.txt"}), "again.txt\n");
    // Text to XML, XML back to text and that text to XML again, so the checks below cover both
    // directions and a second round.
    EXPECT_EQ(Ok({"project", "again.txt", "again.xml"}), "again.xml\n");

    for (const char* file : {"scene.xml", "again.xml", "again.txt"}) {
        SCOPED_TRACE(file);
        const QJsonArray info = InfoJson({file});
        ASSERT_EQ(info.size(), 1);
        const QJsonArray objects = info[0].toObject()["objects"].toArray();
        ASSERT_EQ(objects.size(), 2);
        const QJsonObject ball = objects[0].toObject();
        const QJsonObject ring = objects[1].toObject();
        EXPECT_EQ(ball["name"].toString(), "ball");
        EXPECT_EQ(ball["prim"].toString(), "ball.tga");
        EXPECT_EQ(ball["stitching"].toString(), "SPHERE");
        EXPECT_EQ(ring["stitching"].toString(), "TORUS");
        EXPECT_EQ(ball["width"].toInt(), 33);
        // near accepts an array of exactly three numbers, each within 1e-5 of the expected value,
        // since the values pass through text in both formats.
        const auto near = [](const QJsonValue& v, double x, double y, double z) {
            const QJsonArray a = v.toArray();
            return a.size() == 3 && std::abs(a[0].toDouble() - x) < 1e-5 &&
                std::abs(a[1].toDouble() - y) < 1e-5 && std::abs(a[2].toDouble() - z) < 1e-5;
        };
        EXPECT_TRUE(near(ball["position"], 1, 2, 3));
        EXPECT_TRUE(near(ball["size"], 0.5, 1, 2));
        EXPECT_TRUE(near(ball["rotation"], 0, 0, 90));
        EXPECT_TRUE(near(ring["position"], -1, 0, 0.25));
        EXPECT_TRUE(near(ring["rotation"], 45, 0, 0));
    }
    // The maps of the text project stay the ones it was read from.
    EXPECT_FALSE(Exists("ball_001.tga"));
    // The text writer prints each coordinate with eight decimals, e.g. 1 becomes 1.00000000.
    EXPECT_TRUE(ReadFile("again.txt").startsWith("ball:<1.00000000,2.00000000,3.00000000>:"));

    // A single sculpt file becomes a project of one object.
    Ok({"project", "ring.tga", "single.xml"});
    const QJsonArray single = InfoJson({"single.xml"})[0].toObject()["objects"].toArray();
    ASSERT_EQ(single.size(), 1);
    // The object takes its name from the file's base name, "ring" from ring.tga.
    EXPECT_EQ(single[0].toObject()["name"].toString(), "ring");

    // A text project whose map is missing is read with the fallback and a warning.
    WriteFile("lost.txt", "nowhere:<0,0,0>:<1,1,1>:<0,0,0>:PLANE\r\n");
    const TRun lost = Run({"project", "lost.txt", "lost.xml"});
    // A missing map is not an error for a text project: the run exits 0 and warns instead.
    EXPECT_EQ(lost.Code, 0);
    EXPECT_NE(lost.Err.find("warning: The sculpt map"), std::string::npos) << lost.Err;
    // A text file without any record is no project.
    WriteFile("empty.txt", "just words\r\n");
    const TRun empty = Run({"project", "empty.txt", "empty.xml"});
    // Exit 1 and no output file when no line has the record form.
    EXPECT_EQ(empty.Code, 1);
    EXPECT_FALSE(Exists("empty.xml"));
}

TEST_F(CliTest, ExportWritesTheDocumentsTheOptionsAskFor)
{
    Ok({"primitive", "32x32", "sphere", "ball.tga"});
    Ok({"project", "ball.tga", "scene.xml"});
    // By default export writes the model and a second document named from the same base with
    // "-phisics", and prints both names.
    EXPECT_EQ(Ok({"export", "scene.xml", "one.dae"}), "one.dae\none-phisics.dae\n");
    const QByteArray dae = ReadFile("one.dae");
    // The COLLADA file begins with a UTF-8 byte-order mark, then the XML declaration.
    EXPECT_TRUE(dae.startsWith("\xEF\xBB\xBF<?xml"));
    EXPECT_TRUE(dae.contains("<COLLADA"));
    EXPECT_TRUE(dae.contains("<triangles"));

    // --lod replaces the single file with four level files suffixed -lowest, -low, -medium and
    // -high, and --no-physics drops the physics document.
    EXPECT_EQ(Ok({"export", "--lod", "--no-physics", "scene.xml", "lod.dae"}),
        "lod-lowest.dae\nlod-low.dae\nlod-medium.dae\nlod-high.dae\n");
    EXPECT_FALSE(Exists("lod-phisics.dae"));
    // Coarser levels hold fewer points.
    EXPECT_LT(ReadFile("lod-lowest.dae").size(), ReadFile("lod-high.dae").size());

    // Settings choose the documents too, and the options override them.
    WriteSettings("[Collada]\nSave%20LOD=true\nSave%20Cube%20Phisics=false\n");
    EXPECT_EQ(Ok({"export", "--no-lod", "ball.tga", "plain.dae"}), "plain.dae\n");
    // The mesh scale changes the written positions.
    Ok({"export", "--no-lod", "--scale", "2", "ball.tga", "big.dae"});
    // Scale 2 is checked only as making the file differ from the unscaled export.
    EXPECT_NE(ReadFile("big.dae"), ReadFile("plain.dae"));

    // A second export renames and says so.
    const TRun again = Run({"export", "--no-lod", "ball.tga", "plain.dae"});
    EXPECT_EQ(again.Code, 0);
    // Same rename rule as primitive: plain.dae exists, so the output moves to plain_001.dae.
    EXPECT_EQ(again.Out, "plain_001.dae\n");
    EXPECT_NE(again.Err.find("Renamed"), std::string::npos);
}

TEST_F(CliTest, RenderDrawsTheViewAtTheAskedSizeAndSide)
{
    Ok({"primitive", "32x32", "torus", "ring.tga"});
    // One torus at the origin, half as tall on the third axis and rotated by <30,20,0>, so the
    // view shows it at an angle.
    WriteFile("scene.txt", "ring:<0,0,0>:<1,1,0.5>:<30,20,0>:TORUS\r\n");
    EXPECT_EQ(Ok({"render", "scene.txt", "front.png"}), "front.png\n");
    Ok({"render", "--side", "2", "--size", "300x200", "scene.txt", "below.png"});
    Ok({"render", "--side=2", "--size=300x200", "--point-edit", "1", "scene.txt", "points.png"});
    Ok({"render", "--side=2", "--size=300x200", "--zoom", "40", "scene.txt", "far.png"});

    const QImage front(Path("front.png"));
    const QImage below(Path("below.png"));
    const QImage points(Path("points.png"));
    const QImage far(Path("far.png"));
    ASSERT_FALSE(front.isNull());
    // The default image size is 512 x 512; --size WxH sets it, e.g. 300 x 200.
    EXPECT_EQ(front.size(), QSize(512, 512));
    EXPECT_EQ(below.size(), QSize(300, 200));
    // Point-edit mode and a zoom of 40 must each change the image drawn with the same side and
    // size.
    EXPECT_NE(below, points);
    EXPECT_NE(below, far);
    // Something besides the white background is drawn around the centre.
    const auto inked = [](const QImage& img, int r) {
        int n = 0;
        for (int y = img.height() / 2 - r; y < img.height() / 2 + r; ++y)
            for (int x = img.width() / 2 - r; x < img.width() / 2 + r; ++x)
                n += img.pixel(x, y) != qRgb(255, 255, 255);
        return n;
    };
    EXPECT_GT(inked(front, 40), 400);
    // The far view puts the same object into a smaller area.
    EXPECT_LT(inked(far, 60) - inked(far, 30), inked(below, 60) - inked(below, 30));

    // A sculpt file renders as a one-object project.
    Ok({"render", "--size", "64x64", "ring.tga", "single.png"});
    // Only the size is checked, so --size works the same for a single sculpt file.
    EXPECT_EQ(QImage(Path("single.png")).size(), QSize(64, 64));
}

TEST_F(CliTest, UnreadableAndHostileFilesFailWithOneLineAndExitOne)
{
    Ok({"primitive", "32x32", "sphere", "good.tga"});
    Ok({"project", "good.tga", "good.xml"});
    QByteArray noise;
    // 600 bytes of a fixed, repeatable pattern, written under every extension the tool reads so
    // each reader gets the same garbage.
    for (int i = 0; i < 600; ++i)
        noise += static_cast<char>((i * 7919 + 13) % 251);
    for (const char* name :
        {"noise.tga", "noise.png", "noise.bmp", "noise.obj", "noise.xml", "noise.txt"})
        WriteFile(name, noise);
    // A directory named like a map gives a path that exists but is not a file.
    QDir(Dir.path()).mkdir("folder.tga");
    // The first 200 bytes of a valid TGA keep its header but cut off the rest of the map.
    WriteFile("short.tga", ReadFile("good.tga").left(200));

    struct TCase {
        QStringList Args;
        // NotWritten names the output that must not exist afterwards; it is null where the command
        // writes no file or where the target folder does not exist.
        const char* NotWritten;
    };
    const std::vector<TCase> cases = {
        {{"info", "missing.tga"}, nullptr},
        {{"info", "folder.tga"}, nullptr},
        {{"info", "noise.dat"}, nullptr},
        {{"convert", "missing.tga", "out.xml"}, "out.xml"},
        {{"convert", "noise.tga", "out.xml"}, "out.xml"},
        {{"convert", "short.tga", "out.xml"}, "out.xml"},
        {{"convert", "noise.png", "out.tga"}, "out.tga"},
        {{"convert", "noise.bmp", "out.tga"}, "out.tga"},
        {{"convert", "noise.obj", "out.tga"}, "out.tga"},
        {{"convert", "noise.xml", "out.tga"}, "out.tga"},
        {{"project", "noise.xml", "out.txt"}, "out.txt"},
        {{"export", "noise.tga", "out.dae"}, "out.dae"},
        {{"export", "missing.xml", "out.dae"}, "out.dae"},
        {{"render", "noise.obj", "out.png"}, "out.png"},
        {{"primitive", "32x32", "sphere", "nofolder/out.tga"}, nullptr},
        {{"project", "good.xml", "nofolder/out.xml"}, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Args.join(' ').toStdString());
        const TRun r = Run(c.Args);
        EXPECT_FALSE(r.Crashed);
        EXPECT_EQ(r.Code, 1);
        EXPECT_TRUE(r.Out.empty()) << r.Out;
        ASSERT_FALSE(r.Err.empty());
        EXPECT_EQ(r.Err.rfind("oriven-cli: ", 0), 0u) << r.Err;
        // The first newline must be the last character, so the message is exactly one line.
        EXPECT_EQ(r.Err.find('\n'), r.Err.size() - 1) << r.Err;
        if (c.NotWritten) {
            EXPECT_FALSE(Exists(c.NotWritten));
        }
    }

    // Noise with five fields on a line but no vector is no text project: refused,
    // naming the line.
    const TRun text = Run({"project", "noise.txt", "noise-out.xml"});
    EXPECT_FALSE(text.Crashed);
    EXPECT_EQ(text.Code, 1);
    EXPECT_NE(text.Err.find("is not an object of a text project"), std::string::npos) << text.Err;
    EXPECT_FALSE(Exists("noise-out.xml"));

    // info flags the fallback, goes on with the other files and still fails.
    const TRun info = Run({"info", "--json", "noise.tga", "good.tga", "missing.tga"});
    EXPECT_EQ(info.Code, 1);
    const QJsonArray entries = QJsonDocument::fromJson(QByteArray::fromStdString(info.Out)).array();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_TRUE(entries[0].toObject()["fallback"].toBool());
    EXPECT_FALSE(entries[1].toObject()["fallback"].toBool(true));
    EXPECT_TRUE(entries[2].toObject().contains("error"));

    // Every prefix of a project file is read or refused, never crashes.
    const QByteArray xml = ReadFile("good.xml");
    // Cuts range from an empty file to one missing only its last 30 bytes; info may read or refuse
    // each cut, but export of it must fail with 1.
    for (int cut : {0, 3, 40, 120, 400, 1000, static_cast<int>(xml.size()) - 30}) {
        SCOPED_TRACE(cut);
        WriteFile("cut.xml", xml.left(cut));
        const TRun r = Run({"info", "cut.xml"});
        EXPECT_FALSE(r.Crashed);
        EXPECT_TRUE(r.Code == 0 || r.Code == 1);
        const TRun e = Run({"export", "cut.xml", "cut.dae"});
        EXPECT_FALSE(e.Crashed);
        EXPECT_EQ(e.Code, 1) << e.Out;
    }
}

} // namespace
