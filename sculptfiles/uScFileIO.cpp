/*
 * Reads and writes sculpt grids by file extension, with the sculpt map image as the main format.
 * Loading an image checks its aspect ratio against kRatioColumns and its width against kScales to
 * find the grid size and the pixels per face k, then samples one pixel per grid point; any failure
 * leaves the "32x32" primitive and a reason in the result. Writing paints each grid point as a
 * square about k pixels wide that contains the pixel the reader samples, so a written map reads
 * back at the same points. Write failures of image saves become save warnings instead of
 * exceptions.
 */
#include "sculptfiles/uScFileIO.h"

#include "core/uFileUtil.h"
#include "core/uScError.h"
#include "sculptfiles/uScFileName.h"
#include "sculptfiles/uScObj.h"
#include "sculptfiles/uScObjectXml.h"
#include "sculptfiles/uScPrimitives.h"
#include "sculptfiles/uVCLBitmapEx.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// A TGA whose author field equals kLegacyAuthor is decoded with the legacy channel rule; this
// writer's own TGAs carry kTgaAuthor and so read back with the current rule.
constexpr const char* kLegacyAuthor = "ROSKA PROJECT";
constexpr const char* kTgaAuthor = "ROSKA PROJECT Ver.3.0";
constexpr const char* kPngAuthor = "ROSKA PROJECT";

// Grid columns for each image aspect ratio that holds 1024 faces. The ratios are
// powers of two, so the comparison of width / height with them is exact.
struct TRatioColumns {
    double Ratio;
    int Columns;
};
constexpr TRatioColumns kRatioColumns[] = {
    {1.0, 33},
    {4.0, 65},
    {16.0, 129},
    {64.0, 257},
    {0.25, 17},
    {0.0625, 9},
    {0.015625, 5},
};
// Accepted pixels per face; a map is read only when its width is (columns - 1) times one of these.
constexpr int kScales[] = {2, 4, 8, 16};

bool IsImageExt(const std::string& ext)
{
    return ext == ".TGA" || ext == ".BMP" || ext == ".PNG";
}

// Cuts as many characters as UpperExt's extension has, dot included, e.g. "a/rock.tga" ->
// "a/rock".
std::string WithoutExt(const std::string& fileName)
{
    return fileName.substr(0, fileName.size() - UpperExt(fileName).size());
}

// Current maps store (byte - 127) / 128 per channel in X, Y, Z order, so 127 -> 0 and 255 -> 1.
// Legacy maps take X from green and Y from red and invert every channel as (128 - byte) / 128, so
// 0 -> 1 and 128 -> 0.
TDbl3D DecodePixel(QRgb px, bool legacy)
{
    const int r = qRed(px), g = qGreen(px), b = qBlue(px);
    if (legacy)
        return {(128 - g) / 128.0, (128 - r) / 128.0, (128 - b) / 128.0};
    return {ByteToCoord(r), ByteToCoord(g), ByteToCoord(b)};
}

// Fills one grid row from image line y: column 0 from the left edge, column c from
// the last pixel of the c-th face (x = c * k - 1).
void SampleLine(const QImage& image, int y, int k, bool legacy, std::vector<TDbl3D>& row)
{
    // Reading the line as 32-bit pixels relies on TryLoadSculptImage having converted every image
    // to ARGB32 or RGB32.
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    const int n = static_cast<int>(row.size());
    row[0] = DecodePixel(line[0], legacy);
    // With k = 2 the columns 1, 2, ..., 32 sample x = 1, 3, ..., 63, the right edge of each face.
    for (int c = 1; c < n; ++c)
        row[static_cast<std::size_t>(c)] = DecodePixel(line[c * k - 1], legacy);
}

std::string NoMapSize(int width, int height)
{
    return "a picture of " + std::to_string(width) + " x " + std::to_string(height) +
        " pixels is no sculpt map";
}

// Reads the map into grid; returns why it could not, or "" when it did.
std::string TryLoadSculptImage(const std::string& fileName, TStitchType& stitchType, TADbl3D& grid)
{
    TVCLBitmapEx bitmap;
    try {
        bitmap.LoadFromFile(fileName);
    } catch (const std::exception& e) {
        // Whatever the loader raises, an unreadable sculpt map becomes the fallback shape.
        return e.what();
    } catch (...) {
        return "the picture could not be read";
    }
    if (bitmap.Empty())
        return "the picture is empty";
    QImage image = bitmap.Image;
    if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        return "the picture could not be converted";
    const bool legacy = bitmap.TgaAuthor == kLegacyAuthor;

    const int width = image.width();
    const int height = image.height();
    // Exact double comparison: a 256 x 64 image gives 4.0 and the 65-column entry; a 100 x 64
    // image matches no entry and is rejected.
    const double ratio = static_cast<double>(width) / height;
    int columns = 0;
    for (const auto& rc : kRatioColumns)
        if (ratio == rc.Ratio) {
            columns = rc.Columns;
            break;
        }
    if (columns == 0)
        return NoMapSize(width, height);
    // The rows hold the rest of the 1024 faces: 33 columns give 1024 / 32 + 1 = 33 rows, 65
    // columns give 17.
    const int rows = 1024 / (columns - 1) + 1;
    int k = 0;
    // A 64 x 64 picture has 33 columns and width 64 = 32 * 2, so k = 2; a 128 x 128 one gives k =
    // 4.
    for (int s : kScales)
        if (width == (columns - 1) * s) {
            k = s;
            break;
        }
    if (k == 0)
        return NoMapSize(width, height);
    // Exact ratio and width make the height (rows - 1) * k; kept as a guard because
    // the lines read below must exist.
    if (height != (rows - 1) * k)
        return NoMapSize(width, height);

    TADbl3D g;
    NewGrid(g, columns, rows);
    // Image line r * k goes to grid row rows - 1 - r, so the top of the picture is the last grid
    // row; the bottom line height - 1, which no r * k reaches, then fills row 0.
    for (int r = 0; r <= rows - 2; ++r)
        SampleLine(image, r * k, k, legacy, g[static_cast<std::size_t>(rows - 1 - r)]);
    SampleLine(image, height - 1, k, legacy, g[0]);

    // grid is untouched until every line has been sampled.
    grid = std::move(g);
    stitchType = DetectStitchType(grid, columns, rows, stitchType);
    return {};
}

// The scale of a written image: "Tga Size" / 32, kept to a scale the reader accepts.
int WriteScale(int tgaSize)
{
    // E.g. 64 -> 2, 128 -> 4, 100 -> 3 which falls to 2, 512 -> 16; anything under 64 still gives
    // the smallest scale 2.
    const int k = tgaSize / 32;
    int best = kScales[0];
    for (int s : kScales)
        if (s <= k)
            best = s;
    return best;
}

std::string WriteFailureLine(const std::string& name, const std::string& reason)
{
    // The picture writer's message usually names the file already.
    if (reason.find(name) != std::string::npos)
        return "Error: " + reason;
    return "Error: cannot write file \"" + name + "\": " + reason;
}

} // namespace

std::uint8_t CoordToByte(double v)
{
    // NaN fails level > 0 and gives 0, as does every v at or below -127/128; v = 0 gives 127, v =
    // 1 gives 255, and a level of exactly 127.5 rounds to 128.
    const double level = CoordToLevel(v);
    if (!(level > 0.0))
        return 0;
    if (level >= 255.0)
        return 255;
    return static_cast<std::uint8_t>(RoundHalfEven(level));
}

std::uint32_t CoordToColor(const TDbl3D& p)
{
    return static_cast<std::uint32_t>(CoordToByte(p[0])) |
        static_cast<std::uint32_t>(CoordToByte(p[1])) << 8 |
        static_cast<std::uint32_t>(CoordToByte(p[2])) << 16;
}

TStitchType DetectStitchType(const TADbl3D& grid, int width, int height, TStitchType requested)
{
    if (requested != stAutoDetect)
        return requested;
    // The sizes are cut to what the grid really holds, so a short row is never read past; an empty
    // grid is called a sphere.
    height = std::min(height, static_cast<int>(grid.size()));
    for (int r = 0; r < height; ++r)
        width = std::min(width, static_cast<int>(grid[static_cast<std::size_t>(r)].size()));
    if (height <= 0 || width <= 0)
        return stSphere;

    const auto at = [&grid](int r, int c) -> const TDbl3D& {
        return grid[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
    };
    // Exact comparison on purpose: seams written by the stitching rules are copies.
    bool columnsClosed = true;
    for (int r = 0; r < height && columnsClosed; ++r)
        columnsClosed = at(r, 0) == at(r, width - 1);
    // The tests run in order: open columns -> plane; first and last row each collapsed to one
    // point -> sphere, even when those rows also match; first row equal to the last -> torus;
    // otherwise cylinder.
    if (!columnsClosed)
        return stPlane;
    bool poles = true;
    for (int c = 0; c < width && poles; ++c)
        poles = at(0, c) == at(0, 0) && at(height - 1, c) == at(height - 1, 0);
    if (poles)
        return stSphere;
    bool rowsClosed = true;
    for (int c = 0; c < width && rowsClosed; ++c)
        rowsClosed = at(0, c) == at(height - 1, c);
    return rowsClosed ? stTorus : stCylinder;
}

TScReadResult LoadSculptImage(const std::string& fileName, TStitchType& stitchType, TADbl3D& grid)
{
    TScReadResult result;
    std::string why = TryLoadSculptImage(fileName, stitchType, grid);
    if (!why.empty()) {
        // The fallback primitive replaces whatever grid held, and the reason goes into the result
        // instead of being raised.
        MakePrimitive("32x32", stitchType, grid);
        result.Fail(std::move(why));
    }
    return result;
}

bool IsSculptMapSize(int width, int height)
{
    // Each accepted ratio allows one grid size: 33 x 33, 65 x 17, 129 x 9, 257 x 5, 17 x 65, 9 x
    // 129, 5 x 257.
    for (const auto& rc : kRatioColumns)
        if (width == rc.Columns && height == 1024 / (rc.Columns - 1) + 1)
            return true;
    return false;
}

void WriteSculptImage(const std::string& fileName, const TADbl3D& grid, int tgaSize)
{
    if (grid.empty())
        throw TScError("Cannot write file \"" + fileName + "\": the grid is empty.");
    const int height = static_cast<int>(grid.size());
    // The width is the shortest row's, so a ragged grid writes only the columns every row has.
    int width = static_cast<int>(grid.front().size());
    for (const auto& row : grid)
        width = std::min(width, static_cast<int>(row.size()));
    if (width < 2 || height < 2)
        throw TScError("Cannot write file \"" + fileName + "\": the grid has no faces.");

    const int k = WriteScale(tgaSize);
    const int half = k / 2;
    TVCLBitmapEx bitmap;
    // (width - 1) * k by (height - 1) * k pixels: a 33 x 33 grid with k = 2 makes a 64 x 64 image.
    bitmap.SetSize((width - 1) * k, (height - 1) * k);
    bitmap.AlphaDefined = false;
    bitmap.TgaAuthor = kTgaAuthor;
    bitmap.PngAuthor = kPngAuthor;

    // Every pixel belongs to exactly one point's square: x = c*k - k/2 ... c*k + k/2 - 1
    // gives c = (x + k/2) / k, and the same for lines counted from the top.
    const int imageWidth = bitmap.Width();
    std::vector<int> columnOf(static_cast<std::size_t>(imageWidth));
    for (int x = 0; x < imageWidth; ++x)
        columnOf[static_cast<std::size_t>(x)] = (x + half) / k;
    std::vector<QRgb> colours(static_cast<std::size_t>(width));
    int lastRow = -1;
    for (int y = 0; y < bitmap.Height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(bitmap.ScanLine(y));
        // Lines counted from the top map to grid rows counted from the bottom, as the reader
        // expects: y = 0 -> row height - 1, the last line -> row 0.
        const int gridRow = height - 1 - (y + half) / k;
        // Consecutive lines of one grid row are identical, so every one after the first is copied
        // from the line above; lastRow starts at -1 so the first line is always painted.
        if (gridRow == lastRow) {
            std::memcpy(
                line, bitmap.ScanLine(y - 1), static_cast<std::size_t>(imageWidth) * sizeof(QRgb));
            continue;
        }
        lastRow = gridRow;
        const auto& row = grid[static_cast<std::size_t>(gridRow)];
        for (int c = 0; c < width; ++c) {
            const TDbl3D& p = row[static_cast<std::size_t>(c)];
            colours[static_cast<std::size_t>(c)] =
                qRgb(CoordToByte(p[0]), CoordToByte(p[1]), CoordToByte(p[2]));
        }
        for (int x = 0; x < imageWidth; ++x)
            line[x] = colours[static_cast<std::size_t>(columnOf[static_cast<std::size_t>(x)])];
    }
    bitmap.SaveToFile(fileName);
}

std::string SaveSculptImage(
    const std::string& fileName, const TADbl3D& grid, int tgaSize, bool overwrite)
{
    // An empty grid or one without a face is skipped quietly: "" and no save warning.
    if (grid.empty())
        return {};
    const int height = static_cast<int>(grid.size());
    int width = static_cast<int>(grid.front().size());
    for (const auto& row : grid)
        width = std::min(width, static_cast<int>(row.size()));
    if (width < 2 || height < 2)
        return {};

    const bool png = UpperExt(fileName) == ".PNG";
    // Only ".png" keeps its type; ".tga" and ".bmp" requests both get a ".tga" name, which
    // AutoRename may number when the file exists.
    const std::string name = AutoRename(WithoutExt(fileName), png ? ".png" : ".tga", overwrite);
    try {
        WriteSculptImage(name, grid, tgaSize);
    } catch (const std::exception& e) {
        AddSaveWarning(WriteFailureLine(name, e.what()));
        return {};
    } catch (...) {
        AddSaveWarning(WriteFailureLine(name, "unknown error"));
        return {};
    }
    return name;
}

bool IsSculptFileName(const std::string& fileName)
{
    const std::string ext = UpperExt(fileName);
    return IsImageExt(ext) || ext == ".OBJ" || ext == ".XML";
}

TScReadResult LoadSculptFile(const std::string& fileName, TStitchType& stitchType, TADbl3D& grid)
{
    const std::string ext = UpperExt(fileName);
    TScReadResult result;
    if (IsImageExt(ext)) {
        result = LoadSculptImage(fileName, stitchType, grid);
    } else if (ext == ".OBJ") {
        if (!ReadPeldroObj(fileName, stitchType, grid))
            result.Fail("no sculpt grid could be recovered from the OBJ mesh");
    } else if (ext == ".XML") {
        result = ReadObjectXml(fileName, stitchType, grid);
    } else {
        // A name that is no sculpt file names a generated shape, which MakePrimitive builds.
        MakePrimitive(fileName, stitchType, grid);
    }
    // Every branch, fallbacks included, ends fitted into kSculptMin .. kSculptMax.
    FitGridToRange(grid, kSculptMin, kSculptMax);
    return result;
}

std::string SaveSculptFile(const std::string& fileName, TStitchType stitchType, const TADbl3D& grid,
    int tgaSize, bool overwrite)
{
    const std::string ext = UpperExt(fileName);
    if (IsImageExt(ext))
        return SaveSculptImage(fileName, grid, tgaSize, overwrite);
    // OBJ meshes are read but never written here; "" tells the caller nothing was saved.
    if (ext == ".OBJ")
        return {};
    // Everything else is written as object XML under exactly this name, without AutoRename;
    // WriteObjectXml's errors propagate.
    const std::string name = WithoutExt(fileName) + ".xml";
    WriteObjectXml(name, stitchType, grid);
    return name;
}
