#include "sculptfiles/uScObjectXml.h"

#include "core/uFileUtil.h"
#include "core/uScError.h"
#include "core/uScReport.h"
#include "sculptfiles/uScFileIO.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <clocale>
#include <cmath>
#include <locale>
#include <string>
#include <vector>

namespace {

class TRecordingReporter final : public TScReporter {
public:
    void ShowMessage(const std::string& text) override { Messages.push_back(text); }
    void ShowWarnings(const std::string& text) override { Warnings.push_back(text); }
    void Beep() override { ++Beeps; }
    std::vector<std::string> Messages;
    std::vector<std::string> Warnings;
    int Beeps = 0;
};

class ObjectXmlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetReporter(&Recorder);
        ASSERT_TRUE(Dir.isValid());
        Folder = Dir.path().toStdString() + "/";
    }
    void TearDown() override { SetReporter(nullptr); }

    // Reads text as an object XML file of that name.
    void ReadText(const std::string& text, TStitchType& st, TADbl3D& grid)
    {
        const std::string name = Folder + "in.xml";
        WriteFileAtomically(name, text);
        ReadObjectXml(name, st, grid);
    }

    TRecordingReporter Recorder;
    QTemporaryDir Dir;
    std::string Folder;
};

// 3 columns x 2 rows.
const TADbl3D kSmallGrid = {
    {{0.0, 0.0, 0.0}, {1.0, -0.5, 0.25}, {-0.9921875, 0.123456789, 0.5}},
    {{0.75, 0.125, -0.125}, {0.5, 0.5, 0.5}, {-0.25, 0.9, -0.9}},
};

const std::string kSmallGridFile =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<document version=\"ROSKA PROJECT Object DATA Ver1.0\">\r\n"
    "<author></author>\r\n"
    "<object stitching_type=\"Torus\" width=\"3\" height=\"2\" />\r\n"
    "<vertex>\r\n"
    "<value left=\"0\" top=\"0\">0.00000000 0.00000000 0.00000000</value>\r\n"
    "<value left=\"1\" top=\"0\">1.00000000 -0.50000000 0.25000000</value>\r\n"
    "<value left=\"2\" top=\"0\">-0.99218750 0.12345679 0.50000000</value>\r\n"
    "<value left=\"0\" top=\"1\">0.75000000 0.12500000 -0.12500000</value>\r\n"
    "<value left=\"1\" top=\"1\">0.50000000 0.50000000 0.50000000</value>\r\n"
    "<value left=\"2\" top=\"1\">-0.25000000 0.90000000 -0.90000000</value>\r\n"
    "</vertex>\r\n"
    "</document>\r\n";

// Same size, and every coordinate equal to the eight decimals the file holds.
::testing::AssertionResult SameToEightDecimals(const TADbl3D& a, const TADbl3D& b)
{
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "rows " << a.size() << " vs " << b.size();
    for (std::size_t r = 0; r < a.size(); ++r) {
        if (a[r].size() != b[r].size())
            return ::testing::AssertionFailure()
                << "row " << r << " length " << a[r].size() << " vs " << b[r].size();
        for (std::size_t c = 0; c < a[r].size(); ++c)
            for (int k = 0; k < 3; ++k)
                if (!(std::fabs(a[r][c][k] - b[r][c][k]) <= 0.5e-8))
                    return ::testing::AssertionFailure()
                        << "point " << r << "," << c << " axis " << k << ": " << a[r][c][k]
                        << " vs " << b[r][c][k];
    }
    return ::testing::AssertionSuccess();
}

std::string ObjectFile(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
           "<document version=\"ROSKA PROJECT Object DATA Ver1.0\">\r\n" +
        body + "</document>\r\n";
}

TEST(XmlLineBuilders, ExactText)
{
    struct {
        std::string Got, Expected;
    } const cases[] = {
        {XmlOpen("vertex"), "<vertex>"},
        {XmlClose("vertex"), "</vertex>"},
        {XmlElement("name", "rock.tga"), "<name>rock.tga</name>"},
        {XmlElement("name", ""), "<name></name>"},
        {XmlBoolElement("locked", true), "<locked>True</locked>"},
        {XmlBoolElement("flipX", false), "<flipX>False</flipX>"},
        {XmlPairElement("offset", 0.5, -1.0), "<offset>0.50000000 -1.00000000</offset>"},
        {XmlTripleElement("position", {1.0, -2.5, 0.123456789}),
            "<position>1.00000000 -2.50000000 0.12345679</position>"},
        {XmlTripleElement("scale", {10.0, 0.0, 123.0}),
            "<scale>10.00000000 0.00000000 123.00000000</scale>"},
        {XmlObjectLine(stSphere, 33, 33),
            "<object stitching_type=\"Sphere\" width=\"33\" height=\"33\" />"},
        {XmlObjectLine(stCylinder, 5, 257),
            "<object stitching_type=\"Cylinder\" width=\"5\" height=\"257\" />"},
        {XmlObjectLine(stPlane, 2, 3),
            "<object stitching_type=\"Plane\" width=\"2\" height=\"3\" />"},
        {XmlValueLine(12, 7, {0.5, -0.25, 1.0}),
            "<value left=\"12\" top=\"7\">0.50000000 -0.25000000 1.00000000</value>"},
        {XmlEmptyValueLine(0, 32), "<value left=\"0\" top=\"32\" />"},
    };
    for (const auto& tc : cases)
        EXPECT_EQ(tc.Got, tc.Expected);
}

TEST(XmlLineBuilders, TextIsEscaped)
{
    EXPECT_EQ(XmlEscape("a&b<c>\"d'e"), "a&amp;b&lt;c&gt;&quot;d&apos;e");
    EXPECT_EQ(XmlElement("name", "R&D <1>.tga"), "<name>R&amp;D &lt;1&gt;.tga</name>");
}

TEST_F(ObjectXmlTest, WrittenFileMatchesGoldenBytes)
{
    const std::string name = Folder + "small.xml";
    WriteObjectXml(name, stTorus, kSmallGrid);
    EXPECT_EQ(ReadWholeFile(name), kSmallGridFile);
}

TEST_F(ObjectXmlTest, EmptyGridWritesHeaderOnly)
{
    EXPECT_EQ(ObjectXmlText(stSphere, {}),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<document version=\"ROSKA PROJECT Object DATA Ver1.0\">\r\n"
        "<author></author>\r\n"
        "</document>\r\n");
}

TEST_F(ObjectXmlTest, AuthorIsEscapedAndIgnoredOnReading)
{
    const std::string text = ObjectXmlText(stPlane, kSmallGrid, "Tom & \"Jerry\"");
    EXPECT_NE(text.find("<author>Tom &amp; &quot;Jerry&quot;</author>\r\n"), std::string::npos);
    TStitchType st = stSphere;
    TADbl3D grid;
    ReadText(text, st, grid);
    EXPECT_TRUE(Recorder.Messages.empty());
    EXPECT_EQ(st, stPlane);
    EXPECT_TRUE(SameToEightDecimals(grid, kSmallGrid));
}

TEST_F(ObjectXmlTest, WriteReplacesAnExistingFile)
{
    const std::string name = Folder + "small.xml";
    WriteFileAtomically(name, std::string(100000, 'x'));
    WriteObjectXml(name, stTorus, kSmallGrid);
    EXPECT_EQ(ReadWholeFile(name), kSmallGridFile);
}

TEST_F(ObjectXmlTest, WriteIntoMissingFolderRaises)
{
    EXPECT_THROW(WriteObjectXml(Folder + "no/such/folder/a.xml", stTorus, kSmallGrid), TScError);
}

TEST_F(ObjectXmlTest, SculptedPrimElement)
{
    EXPECT_EQ(SculptedPrimXmlText("/some/folder/R&D.tga", stTorus, kSmallGrid),
        "<sculpted_prim>\r\n"
        "<name>R&amp;D.tga</name>\r\n" +
            kSmallGridFile.substr(kSmallGridFile.find("<object"),
                kSmallGridFile.find("</document>") - kSmallGridFile.find("<object")) +
            "</sculpted_prim>\r\n");
    EXPECT_EQ(SculptedPrimXmlText("rock.tga", stSphere, {}), "");

    // The escaped name reads back as the prim's name.
    pugi::xml_document doc;
    const std::string text = SculptedPrimXmlText("R&D <1>.tga", stSphere, kSmallGrid);
    ASSERT_TRUE(doc.load_buffer(text.data(), text.size()));
    EXPECT_STREQ(doc.child("sculpted_prim").child_value("name"), "R&D <1>.tga");
}

// Switches the C numeric locale and the global C++ locale to one that writes
// decimal commas, for as long as it lives.
class TCommaLocale {
public:
    TCommaLocale()
    {
        Saved = std::setlocale(LC_NUMERIC, nullptr);
        for (const char* name :
            {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8"}) {
            if (std::setlocale(LC_NUMERIC, name) && std::localeconv()->decimal_point[0] == ',') {
                Name = name;
                try {
                    SavedCpp = std::locale::global(std::locale(name));
                } catch (const std::exception&) {
                }
                return;
            }
        }
        std::setlocale(LC_NUMERIC, Saved.c_str());
    }
    ~TCommaLocale()
    {
        if (!Name.empty()) {
            std::setlocale(LC_NUMERIC, Saved.c_str());
            std::locale::global(SavedCpp);
        }
    }
    TCommaLocale(const TCommaLocale&) = delete;
    TCommaLocale& operator=(const TCommaLocale&) = delete;
    std::string Name;

private:
    std::string Saved;
    std::locale SavedCpp;
};

TEST_F(ObjectXmlTest, RoundTripToEightDecimalsUnderCommaLocale)
{
    TCommaLocale locale;
    if (locale.Name.empty())
        GTEST_SKIP() << "no locale with a decimal comma is installed (de_DE, fr_FR, nl_NL)";
    char probe[32];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    ASSERT_STREQ(probe, "0,5") << "the locale is in force";

    struct {
        int Width, Height;
        TStitchType Type;
    } const cases[] = {{33, 33, stSphere}, {257, 5, stTorus}, {5, 257, stCylinder}, {2, 3, stPlane},
        {40, 7, stTorus}};
    for (const auto& tc : cases) {
        SCOPED_TRACE(std::to_string(tc.Width) + " x " + std::to_string(tc.Height));
        TADbl3D grid;
        NewGrid(grid, tc.Width, tc.Height);
        for (int r = 0; r < tc.Height; ++r)
            for (int c = 0; c < tc.Width; ++c)
                grid[r][c] = {std::sin(r * 0.37 + c * 0.11) * 0.99,
                    std::cos(r * 0.13 - c * 0.7) * 0.99, (r * 31 + c * 17) % 255 / 128.0 - 0.99};
        const std::string name = Folder + "round.xml";
        WriteObjectXml(name, tc.Type, grid);
        const std::string text = ReadWholeFile(name);
        EXPECT_EQ(text.find(','), std::string::npos) << "no decimal comma in the file";

        TStitchType st = stAutoDetect;
        TADbl3D back;
        ReadObjectXml(name, st, back);
        EXPECT_TRUE(Recorder.Messages.empty());
        EXPECT_EQ(st, tc.Type);
        EXPECT_TRUE(SameToEightDecimals(back, grid));
    }
}

TEST_F(ObjectXmlTest, ReadErrorsAreReported)
{
    const std::string goodObject =
        "<object stitching_type=\"Plane\" width=\"2\" height=\"2\" />\r\n"
        "<vertex>\r\n<value left=\"1\" top=\"1\">0.5 0.5 0.5</value>\r\n</vertex>\r\n";
    struct {
        const char* Label;
        std::string Text;
        std::string Message; // exact, or a prefix when PrefixOnly
        bool PrefixOnly;
    } const cases[] = {
        {"other root",
            "<?xml version=\"1.0\"?>\r\n<project version=\"ROSKA PROJECT Object DATA Ver1.0\"/>",
            "XML Read Error: document not found.", false},
        {"version differs in one character",
            "<document version=\"ROSKA PROJECT Object DATA Ver1.1\">" + goodObject + "</document>",
            "XML Read Error: ROSKA header not found.", false},
        {"version missing", "<document>" + goodObject + "</document>",
            "XML Read Error: ROSKA header not found.", false},
        {"project version is not an object file",
            "<document version=\"ROSKA PROJECT Project DATA Ver 1.0\"></document>",
            "XML Read Error: ROSKA header not found.", false},
        {"malformed", ObjectFile(goodObject).substr(0, 150), "XML Read Error: ", true},
        {"empty file", "", "XML Read Error: ", true},
        {"not XML", "P3 64 64\n", "XML Read Error: ", true},
        {"huge width",
            ObjectFile(
                "<object stitching_type=\"Plane\" width=\"100000000\" height=\"100000000\" />"),
            "XML Read Error: grid size 100000000 x 100000000 is out of range.", false},
        {"width 258", ObjectFile("<object width=\"258\" height=\"2\" />"),
            "XML Read Error: grid size 258 x 2 is out of range.", false},
        {"width 1", ObjectFile("<object width=\"1\" height=\"33\" />"),
            "XML Read Error: grid size 1 x 33 is out of range.", false},
        {"negative height", ObjectFile("<object width=\"5\" height=\"-3\" />"),
            "XML Read Error: grid size 5 x -3 is out of range.", false},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.Label);
        Recorder.Messages.clear();
        TStitchType st = stTorus;
        TADbl3D grid;
        ReadText(tc.Text, st, grid);
        ASSERT_EQ(Recorder.Messages.size(), 1u);
        if (tc.PrefixOnly) {
            EXPECT_EQ(Recorder.Messages[0].rfind(tc.Message, 0), 0u) << Recorder.Messages[0];
            EXPECT_GT(Recorder.Messages[0].size(), tc.Message.size()) << "the reason follows";
        } else {
            EXPECT_EQ(Recorder.Messages[0], tc.Message);
        }
        // Nothing was read: the caller still gets a usable grid.
        ASSERT_EQ(grid.size(), 33u);
        ASSERT_EQ(grid[0].size(), 33u);
        EXPECT_EQ(grid[32][32], (TDbl3D{0, 0, 0}));
        EXPECT_EQ(st, stTorus);
    }
}

TEST_F(ObjectXmlTest, ParserErrorNamesLineAndColumn)
{
    TStitchType st = stSphere;
    TADbl3D grid;
    ReadText("<document version=\"x\">\n<a>\n</b>\n</document>", st, grid);
    ASSERT_EQ(Recorder.Messages.size(), 1u);
    EXPECT_NE(Recorder.Messages[0].find("line 3"), std::string::npos) << Recorder.Messages[0];
}

TEST_F(ObjectXmlTest, MissingFileIsReported)
{
    TStitchType st = stAutoDetect;
    TADbl3D grid;
    ReadObjectXml(Folder + "missing.xml", st, grid);
    ASSERT_EQ(Recorder.Messages.size(), 1u);
    EXPECT_EQ(Recorder.Messages[0].rfind("XML Read Error: ", 0), 0u);
    EXPECT_EQ(grid.size(), 33u);
    EXPECT_EQ(st, stSphere) << "a request to detect is never handed on";
}

TEST_F(ObjectXmlTest, ErrorKeepsWhatWasRead)
{
    // The second object element is refused; the first one's grid and values stay.
    TStitchType st = stSphere;
    TADbl3D grid;
    ReadText(ObjectFile("<object stitching_type=\"Cylinder\" width=\"3\" height=\"2\" />\r\n"
                        "<vertex><value left=\"2\" top=\"1\">0.5 0.25 -0.5</value></vertex>\r\n"
                        "<object stitching_type=\"Torus\" width=\"3000\" height=\"2\" />\r\n"),
        st, grid);
    ASSERT_EQ(Recorder.Messages.size(), 1u);
    EXPECT_EQ(st, stCylinder);
    ASSERT_EQ(grid.size(), 2u);
    ASSERT_EQ(grid[0].size(), 3u);
    EXPECT_EQ(grid[1][2], (TDbl3D{0.5, 0.25, -0.5}));
}

TEST_F(ObjectXmlTest, EachObjectElementStartsANewGrid)
{
    TStitchType st = stSphere;
    TADbl3D grid;
    ReadText(ObjectFile("<object stitching_type=\"Plane\" width=\"3\" height=\"2\" />\r\n"
                        "<vertex><value left=\"0\" top=\"0\">0.5 0.5 0.5</value></vertex>\r\n"
                        "<object stitching_type=\"Torus\" width=\"2\" height=\"2\" />\r\n"
                        "<vertex><value left=\"1\" top=\"1\">0.25 0.25 0.25</value></vertex>\r\n"
                        "<vertex><value left=\"1\" top=\"0\">-0.25 0 0</value></vertex>\r\n"),
        st, grid);
    EXPECT_TRUE(Recorder.Messages.empty());
    EXPECT_EQ(st, stTorus);
    const TADbl3D expected = {{{0, 0, 0}, {-0.25, 0, 0}}, {{0, 0, 0}, {0.25, 0.25, 0.25}}};
    EXPECT_EQ(grid, expected);

    // Values before any "object" element fill the 33 x 33 grid the reader starts with.
    st = stPlane;
    ReadText(ObjectFile("<vertex><value left=\"32\" top=\"32\">0.5 0.5 0.5</value></vertex>\r\n"),
        st, grid);
    ASSERT_EQ(grid.size(), 33u);
    EXPECT_EQ(grid[32][32], (TDbl3D{0.5, 0.5, 0.5}));
    EXPECT_EQ(st, stPlane);
}

TEST_F(ObjectXmlTest, ManyLargeObjectElements)
{
    // A hostile file repeating the largest "object" element: read like any other.
    std::string body;
    for (int i = 0; i < 3000; ++i)
        body += "<object stitching_type=\"Cylinder\" width=\"257\" height=\"257\" /><vertex/>";
    TStitchType st = stSphere;
    TADbl3D grid;
    ReadText(ObjectFile(body), st, grid);
    EXPECT_TRUE(Recorder.Messages.empty());
    EXPECT_EQ(st, stCylinder);
    ASSERT_EQ(grid.size(), 257u);
    EXPECT_EQ(grid[0].size(), 257u);
}

TEST_F(ObjectXmlTest, StitchingTypeNames)
{
    struct {
        const char* Attr;
        TStitchType Expected;
    } const cases[] = {{"torus", stTorus}, {"TORUS", stTorus}, {"Plane", stPlane},
        {"cylinder", stCylinder}, {"Sphere", stSphere}, {"cone", stSphere}, {"", stSphere},
        {"Torus ", stSphere}};
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.Attr);
        TStitchType st = stAutoDetect;
        TADbl3D grid;
        ReadText(ObjectFile(std::string("<object stitching_type=\"") + tc.Attr +
                     "\" width=\"2\" height=\"2\" />"),
            st, grid);
        EXPECT_EQ(st, tc.Expected);
    }
    TStitchType st = stPlane;
    TADbl3D grid;
    ReadText(ObjectFile("<object width=\"2\" height=\"2\" />"), st, grid);
    EXPECT_EQ(st, stSphere) << "no attribute reads as SPHERE and replaces the request";
    EXPECT_TRUE(Recorder.Messages.empty());
}

TEST_F(ObjectXmlTest, ValuesOutsideTheGridAreSkipped)
{
    TStitchType st = stSphere;
    TADbl3D grid;
    ReadText(ObjectFile("<author>me</author>\r\n"
                        "<object stitching_type=\"Plane\" width=\"3\" height=\"2\" />\r\n"
                        "<vertex>\r\n"
                        "<value left=\"3\" top=\"0\">0.5 0.5 0.5</value>\r\n"
                        "<value left=\"0\" top=\"2\">0.5 0.5 0.5</value>\r\n"
                        "<value left=\"-1\" top=\"0\">0.5 0.5 0.5</value>\r\n"
                        "<value top=\"0\">0.5 0.5 0.5</value>\r\n"
                        "<value left=\"x\" top=\"1\">0.5 0.5 0.5</value>\r\n"
                        "<value left=\"1\" top=\"1\">0.5 0.25</value>\r\n"
                        "<value left=\"2\" top=\"1\">0.5 bad 0.25</value>\r\n"
                        "<other left=\"0\" top=\"0\">0.5 0.5 0.5</other>\r\n"
                        "<value left=\"1\" top=\"0\">0.125 -0.25 1</value>\r\n"
                        "</vertex>\r\n"),
        st, grid);
    EXPECT_TRUE(Recorder.Messages.empty());
    const TADbl3D expected = {
        {{0, 0, 0}, {0.125, -0.25, 1}, {0, 0, 0}},
        {{0, 0, 0}, {0, 0, 0}, {0.5, 0, 0.25}},
    };
    EXPECT_EQ(grid, expected);
}

TEST_F(ObjectXmlTest, ReadGridIsFittedUniformly)
{
    TStitchType st = stSphere;
    TADbl3D grid;
    ReadText(
        ObjectFile("<object stitching_type=\"Plane\" width=\"2\" height=\"2\" />\r\n<vertex>\r\n"
                   "<value left=\"0\" top=\"0\">-2 -1 0</value>\r\n"
                   "<value left=\"1\" top=\"0\">2 1 0</value>\r\n"
                   "<value left=\"0\" top=\"1\">0 0 0</value>\r\n"
                   "<value left=\"1\" top=\"1\">0 0 0</value>\r\n</vertex>\r\n"),
        st, grid);
    EXPECT_EQ(grid[0][0], (TDbl3D{-0.9921875, -0.494140625, 0.0}));
    EXPECT_EQ(grid[0][1], (TDbl3D{1.0, 0.501953125, 0.0}));
}

TEST(ParseTriple, Table)
{
    struct {
        const char* Text;
        TDbl3D Expected;
    } const cases[] = {
        {"1.5 2 -3", {1.5, 2, -3}},
        {"1.5 2", {0, 0, 0}},
        {"1.5 x 2", {1.5, 0, 2}},
        {"  0.25\t-0.5   1e-2 \r\n", {0.25, -0.5, 0.01}},
        {"1,5 2 3", {0, 2, 3}},
        {"1 2 3 4", {0, 0, 0}},
        {"", {0, 0, 0}},
        {"   ", {0, 0, 0}},
        {"+1 -0 .5", {1, 0, 0.5}},
        {"nan inf 1", {0, 0, 1}},
        {"1e400 -1e400 2", {0, 0, 2}},
        {"0x10 1 2", {0, 1, 2}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.Text);
        EXPECT_EQ(ParseTriple(tc.Text), tc.Expected);
    }
    EXPECT_EQ(ParseTriple(std::string_view("1 2 3\0 4", 8)), (TDbl3D{1, 2, 3}))
        << "text ends at NUL";
}

TEST(ParsePair, Table)
{
    struct {
        const char* Text;
        double Lo, Hi, Def, A, B;
    } const cases[] = {
        {"0.5 -0.25", -1, 1, 7, 0.5, -0.25},
        {"3 -5", -1, 1, 7, 1, -1},
        {"0.5", -1, 1, 7, 7, 7},
        {"1 2 3", 0.1, 4, 1, 1, 1},
        {"x 2", 0.1, 4, 1, 0.1, 2},
        {"", -1, 1, 0, 0, 0},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.Text);
        double a = -99, b = -99;
        ParsePair(tc.Text, tc.Lo, tc.Hi, tc.Def, a, b);
        EXPECT_EQ(a, tc.A);
        EXPECT_EQ(b, tc.B);
    }
}

TEST(ParseAngleVector, Table)
{
    struct {
        const char* Text;
        double Lo, Hi;
        TDbl3D Expected;
    } const cases[] = {
        {"<1, 2, 3>", -10, 10, {1, 2, 3}},
        {"<1.5,-2,370>", -360, 360, {1.5, -2, 360}},
        {"<0.5 0.25 0.125>", -10, 10, {0.5, 0.25, 0.125}},
        {"<1,2>", -10, 10, {0, 0, 0}},   // shorter than 7 characters
        {"<1,2,34", -10, 10, {1, 2, 3}}, // last character dropped whatever it is
        {"<1, x, 3>", -10, 10, {1, 0, 3}},
        {"<1, 2, 3, 4>", -10, 10, {0, 0, 0}},
        {"<1, 2, 3,>", -10, 10, {0, 0, 0}},   // a final comma makes a fourth item
        {"<1,,3.25>", -10, 10, {1, 0, 3.25}}, // empty item between commas
        {"<-20, 0.001, 5>", 0.01, 10, {0.01, 0.01, 5}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.Text);
        EXPECT_EQ(ParseAngleVector(tc.Text, tc.Lo, tc.Hi), tc.Expected);
    }
}

TEST(FitGridUniform, ScalesWhenTheLargestExtentExceedsTheRange)
{
    TADbl3D grid = {{{-2, -1, 0}, {2, 1, 0}}, {{0, 0, 0}, {1, 0.5, 0}}};
    FitGridUniform(grid, 2, 2);
    EXPECT_EQ(grid[0][0], (TDbl3D{-0.9921875, -0.494140625, 0}));
    EXPECT_EQ(grid[0][1], (TDbl3D{1.0, 0.501953125, 0}));
    EXPECT_EQ(grid[1][0], (TDbl3D{0.00390625, 0.00390625, 0}));
    EXPECT_EQ(grid[1][1], (TDbl3D{0.501953125, 0.2529296875, 0}));
}

TEST(FitGridUniform, ShiftsAxesOutsideTheRange)
{
    TADbl3D grid = {{{-1.5, 0.5, -0.9921875}, {0, -0.25, 1}}, {{-0.75, 0.75, 0}, {-1, 0, 0.5}}};
    const TADbl3D before = grid;
    FitGridUniform(grid, 2, 2);
    EXPECT_EQ(grid[0][0][0], -0.74609375);
    EXPECT_EQ(grid[0][1][0], 0.75390625);
    EXPECT_EQ(grid[1][0][0], 0.00390625);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            EXPECT_EQ(grid[r][c][1], before[r][c][1]);
            EXPECT_EQ(grid[r][c][2], before[r][c][2]);
        }
}

TEST(FitGridUniform, GridInsideTheRangeStays)
{
    TADbl3D grid = {{{-0.9921875, 1, 0.3}, {1, -0.9921875, 0.3}}};
    const TADbl3D before = grid;
    FitGridUniform(grid, 2, 1);
    EXPECT_EQ(grid, before);
    TADbl3D empty;
    FitGridUniform(empty, 0, 0);
    EXPECT_TRUE(empty.empty());
}

TEST(FitGridUniform, HugeAndNonFiniteCoordinatesStayFinite)
{
    TADbl3D grid = {{{-1.7e308, 1e308, NAN}, {1.7e308, -1e308, INFINITY}}};
    FitGridUniform(grid, 2, 1);
    for (const auto& row : grid)
        for (const auto& p : row)
            for (double v : p) {
                EXPECT_TRUE(std::isfinite(v));
                EXPECT_GE(v, -0.9921875);
                EXPECT_LE(v, 1.0);
            }
    EXPECT_EQ(grid[0][0][0], -0.9921875);
    EXPECT_EQ(grid[0][1][0], 1.0);
    EXPECT_EQ(grid[0][0][2], 0.0);
}

TEST_F(ObjectXmlTest, LoadSculptFileReadsXml)
{
    const std::string name = Folder + "small.XML";
    WriteObjectXml(name, stTorus, kSmallGrid);
    TStitchType st = stAutoDetect;
    TADbl3D grid;
    EXPECT_TRUE(LoadSculptFile(name, st, grid).Read);
    EXPECT_EQ(st, stTorus);
    EXPECT_TRUE(SameToEightDecimals(grid, kSmallGrid));
    EXPECT_TRUE(Recorder.Messages.empty());
}

} // namespace
