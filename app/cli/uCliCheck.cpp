/*
 * Runs the check command: for each sculpt map file, predict what the world's viewer reads and
 * report problems that would change the shape. CheckMap loads the picture and fixes the stitching,
 * either as given or guessed from the seams by DetectMapStitching. It then samples the map at
 * every level of detail and measures each level's distance from High. Next it adds problems in a
 * fixed order: off-vertex from CheckVertexBlocks (which reads the samplings stored in the report),
 * pole-rows, PNG colour chunks, non-power-of-two sides and JPEG. RunCheck runs CheckMap on every
 * file, keeps going past unreadable ones, prints all reports as text or JSON in one write, and
 * picks the exit status.
 */
#include "app/cli/uCliCheck.h"

#include "app/cli/uCliFiles.h"
#include "core/uFileUtil.h"
#include "core/uNumText.h"
#include "core/uScError.h"
#include "sculptfiles/uScWorldLod.h"
#include "sculptfiles/uVCLBitmapEx.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string>

const char* const kCheckSummary = "what the world's viewer makes of sculpt maps";

const char* const kCheckHelp =
    "Usage: oriven-cli check [OPTIONS] FILE...\n"
    "\n"
    "Checks sculpt maps from any tool (.png .tga .bmp .jpg .jpeg) for what the\n"
    "world's viewer makes of them. For each level of detail (Lowest, Low, Medium,\n"
    "High) it prints the points the viewer takes (rows x columns) and their pixel\n"
    "columns (x) and rows (y, from the bottom line) before the stitching moves the\n"
    "edge pixels, and the largest distance between the High surface and the\n"
    "level's, in units of the object's size. Problems, each with a short code:\n"
    "  off-vertex        sampled pixels that do not hold the colour of the vertex\n"
    "                    whose pixel block covers them\n"
    "  pole-rows         a SPHERE's first or last line is not one colour: the world\n"
    "                    reads only its middle pixel, an editor its first vertex\n"
    "  colour-chunk      a PNG gamma or colour-profile chunk (gAMA, cHRM, sRGB,\n"
    "                    iCCP), which the viewer applies to the coordinates\n"
    "  not-power-of-two  a side the world's image upload rescales\n"
    "  lossy             a lossy format (JPEG)\n"
    "Exit status: 0 when nothing would change the shape, 3 when something would,\n"
    "1 when a file cannot be read.\n"
    "\n"
    "Options:\n"
    "  --json            print a JSON array with one object per FILE\n"
    "  --stitch TYPE     sphere, torus, plane, cylinder or auto (default): by the\n"
    "                    seams, a map whose left and right columns differ is a\n"
    "                    PLANE; a closed map whose first and last lines are (nearly)\n"
    "                    one colour a SPHERE; one whose first and last lines are\n"
    "                    equal a TORUS; any other a CYLINDER\n";

std::vector<TCliOptionSpec> CheckOptions()
{
    return {{"--json", false}, {"--stitch", true}};
}

namespace {

// Code is the short code from the help text; Message is the explanation printed after it.
struct TProblem {
    std::string Code;
    std::string Message;
};

// Distance stays 0 for High, because High is the level the others are measured against.
struct TLevelReport {
    TWorldLod Lod = TWorldLod::High;
    TWorldSampling Sampling;
    double Distance = 0.0;
};

struct TCheckReport {
    std::string File;
    std::string Format;
    int Width = 0;
    int Height = 0;
    TStitchType Stitching = stSphere;
    // True when --stitch was absent or "auto", so the type came from DetectMapStitching.
    bool StitchingDetected = false;
    std::string Blocks; // "ok", "off" or "none" (no size of vertex blocks)
    std::vector<TLevelReport> Levels;
    std::vector<TProblem> Problems;
};

const char* StitchName(TStitchType type)
{
    // Any type other than torus, plane or cylinder, stAutoDetect included, prints as SPHERE.
    switch (type) {
    case stTorus:
        return "TORUS";
    case stPlane:
        return "PLANE";
    case stCylinder:
        return "CYLINDER";
    default:
        return "SPHERE";
    }
}

std::string Size(int w, int h)
{
    return std::to_string(w) + " x " + std::to_string(h);
}

// Chunk types of a PNG file in order; empty for anything else. A truncated or
// lying chunk length ends the walk.
std::vector<std::string> PngChunks(const std::string& bytes)
{
    static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
    std::vector<std::string> chunks;
    // Bytes whose first eight differ from the signature, including a file shorter than eight
    // bytes, give no chunks. So only PNG files can get the colour-chunk problem.
    if (bytes.compare(0, 8, kSignature, 8) != 0)
        return chunks;
    // Each chunk is a 4-byte big-endian length, a 4-byte type, the data and a 4-byte CRC, so the
    // next chunk starts at at + 8 + length + 4. After the signature, an IHDR of length 13 puts the
    // next chunk at 8 + 8 + 13 + 4 = 33.
    std::size_t at = 8;
    while (at + 8 <= bytes.size()) {
        std::uint32_t length = 0;
        for (int i = 0; i < 4; ++i)
            length =
                length << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
        chunks.push_back(bytes.substr(at + 4, 4));
        // The loop condition keeps at + 8 <= size, so size - at - 8 cannot wrap. A chunk whose
        // length runs past the end still has its type recorded before the walk stops.
        if (chunks.back() == "IEND" || length > bytes.size() - at - 8)
            break;
        at += 8 + static_cast<std::size_t>(length) + 4;
    }
    return chunks;
}

bool IsPowerOfTwo(int n)
{
    // n & (n - 1) clears the lowest set bit and leaves 0 only when n has a single bit set. 64
    // passes; 96 leaves 64 and fails; 0 and negative numbers fail.
    return n > 0 && (n & (n - 1)) == 0;
}

QRgb Pixel(const QImage& image, int x, int yFromBottom)
{
    // y counts from the bottom, so y 0 is the image's last scan line. The scan line is read as
    // 32-bit QRgb words, so the image must be in a 32-bit format. The mask drops alpha, so only
    // RGB is compared.
    return reinterpret_cast<const QRgb*>(image.constScanLine(image.height() - 1 - yFromBottom))[x] &
        0xFFFFFF;
}

// The widest channel range along one image line.
int LineSpread(const QImage& image, int yFromBottom)
{
    // Example: pixels (10, 200, 0) and (14, 190, 0) spread 4 in red, 10 in green and 0 in blue, so
    // the line's spread is 10.
    std::array<int, 3> lo{255, 255, 255};
    std::array<int, 3> hi{0, 0, 0};
    for (int x = 0; x < image.width(); ++x) {
        const QRgb p = Pixel(image, x, yFromBottom);
        const std::array<int, 3> c{qRed(p), qGreen(p), qBlue(p)};
        for (int k = 0; k < 3; ++k) {
            lo[static_cast<std::size_t>(k)] =
                std::min(lo[static_cast<std::size_t>(k)], c[static_cast<std::size_t>(k)]);
            hi[static_cast<std::size_t>(k)] =
                std::max(hi[static_cast<std::size_t>(k)], c[static_cast<std::size_t>(k)]);
        }
    }
    int spread = 0;
    for (int k = 0; k < 3; ++k)
        spread =
            std::max(spread, hi[static_cast<std::size_t>(k)] - lo[static_cast<std::size_t>(k)]);
    return spread;
}

// The world stores no stitching in the map, so it is guessed from the seams. Tools
// that collapse a sphere's poles sloppily leave a few levels of spread in the pole
// lines, far below the rings between them: an eighth of the widest line tells them
// apart from a torus or cylinder, whose end lines are whole rings.
TStitchType DetectMapStitching(const QImage& image)
{
    const int w = image.width();
    const int h = image.height();
    // Any line whose first and last pixels differ means an open seam, so PLANE is decided before
    // the poles are examined.
    for (int y = 0; y < h; ++y)
        if (Pixel(image, 0, y) != Pixel(image, w - 1, y))
            return stPlane;
    int widest = 0;
    for (int y = 0; y < h; ++y)
        widest = std::max(widest, LineSpread(image, y));
    const int poleSpread = std::max(LineSpread(image, 0), LineSpread(image, h - 1));
    // Example with widest 200: a pole spread of 20 gives 160 <= 200, so SPHERE; a pole spread of
    // 30 gives 240, so not. An image whose every line is one colour has spread 0 and counts as a
    // SPHERE.
    if (poleSpread == 0 || poleSpread * 8 <= widest)
        return stSphere;
    // A bottom and top line equal pixel by pixel close the map as a TORUS; any difference leaves a
    // CYLINDER.
    for (int x = 0; x < w; ++x)
        if (Pixel(image, x, 0) != Pixel(image, x, h - 1))
            return stCylinder;
    return stTorus;
}

// Points across of a map size the editor reads (1024 faces at 2, 4, 8 or 16 pixels
// a face), with the pixels a face; false for any other size.
bool VertexBlocks(int width, int height, int& columns, int& rows, int& k)
{
    // For n points across, m = 1024 / (n - 1) + 1 points down, giving 33→33, 65→17, 129→9, 257→5,
    // 17→65, 9→129 and 5→257. So 64 x 64 pixels matches n 33, m 33, k 2, and 128 x 32 matches n
    // 65, m 17, k 2. Since width x height = 1024 k², at most one k fits a size, and the first
    // match is the only one.
    static constexpr std::array<int, 7> kColumns = {33, 65, 129, 257, 17, 9, 5};
    for (int n : kColumns) {
        const int m = 1024 / (n - 1) + 1;
        for (int scale : {2, 4, 8, 16}) {
            if (width == (n - 1) * scale && height == (m - 1) * scale) {
                columns = n;
                rows = m;
                k = scale;
                return true;
            }
        }
    }
    return false;
}

// Every sampled pixel must hold the colour that the editor reads for the vertex
// whose block covers it (its column c*k - 1, or 0, and its line r*k from the top,
// or the bottom line).
void CheckVertexBlocks(const QImage& image, TCheckReport& report)
{
    int n = 0;
    int m = 0;
    int k = 0;
    if (!VertexBlocks(image.width(), image.height(), n, m, k)) {
        report.Blocks = "none";
        return;
    }
    // Pixels round to the nearest block. With k 2, pixel column 5 gives block (5 + 1) / 2 = 3 and
    // vertex pixel x 5, while pixel 4 gives block 2 and vertex pixel x 3. The last column and line
    // are clamped to n - 1 and m - 1.
    const int half = k / 2;
    int off = 0;
    std::string first;
    for (const TLevelReport& level : report.Levels) {
        const TWorldSampling& s = level.Sampling;
        for (int i = 0; i < s.Rows; ++i) {
            for (int j = 0; j < s.Columns; ++j) {
                const TWorldPixel p = WorldPixelAt(s, report.Stitching, i, j);
                // WorldPixelAt counts Y from the bottom. It is turned into a line from the top to
                // match the vertex layout, and the vertex line is turned back with height - 1 -
                // vLine for Pixel.
                const int line = image.height() - 1 - p.Y;
                const int fromTop = std::min((line + half) / k, m - 1);
                const int column = std::min((p.X + half) / k, n - 1);
                const int vx = column == 0 ? 0 : column * k - 1;
                const int vLine = fromTop == m - 1 ? image.height() - 1 : fromTop * k;
                if (Pixel(image, p.X, p.Y) == Pixel(image, vx, image.height() - 1 - vLine))
                    continue;
                // Every level is counted, so a pixel sampled by several levels counts once per
                // level. Only the first off pixel is named in the message.
                if (off++ == 0)
                    first = std::string(WorldLodName(level.Lod)) + " pixel (" +
                        std::to_string(p.X) + ", " + std::to_string(p.Y) + ")";
            }
        }
    }
    // "off" gets no line of its own in the text report, because the off-vertex problem already
    // reports it.
    report.Blocks = off ? "off" : "ok";
    if (off)
        report.Problems.push_back({"off-vertex",
            std::to_string(off) +
                " sampled pixel(s) differ from the vertex whose block covers them, "
                "first at " +
                first + " counted from the bottom"});
}

void CheckPoles(const QImage& image, TCheckReport& report)
{
    if (report.Stitching != stSphere)
        return;
    // The reference is the pixel at width / 2, e.g. x 32 on a 64-wide map. y 0 is the bottom line.
    // Each line adds at most one problem, because of the break.
    const int middle = image.width() / 2;
    for (int y : {0, image.height() - 1}) {
        const QRgb pole = Pixel(image, middle, y);
        for (int x = 0; x < image.width(); ++x) {
            if (Pixel(image, x, y) != pole) {
                report.Problems.push_back({"pole-rows",
                    std::string(y == 0 ? "bottom" : "top") +
                        " line is not one colour: the world reads "
                        "only its middle pixel (x " +
                        std::to_string(middle) + "), an editor its first vertex"});
                break;
            }
        }
    }
}

TCheckReport CheckMap(const std::string& path, std::optional<TStitchType> stitching)
{
    TCheckReport report;
    report.File = path;
    RequireReadableFile(path);
    // The file is read once; the same bytes feed the picture decoder and the PNG chunk walk.
    const std::string bytes = ReadWholeFile(path);
    TVCLBitmapEx picture;
    if (!picture.LoadFromBytes(path, bytes))
        throw TScError(
            "cannot read \"" + path + "\": not a picture file (.png .tga .bmp .jpg .jpeg)");
    if (picture.Empty())
        throw TScError("cannot read \"" + path + "\": the picture is empty");
    const QImage& image = picture.Image;
    const std::string ext = UpperExt(path);
    // Format is the extension without its dot, in lower case, and empty for a file without one.
    report.Format =
        ext.size() > 1 ? QString::fromStdString(ext.substr(1)).toLower().toStdString() : "";
    report.Width = image.width();
    report.Height = image.height();
    report.StitchingDetected = !stitching;
    report.Stitching = stitching ? *stitching : DetectMapStitching(image);

    TADbl3D high;
    // High comes first, so high holds its grid before the other levels are compared with it.
    // Inserting each level at the front leaves Levels ordered Lowest, Low, Medium, High.
    for (TWorldLod lod : {TWorldLod::High, TWorldLod::Medium, TWorldLod::Low, TWorldLod::Lowest}) {
        TLevelReport level;
        level.Lod = lod;
        level.Sampling = WorldSampling(image.width(), image.height(), WorldLodSides(lod));
        const TADbl3D grid = WorldGridFromImage(image, report.Stitching, level.Sampling);
        if (lod == TWorldLod::High)
            high = grid;
        else
            level.Distance = LargestLodDistance(high, grid) * kWorldUnitsPerCoord;
        report.Levels.insert(report.Levels.begin(), level);
    }

    // CheckVertexBlocks reads report.Levels and report.Stitching, so it must come after the loop
    // above.
    CheckVertexBlocks(image, report);
    CheckPoles(image, report);
    std::string colourChunks;
    // Matching chunk types are joined with ", " in file order, once per occurrence.
    for (const std::string& chunk : PngChunks(bytes))
        if (chunk == "gAMA" || chunk == "cHRM" || chunk == "sRGB" || chunk == "iCCP")
            colourChunks += (colourChunks.empty() ? "" : ", ") + chunk;
    if (!colourChunks.empty())
        report.Problems.push_back({"colour-chunk",
            "PNG colour chunk(s) " + colourChunks +
                ": the viewer colour-corrects the coordinates"});
    if (!IsPowerOfTwo(image.width()) || !IsPowerOfTwo(image.height()))
        report.Problems.push_back({"not-power-of-two",
            Size(image.width(), image.height()) +
                " pixels: the world's upload rescales a side "
                "that is not a power of two"});
    // The lossy test goes by the extension only.
    if (ext == ".JPG" || ext == ".JPEG")
        report.Problems.push_back({"lossy", "JPEG is lossy: its artefacts move the vertices"});
    return report;
}

QJsonArray IntArray(const std::vector<int>& values)
{
    QJsonArray a;
    for (int v : values)
        a.append(v);
    return a;
}

QJsonObject ReportJson(const TCheckReport& r)
{
    QJsonArray levels;
    for (const TLevelReport& l : r.Levels)
        levels.append(QJsonObject{{"level", WorldLodName(l.Lod)}, {"sides", l.Sampling.Sides},
            {"rows", l.Sampling.Rows}, {"columns", l.Sampling.Columns},
            {"x", IntArray(l.Sampling.X)}, {"y", IntArray(l.Sampling.Y)},
            {"largest_distance", l.Distance}});
    QJsonArray problems;
    for (const TProblem& p : r.Problems)
        problems.append(QJsonObject{{"code", QString::fromStdString(p.Code)},
            {"message", QString::fromStdString(p.Message)}});
    // QJsonObject keeps its keys sorted, so the printed key order is alphabetical rather than the
    // order written here.
    return QJsonObject{{"file", QString::fromStdString(r.File)},
        {"format", QString::fromStdString(r.Format)}, {"width", r.Width}, {"height", r.Height},
        {"stitching", StitchName(r.Stitching)}, {"stitching_detected", r.StitchingDetected},
        {"vertex_blocks", QString::fromStdString(r.Blocks)}, {"problems", problems},
        {"levels", levels}};
}

std::string Positions(const std::vector<int>& values)
{
    std::string s;
    // Each value gets a leading space: {0, 2, 4} gives " 0 2 4", printed after "x" or "y".
    for (int v : values)
        s += " " + std::to_string(v);
    return s;
}

std::string ReportText(const TCheckReport& r)
{
    std::string s = r.File + ": " + Size(r.Width, r.Height) + " pixels, " + r.Format + ", " +
        StitchName(r.Stitching) + (r.StitchingDetected ? " (by the seams)" : "") + "\n";
    for (const TLevelReport& l : r.Levels) {
        // Rows come first, matching the help text's rows x columns, and the distance is printed
        // with four decimals.
        s += "  " + std::string(WorldLodName(l.Lod)) + ": " +
            Size(l.Sampling.Rows, l.Sampling.Columns) + " points, largest distance " +
            FormatFixed(l.Distance, 4) + "\n";
        s += "    x" + Positions(l.Sampling.X) + "\n";
        s += "    y" + Positions(l.Sampling.Y) + "\n";
    }
    if (r.Blocks == "ok")
        s += "  vertex blocks: every sampled pixel lies inside its vertex's block\n";
    else if (r.Blocks == "none")
        s += "  vertex blocks: none (not 1024 faces at 2, 4, 8 or 16 pixels a face)\n";
    if (r.Problems.empty())
        s += "  no problems\n";
    for (const TProblem& p : r.Problems)
        s += "  problem " + p.Code + ": " + p.Message + "\n";
    return s;
}

} // namespace

int RunCheck(const TCliArgs& args)
{
    const auto& files = args.Positional();
    if (files.empty())
        throw TCliUsageError("expected at least one FILE");
    std::optional<TStitchType> stitching;
    if (const auto v = args.Value("--stitch")) {
        // This accepts the same spellings as ParseStitchArg with auto. Here, though, "auto" leaves
        // stitching empty, so CheckMap detects the type per file instead of receiving
        // stAutoDetect.
        const QString t = QString::fromStdString(*v).toLower();
        if (t == u"sphere")
            stitching = stSphere;
        else if (t == u"torus")
            stitching = stTorus;
        else if (t == u"plane")
            stitching = stPlane;
        else if (t == u"cylinder")
            stitching = stCylinder;
        else if (t != u"auto")
            throw TCliUsageError(
                "unknown stitching type \"" + *v + "\" (sphere, torus, plane, cylinder, auto)");
    }
    const bool json = args.Has("--json");
    bool allRead = true;
    bool changed = false;
    std::vector<QJsonObject> entries;
    std::string text;
    for (const std::string& path : files) {
        // A TScError ends only this file's check. It is printed at once and sets allRead false; in
        // JSON mode an entry with "file" and "error" takes the file's place.
        try {
            const TCheckReport report = CheckMap(path, stitching);
            // Any problem in any read file counts as a shape change for the exit status.
            changed = changed || !report.Problems.empty();
            if (json)
                entries.push_back(ReportJson(report));
            else
                text += ReportText(report);
        } catch (const TScError& e) {
            allRead = false;
            PrintError(e.what());
            if (json)
                entries.push_back(
                    QJsonObject{{"file", QString::fromStdString(path)}, {"error", e.what()}});
        }
    }
    // One compact object a line, as "info --json" prints its entries.
    if (json) {
        // Each entry goes on its own line, indented by two spaces, with commas between entries.
        // Two files give "[\n  {...},\n  {...}\n]\n".
        text = "[";
        for (std::size_t i = 0; i < entries.size(); ++i)
            text += (i ? ",\n  " : "\n  ") +
                QJsonDocument(entries[i]).toJson(QJsonDocument::Compact).toStdString();
        text += entries.empty() ? "]\n" : "\n]\n";
    }
    // All reports go out in one write after every file is done, so error messages printed during
    // the loop appear before any report.
    std::fwrite(text.data(), 1, text.size(), stdout);
    // An unreadable file takes precedence: the status is kExitFailure even when other files would
    // give kExitShapeChanged. kExitOk is returned only when every file was read and none had a
    // problem.
    if (!allRead)
        return kExitFailure;
    return changed ? kExitShapeChanged : kExitOk;
}
