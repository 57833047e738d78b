#include "ProjectTestUtil.h"

#include "core/uFileUtil.h"
#include "project/uScProjectXml.h"
#include "sculptfiles/uScObjectXml.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

namespace {

std::string Lines(std::initializer_list<const char*> lines)
{
    std::string s;
    for (const char* l : lines) {
        s += l;
        s += "\r\n";
    }
    return s;
}

// A project file around the given blocks, as the writer lays it out.
std::string ProjectFile(const std::string& body)
{
    return "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
           "<document version=\"ROSKA PROJECT Project DATA Ver 1.0\">\r\n" +
        body + "</document>\r\n";
}

std::string PrimElement(const std::string& name, int w, int h, const std::string& extra = {})
{
    std::string s = "<sculpted_prim><name>" + name +
        "</name><object stitching_type=\"Plane\" width=\"" + std::to_string(w) + "\" height=\"" +
        std::to_string(h) + "\" /><vertex>";
    s += extra;
    s += "</vertex></sculpted_prim>\r\n";
    return s;
}

bool SameGridTo8(const TADbl3D& a, const TADbl3D& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t r = 0; r < a.size(); ++r) {
        if (a[r].size() != b[r].size())
            return false;
        for (std::size_t c = 0; c < a[r].size(); ++c)
            for (int i = 0; i < 3; ++i)
                if (std::abs(a[r][c][i] - b[r][c][i]) > 5.000001e-9)
                    return false;
    }
    return true;
}

void WriteText(const QString& path, const std::string& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(
        f.write(text.data(), static_cast<qint64>(text.size())), static_cast<qint64>(text.size()));
}

class ProjectXml : public TProjectTest {
protected:
    void SetUp() override
    {
        TProjectTest::SetUp();
        ASSERT_TRUE(FDir.isValid());
        Settings.MaxObjects = 0;
    }

    std::string Path(const QString& rel) const { return FDir.filePath(rel).toStdString(); }

    TScPrim& NewPrim(const std::string& name, TStitchType type, const TADbl3D& grid)
    {
        return LoadedPrim(FPrims, name, type, grid);
    }
    TScObject& Add(const std::string& name, TScPrim& prim)
    {
        TScObject* obj = FProject.AddObject(name, prim.FileName, &prim, stSphere);
        EXPECT_NE(obj, nullptr);
        return *obj;
    }
    // A project of one object "Keep" on prim keep.tga, to see that it survives.
    void MakeKeptProject()
    {
        Add("Keep", NewPrim("keep.tga", stPlane, TestGrid(4, 4))).Position = {1, 2, 3};
    }
    void ExpectKeptProject()
    {
        ASSERT_EQ(FProject.Count(), 1);
        EXPECT_EQ(FProject[0].Name, "Keep");
        EXPECT_EQ(FProject[0].Prim().FileName, "keep.tga");
        EXPECT_TRUE(Near3(FProject[0].Position, {1, 2, 3}));
        EXPECT_EQ(FPrims.Count(), 1);
    }

    QTemporaryDir FDir;
    TRecordingReporter FReporter;
    TScPrims FPrims;
    TScObjects FProject{FPrims, false};
};

TEST_F(ProjectXml, GoldenBytesOfASmallProject)
{
    TADbl3D grid = {
        {{-0.5, 0.25, 0.0}, {0.5, 0.25, 0.0}}, {{-0.5, -0.75, 0.125}, {0.5, -0.75, -0.0078125}}};
    Add("", NewPrim("ball.tga", stPlane, grid));
    const std::string file = Path("p.xml");
    SaveXmlProject(FProject, file);

    const std::string expected = "\xEF\xBB\xBF" +
        Lines({
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
            "<document version=\"ROSKA PROJECT Project DATA Ver 1.0\">",
            "<author></author>",
            "<sculpted_prims>",
            "<sculpted_prim>",
            "<name>ball.tga</name>",
            "<object stitching_type=\"Plane\" width=\"2\" height=\"2\" />",
            "<vertex>",
            "<value left=\"0\" top=\"0\">-0.50000000 0.25000000 0.00000000</value>",
            "<value left=\"1\" top=\"0\">0.50000000 0.25000000 0.00000000</value>",
            "<value left=\"0\" top=\"1\">-0.50000000 -0.75000000 0.12500000</value>",
            "<value left=\"1\" top=\"1\">0.50000000 -0.75000000 -0.00781250</value>",
            "</vertex>",
            "</sculpted_prim>",
            "",
            "</sculpted_prims>",
            "<objects>",
            // The example object element: a prim named ball.tga, no texture, nothing locked.
            "<object>",
            "<name>Object1</name>",
            "<sculpted_prim>ball.tga</sculpted_prim>",
            "<locked>False</locked>",
            "<position>0.00000000 0.00000000 0.00000000</position>",
            "<scale>1.00000000 1.00000000 1.00000000</scale>",
            "<rotation>0.00000000 0.00000000 0.00000000</rotation>",
            "<archived>True</archived>",
            "<texture>",
            "<name></name>",
            "<offset>0.00000000 0.00000000</offset>",
            "<scale>1.00000000 1.00000000</scale>",
            "<flipX>False</flipX>",
            "<flipY>False</flipY>",
            "</texture>",
            "<locked_vertex>",
            "</locked_vertex>",
            "</object>",
            "",
            "</objects>",
            "</document>",
        });
    EXPECT_EQ(ReadWholeFile(file), expected);
    EXPECT_TRUE(IsXmlProject(file));
}

TEST_F(ProjectXml, ProjectWithoutObjectsIsHeaderOnly)
{
    NewPrim("unused.tga", stPlane, TestGrid(3, 3)); // purged: no object holds it
    const std::string file = Path("empty.xml");
    SaveXmlProject(FProject, file, "Me & you");
    EXPECT_EQ(ReadWholeFile(file),
        "\xEF\xBB\xBF" +
            Lines({"<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                "<document version=\"ROSKA PROJECT Project DATA Ver 1.0\">",
                "<author>Me &amp; you</author>", "</document>"}));
    EXPECT_EQ(FPrims.Count(), 0);
}

TEST_F(ProjectXml, RoundTripToEightDecimals)
{
    ASSERT_TRUE(QDir(FDir.path()).mkpath("proj/tex"));
    const QString texSub = FDir.filePath("proj/tex/t.png");
    const QString texParent = FDir.filePath("t&2.png");
    ASSERT_TRUE(QImage(4, 4, QImage::Format_ARGB32).save(texSub, "PNG"));
    ASSERT_TRUE(QImage(4, 4, QImage::Format_ARGB32).save(texParent, "PNG"));

    TADbl3D g1 = TestGrid(33, 33);
    g1[3][4] = {0.123456789, -0.987654321, 0.000000004};
    TScPrim& p1 = NewPrim("/somewhere/ball.tga", stTorus, g1);
    TScPrim& p2 = NewPrim("a&b<1>.xml", stPlane, TestGrid(5, 7));

    TScObject& a = Add("a&b<\"c\">", p1);
    a.Locked = true;
    a.Archived = false;
    a.Position = {-1.25, 3.5, 9.87654321};
    a.SetScale({0.5, 2, 7.25});
    a.SetRotation(QuatFromEulerDeg({10, -20, 30}));
    a.Texture.TextureFile = texSub.toStdString();
    a.Texture.OffsetU = 0.25;
    a.Texture.OffsetV = -0.75;
    a.Texture.RepeatU = 2;
    a.Texture.RepeatV = 0.5;
    a.Texture.FlipY = true; // FlipY without FlipX
    a.PointLocked[1][1] = true;
    TScObject& b = Add("x'y", p1);
    b.Texture.TextureFile = texParent.toStdString();
    b.Texture.FlipX = true;
    TScObject& c = Add("", p2);
    c.Position = {0.5, 0, -0.5};

    const std::string file = Path("proj/p.xml");
    SaveXmlProject(FProject, file);
    const std::string text = ReadWholeFile(file);
    EXPECT_NE(text.find("<name>a&amp;b&lt;&quot;c&quot;&gt;</name>\r\n"), std::string::npos);
    EXPECT_NE(text.find("<name>tex/t.png</name>\r\n"), std::string::npos);
    EXPECT_NE(text.find("<name>../t&amp;2.png</name>\r\n"), std::string::npos);
    EXPECT_NE(text.find("<sculpted_prim>ball.tga</sculpted_prim>\r\n"), std::string::npos);
    EXPECT_NE(text.find("<name>a&amp;b&lt;1&gt;.xml</name>\r\n"), std::string::npos);

    TScPrims prims;
    TScObjects loaded(prims, false);
    LoadXmlProject(loaded, file);
    EXPECT_TRUE(FReporter.Messages.empty());
    ASSERT_EQ(loaded.Count(), 3);
    ASSERT_EQ(prims.Count(), 2);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TScObject& s = FProject[i];
        const TScObject& l = loaded[i];
        EXPECT_EQ(l.Name, s.Name);
        EXPECT_EQ(l.Locked, s.Locked);
        EXPECT_EQ(l.Archived, s.Archived);
        EXPECT_TRUE(Near3(l.Position, s.Position, 5e-9));
        EXPECT_TRUE(Near3(l.Scale, s.Scale, 5e-9));
        EXPECT_TRUE(Near3(QuatToEulerDeg(l.Rotation), QuatToEulerDeg(s.Rotation), 1e-7));
        EXPECT_EQ(l.Texture.OffsetU, s.Texture.OffsetU);
        EXPECT_EQ(l.Texture.OffsetV, s.Texture.OffsetV);
        EXPECT_EQ(l.Texture.RepeatU, s.Texture.RepeatU);
        EXPECT_EQ(l.Texture.RepeatV, s.Texture.RepeatV);
        EXPECT_EQ(l.Texture.FlipX, s.Texture.FlipX);
        EXPECT_EQ(l.Texture.FlipY, s.Texture.FlipY);
        EXPECT_EQ(l.Prim().StitchType, s.Prim().StitchType);
        EXPECT_TRUE(SameGridTo8(l.Prim().Grid, s.Prim().Grid));
        // Vertex locks are written but not read back.
        EXPECT_FALSE(l.PointLocked[1][1]);
    }
    EXPECT_EQ(loaded[0].Texture.TextureFile, QDir::cleanPath(texSub).toStdString());
    EXPECT_EQ(loaded[1].Texture.TextureFile, QDir::cleanPath(texParent).toStdString());
    EXPECT_TRUE(loaded[2].Texture.TextureFile.empty());
    EXPECT_EQ(&loaded[0].Prim(), &loaded[1].Prim()); // still shared
    EXPECT_EQ(loaded[0].Prim().RefCount, 2);
    EXPECT_EQ(loaded[0].Prim().FileName, "ball.tga");
    EXPECT_EQ(loaded[2].Prim().FileName, "a&b<1>.xml");
    EXPECT_EQ(loaded[0].Prim().Grid[3][4][0], 0.12345679);

    // Each object holds the geometry of its own placement and grid, as computed anew.
    std::vector<TADbl3D> world;
    for (int i = 0; i < 3; ++i)
        world.push_back(loaded[i].WorldPoints);
    const auto corners = loaded.FrameCorners;
    loaded.SelectAllObjects(true);
    loaded.SelectAllObjects(false);
    loaded.RecomputeAll();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(world[static_cast<std::size_t>(i)], loaded[i].WorldPoints);
        EXPECT_EQ(loaded[i].ColLines.size(), loaded[i].Prim().Grid[0].size());
    }
    EXPECT_EQ(corners, loaded.FrameCorners);
    EXPECT_NE(world[0], world[1]);
}

TEST_F(ProjectXml, MissingTextureKeepsItsReferenceWithAWarning)
{
    TScObject& o = Add("o", NewPrim("p.tga", stPlane, TestGrid(3, 3)));
    o.Texture.TextureFile = Path("tex/gone.png");
    const std::string file = Path("p.xml");
    ASSERT_TRUE(SaveXmlProject(FProject, file).Ok());
    const std::string text = ReadWholeFile(file);
    EXPECT_NE(text.find("<texture>\r\n<name>tex/gone.png</name>\r\n"), std::string::npos);
    TScPrims prims;
    TScObjects loaded(prims, false);
    const TScReadResult result = LoadXmlProject(loaded, file);
    EXPECT_TRUE(result.Read);
    ASSERT_EQ(loaded.Count(), 1);
    EXPECT_EQ(loaded[0].Texture.TextureFile, Path("tex/gone.png"));
    ASSERT_EQ(result.Warnings.size(), 1u);
    EXPECT_NE(result.Warnings[0].find("gone.png"), std::string::npos) << result.Warnings[0];
    EXPECT_TRUE(FReporter.Messages.empty());
}

TEST_F(ProjectXml, ObjectsWithoutTheirPrimAreWarnedAbout)
{
    const std::string file = Path("m.xml");
    WriteText(QString::fromStdString(file),
        ProjectFile("<sculpted_prims>" + PrimElement("g.tga", 2, 2) +
            "</sculpted_prims><objects>"
            "<object><name>kept</name><sculpted_prim>g.tga</sculpted_prim></object>"
            "<object><name>lost</name><sculpted_prim>h.tga</sculpted_prim></object>"
            "</objects>"));
    const TScReadResult result = LoadXmlProject(FProject, file);
    EXPECT_TRUE(result.Read);
    ASSERT_EQ(FProject.Count(), 1);
    ASSERT_EQ(result.Warnings.size(), 1u);
    EXPECT_NE(result.Warnings[0].find("\"lost\""), std::string::npos) << result.Warnings[0];
    EXPECT_NE(result.Warnings[0].find("h.tga"), std::string::npos) << result.Warnings[0];

    // A file that cannot be read says why, besides the message the Parts show.
    WriteText(QString::fromStdString(file), "<document");
    const TScReadResult broken = LoadXmlProject(FProject, file);
    EXPECT_FALSE(broken.Read);
    ASSERT_EQ(FReporter.Messages.size(), 1u);
    EXPECT_EQ(FReporter.Messages[0], "XML Read Error: " + broken.Reason);
}

TEST_F(ProjectXml, PrimsSharingABareNameKeepTheirOwnGrids)
{
    TADbl3D g2 = TestGrid(4, 4);
    g2[0][0] = {0.5, 0.5, 0.5};
    TScPrim& p1 = NewPrim("/a/ball.tga", stPlane, TestGrid(4, 4));
    TScPrim& p2 = NewPrim("/b/ball.tga", stPlane, g2);
    TScPrim& p3 = NewPrim("c\\ball_1.tga", stPlane, TestGrid(3, 3));
    Add("one", p1);
    Add("two", p2);
    Add("three", p3);
    const std::string file = Path("p.xml");
    SaveXmlProject(FProject, file);

    TScPrims prims;
    TScObjects loaded(prims, false);
    LoadXmlProject(loaded, file);
    ASSERT_EQ(loaded.Count(), 3);
    EXPECT_EQ(prims.Count(), 3);
    EXPECT_TRUE(SameGridTo8(loaded[0].Prim().Grid, p1.Grid));
    EXPECT_TRUE(SameGridTo8(loaded[1].Prim().Grid, p2.Grid));
    EXPECT_TRUE(SameGridTo8(loaded[2].Prim().Grid, p3.Grid));
    EXPECT_EQ(loaded[0].Prim().FileName, "ball.tga");
    EXPECT_NE(loaded[1].Prim().FileName, "ball.tga");
    EXPECT_NE(loaded[1].Prim().FileName, loaded[2].Prim().FileName);
    // The prims in memory keep their names.
    EXPECT_EQ(p2.FileName, "/b/ball.tga");
}

TEST_F(ProjectXml, ReadClampsDefaultsAndBooleans)
{
    const std::string values = "<value left=\"1\" top=\"0\">0.5 0.25 -0.5</value>"
                               "<value left=\"3\" top=\"0\">0.9 0.9 0.9</value>"  // left = width
                               "<value left=\"0\" top=\"-1\">0.9 0.9 0.9</value>" // top = -1
                               "<value left=\"x\" top=\"1\">0.9 0.9 0.9</value>"
                               "<value left=\"2\" top=\"1\">1.5 2</value>";
    const std::string body =
        "<objects>\r\n" // objects before prims: prims are read first anyway
        "<object><name>A</name><sculpted_prim>g.tga</sculpted_prim><locked>TRUE</locked>"
        "<archived>0</archived><position>11 -12 3</position><scale>20 0 5</scale>"
        "<rotation>400 -400 45</rotation>"
        "<texture><name></name><offset>0.5</offset><scale>10 10</scale><flipX>2.5</flipX>"
        "<flipY>false</flipY></texture></object>\r\n"
        "<object><sculpted_prim>g.tga</sculpted_prim><locked> 1 </locked>"
        "<texture><offset>-3 0.5</offset><scale>0.01 x</scale><flipY>True</flipY></texture>"
        "</object>\r\n"
        "<object><name>NoPrim</name><sculpted_prim>missing.tga</sculpted_prim></object>\r\n"
        "</objects>\r\n"
        "<sculpted_prims>\r\n" +
        PrimElement("g.tga", 3, 2, values) + "</sculpted_prims>\r\n";
    const std::string file = Path("r.xml");
    WriteText(QString::fromStdString(file), ProjectFile(body));
    LoadXmlProject(FProject, file);
    EXPECT_TRUE(FReporter.Messages.empty()) << FReporter.Messages.front();
    ASSERT_EQ(FProject.Count(), 2); // the object without its prim is dropped silently

    const TScObject& a = FProject[0];
    EXPECT_EQ(a.Name, "A");
    EXPECT_TRUE(a.Locked);
    EXPECT_FALSE(a.Archived);
    EXPECT_TRUE(Near3(a.Position, {10, -10, 3}));
    EXPECT_TRUE(Near3(a.Scale, {10, 0.01, 5}));
    EXPECT_TRUE(
        Near3(QuatToEulerDeg(a.Rotation), QuatToEulerDeg(QuatFromEulerDeg({360, -360, 45}))));
    EXPECT_EQ(a.Texture.OffsetU, 0.0);
    EXPECT_EQ(a.Texture.OffsetV, 0.0);
    EXPECT_EQ(a.Texture.RepeatU, 4.0);
    EXPECT_EQ(a.Texture.RepeatV, 4.0);
    EXPECT_TRUE(a.Texture.FlipX);
    EXPECT_FALSE(a.Texture.FlipY);
    EXPECT_TRUE(a.Texture.TextureFile.empty());

    const TScObject& b = FProject[1];
    EXPECT_EQ(b.Name, "Object1");
    EXPECT_TRUE(b.Locked);
    EXPECT_TRUE(b.Archived);                         // the default
    EXPECT_TRUE(Near3(b.Scale, {0.01, 0.01, 0.01})); // scale (0, 0, 0) when missing
    EXPECT_EQ(b.Texture.OffsetU, -1.0);
    EXPECT_EQ(b.Texture.OffsetV, 0.5);
    EXPECT_EQ(b.Texture.RepeatU, 0.1);
    EXPECT_EQ(b.Texture.RepeatV, 0.1); // a malformed number is 0, then clamped
    EXPECT_FALSE(b.Texture.FlipX);
    EXPECT_TRUE(b.Texture.FlipY);

    const TADbl3D& g = a.Prim().Grid;
    ASSERT_EQ(g.size(), 2u);
    ASSERT_EQ(g[0].size(), 3u);
    EXPECT_EQ(a.Prim().StitchType, stPlane);
    const TADbl3D expected = {
        {{0, 0, 0}, {0.5, 0.25, -0.5}, {0, 0, 0}}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}};
    EXPECT_TRUE(SameGridTo8(g, expected));
}

TEST_F(ProjectXml, StitchTypeAndSizeDefaults)
{
    struct TCase {
        const char* Object;
        TStitchType Type;
        int Width, Height;
    };
    const TCase cases[] = {
        {"<object stitching_type=\"torus\" width=\"4\" height=\"5\" />", stTorus, 4, 5},
        {"<object stitching_type=\"CYLINDER\" width=\"x\" />", stCylinder, 33, 33},
        {"<object stitching_type=\"cone\" height=\"9\" />", stSphere, 33, 9},
        {"", stSphere, 33, 33},
        {"<object stitching_type=\"Plane\" width=\"257\" height=\"2\" />", stPlane, 257, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Object);
        const std::string file = Path("s.xml");
        WriteText(QString::fromStdString(file),
            ProjectFile(std::string("<sculpted_prims><sculpted_prim><name>s.tga</name>") +
                c.Object +
                "</sculpted_prim></sculpted_prims><objects><object>"
                "<sculpted_prim>s.tga</sculpted_prim></object></objects>"));
        TScPrims prims;
        TScObjects loaded(prims, false);
        LoadXmlProject(loaded, file);
        ASSERT_EQ(loaded.Count(), 1);
        EXPECT_EQ(loaded[0].Prim().StitchType, c.Type);
        EXPECT_EQ(loaded[0].Prim().Width, c.Width);
        EXPECT_EQ(loaded[0].Prim().Height, c.Height);
    }
    EXPECT_TRUE(FReporter.Messages.empty());
}

TEST_F(ProjectXml, HeaderErrorsLeaveTheOpenProjectUntouched)
{
    struct TCase {
        const char* Label;
        std::string Text;    // empty: no file at all
        std::string Message; // empty: only the prefix is checked
    };
    const std::string validBody = PrimElement("z.tga", 2, 2) +
        "<objects><object><sculpted_prim>z.tga</sculpted_prim></object></objects>";
    const TCase cases[] = {
        {"root named doc",
            "<?xml version=\"1.0\"?><doc version=\"ROSKA PROJECT Project DATA Ver 1.0\">" +
                validBody + "</doc>",
            "XML Read Error: document not found."},
        {"version differs by one character",
            "<document version=\"ROSKA PROJECT Project DATA Ver 1.1\">" + validBody + "</document>",
            "XML Read Error: ROSKA header not found."},
        {"object file version",
            "<document version=\"ROSKA PROJECT Object DATA Ver1.0\"></document>",
            "XML Read Error: ROSKA header not found."},
        {"no version", "<document></document>", "XML Read Error: ROSKA header not found."},
        {"truncated", ProjectFile(validBody).substr(0, 120), ""},
        {"garbage", std::string("\x00\x01\xFF<<>>&&", 9), ""},
        {"empty file", " ", ""},
        {"missing file", "", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Label);
        FProject.ClearObjects();
        FReporter.Messages.clear();
        MakeKeptProject();
        const std::string file = Path(QString("h%1.xml").arg(&c - cases));
        if (!c.Text.empty())
            WriteText(QString::fromStdString(file), c.Text);
        LoadXmlProject(FProject, file);
        ASSERT_EQ(FReporter.Messages.size(), 1u);
        if (c.Message.empty())
            EXPECT_EQ(FReporter.Messages[0].rfind("XML Read Error: ", 0), 0u)
                << FReporter.Messages[0];
        else
            EXPECT_EQ(FReporter.Messages[0], c.Message);
        ExpectKeptProject();
        EXPECT_FALSE(IsXmlProject(file));
    }
}

TEST_F(ProjectXml, LaterErrorsKeepWhatWasRead)
{
    struct TCase {
        const char* Label;
        std::string Body;
        std::string Message;
        int Objects;
        int Prims;
    };
    const std::string prim = PrimElement("g.tga", 2, 2);
    const TCase cases[] = {
        {"malformed boolean",
            "<sculpted_prims>" + prim +
                "</sculpted_prims><objects><object><sculpted_prim>g.tga</sculpted_prim></object>"
                "<object><sculpted_prim>g.tga</sculpted_prim><locked>maybe</locked></object>"
                "<object><sculpted_prim>g.tga</sculpted_prim></object></objects>",
            "XML Read Error: 'maybe' is not a valid boolean value.", 1, 1},
        {"huge width",
            "<sculpted_prims>" + prim + PrimElement("h.tga", 100000, 2) +
                PrimElement("i.tga", 2, 2) + "</sculpted_prims>",
            "XML Read Error: grid size 100000 x 2 is out of range.", 0, 1},
        {"one point per side",
            "<sculpted_prims>" + PrimElement("h.tga", 1, 1) + "</sculpted_prims>",
            "XML Read Error: grid size 1 x 1 is out of range.", 0, 0},
        {"negative height", "<sculpted_prims>" + PrimElement("h.tga", 4, -4) + "</sculpted_prims>",
            "XML Read Error: grid size 4 x -4 is out of range.", 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Label);
        FReporter.Messages.clear();
        MakeKeptProject();
        const std::string file = Path("later.xml");
        WriteText(QString::fromStdString(file), ProjectFile(c.Body));
        LoadXmlProject(FProject, file);
        ASSERT_EQ(FReporter.Messages.size(), 1u);
        EXPECT_EQ(FReporter.Messages[0], c.Message);
        EXPECT_EQ(FProject.Count(), c.Objects);
        EXPECT_EQ(FPrims.Count(), c.Prims);
        EXPECT_TRUE(IsXmlProject(file));
        for (int i = 0; i < FProject.Count(); ++i)
            EXPECT_EQ(FProject[i].WorldPoints.size(), 2u); // recomputed after the error
    }
}

TEST_F(ProjectXml, PointBudgetStopsAHugeProject)
{
    // Prims of a file cost their points before their grids are made, so a file of
    // bare size declarations stops at the limit.
    TProjectLimits limits;
    limits.MaxLoadPoints = 5 * (257 * 257 + kLoadItemPoints);
    std::string prims;
    for (int i = 0; i < 7; ++i)
        prims += PrimElement("p" + std::to_string(i) + ".tga", 257, 257);
    const std::string file = Path("big.xml");
    WriteText(QString::fromStdString(file),
        ProjectFile("<sculpted_prims>" + prims + "</sculpted_prims>"));
    LoadXmlProject(FProject, file, 0, limits);
    ASSERT_EQ(FReporter.Messages.size(), 1u);
    EXPECT_EQ(FReporter.Messages[0],
        "XML Read Error: The project is too large to load (its sculpted prims hold more than " +
            std::to_string(limits.MaxLoadPoints) + " grid points).");
    EXPECT_EQ(FPrims.Count(), 5);
}

// The writer refuses exactly what the reader with the same limits refuses, and
// what it writes opens again. Objects that share a prim charge its points once:
// three objects on one prim fit a limit of three grids, which the old rule (each
// object charged its prim's points again) would have exceeded with four.
TEST_F(ProjectXml, WhatIsSavedOpensAgainUnderTheSameLimits)
{
    const long long item = 9 * 9 + kLoadItemPoints;
    const struct {
        const char* Label;
        int Objects;
        bool Shared; // all objects on one prim, or each on its own
        bool Fits;
        const char* Reason; // why the save and the load are refused
    } cases[] = {
        {"three objects share one prim", 3, true, true, ""},
        {"three objects on their own prims", 3, false, true, ""},
        {"four objects share one prim", 4, true, false, "its objects hold more than 3315"},
        {"four objects on their own prims", 4, false, false,
            "its sculpted prims hold more than 3315"},
    };
    TProjectLimits limits;
    limits.MaxLoadPoints = 3 * item;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        FProject.ClearObjects();
        FProject.PurgePrims();
        FReporter.Messages.clear();
        for (int i = 0; i < c.Objects; ++i) {
            const std::string prim = c.Shared ? "shared.tga" : "p" + std::to_string(i) + ".tga";
            TScPrim* cached = FPrims.FindByName(prim);
            Add("o" + std::to_string(i), cached ? *cached : NewPrim(prim, stPlane, TestGrid(9, 9)))
                .Position = {0.5 * i, 0, 0};
        }
        const std::string file = Path(QString("s%1.xml").arg(&c - cases));
        const TScWriteResult saved = SaveXmlProject(FProject, file, {}, limits);
        EXPECT_EQ(saved.Ok(), c.Fits) << saved.Error;
        EXPECT_EQ(QFileInfo::exists(QString::fromStdString(file)), c.Fits);
        if (!c.Fits) {
            EXPECT_NE(saved.Error.find(c.Reason), std::string::npos) << saved.Error;
            EXPECT_NE(saved.Error.find("It was not saved"), std::string::npos) << saved.Error;
            // Written without the limits, the same project is refused by the reader.
            ASSERT_TRUE(SaveXmlProject(FProject, file).Ok());
        }
        TScPrims prims;
        TScObjects loaded(prims, false);
        const TScReadResult read = LoadXmlProject(loaded, file, 0, limits);
        EXPECT_EQ(read.Read, c.Fits) << read.Reason;
        if (!c.Fits) {
            ASSERT_EQ(FReporter.Messages.size(), 1u);
            EXPECT_NE(FReporter.Messages[0].find(c.Reason), std::string::npos);
            continue;
        }
        EXPECT_TRUE(FReporter.Messages.empty());
        ASSERT_EQ(loaded.Count(), c.Objects);
        EXPECT_EQ(prims.Count(), c.Shared ? 1 : c.Objects);
        for (int i = 0; i < c.Objects; ++i) {
            EXPECT_EQ(loaded[i].Name, FProject[i].Name);
            EXPECT_TRUE(Near3(loaded[i].Position, FProject[i].Position));
            EXPECT_TRUE(SameGridTo8(loaded[i].Prim().Grid, FProject[i].Prim().Grid));
        }
    }
}

// A file beyond the size limit is refused before it is read, with the project
// left as it was; the writer refuses to write one.
TEST_F(ProjectXml, FileLargerThanTheLimitIsRefusedOnBothSides)
{
    Add("o", NewPrim("p.tga", stPlane, TestGrid(5, 5)));
    const std::string file = Path("p.xml");
    ASSERT_TRUE(SaveXmlProject(FProject, file).Ok());
    const std::size_t size = ReadWholeFile(file).size();

    TProjectLimits exact;
    exact.MaxXmlSize = size;
    EXPECT_TRUE(SaveXmlProject(FProject, file, {}, exact).Ok());
    EXPECT_TRUE(IsXmlProject(file, exact));

    TProjectLimits below;
    below.MaxXmlSize = size - 1;
    const TScWriteResult refused = SaveXmlProject(FProject, Path("q.xml"), {}, below);
    EXPECT_EQ(refused.Error,
        "The project file would be too large to load (" + std::to_string(size) +
            " bytes, more than " + std::to_string(size - 1) +
            "). It was not saved: it could not be opened again.");
    EXPECT_FALSE(QFileInfo::exists(FDir.filePath("q.xml")));

    FProject.ClearObjects();
    FProject.PurgePrims();
    MakeKeptProject();
    EXPECT_FALSE(IsXmlProject(file, below));
    const TScReadResult read = LoadXmlProject(FProject, file, 0, below);
    EXPECT_FALSE(read.Read);
    ASSERT_EQ(FReporter.Messages.size(), 1u);
    EXPECT_EQ(FReporter.Messages[0],
        "XML Read Error: The project file is too large to load (" + std::to_string(size) +
            " bytes, more than " + std::to_string(size - 1) + ").");
    ExpectKeptProject();
    EXPECT_TRUE(LoadXmlProject(FProject, file, 0, exact).Read);
    EXPECT_EQ(FProject.Count(), 1);
}

// The largest object the writer makes: its own prim of the largest grid, every
// coordinate with the longest text and every vertex locked. Its file stays within
// the bytes the limits allow per object, its vertex lines are as long as they
// count, and "Max Objects" of them fit the default size limit; it opens again.
TEST_F(ProjectXml, LargestObjectTheWriterMakesFitsTheDefaultLimits)
{
    TADbl3D grid;
    NewGrid(grid, kMaxGridSide, kMaxGridSide);
    for (auto& row : grid)
        for (TDbl3D& p : row)
            p = {kSculptMin, kSculptMin, kSculptMin};
    TScObject& obj = Add(std::string(200, '"'), NewPrim("largest.tga", stPlane, grid));
    for (auto& row : obj.PointLocked)
        row.assign(row.size(), true);
    obj.Position = {-10, -10, -10};
    obj.SetRotation(QuatFromEulerDeg({-179.5, -89.5, -179.5}));
    const std::string file = Path("largest.xml");
    ASSERT_TRUE(SaveXmlProject(FProject, file, std::string(300, '&')).Ok());

    const std::string bytes = ReadWholeFile(file);
    const std::string last = "<value left=\"256\" top=\"256\">";
    const auto at = bytes.find(last);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(bytes.find("\r\n", at) + 2 - at, kMaxValueLineBytes);
    const auto locked = bytes.find("<value left=\"256\" top=\"256\" />");
    ASSERT_NE(locked, std::string::npos);
    EXPECT_EQ(bytes.find("\r\n", locked) + 2 - locked, kMaxLockedLineBytes);
    EXPECT_LE(bytes.size(), kProjectXmlFrameBytes + kMaxObjectXmlBytes);
    // The vertex lines alone are the bound less the digits that indices below 100
    // do not take (two indices a line, two lines a vertex).
    std::size_t shortDigits = 0;
    for (int i = 0; i < kMaxGridSide; ++i)
        shortDigits += kMaxIndexChars - std::to_string(i).size();
    const std::size_t vertexLines =
        static_cast<std::size_t>(kMaxGridPoints) * (kMaxValueLineBytes + kMaxLockedLineBytes) -
        2 * 2 * kMaxGridSide * shortDigits;
    EXPECT_GT(bytes.size(), vertexLines);
    EXPECT_LT(bytes.size(), vertexLines + kMaxElementFrameBytes);
    EXPECT_LE(kMaxObjectsSetting * bytes.size(), kMaxProjectXmlSize / kProjectLimitHeadroom);

    TScPrims prims;
    TScObjects loaded(prims, false);
    ASSERT_TRUE(LoadXmlProject(loaded, file).Read);
    ASSERT_EQ(loaded.Count(), 1);
    EXPECT_EQ(loaded[0].Name, obj.Name);
    EXPECT_EQ(loaded[0].Prim().Grid, obj.Prim().Grid);
}

TEST_F(ProjectXml, BackslashTexturePathsAreFound)
{
    ASSERT_TRUE(QDir(FDir.path()).mkpath("proj/tex/sub"));
    const QString texSub = FDir.filePath("proj/tex/sub/t.png");
    const QString texParent = FDir.filePath("up.png");
    ASSERT_TRUE(QImage(2, 2, QImage::Format_ARGB32).save(texSub, "PNG"));
    ASSERT_TRUE(QImage(2, 2, QImage::Format_ARGB32).save(texParent, "PNG"));
    struct TCase {
        const char* Name;
        QString Expected;
    };
    const TCase cases[] = {
        {"tex\\sub\\t.png", texSub},
        {"tex/sub\\t.png", texSub},
        {"..\\up.png", texParent},
        {".\\tex\\..\\..\\up.png", texParent},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = Path("proj/b.xml");
        WriteText(QString::fromStdString(file),
            ProjectFile("<sculpted_prims>" + PrimElement("g.tga", 2, 2) +
                "</sculpted_prims><objects><object><sculpted_prim>g.tga</sculpted_prim>"
                "<texture><name>" +
                c.Name + "</name></texture></object></objects>"));
        TScPrims prims;
        TScObjects loaded(prims, false);
        LoadXmlProject(loaded, file);
        ASSERT_EQ(loaded.Count(), 1);
        EXPECT_EQ(loaded[0].Texture.TextureFile, c.Expected.toStdString());
        EXPECT_TRUE(QFileInfo(QString::fromStdString(loaded[0].Texture.TextureFile)).isFile());
    }
}

TEST_F(ProjectXml, CurrentDirectoryStaysAsItWas)
{
    ASSERT_TRUE(QDir(FDir.path()).mkpath("elsewhere"));
    ASSERT_TRUE(QDir(FDir.path()).mkpath("proj"));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(FDir.filePath("elsewhere")));
    const std::string good = Path("proj/g.xml");
    WriteText(QString::fromStdString(good),
        ProjectFile("<sculpted_prims>" + PrimElement("g.tga", 2, 2) +
            "</sculpted_prims><objects><object><sculpted_prim>g.tga</sculpted_prim>"
            "<texture><name>t.png</name></texture></object></objects>"));
    const std::string bad = Path("proj/bad.xml");
    WriteText(QString::fromStdString(bad), "<document version=\"x\">");
    for (const std::string& file : {good, bad}) {
        SCOPED_TRACE(file);
        LoadXmlProject(FProject, file);
        EXPECT_EQ(QDir::currentPath(), FDir.filePath("elsewhere"));
    }
    ASSERT_EQ(FProject.Count(), 1);
    // The relative name was taken from the project's folder, not the current one.
    EXPECT_EQ(FProject[0].Texture.TextureFile, Path("proj/t.png"));
    QDir::setCurrent(before);
}

TEST_F(ProjectXml, DeeplyNestedDocumentsNeitherCrashNorRecurse)
{
    constexpr int kDepth = 100000;
    std::string nested;
    nested.reserve(kDepth * 8);
    for (int i = 0; i < kDepth; ++i)
        nested += "<a>";
    std::string closed = nested;
    for (int i = 0; i < kDepth; ++i)
        closed += "</a>";

    const std::string wellFormed = Path("deep.xml");
    WriteText(QString::fromStdString(wellFormed),
        ProjectFile("<sculpted_prims><sculpted_prim><name>d.tga</name>"
                    "<object width=\"2\" height=\"2\" /><vertex>" +
            closed + "</vertex></sculpted_prim></sculpted_prims><objects><object>" + closed +
            "<sculpted_prim>d.tga</sculpted_prim></object></objects>"));
    EXPECT_TRUE(IsXmlProject(wellFormed));
    LoadXmlProject(FProject, wellFormed);
    EXPECT_TRUE(FReporter.Messages.empty());
    EXPECT_EQ(FProject.Count(), 1);

    const std::string open = Path("open.xml");
    WriteText(QString::fromStdString(open), ProjectFile(nested));
    EXPECT_FALSE(IsXmlProject(open));
    FReporter.Messages.clear();
    LoadXmlProject(FProject, open);
    ASSERT_EQ(FReporter.Messages.size(), 1u);
    EXPECT_EQ(FProject.Count(), 1); // the header error left the project alone

    std::string doctype = "<!DOCTYPE d [";
    for (int i = 0; i < kDepth; ++i)
        doctype += "<!x ";
    const std::string dt = Path("doctype.xml");
    WriteText(QString::fromStdString(dt), doctype);
    EXPECT_FALSE(IsXmlProject(dt));
}

TEST_F(ProjectXml, IsXmlProjectReportsNothing)
{
    struct TCase {
        const char* Label;
        std::string Text;
        bool Expected;
    };
    const TCase cases[] = {
        {"with BOM", ProjectFile(""), true},
        {"without BOM", "<document version=\"ROSKA PROJECT Project DATA Ver 1.0\"/>", true},
        {"object file", "<document version=\"ROSKA PROJECT Object DATA Ver1.0\"/>", false},
        {"other root", "<doc version=\"ROSKA PROJECT Project DATA Ver 1.0\"/>", false},
        {"not xml", "ball:<0,0,0>:<1,1,1>:<0,0,0>:SPHERE\r\n", false},
        {"empty", "", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Label);
        const std::string file = Path("is.xml");
        WriteText(QString::fromStdString(file), c.Text);
        EXPECT_EQ(IsXmlProject(file), c.Expected);
    }
    EXPECT_FALSE(IsXmlProject(Path("no such file.xml")));
    EXPECT_FALSE(IsXmlProject(FDir.path().toStdString()));
    EXPECT_TRUE(FReporter.Messages.empty());
}

TEST_F(ProjectXml, FailedSaveSaysWhyAndKeepsNothingHalfWritten)
{
    Add("o", NewPrim("p.tga", stPlane, TestGrid(3, 3)));
    const TScWriteResult failed = SaveXmlProject(FProject, Path("no/such/folder/p.xml"));
    EXPECT_FALSE(failed.Ok());
    EXPECT_NE(failed.Error.find("no/such/folder/p.xml"), std::string::npos) << failed.Error;
    EXPECT_TRUE(failed.Written.empty());
    // The prims of the project's objects are still there after the failure.
    EXPECT_EQ(FPrims.Count(), 1);

    // Saving over an existing project replaces it whole and leaves no temporary file.
    const std::string file = Path("p.xml");
    WriteText(QString::fromStdString(file), std::string(200000, 'x'));
    SaveXmlProject(FProject, file);
    EXPECT_TRUE(IsXmlProject(file));
    EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files), QStringList{"p.xml"});
}

TEST_F(ProjectXml, MaxObjectsRefusesBeyondTheLimit)
{
    std::string objects;
    for (int i = 0; i < 5; ++i)
        objects += "<object><sculpted_prim>g.tga</sculpted_prim></object>";
    const std::string file = Path("m.xml");
    WriteText(QString::fromStdString(file),
        ProjectFile("<sculpted_prims>" + PrimElement("g.tga", 2, 2) + "</sculpted_prims><objects>" +
            objects + "</objects>"));
    const TScReadResult result = LoadXmlProject(FProject, file, 3);
    EXPECT_EQ(FProject.Count(), 3);
    EXPECT_EQ(FReporter.Beeps, 2);
    EXPECT_TRUE(FReporter.Messages.empty());
    EXPECT_EQ(result.Warnings,
        std::vector<std::string>{"2 objects were left out at the \"Max Objects\" limit of 3."});
    EXPECT_EQ(LoadXmlProject(FProject, file, 0).Warnings.size(), 0u);
    EXPECT_EQ(FProject.Count(), 5);
}

} // namespace
