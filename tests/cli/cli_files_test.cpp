// What oriven-cli does to files that are in the way, to what a save could not
// write and to what a reader could not read: nothing is lost while the tool
// reports success, and the user is told every file written.
#include "CliTestUtil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST_F(CliTest, EveryWriterRenamesAndNeverWritesOverItsInput)
{
    Ok({"primitive", "10x12", "plane", "panel.xml"});
    Ok({"primitive", "32x32", "torus", "ring.png"});
    WriteFile("notes.txt", "my notes\r\n");
    const QByteArray panel = ReadFile("panel.xml");
    const QByteArray ring = ReadFile("ring.png");

    struct TCase {
        QStringList Args;
        const char* Written; // "" when the command must refuse with exit 1
    };
    const TCase cases[] = {
        {{"project", "panel.xml", "panel.xml"}, "panel_001.xml"},
        {{"project", "ring.png", "notes.txt"}, "notes_001.txt"},
        {{"render", "ring.png", "ring.png"}, "ring_001.png"},
        {{"convert", "ring.png", "ring.png"}, "ring_002.png"},
        {{"project", "--overwrite", "panel.xml", "panel.xml"}, ""},
        {{"render", "--overwrite", "ring.png", "ring.png"}, ""},
        {{"convert", "--overwrite", "ring.png", "ring.png"}, ""},
        {{"convert", "--overwrite", "panel.xml", "panel.xml"}, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Args.join(' ').toStdString());
        const TRun r = Run(c.Args);
        EXPECT_FALSE(r.Crashed);
        if (*c.Written) {
            EXPECT_EQ(r.Code, 0) << r.Err;
            // The last line; a text project lists its maps before it.
            const std::string last = std::string(c.Written) + "\n";
            EXPECT_TRUE(r.Out.size() >= last.size() &&
                r.Out.compare(r.Out.size() - last.size(), last.size(), last) == 0)
                << r.Out;
            EXPECT_TRUE(Has(r.Err, "warning: ") && Has(r.Err, "Renamed")) << r.Err;
        } else {
            EXPECT_EQ(r.Code, 1);
            EXPECT_TRUE(r.Out.empty()) << r.Out;
            EXPECT_TRUE(Has(r.Err, "error: will not write")) << r.Err;
        }
        EXPECT_EQ(ReadFile("panel.xml"), panel);
        EXPECT_EQ(ReadFile("ring.png"), ring);
        EXPECT_EQ(ReadFile("notes.txt"), "my notes\r\n");
    }
    // The option still replaces what is no input.
    EXPECT_EQ(Ok({"render", "--overwrite", "ring.png", "ring_001.png"}), "ring_001.png\n");
}

TEST_F(CliTest, OverwriteNeverReplacesAnUnreadableMapTheProjectWasReadFrom)
{
    WriteFile("lost.tga", "not a picture");
    WriteFile("lost.txt", "lost:<0,0,0>:<1,1,1>:<0,0,0>:SPHERE\r\n");
    const TRun r = Run({"project", "--overwrite", "lost.txt", "again.txt"});
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(ReadFile("lost.tga"), "not a picture");
    EXPECT_FALSE(Exists("again.txt"));
}

TEST_F(CliTest, TextProjectIsNotWrittenWhenAMapCannotBe)
{
    Ok({"primitive", "32x32", "sphere", "ball.tga"});
    WriteFile("scene.txt", "ball:<0,0,0>:<1,1,1>:<0,0,0>:SPHERE\r\n");
    QDir(Dir.path()).mkpath("out/ball.tga");
    const TRun r = Run({"project", "--overwrite", "scene.txt", "out/scene.txt"});
    EXPECT_EQ(r.Code, 1);
    EXPECT_FALSE(Exists("out/scene.txt"));
    EXPECT_TRUE(Has(r.Err, "error: ")) << r.Err;
    EXPECT_TRUE(Has(r.Err, "out/ball.tga")) << r.Err;
    EXPECT_TRUE(Has(r.Err, "directory")) << r.Err;
}

TEST_F(CliTest, TextProjectSavesOnlyWhatReadsBack)
{
    Ok({"primitive", "32x32", "sphere", "ball.tga"});
    for (const char* name : {"flat map", "a:b", "say \"hi\""})
        ASSERT_TRUE(QFile::copy(Path("ball.tga"), Path(QString(name) + ".tga")));
    WriteFile("names.txt",
        "\"flat map\":<1,0,0>:<1,1,1>:<0,0,0>:SPHERE\r\n"
        "\"a:b\":<2,0,0>:<1,1,1>:<0,0,0>:SPHERE\r\n"
        "\"say \"\"hi\"\"\":<3,0,0>:<1,1,1>:<0,0,0>:SPHERE\r\n");
    Ok({"project", "names.txt", "names.xml"});
    EXPECT_EQ(Ok({"project", "names.xml", "back.txt"}), "back.txt\n");
    const QJsonArray objects = InfoJson({"back.txt"})[0].toObject()["objects"].toArray();
    ASSERT_EQ(objects.size(), 3);
    const char* names[] = {"flat map", "a:b", "say \"hi\""};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(objects[i].toObject()["name"].toString(), names[i]);
        EXPECT_EQ(objects[i].toObject()["position"].toArray()[0].toDouble(), i + 1.0);
        EXPECT_EQ(objects[i].toObject()["width"].toInt(), 33);
    }

    // A grid no sculpt map holds, and a project without objects, are refused.
    Ok({"primitive", "8x4", "plane", "odd.xml"});
    Ok({"project", "odd.xml", "odd-project.xml"});
    WriteFile("none.xml",
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<document version=\"ROSKA PROJECT Project DATA Ver 1.0\">\r\n"
        "<author></author>\r\n</document>\r\n");
    const struct {
        const char* In;
        const char* Says;
    } refused[] = {{"odd.xml", "\"odd\""}, {"odd-project.xml", "no sculpt map size"},
        {"none.xml", "no object"}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.In);
        const TRun r = Run({"project", c.In, "refused.txt"});
        EXPECT_EQ(r.Code, 1);
        EXPECT_TRUE(Has(r.Err, c.Says)) << r.Err;
        EXPECT_FALSE(Exists("refused.txt"));
        EXPECT_FALSE(Exists("odd.tga"));
    }
}

TEST_F(CliTest, BatchWorkKeepsEveryObjectAndSaysWhatWasLeftOut)
{
    Ok({"primitive", "32x32", "sphere", "ball.tga"});
    QByteArray text;
    for (int i = 0; i < 40; ++i)
        text += "ball:<" + QByteArray::number(i % 10) + ",0,0>:<1,1,1>:<0,0,0>:SPHERE\r\n";
    WriteFile("big.txt", text);
    WriteSettings("[Setup]\nMax%20Objects=32\n");
    EXPECT_EQ(InfoJson({"big.txt"})[0].toObject()["objects"].toArray().size(), 40);
    EXPECT_EQ(Ok({"project", "big.txt", "big.xml"}), "big.xml\n");
    EXPECT_EQ(InfoJson({"big.xml"})[0].toObject()["objects"].toArray().size(), 40);

    // An object without its prim, and a missing picture, are warned about; the
    // picture's reference is kept.
    QByteArray xml = ReadFile("big.xml");
    const int at = xml.indexOf("<sculpted_prim>ball.tga</sculpted_prim>", xml.indexOf("<objects>"));
    ASSERT_GT(at, 0);
    xml.replace(at, 39, "<sculpted_prim>gone.tga</sculpted_prim>");
    const int tex = xml.indexOf("<texture>\r\n<name></name>", xml.indexOf("</object>", at));
    ASSERT_GT(tex, 0);
    xml.replace(tex, 24, "<texture>\r\n<name>wood.png</name>");
    WriteFile("holes.xml", xml);
    const TRun r = Run({"project", "holes.xml", "holes-out.xml"});
    EXPECT_EQ(r.Code, 0) << r.Err;
    EXPECT_TRUE(Has(r.Err, "warning: The object \"ball\" was left out")) << r.Err;
    EXPECT_TRUE(Has(r.Err, "gone.tga")) << r.Err;
    EXPECT_TRUE(Has(r.Err, "warning: The texture picture")) << r.Err;
    EXPECT_TRUE(ReadFile("holes-out.xml").contains("<name>wood.png</name>"));
    EXPECT_EQ(InfoJson({"holes-out.xml"})[0].toObject()["objects"].toArray().size(), 39);
}

TEST_F(CliTest, EveryFileWrittenIsListed)
{
    Ok({"primitive", "32x32", "sphere", "ball.tga"});
    Ok({"primitive", "64x16", "torus", "ring.tga"});
    WriteFile("scene.txt",
        "ball:<0,0,0>:<1,1,1>:<0,0,0>:SPHERE\r\n"
        "ring:<1,0,0>:<1,1,1>:<0,0,0>:TORUS\r\n");
    Ok({"project", "scene.txt", "scene.xml"});
    QDir(Dir.path()).mkdir("out");
    const std::string out = Ok({"project", "scene.xml", "out/scene.txt"});
    const std::string folder = QFileInfo(Path("out")).canonicalFilePath().toStdString();
    EXPECT_EQ(out, folder + "/ball.tga\n" + folder + "/ring.tga\nout/scene.txt\n");

    // An export that fails half-way lists what it wrote before the failure.
    QDir(Dir.path()).mkdir("model-phisics.dae");
    WriteSettings("[Setup]\nFile%20OverWrite=true\n");
    const TRun r = Run({"export", "--physics", "scene.xml", "model.dae"});
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(r.Out, "model.dae\n");
    EXPECT_TRUE(Has(r.Err, "error: ") && Has(r.Err, "model-phisics.dae")) << r.Err;
}

TEST_F(CliTest, InfoTellsAProjectItCannotReadAndGivesExactNumbers)
{
    Ok({"primitive", "32x32", "sphere", "ball.tga"});
    WriteFile("scene.txt", "ball:<0.12345678,-9.87654321,0.00000001>:<1,1,1>:<0,0,0>:SPHERE\r\n");
    Ok({"project", "scene.txt", "scene.xml"});
    const QJsonArray pos = InfoJson({"scene.xml"})[0]
                               .toObject()["objects"]
                               .toArray()[0]
                               .toObject()["position"]
                               .toArray();
    ASSERT_EQ(pos.size(), 3);
    EXPECT_EQ(pos[0].toDouble(), 0.12345678);
    EXPECT_EQ(pos[1].toDouble(), -9.87654321);
    EXPECT_EQ(pos[2].toDouble(), 0.00000001);

    const QByteArray xml = ReadFile("scene.xml");
    WriteFile("cut.xml", xml.left(xml.size() / 2));
    const TRun r = Run({"info", "cut.xml"});
    EXPECT_EQ(r.Code, 1);
    EXPECT_TRUE(r.Out.empty()) << r.Out;
    EXPECT_TRUE(Has(r.Err, "error: cannot read \"cut.xml\": ")) << r.Err;
    EXPECT_FALSE(Has(r.Err, "fallback")) << r.Err;
}

TEST_F(CliTest, MessagesHaveOneForm)
{
    Ok({"primitive", "32x32", "sphere", "ball.tga"});
    const TRun runs[] = {
        Run({"convert", "missing.tga", "x.xml"}),
        Run({"primitive", "32x32", "sphere", "ball.tga"}),
        Run({"frobnicate"}),
        Run({"primitive", "32x32", "sphere", "nofolder/x.tga"}),
    };
    for (const TRun& r : runs) {
        SCOPED_TRACE(r.Err);
        ASSERT_FALSE(r.Err.empty());
        std::size_t p = 0;
        while (p < r.Err.size()) {
            const std::size_t e = r.Err.find('\n', p);
            const std::string line = r.Err.substr(p, e - p);
            EXPECT_TRUE(line.rfind("oriven-cli: error: ", 0) == 0 ||
                line.rfind("oriven-cli: warning: ", 0) == 0 ||
                line.rfind("oriven-cli: note: ", 0) == 0 || line.rfind("Try ", 0) == 0)
                << line;
            EXPECT_FALSE(Has(line, "Unknown error")) << line;
            p = e == std::string::npos ? r.Err.size() : e + 1;
        }
    }
}

// Runs the program with the file size limited to 4 KiB, as a full disk or a quota
// would stop a write; the limit's signal is ignored so that the write fails.
TRun CliWithSmallFileLimit(const QTemporaryDir& dir, const QStringList& args)
{
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.setChildProcessModifier([] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    p.start(QString::fromUtf8(ORIVEN_CLI_PATH),
        QStringList{"--settings", dir.filePath("settings.ini")} + args);
    TRun r;
    if (!p.waitForStarted(30000) || !p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        r.Crashed = true;
        return r;
    }
    r.Code = p.exitCode();
    r.Out = p.readAllStandardOutput().toStdString();
    r.Err = p.readAllStandardError().toStdString();
    return r;
}

TEST_F(CliTest, AFailedWriteGivesTheSystemsReason)
{
    Ok({"primitive", "32x32", "sphere", "ball.tga"});
    Ok({"project", "ball.tga", "scene.xml"});
    const QStringList commands[] = {
        {"primitive", "200x200", "sphere", "big.xml"},
        {"project", "scene.xml", "big.xml"},
        {"export", "scene.xml", "big.dae"},
    };
    for (const QStringList& c : commands) {
        SCOPED_TRACE(c.join(' ').toStdString());
        const TRun r = CliWithSmallFileLimit(Dir, c);
        EXPECT_FALSE(r.Crashed);
        EXPECT_EQ(r.Code, 1);
        EXPECT_TRUE(Has(r.Err, "error: Cannot write file")) << r.Err;
        EXPECT_TRUE(Has(r.Err, "File too large")) << r.Err;
        EXPECT_FALSE(Has(r.Err, "Unknown error")) << r.Err;
    }
}

} // namespace
