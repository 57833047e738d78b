// Reading and writing sculpt grids as TGA, PNG and object XML, next to the cost of
// the codecs alone (picture load/save; pugixml parse plus number conversion).
#include "core/uFileUtil.h"
#include "sculptfiles/uScFileIO.h"
#include "sculptfiles/uScObjectXml.h"
#include "sculptfiles/uVCLBitmapEx.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace {

struct TGridSize {
    int Width, Height;
    const char* Label;
};
// The benchmarks' argument indexes this table, and only Arg(0) and Arg(1) are registered.
constexpr TGridSize kSizes[] = {{33, 33, "33x33"}, {257, 5, "257x5"}};

// Fills height rows of width points, indexed row then column, from sines and cosines of row and
// column; every coordinate lies within ±0.9.
TADbl3D MakeGrid(int width, int height)
{
    TADbl3D g;
    NewGrid(g, width, height);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            g[r][c] = {0.9 * std::cos(c * 0.196) * std::sin(r * 0.098 + 0.1),
                0.9 * std::sin(c * 0.196), 0.9 * std::cos(r * 0.098)};
    return g;
}

const std::string& Folder()
{
    // Function statics: the folder is made on first use and removed at exit, after every
    // benchmark, and the path ends in a slash so names can be appended.
    static QTemporaryDir dir(QDir::tempPath() + "/sculptfiles_bench-XXXXXX");
    static const std::string path = dir.path().toStdString() + "/";
    return path;
}

std::string FileFor(const TGridSize& s, const char* ext)
{
    // Size 33x33 with ".png" gives the folder plus "33x33.png"; the save, load and codec
    // benchmarks of one size and extension share this file.
    return Folder() + s.Label + ext;
}

// Writing the same name again and again must replace the file, not number it.
std::string SaveMap(const std::string& name, const TADbl3D& grid)
{
    // Every picture benchmark writes its grid through this one call, so each times the same
    // picture.
    return SaveSculptImage(name, grid, kDefaultTgaSize, true);
}

void BM_SaveSculptImage(benchmark::State& state, const char* ext)
{
    const TGridSize& s = kSizes[state.range(0)];
    const TADbl3D grid = MakeGrid(s.Width, s.Height);
    const std::string name = FileFor(s, ext);
    for (auto _ : state)
        benchmark::DoNotOptimize(SaveMap(name, grid));
    state.SetLabel(s.Label);
}

void BM_LoadSculptImage(benchmark::State& state, const char* ext)
{
    const TGridSize& s = kSizes[state.range(0)];
    const std::string name = FileFor(s, ext);
    // Written before the loop so each load reads a file of this size; the grid is reused across
    // passes.
    SaveMap(name, MakeGrid(s.Width, s.Height));
    TADbl3D grid;
    for (auto _ : state) {
        // A fresh stAutoDetect each pass, so every load asks for detection anew.
        TStitchType st = stAutoDetect;
        LoadSculptImage(name, st, grid);
        benchmark::DoNotOptimize(grid.data());
    }
    state.SetLabel(s.Label);
}

// The picture codec alone on the same file: what LoadSculptImage costs beyond it is ours.
void BM_PictureLoad(benchmark::State& state, const char* ext)
{
    const TGridSize& s = kSizes[state.range(0)];
    const std::string name = FileFor(s, ext);
    SaveMap(name, MakeGrid(s.Width, s.Height));
    for (auto _ : state) {
        // Made inside the loop, so building the picture counts with each load.
        TVCLBitmapEx picture;
        picture.LoadFromFile(name);
        benchmark::DoNotOptimize(picture.Image.constBits());
    }
    state.SetLabel(s.Label);
}

void BM_PictureSave(benchmark::State& state, const char* ext)
{
    const TGridSize& s = kSizes[state.range(0)];
    // The very picture SaveSculptImage paints, saved again by the codec alone.
    const std::string source = FileFor(s, ext);
    SaveMap(source, MakeGrid(s.Width, s.Height));
    // A name of its own, so the codec's writes never replace the file it loaded.
    const std::string name = Folder() + "plain-" + s.Label + ext;
    TVCLBitmapEx picture;
    picture.LoadFromFile(source);
    // These fields are set before the loop so each pass times only SaveToFile.
    picture.AlphaDefined = false;
    picture.TgaAuthor = "ROSKA PROJECT Ver.3.0";
    picture.PngAuthor = "ROSKA PROJECT";
    for (auto _ : state)
        picture.SaveToFile(name);
    state.SetLabel(s.Label);
}

void BM_WriteObjectXml(benchmark::State& state)
{
    const TGridSize& s = kSizes[state.range(0)];
    const TADbl3D grid = MakeGrid(s.Width, s.Height);
    const std::string name = FileFor(s, ".xml");
    for (auto _ : state)
        WriteObjectXml(name, stSphere, grid);
    state.SetLabel(s.Label);
}

void BM_ObjectXmlText(benchmark::State& state)
{
    const TGridSize& s = kSizes[state.range(0)];
    const TADbl3D grid = MakeGrid(s.Width, s.Height);
    // Builds the text in memory; against BM_WriteObjectXml the difference is the file write.
    for (auto _ : state)
        benchmark::DoNotOptimize(ObjectXmlText(stSphere, grid));
    state.SetLabel(s.Label);
}

void BM_ReadObjectXml(benchmark::State& state)
{
    const TGridSize& s = kSizes[state.range(0)];
    const std::string name = FileFor(s, ".xml");
    WriteObjectXml(name, stSphere, MakeGrid(s.Width, s.Height));
    TADbl3D grid;
    for (auto _ : state) {
        TStitchType st = stAutoDetect;
        ReadObjectXml(name, st, grid);
        benchmark::DoNotOptimize(grid.data());
    }
    state.SetLabel(s.Label);
}

void BM_ReadObjectXmlData(benchmark::State& state)
{
    const TGridSize& s = kSizes[state.range(0)];
    const std::string text = ObjectXmlText(stSphere, MakeGrid(s.Width, s.Height));
    TADbl3D grid;
    for (auto _ : state) {
        TStitchType st = stAutoDetect;
        // Parses the text from memory; against BM_ReadObjectXml the difference is the file read.
        ReadObjectXmlData(text, st, grid);
        benchmark::DoNotOptimize(grid.data());
    }
    state.SetLabel(s.Label);
}

// The floor for reading object XML: the same parse and the same number conversions
// (two integer attributes and three doubles per value), with nothing else.
void BM_PugixmlParseAndConvert(benchmark::State& state)
{
    const TGridSize& s = kSizes[state.range(0)];
    const std::string text = ObjectXmlText(stSphere, MakeGrid(s.Width, s.Height));
    for (auto _ : state) {
        pugi::xml_document doc;
        doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto);
        double sum = 0;
        for (pugi::xml_node v : doc.document_element().child("vertex").children("value")) {
            const char* left = v.attribute("left").value();
            const char* top = v.attribute("top").value();
            int c = 0, r = 0;
            // from_chars leaves c and r at 0 on text that is not a number, and the results are not
            // checked.
            std::from_chars(left, left + std::strlen(left), c);
            std::from_chars(top, top + std::strlen(top), r);
            const char* p = v.child_value();
            const char* end = p + std::strlen(p);
            for (int k = 0; k < 3; ++k) {
                double d = 0;
                // On success ptr moves past the number; on failure it stays at p and d stays 0, so
                // "0.1 0.2 0.3" yields three numbers with the blanks between them skipped.
                p = std::from_chars(p, end, d).ptr;
                while (p < end && *p == ' ')
                    ++p;
                sum += d;
            }
            // Adding the column and row keeps their conversions from being optimised away with the
            // unused values.
            sum += c + r;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetLabel(s.Label);
}

} // namespace

// The second argument is the extension; tga or png goes into the benchmark name.
BENCHMARK_CAPTURE(BM_SaveSculptImage, tga, ".tga")->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(BM_PictureSave, tga, ".tga")->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(BM_LoadSculptImage, tga, ".tga")->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(BM_PictureLoad, tga, ".tga")->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(BM_SaveSculptImage, png, ".png")->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(BM_PictureSave, png, ".png")->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(BM_LoadSculptImage, png, ".png")->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(BM_PictureLoad, png, ".png")->Arg(0)->Arg(1);
BENCHMARK(BM_WriteObjectXml)->Arg(0)->Arg(1);
BENCHMARK(BM_ObjectXmlText)->Arg(0)->Arg(1);
BENCHMARK(BM_ReadObjectXml)->Arg(0)->Arg(1);
BENCHMARK(BM_ReadObjectXmlData)->Arg(0)->Arg(1);
BENCHMARK(BM_PugixmlParseAndConvert)->Arg(0)->Arg(1);

BENCHMARK_MAIN();
