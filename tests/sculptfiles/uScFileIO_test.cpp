/*
 * Tests reading and writing sculpt maps. LoadSculptImage samples a picture into a grid of points,
 * one byte per coordinate, and resolves the stitching type. SaveSculptImage scales a grid back
 * into a TGA or PNG, renaming or overwriting as its last argument says and logging to the save
 * warnings. LoadSculptFile and SaveSculptFile dispatch by name to images, object XML, OBJ or
 * primitives, and unreadable input gives the 32x32 primitive with a reason. The fixture installs a
 * recording reporter and a temporary folder and restores Settings afterwards.
 */
#include "sculptfiles/uScFileIO.h"

#include "BmpTestUtil.h"

#include "core/uFileUtil.h"
#include "core/uScReport.h"
#include "core/uSettings.h"
#include "sculptfiles/uScFileName.h"
#include "sculptfiles/uScObjectXml.h"
#include "sculptfiles/uScPrimitives.h"
#include "sculptfiles/uVCLBitmapEx.h"
#include "sculptfiles/uVCLTGA.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

// Keeps every message, warning and beep instead of showing it, so tests can assert that failures
// stay silent or go only to the save warnings.
class TRecordingReporter final : public TScReporter {
public:
    void ShowMessage(const std::string& text) override { Messages.push_back(text); }
    void ShowWarnings(const std::string& text) override { Warnings.push_back(text); }
    void Beep() override { ++Beeps; }
    std::vector<std::string> Messages;
    std::vector<std::string> Warnings;
    int Beeps = 0;
};

class SculptFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings is copied whole before the test changes it and restored in TearDown; the
        // recorder is installed before any load or save runs.
        SavedSettings = Settings;
        Settings.FileOverWrite = false;
        Settings.TgaSize = 64;
        ClearSaveWarnings();
        SetReporter(&Recorder);
        ASSERT_TRUE(Dir.isValid());
        // The trailing slash lets tests build paths by plain concatenation.
        Folder = Dir.path().toStdString() + "/";
    }
    void TearDown() override
    {
        // Unhooks the recorder before the fixture destroys it, and clears the warnings so one
        // test's log cannot reach the next.
        SetReporter(nullptr);
        ClearSaveWarnings();
        Settings = SavedSettings;
    }
    bool Exists(const std::string& bareName) const
    {
        return QFileInfo::exists(QString::fromStdString(Folder + bareName));
    }

    TSettings SavedSettings;
    TRecordingReporter Recorder;
    QTemporaryDir Dir;
    std::string Folder;
};

// Writes an image fixture by its extension: TGA through the TGA codec (with an
// author name), PNG and BMP through Qt's own writers, so that the reader is not
// only ever fed what our writer makes.
void WriteImage(const QImage& image, const std::string& name, const std::string& author = {})
{
    if (UpperExt(name) == ".TGA") {
        WriteTga(name, image, author, false);
        return;
    }
    // Format_RGB32 ignores alpha, so Qt writes plain colour and each sampled byte equals the
    // pixel's channel.
    ASSERT_TRUE(image.convertToFormat(QImage::Format_RGB32).save(QString::fromStdString(name)));
}

// A pixel colour that names its own position (x, y < 4096).
QRgb PositionColour(int x, int y)
{
    // Example: x 300, y 5 gives red 44 and green 5. Blue is 1, since x's bits above its low byte
    // go into blue's low four bits and y's into its high four.
    return qRgb(x & 255, y & 255, ((x >> 8) & 15) | ((y >> 8) << 4));
}

void PositionOf(const TDbl3D& p, int& x, int& y)
{
    // The inverse of PositionColour: each coordinate goes back to its byte, and blue is split into
    // the high bits of x and y.
    const int r = CoordToByte(p[0]), g = CoordToByte(p[1]), b = CoordToByte(p[2]);
    x = r | ((b & 15) << 8);
    y = g | ((b >> 4) << 8);
}

QImage PositionImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, PositionColour(x, y));
    return image;
}

// MakePrimitive may change st, so callers pass in the type they requested and compare it
// afterwards.
TADbl3D Primitive32(TStitchType& st)
{
    TADbl3D g;
    MakePrimitive("32x32", st, g);
    return g;
}

// --- Channel encoding -------------------------------------------------------------

TEST(ChannelEncoding, CoordToByte)
{
    // Bytes map linearly as byte = 127 + 128 * v, so 1/256 gives level 127.5. The cases show
    // halfway levels going to the even byte: 127.5 and 128.5 to 128, 129.5 to 130, 126.5 to 126.
    // Values out of range clamp, NaN gives 0 and the infinities give 0 or 255.
    struct {
        double V;
        int Byte;
    } const cases[] = {
        {-0.9921875, 0},
        {0.0, 127},
        {1.0, 255},
        {1.0 / 256, 128},
        {3.0 / 256, 128},
        {5.0 / 256, 130},
        {-1.0 / 256, 126},
        {0.5, 191},
        {0.5 + 1e-9, 191},
        {2.0, 255},
        {-5.0, 0},
        {NAN, 0},
        {INFINITY, 255},
        {-INFINITY, 0},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.V);
        EXPECT_EQ(CoordToByte(tc.V), tc.Byte);
    }
    // Every byte survives ByteToCoord then CoordToByte, which the exact grid comparisons in later
    // tests rely on.
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(CoordToByte(ByteToCoord(b)), b);
}

TEST(ChannelEncoding, ByteToCoordLevelAndColour)
{
    EXPECT_EQ(ByteToCoord(0), -0.9921875);
    EXPECT_EQ(ByteToCoord(127), 0.0);
    EXPECT_EQ(ByteToCoord(255), 1.0);
    EXPECT_EQ(CoordToLevel(1.0 / 256), 127.5);
    EXPECT_EQ(CoordToLevel(-0.9921875), 0.0);
    // Red is the low byte and blue the high one, so bytes 255, 127 and 0 give 255 + 127 * 256.
    EXPECT_EQ(CoordToColor({1.0, 0.0, -0.9921875}), 255u + 127u * 256u);
    EXPECT_EQ(CoordToColor({ByteToCoord(1), ByteToCoord(2), ByteToCoord(3)}), 0x030201u);
}

// --- Reading images ---------------------------------------------------------------

struct TImageCase {
    int Width, Height;
    const char* Ext;
    // Scale is pixels per grid step, so width = (Columns - 1) * Scale, e.g. 64 = 32 * 2.
    int Columns, Rows, Scale; // Scale 0: the "32x32" fallback
};

TEST_F(SculptFileTest, ImageSizesGiveGridSizes)
{
    // Grids of 33 by 33, 65 by 17, 129 by 9 and 257 by 5, either way round, match width to height
    // ratios of 1, 4, 16 and 64. Scales 2, 4 and 16 read. Scale 1 (32 square), 32 (1024 square), 3
    // (96) and 1.5 (48) fall back, as do ratios such as 2:1 or 64 by 63.
    const TImageCase cases[] = {
        {64, 64, ".png", 33, 33, 2},
        {64, 64, ".tga", 33, 33, 2},
        {64, 64, ".bmp", 33, 33, 2},
        {128, 128, ".tga", 33, 33, 4},
        {512, 512, ".png", 33, 33, 16},
        {128, 32, ".png", 65, 17, 2},
        {256, 64, ".tga", 65, 17, 4},
        {256, 16, ".png", 129, 9, 2},
        {512, 8, ".bmp", 257, 5, 2},
        {4096, 64, ".png", 257, 5, 16},
        {32, 128, ".png", 17, 65, 2},
        {16, 256, ".tga", 9, 129, 2},
        {8, 512, ".png", 5, 257, 2},
        {64, 4096, ".tga", 5, 257, 16},
        // Fallbacks: ratio fits but no scale does, or the ratio is not one of the seven.
        {32, 32, ".png", 0, 0, 0},
        {100, 50, ".png", 0, 0, 0},
        {1024, 1024, ".png", 0, 0, 0},
        {96, 96, ".tga", 0, 0, 0},
        {48, 48, ".bmp", 0, 0, 0},
        {64, 63, ".png", 0, 0, 0},
        {1, 1, ".tga", 0, 0, 0},
        {64, 32, ".png", 0, 0, 0},
        {4, 256, ".png", 0, 0, 0},
    };
    for (const auto& tc : cases) {
        const std::string label =
            std::to_string(tc.Width) + "x" + std::to_string(tc.Height) + tc.Ext;
        SCOPED_TRACE(label);
        const std::string name = Folder + label;
        WriteImage(PositionImage(tc.Width, tc.Height), name);
        TStitchType st = stCylinder;
        TADbl3D grid;
        LoadSculptImage(name, st, grid);
        if (tc.Scale == 0) {
            TStitchType expectedType = stCylinder;
            // The fallback keeps a definite request, so the expected primitive is built with the
            // same cylinder type.
            EXPECT_EQ(grid, Primitive32(expectedType));
            EXPECT_EQ(st, stCylinder);
            continue;
        }
        ASSERT_EQ(grid.size(), static_cast<std::size_t>(tc.Rows));
        ASSERT_EQ(grid[0].size(), static_cast<std::size_t>(tc.Columns));
        EXPECT_EQ(st, stCylinder) << "a definite request is kept";
        const int k = tc.Scale;
        for (int g = 0; g < tc.Rows; ++g)
            for (int c = 0; c < tc.Columns; ++c) {
                int x = -1, y = -1;
                PositionOf(grid[g][c], x, y);
                // Grid row 0 is the bottom pixel row. At 64 by 64 with scale 2, row 32 reads y 0,
                // row 1 reads y 62 and row 0 reads y 63. Columns mirror this: column 0 reads x 0
                // and column c reads c * scale - 1, so column 32 reads x 63 and both edges are
                // sampled.
                const int wantY = g == 0 ? tc.Height - 1 : (tc.Rows - 1 - g) * k;
                const int wantX = c == 0 ? 0 : c * k - 1;
                ASSERT_EQ(x, wantX) << "row " << g << " column " << c;
                ASSERT_EQ(y, wantY) << "row " << g << " column " << c;
            }
    }
}

TEST_F(SculptFileTest, SampledPixelsOf64x64)
{
    const std::string name = Folder + "pos.png";
    WriteImage(PositionImage(64, 64), name);
    TStitchType st = stPlane;
    TADbl3D grid;
    LoadSculptImage(name, st, grid);
    ASSERT_EQ(grid.size(), 33u);
    // The same rule on single points: row 5 column 1 reads (1, 54), since (32 - 5) * 2 = 54 and 1
    // * 2 - 1 = 1.
    struct {
        int Row, Column, X, Y;
    } const cases[] = {
        {32, 0, 0, 0},
        {1, 0, 0, 62},
        {0, 0, 0, 63},
        {5, 1, 1, 54},
        {5, 32, 63, 54},
        {0, 32, 63, 63},
        {32, 16, 31, 0},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE("row " + std::to_string(tc.Row) + " column " + std::to_string(tc.Column));
        int x = -1, y = -1;
        PositionOf(grid[tc.Row][tc.Column], x, y);
        EXPECT_EQ(x, tc.X);
        EXPECT_EQ(y, tc.Y);
    }
}

TEST_F(SculptFileTest, TopDownBmpGivesTheSameGrid)
{
    // Qt writes bitmaps bottom-up; the same picture stored top-down reads alike.
    const struct {
        int Width, Height;
        std::size_t Rows;
    } cases[] = {{64, 64, 33}, {32, 128, 65}, {512, 8, 5}};
    for (const auto& tc : cases) {
        SCOPED_TRACE(std::to_string(tc.Width) + "x" + std::to_string(tc.Height));
        const std::string bottomUp = Folder + "up.bmp", topDown = Folder + "down.bmp";
        WriteImage(PositionImage(tc.Width, tc.Height), bottomUp);
        // TopDownBmp makes the height field negative and reverses the row order, so both files
        // hold one picture in two storage orders.
        WriteFileAtomically(topDown, TopDownBmp(ReadWholeFile(bottomUp)));
        TStitchType upType = stAutoDetect, downType = stAutoDetect;
        TADbl3D up, down;
        ASSERT_TRUE(LoadSculptImage(bottomUp, upType, up).Read);
        const TScReadResult result = LoadSculptImage(topDown, downType, down);
        EXPECT_TRUE(result.Read) << result.Reason;
        EXPECT_EQ(up.size(), tc.Rows);
        EXPECT_EQ(down, up);
        // The detected type must match too, since it comes from the same sampled points.
        EXPECT_EQ(downType, upType);
    }
}

TEST_F(SculptFileTest, UnreadableFilesGiveTheFallbackSilently)
{
    WriteFileAtomically(Folder + "text.tga", "not an image at all");
    WriteFileAtomically(Folder + "empty.png", "");
    WriteImage(PositionImage(64, 64), Folder + "whole.png");
    // The first 100 bytes of a valid PNG give a file that starts right but ends early.
    WriteFileAtomically(Folder + "cut.png", ReadWholeFile(Folder + "whole.png").substr(0, 100));
    for (const char* bare : {"text.tga", "empty.png", "cut.png", "missing.bmp", "missing.tga"}) {
        SCOPED_TRACE(bare);
        for (TStitchType request : {stAutoDetect, stTorus}) {
            TStitchType st = request;
            TADbl3D grid;
            const TScReadResult result = LoadSculptFile(Folder + bare, st, grid);
            EXPECT_FALSE(result.Read);
            EXPECT_FALSE(result.Reason.empty());
            TStitchType expectedType = request;
            EXPECT_EQ(grid, Primitive32(expectedType));
            EXPECT_EQ(st, expectedType);
            // With nothing to inspect, auto-detect resolves to sphere, while a definite request
            // such as torus is kept.
            EXPECT_EQ(st, request == stAutoDetect ? stSphere : request);
        }
    }
    // Read failures are reported only through the result: no message is shown and the save
    // warnings stay empty.
    EXPECT_TRUE(Recorder.Messages.empty());
    EXPECT_EQ(SaveWarnings(), "");
}

TEST_F(SculptFileTest, PixelValuesDecode)
{
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(qRgb(255, 127, 0));
    const std::string name = Folder + "p.tga";
    WriteImage(image, name, "ROSKA PROJECT Ver.3.0");
    TStitchType st = stSphere;
    TADbl3D grid;
    LoadSculptImage(name, st, grid);
    ASSERT_EQ(grid.size(), 33u);
    // Red, green and blue become X, Y and Z, so 255, 127 and 0 decode to 1.0, 0.0 and -0.9921875
    // at every point of the uniform picture.
    EXPECT_EQ(grid[7][9], (TDbl3D{1.0, 0.0, -0.9921875}));

    // Writing the decoded grid back must give the same bytes; the mask drops alpha before
    // comparing.
    const std::string out = SaveSculptImage(Folder + "back.tga", grid, kDefaultTgaSize, false);
    ASSERT_EQ(out, Folder + "back.tga");
    QImage written;
    bool alpha = true;
    ReadTga(out, written, alpha);
    EXPECT_EQ(written.pixel(10, 10) & 0xFFFFFFu, qRgb(255, 127, 0) & 0xFFFFFFu);
}

TEST_F(SculptFileTest, LegacyChannelLayoutOnlyForTheExactAuthor)
{
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(qRgb(128, 0, 255));
    struct {
        const char* Author;
        const char* Ext;
        TDbl3D Expected;
    } const cases[] = {
        {"ROSKA PROJECT", ".tga", {1.0, 0.0, -0.9921875}},
        {"ROSKA PROJECT Ver.3.0", ".tga", {ByteToCoord(128), ByteToCoord(0), ByteToCoord(255)}},
        {"ROSKA PROJECT ", ".tga", {ByteToCoord(128), ByteToCoord(0), ByteToCoord(255)}},
        {"", ".tga", {ByteToCoord(128), ByteToCoord(0), ByteToCoord(255)}},
        {"", ".png", {ByteToCoord(128), ByteToCoord(0), ByteToCoord(255)}},
    };
    // Only an author equal to the first case's string switches to the other channel layout. A
    // suffix or a trailing space is enough to keep red, green and blue as X, Y and Z, as with no
    // author or a PNG.
    int n = 0;
    for (const auto& tc : cases) {
        SCOPED_TRACE(std::string("\"") + tc.Author + "\" " + tc.Ext);
        const std::string name = Folder + "legacy" + std::to_string(n++) + tc.Ext;
        WriteImage(image, name, tc.Author);
        TStitchType st = stSphere;
        TADbl3D grid;
        LoadSculptImage(name, st, grid);
        ASSERT_EQ(grid.size(), 33u);
        EXPECT_EQ(grid[0][0], tc.Expected);
        EXPECT_EQ(grid[32][32], tc.Expected);
    }
}

TEST_F(SculptFileTest, ReadingResolvesAutoDetect)
{
    // A cylinder: columns closed, rows neither collapsed nor closed.
    TADbl3D grid;
    NewGrid(grid, 33, 33);
    for (int g = 0; g < 33; ++g)
        for (int c = 0; c < 33; ++c)
            grid[g][c] = {ByteToCoord((c % 32) * 8), ByteToCoord(g * 7), ByteToCoord(c % 32)};
    const std::string name = SaveSculptImage(Folder + "cyl.png", grid, kDefaultTgaSize, false);
    ASSERT_FALSE(name.empty());
    // A torus request is kept even though the picture detects as a cylinder.
    for (auto [request, expected] :
        {std::pair{stAutoDetect, stCylinder}, std::pair{stTorus, stTorus}}) {
        TStitchType st = request;
        TADbl3D back;
        LoadSculptImage(name, st, back);
        EXPECT_EQ(back, grid);
        EXPECT_EQ(st, expected);
    }
}

// --- Writing images ---------------------------------------------------------------

TADbl3D RandomByteGrid(int width, int height, unsigned seed)
{
    TADbl3D g;
    NewGrid(g, width, height);
    // A seeded linear congruential generator; multiplying the seed spreads nearby seeds apart.
    // Each coordinate takes the top 8 bits of the state as a byte level, so the grid survives an
    // 8-bit image unchanged.
    std::uint32_t s = seed * 2654435761u + 1;
    for (auto& row : g)
        for (auto& p : row)
            for (double& v : p) {
                s = s * 1664525u + 1013904223u;
                v = ByteToCoord(static_cast<int>(s >> 24));
            }
    return g;
}

TEST_F(SculptFileTest, WriteThenReadGivesTheSameBytes)
{
    const int sizes[][2] = {{33, 33}, {65, 17}, {129, 9}, {257, 5}, {17, 65}, {9, 129}, {5, 257}};
    unsigned seed = 1;
    for (int tgaSize : {64, 128}) {
        // The argument decides, not the setting.
        Settings.TgaSize = 192 - tgaSize;
        // Pixels per grid step: size 64 gives 2, so 65 by 17 points make a 128 by 32 picture.
        const int k = tgaSize / 32;
        for (const char* ext : {".tga", ".png"}) {
            for (const auto& s : sizes) {
                const int w = s[0], h = s[1];
                const std::string label = std::to_string(w) + "x" + std::to_string(h) + "-" +
                    std::to_string(tgaSize) + ext;
                SCOPED_TRACE(label);
                const TADbl3D grid = RandomByteGrid(w, h, seed++);
                const std::string name = SaveSculptImage(Folder + label, grid, tgaSize, false);
                ASSERT_EQ(name, Folder + label);
                TVCLBitmapEx picture;
                picture.LoadFromFile(name);
                EXPECT_EQ(picture.Width(), (w - 1) * k);
                EXPECT_EQ(picture.Height(), (h - 1) * k);
                TStitchType st = stAutoDetect;
                TADbl3D back;
                LoadSculptImage(name, st, back);
                EXPECT_EQ(back, grid);
                // The random rows do not close, so auto-detect gives plane.
                EXPECT_EQ(st, stPlane);
            }
        }
    }
    // Each label is a new name, so no rename or error is logged.
    EXPECT_EQ(SaveWarnings(), "");
}

TEST_F(SculptFileTest, EveryPixelBelongsToOnePointsSquare)
{
    TADbl3D grid;
    NewGrid(grid, 33, 33);
    for (int g = 0; g < 33; ++g)
        for (int c = 0; c < 33; ++c)
            grid[g][c] = {ByteToCoord(c * 7), ByteToCoord(g * 7), ByteToCoord(200)};
    const std::string name = SaveSculptImage(Folder + "squares.tga", grid, 128, false);
    ASSERT_FALSE(name.empty());
    QImage image;
    bool alpha = true;
    ReadTga(name, image, alpha);
    ASSERT_EQ(image.width(), 128);
    ASSERT_EQ(image.height(), 128);
    // The TGA is written without alpha.
    EXPECT_FALSE(alpha);
    std::set<std::pair<int, int>> cornerPixels;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const QRgb px = image.pixel(x, y);
            // Each point owns a square around its position: column c covers x from 4c - 2 to 4c +
            // 1, clipped at the edge. Edge points therefore get two pixels across and inner points
            // four. Rows count up from the bottom: y 126 and 127 give (y + 2) / 4 = 32, so row 0.
            const int c = (x + 2) / 4, g = 32 - (y + 2) / 4;
            ASSERT_EQ(qRed(px), c * 7) << x << "," << y;
            ASSERT_EQ(qGreen(px), g * 7) << x << "," << y;
            ASSERT_EQ(qBlue(px), 200);
            if (c == 0 && g == 0)
                cornerPixels.insert({x, y});
        }
    // Point (row 0, column 0) covers x 0 ... 1, y 126 ... 127.
    EXPECT_EQ(
        cornerPixels, (std::set<std::pair<int, int>>{{0, 126}, {1, 126}, {0, 127}, {1, 127}}));
}

// The chunk types of a PNG file in order, and the text of its tEXt chunks.
bool PngChunks(const std::string& bytes, std::vector<std::string>& types,
    std::vector<std::string>& texts, int& colourType, int& bitDepth)
{
    // A PNG must start with its 8-byte signature; anything else is rejected.
    if (bytes.size() < 8 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0)
        return false;
    std::size_t p = 8;
    // Each chunk is a 4-byte big-endian length, a 4-byte type, the data and a 4-byte CRC, so it
    // takes 12 bytes plus the data; the CRC is not checked.
    while (p + 12 <= bytes.size()) {
        const auto u = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
        const std::size_t len =
            (std::size_t{u(p)} << 24) | (u(p + 1) << 16) | (u(p + 2) << 8) | u(p + 3);
        const std::string type = bytes.substr(p + 4, 4);
        // A length running past the end means the file is cut short.
        if (p + 12 + len > bytes.size())
            return false;
        types.push_back(type);
        if (type == "IHDR") {
            // IHDR data holds width and height in 4 bytes each, then bit depth at offset 8 and
            // colour type at offset 9.
            bitDepth = u(p + 8 + 8);
            colourType = u(p + 8 + 9);
        }
        if (type == "tEXt")
            texts.push_back(bytes.substr(p + 8, len));
        p += 12 + len;
    }
    // True only when the last chunk ends exactly at the end of the file; fewer than 12 leftover
    // bytes fail.
    return p == bytes.size();
}

TEST_F(SculptFileTest, PngSculptMapHasAuthorAndNoColourManagement)
{
    const std::string name =
        SaveSculptImage(Folder + "map.png", RandomByteGrid(33, 33, 7), kDefaultTgaSize, false);
    ASSERT_EQ(name, Folder + "map.png");
    std::vector<std::string> types, texts;
    int colourType = -1, bitDepth = -1;
    ASSERT_TRUE(PngChunks(ReadWholeFile(name), types, texts, colourType, bitDepth));
    // PNG colour type 2 is RGB with no alpha channel.
    EXPECT_EQ(colourType, 2) << "RGB without alpha";
    EXPECT_EQ(bitDepth, 8);
    // Gamma, sRGB, chromaticity, ICC and transparency chunks would let a reader change the decoded
    // colours, so none may be written.
    for (const char* banned : {"gAMA", "sRGB", "cHRM", "iCCP", "tRNS"})
        EXPECT_EQ(std::count(types.begin(), types.end(), banned), 0) << banned;
    // A tEXt chunk is a keyword, a zero byte, then the text; the explicit length keeps the zero
    // inside the string.
    EXPECT_EQ(texts, (std::vector<std::string>{std::string("Author\0ROSKA PROJECT", 20)}));
}

TEST_F(SculptFileTest, TgaSculptMapIs24BitWithAuthor)
{
    const std::string name =
        SaveSculptImage(Folder + "map.tga", RandomByteGrid(65, 17, 9), kDefaultTgaSize, false);
    ASSERT_EQ(name, Folder + "map.tga");
    const std::string bytes = ReadWholeFile(name);
    ASSERT_GE(bytes.size(), 18u);
    // In the 18-byte TGA header, byte 2 is the image type (2 is uncompressed true colour) and byte
    // 16 is the bits per pixel.
    EXPECT_EQ(bytes[2], 2) << "uncompressed true colour";
    EXPECT_EQ(bytes[16], 24);
    QImage image;
    bool alpha = true;
    // ReadTga returns the stored author, the same string that decodes with the plain layout above.
    EXPECT_EQ(ReadTga(name, image, alpha), "ROSKA PROJECT Ver.3.0");
    EXPECT_FALSE(alpha);
    // 65 by 17 points at 2 pixels per step give 128 by 32.
    EXPECT_EQ(image.size(), QSize(128, 32));
}

TEST_F(SculptFileTest, WrittenNameAndKind)
{
    // Only a .png extension, in any case, keeps PNG, with the extension written in lower case.
    // Anything else, including .bmp, .jpg or none, is replaced by or extended with .tga.
    struct {
        const char* Requested;
        const char* Written;
        bool Png;
    } const cases[] = {
        {"name.bmp", "name.tga", false},
        {"NAME.PNG", "NAME.png", true},
        {"up.TGA", "up.tga", false},
        {"noext", "noext.tga", false},
        {"a.b.png", "a.b.png", true},
        {"odd.jpg", "odd.tga", false},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.Requested);
        const std::string name = SaveSculptImage(
            Folder + tc.Requested, RandomByteGrid(33, 33, 3), kDefaultTgaSize, false);
        EXPECT_EQ(name, Folder + tc.Written);
        const std::string bytes = ReadWholeFile(Folder + tc.Written);
        if (tc.Png)
            EXPECT_EQ(bytes.compare(0, 4, "\x89PNG"), 0);
        else
            EXPECT_TRUE(IsTga(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    }
    // The requested .bmp name is not created.
    EXPECT_FALSE(Exists("name.bmp"));
}

TEST_F(SculptFileTest, WritingGoesThroughAutoRename)
{
    const TADbl3D first = RandomByteGrid(33, 33, 11);
    const TADbl3D second = RandomByteGrid(33, 33, 12);
    ASSERT_EQ(
        SaveSculptImage(Folder + "rock.tga", first, kDefaultTgaSize, false), Folder + "rock.tga");
    // rock.bmp becomes rock.tga, which exists. With FileOverWrite off and the last argument false,
    // the save goes to rock_001.tga and the rename is logged.
    EXPECT_EQ(SaveSculptImage(Folder + "rock.bmp", second, kDefaultTgaSize, false),
        Folder + "rock_001.tga");
    EXPECT_EQ(SaveWarnings(), "rock is Renamed to \"" + Folder + "rock_001.tga\".");
    TStitchType st = stSphere;
    TADbl3D back;
    LoadSculptImage(Folder + "rock.tga", st, back);
    EXPECT_EQ(back, first) << "the existing file is untouched";

    ClearSaveWarnings();
    // With the last argument true, rock.tga is written over with no warning, though the setting
    // stays off.
    EXPECT_EQ(
        SaveSculptImage(Folder + "rock.tga", second, kDefaultTgaSize, true), Folder + "rock.tga");
    EXPECT_EQ(SaveWarnings(), "");
    LoadSculptImage(Folder + "rock.tga", st, back);
    EXPECT_EQ(back, second);
}

TEST_F(SculptFileTest, WriteFailureIsReportedInTheSaveWarnings)
{
    struct {
        const char* Label;
        std::string Target;
        bool OverWrite;
    } const cases[] = {
        {"folder missing", Folder + "no/such/folder/rock.tga", false},
        {"target is a folder", Folder + "dir.png", true},
    };
    // A folder named like a PNG makes the write fail even with overwriting allowed.
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(Folder + "dir.png")));
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.Label);
        ClearSaveWarnings();
        // An empty name means nothing was written. The failure goes into the save warnings as one
        // line that starts with "Error: " and names the target.
        EXPECT_EQ(
            SaveSculptImage(tc.Target, RandomByteGrid(33, 33, 5), kDefaultTgaSize, tc.OverWrite),
            "");
        const std::string warnings = SaveWarnings();
        EXPECT_EQ(warnings.rfind("Error: ", 0), 0u) << warnings;
        EXPECT_NE(warnings.find(tc.Target), std::string::npos) << warnings;
        EXPECT_EQ(warnings.find("\r\n"), std::string::npos) << "one line";
    }
    EXPECT_TRUE(Recorder.Messages.empty()) << "reported with the save, not on its own";
}

TEST_F(SculptFileTest, EmptyGridWritesNothing)
{
    // An empty grid gives an empty name from both entry points, creates no file and logs nothing.
    EXPECT_EQ(SaveSculptImage(Folder + "empty.tga", {}, kDefaultTgaSize, false), "");
    EXPECT_EQ(SaveSculptFile(Folder + "empty.png", stSphere, {}, kDefaultTgaSize, false), "");
    EXPECT_FALSE(Exists("empty.tga"));
    EXPECT_FALSE(Exists("empty.png"));
    EXPECT_EQ(SaveWarnings(), "");
}

// --- Stitching type detection -------------------------------------------------------

TEST(DetectStitchType, Precedence)
{
    // p and q fill whole rows to act as poles, rows whose points are all equal; a, b and c are
    // distinct.
    const TDbl3D a{0.1, 0.2, 0.3}, b{0.4, 0.5, 0.6}, c{0.7, 0.8, 0.9}, p{0, 0, -0.5}, q{0, 0, 0.5};
    struct {
        const char* Label;
        TADbl3D Grid;
        TStitchType Requested, Expected;
    } const cases[] = {
        {"definite request wins", {{p, p, p}, {a, b, a}, {q, q, q}}, stPlane, stPlane},
        {"definite request on an open grid", {{a, b, c}, {b, c, a}}, stTorus, stTorus},
        {"open columns", {{a, b, c}, {a, b, a}, {a, b, a}}, stAutoDetect, stPlane},
        {"closed columns and poles", {{p, p, p}, {a, b, a}, {q, q, q}}, stAutoDetect, stSphere},
        {"poles beat closed rows", {{p, p, p}, {a, b, a}, {p, p, p}}, stAutoDetect, stSphere},
        {"closed rows", {{a, b, a}, {c, b, c}, {a, b, a}}, stAutoDetect, stTorus},
        {"only closed columns", {{a, b, a}, {c, b, c}, {b, c, b}}, stAutoDetect, stCylinder},
        {"one pole is not enough", {{p, p, p}, {a, b, a}, {c, b, c}}, stAutoDetect, stCylinder},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.Label);
        const int h = static_cast<int>(tc.Grid.size()), w = static_cast<int>(tc.Grid[0].size());
        // A definite request is returned as is. Otherwise a row whose ends differ gives plane, and
        // two collapsed end rows give sphere even when they also match each other. A first row
        // equal to the last gives torus, and closed row ends alone give cylinder.
        EXPECT_EQ(DetectStitchType(tc.Grid, w, h, tc.Requested), tc.Expected);
    }
    // Equality is exact: a seam off by far less than a byte step is still open.
    TADbl3D nearly = {{a, b, {0.1, 0.2, 0.3 + 1e-12}}, {a, b, a}};
    // Comparison is exact, so a seam off by 1e-12 keeps the grid open.
    EXPECT_EQ(DetectStitchType(nearly, 3, 2, stAutoDetect), stPlane);
    // An empty grid resolves to sphere.
    EXPECT_EQ(DetectStitchType({}, 0, 0, stAutoDetect), stSphere);
}

// --- Dispatch by extension -------------------------------------------------------

TEST_F(SculptFileTest, LoadSculptFileDispatch)
{
    // The upper-case extension checks that extensions match without regard to case.
    WriteImage(PositionImage(64, 64), Folder + "pos.PNG");
    // Names that are not sculpt file names, such as "32x32", "16x8" and "rock.dat", are built as
    // primitives and count as read; "16x8" gives 17 columns and 9 rows. A missing image fails but
    // still leaves a 33 by 33 grid.
    struct {
        std::string Name;
        bool IsFile;
        bool Read;
        int Columns, Rows;
    } const cases[] = {
        {"32x32", false, true, 33, 33},
        {"16x8", false, true, 17, 9},
        {"rock.dat", false, true, 33, 33},
        {Folder + "pos.PNG", true, true, 33, 33},
        {Folder + "missing.tga", true, false, 33, 33},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.Name);
        TStitchType st = stAutoDetect;
        TADbl3D grid;
        EXPECT_EQ(IsSculptFileName(tc.Name), tc.IsFile);
        const TScReadResult result = LoadSculptFile(tc.Name, st, grid);
        EXPECT_EQ(result.Read, tc.Read);
        EXPECT_EQ(result.Reason.empty(), tc.Read) << result.Reason;
        ASSERT_EQ(grid.size(), static_cast<std::size_t>(tc.Rows));
        EXPECT_EQ(grid[0].size(), static_cast<std::size_t>(tc.Columns));
        // Every path, read or failed, resolves auto-detect to a definite type.
        EXPECT_NE(st, stAutoDetect);
        if (!tc.IsFile) {
            TStitchType pst = stAutoDetect;
            TADbl3D shape;
            MakePrimitive(tc.Name, pst, shape);
            EXPECT_EQ(grid, shape);
        }
    }
}

TEST_F(SculptFileTest, LoadSculptFileReadsObj)
{
    // No texture lattice and an unlisted vertex count: the OBJ reader's own fallback.
    WriteFileAtomically(Folder + "few.OBJ", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    TStitchType st = stAutoDetect;
    TADbl3D grid;
    // Three vertices without texture coordinates cannot form a grid, so the read fails with a
    // reason naming OBJ and the grid falls back to 33 rows.
    const TScReadResult result = LoadSculptFile(Folder + "few.OBJ", st, grid);
    EXPECT_FALSE(result.Read);
    EXPECT_NE(result.Reason.find("OBJ"), std::string::npos) << result.Reason;
    EXPECT_EQ(grid.size(), 33u);
    EXPECT_NE(st, stAutoDetect);
}

TEST_F(SculptFileTest, SaveSculptFileDispatch)
{
    const TADbl3D grid = RandomByteGrid(5, 4, 21);
    // SaveSculptFile does not write OBJ: it returns an empty name and creates no file.
    EXPECT_EQ(SaveSculptFile(Folder + "rock.obj", stTorus, grid, kDefaultTgaSize, false), "");
    EXPECT_FALSE(Exists("rock.obj"));

    // Any other extension, or none, is replaced by .xml, and the file holds exactly ObjectXmlText
    // of the type and grid.
    EXPECT_EQ(SaveSculptFile(Folder + "rock.dat", stTorus, grid, kDefaultTgaSize, false),
        Folder + "rock.xml");
    EXPECT_EQ(ReadWholeFile(Folder + "rock.xml"), ObjectXmlText(stTorus, grid));
    EXPECT_FALSE(Exists("rock.dat"));

    // Object files are written under the name given: renaming is the caller's business.
    const TADbl3D other = RandomByteGrid(5, 4, 22);
    // The second save reuses rock.xml with no rename and no warning, although FileOverWrite is
    // off.
    EXPECT_EQ(SaveSculptFile(Folder + "rock", stPlane, other, kDefaultTgaSize, false),
        Folder + "rock.xml");
    EXPECT_EQ(ReadWholeFile(Folder + "rock.xml"), ObjectXmlText(stPlane, other));
    EXPECT_EQ(SaveWarnings(), "");

    // Image extensions still go through SaveSculptImage: size 128 gives a picture 128 pixels wide
    // for 33 by 33 points.
    EXPECT_EQ(SaveSculptFile(Folder + "rock.PNG", stTorus, RandomByteGrid(33, 33, 23), 128, false),
        Folder + "rock.png");
    TVCLBitmapEx picture;
    picture.LoadFromFile(Folder + "rock.png");
    EXPECT_EQ(picture.Width(), 128);
}

TEST_F(SculptFileTest, ObjectXmlRoundTripThroughDispatch)
{
    TADbl3D grid = RandomByteGrid(7, 3, 31);
    // A value between byte levels shows whether the XML keeps more than 8-bit precision.
    grid[1][2] = {0.123456789, -0.5, 0.98765432};
    ASSERT_EQ(SaveSculptFile(Folder + "fine.x", stCylinder, grid, kDefaultTgaSize, false),
        Folder + "fine.xml");
    TStitchType st = stAutoDetect;
    TADbl3D back;
    EXPECT_TRUE(LoadSculptFile(Folder + "fine.xml", st, back).Read);
    // The type comes from the file, not from detection.
    EXPECT_EQ(st, stCylinder);
    ASSERT_EQ(back.size(), 3u);
    // 0.123456789 reads back as 0.12345679, so the file keeps eight significant digits, while -0.5
    // is exact.
    EXPECT_NEAR(back[1][2][0], 0.12345679, 1e-15);
    EXPECT_EQ(back[1][2][1], -0.5);
    EXPECT_NEAR(back[1][2][2], 0.98765432, 1e-15);
    EXPECT_TRUE(Recorder.Messages.empty());
}

} // namespace
