// The whole COLLADA export of a 32-object project with "Save LOD" and "Save Cube
// Phisics" on (five documents), against only formatting and writing the numbers
// those documents hold: how much the meshes, ids and document structure add.
#include "core/uFileUtil.h"
#include "core/uSettings.h"
#include "export/uScCollada.h"
#include "project/uScObjects.h"
#include "sculptfiles/uScPrimitives.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// 32 objects on 33 x 33 grids of every stitching type, spread out and turned; every
// third one not archived, every fourth one textured.
struct TBenchProject {
    TBenchProject()
    {
        Settings.MaxObjects = 0;
        const TStitchType types[] = {stSphere, stTorus, stPlane, stCylinder};
        for (int i = 0; i < 32; ++i) {
            TStitchType st = types[i % 4];
            TADbl3D grid;
            MakePrimitive("32x32", st, grid);
            // Every object its own prim, as sculpt maps of a real build would be.
            for (auto& row : grid)
                for (TDbl3D& p : row)
                    p[2] *= 1.0 - 0.01 * i;
            const std::string name = "prim" + std::to_string(i) + ".tga";
            Prims.AddLoaded(name, st, grid);
            TScObject* obj = Project.AddObject("", name, Prims.FindByName(name), st);
            obj->Archived = i % 3 != 0;
            obj->Position = {0.7 * (i % 8), 0.9 * (i / 8), 0.1 * i};
            obj->Scale = {1.0 + 0.05 * i, 1.0, 0.8};
            obj->SetRotation(QuatFromEulerDeg({5.0 * i, 0.0, 10.0 * i}));
            if (i % 4 == 1)
                obj->Texture.TextureFile = "/textures/wood" + std::to_string(i % 3) + ".png";
            obj->Recompute();
        }
    }
    TScPrims Prims;
    TScObjects Project{Prims, false};
};

TBenchProject& BenchProject()
{
    static const auto project = std::make_unique<TBenchProject>();
    return *project;
}

void ExportSettings()
{
    Settings.SaveLOD = true;
    Settings.SaveCubePhisics = true;
    Settings.FileOverWrite = true; // the same five names every round
    Settings.HardAngle = 75.0;
    Settings.OptimizeMesh = 1;
    Settings.Scale = 1.0;
}

void BM_ExportCollada(benchmark::State& state)
{
    ExportSettings();
    TBenchProject& bench = BenchProject();
    QTemporaryDir dir;
    const std::string file = QDir(dir.path()).filePath("model.dae").toStdString();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto files = ExportCollada(bench.Project, file, ColladaOptionsFrom(Settings)).Written;
        benchmark::DoNotOptimize(files.data());
        if (bytes == 0)
            for (const std::string& f : files)
                bytes += ReadWholeFile(f).size();
    }
    state.counters["files"] = 5;
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ExportCollada)->Unit(benchmark::kMillisecond);

// One written document cut into the text around its number lists and the lists
// themselves (float_array contents as numbers, triangle lists as indices).
struct TDocumentParts {
    std::vector<std::string> Text; // Text[k] precedes list k; the last one ends the file
    std::vector<std::vector<double>> Floats;
    std::vector<std::vector<long long>> Indices;
    std::vector<bool> IsFloat;
};

TDocumentParts SplitDocument(const std::string& doc)
{
    TDocumentParts parts;
    std::size_t at = 0;
    for (;;) {
        const std::size_t fa = doc.find("<float_array", at);
        const std::size_t p = doc.find("<p>", at);
        const std::size_t open = std::min(fa, p);
        if (open == std::string::npos)
            break;
        const bool isFloat = open == fa;
        const std::size_t start = doc.find('>', open) + 1;
        const std::size_t end = doc.find('<', start);
        parts.Text.push_back(doc.substr(at, start - at));
        parts.IsFloat.push_back(isFloat);
        parts.Floats.emplace_back();
        parts.Indices.emplace_back();
        const char* s = doc.data() + start;
        const char* e = doc.data() + end;
        while (s < e) {
            while (s < e && *s == ' ')
                ++s;
            if (s == e)
                break;
            if (isFloat) {
                double v = 0;
                s = std::from_chars(s, e, v).ptr;
                parts.Floats.back().push_back(v);
            } else {
                long long v = 0;
                s = std::from_chars(s, e, v).ptr;
                parts.Indices.back().push_back(v);
            }
        }
        at = end;
    }
    parts.Text.push_back(doc.substr(at));
    return parts;
}

// The floor an export cannot go below: the same numbers formatted the same way
// between the same surrounding text, written to the same five files.
void BM_FormatAndWriteOnly(benchmark::State& state)
{
    ExportSettings();
    TBenchProject& bench = BenchProject();
    QTemporaryDir dir;
    const std::string file = QDir(dir.path()).filePath("model.dae").toStdString();
    const auto files = ExportCollada(bench.Project, file, ColladaOptionsFrom(Settings)).Written;
    std::vector<TDocumentParts> docs;
    std::size_t bytes = 0, numbers = 0;
    for (const std::string& f : files) {
        const std::string text = ReadWholeFile(f);
        bytes += text.size();
        docs.push_back(SplitDocument(text));
        for (std::size_t k = 0; k < docs.back().Floats.size(); ++k)
            numbers += docs.back().Floats[k].size() + docs.back().Indices[k].size();
    }
    for (auto _ : state) {
        for (std::size_t d = 0; d < docs.size(); ++d) {
            const TDocumentParts& parts = docs[d];
            std::string out;
            for (std::size_t k = 0; k < parts.IsFloat.size(); ++k) {
                out += parts.Text[k];
                if (parts.IsFloat[k])
                    for (const double v : parts.Floats[k])
                        AppendNumber5(out, v);
                else
                    for (const long long v : parts.Indices[k])
                        AppendIndex(out, v);
            }
            out += parts.Text.back();
            WriteFileAtomically(files[d], out);
        }
    }
    state.counters["numbers"] = static_cast<double>(numbers);
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_FormatAndWriteOnly)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
