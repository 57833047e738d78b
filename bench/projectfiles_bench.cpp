// Timing of the project XML file: a project of 32 objects, each on its own 33 x 33
// prim, saved and loaded, beside the formatting and the parsing of the same numbers
// alone (the floor any text format of these numbers has to pay); and the round trip
// of the largest project at "Max Objects": 32 objects, each on its own prim of the
// largest grid.
#include "bench/BenchGuiMain.h"
#include "bench/BenchProject.h"
#include "core/uFileUtil.h"
#include "core/uNumText.h"
#include "project/uScProjectXml.h"
#include "sculptfiles/uScObjectXml.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct TBenchProject {
    TBenchProject()
    {
        AddBenchObjects(Prims, Project);
        Project.RecomputeAll();
        File = Dir.filePath("project.xml").toStdString();
    }
    QTemporaryDir Dir;
    std::string File;
    TScPrims Prims;
    TScObjects Project{Prims, true};
};

// Every number the project file holds, in file order: the grid points, then per
// object position, scale, rotation, texture offset and repeats.
std::vector<double> ProjectNumbers(const TScObjects& project)
{
    std::vector<double> numbers;
    for (int i = 0; i < project.Prims().Count(); ++i)
        for (const auto& row : project.Prims()[i].Grid)
            for (const TDbl3D& p : row)
                numbers.insert(numbers.end(), p.begin(), p.end());
    for (int i = 0; i < project.Count(); ++i) {
        const TScObject& o = project[i];
        numbers.insert(numbers.end(), o.Position.begin(), o.Position.end());
        numbers.insert(numbers.end(), o.Scale.begin(), o.Scale.end());
        const TDbl3D e = QuatToEulerDeg(o.Rotation);
        numbers.insert(numbers.end(), e.begin(), e.end());
        numbers.insert(numbers.end(),
            {o.Texture.OffsetU, o.Texture.OffsetV, o.Texture.RepeatU, o.Texture.RepeatV});
    }
    return numbers;
}

std::string FormatNumbers(const std::vector<double>& numbers)
{
    std::string out;
    out.reserve(numbers.size() * 12);
    for (double v : numbers) {
        AppendFixed(out, v, 8);
        out += ' ';
    }
    return out;
}

void BM_SaveXmlProject(benchmark::State& state)
{
    TBenchProject p;
    for (auto _ : state)
        SaveXmlProject(p.Project, p.File);
    state.counters["bytes"] = static_cast<double>(ReadWholeFile(p.File).size());
}
BENCHMARK(BM_SaveXmlProject)->Unit(benchmark::kMillisecond);

void BM_FormatNumbersOnly(benchmark::State& state)
{
    TBenchProject p;
    const std::vector<double> numbers = ProjectNumbers(p.Project);
    for (auto _ : state) {
        std::string text = FormatNumbers(numbers);
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["numbers"] = static_cast<double>(numbers.size());
}
BENCHMARK(BM_FormatNumbersOnly)->Unit(benchmark::kMillisecond);

void BM_LoadXmlProject(benchmark::State& state)
{
    TBenchProject p;
    SaveXmlProject(p.Project, p.File);
    TScPrims prims;
    TScObjects loaded(prims, true);
    for (auto _ : state)
        LoadXmlProject(loaded, p.File);
    if (loaded.Count() != kObjects)
        state.SkipWithError("the project did not load");
}
BENCHMARK(BM_LoadXmlProject)->Unit(benchmark::kMillisecond);

// The floor under BM_LoadXmlProject, in the same run: reading the file, its XML
// tree and the parsing of every vertex text it holds, which no reader can skip.
void BM_LoadFloor(benchmark::State& state)
{
    TBenchProject p;
    SaveXmlProject(p.Project, p.File);
    long long values = 0;
    for (auto _ : state) {
        const std::string bytes = ReadWholeFile(p.File);
        pugi::xml_document doc;
        doc.load_buffer(bytes.data(), bytes.size());
        double sum = 0;
        values = 0;
        for (pugi::xml_node prim :
            doc.document_element().child("sculpted_prims").children("sculpted_prim"))
            for (pugi::xml_node value : prim.child("vertex").children("value")) {
                sum += ParseTriple(value.child_value())[1];
                ++values;
            }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["values"] = static_cast<double>(values);
}
BENCHMARK(BM_LoadFloor)->Unit(benchmark::kMillisecond);

// Splitting the numbers' text at blanks and parsing every number.
void BM_ParseNumbersOnly(benchmark::State& state)
{
    TBenchProject p;
    const std::string text = FormatNumbers(ProjectNumbers(p.Project));
    for (auto _ : state) {
        double sum = 0;
        std::string_view rest = text;
        while (!rest.empty()) {
            const auto blank = rest.find(' ');
            double v = 0;
            ParseDouble(rest.substr(0, blank), v);
            sum += v;
            rest.remove_prefix(blank == std::string_view::npos ? rest.size() : blank + 1);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ParseNumbersOnly)->Unit(benchmark::kMillisecond);

// The parts of a load that are not number parsing, for comparison: building the
// XML tree of the same file, and recomputing the objects' geometry (a load does it
// when each object is made and once more at the end).
void BM_XmlTreeOnly(benchmark::State& state)
{
    TBenchProject p;
    SaveXmlProject(p.Project, p.File);
    const std::string bytes = ReadWholeFile(p.File);
    for (auto _ : state) {
        pugi::xml_document doc;
        benchmark::DoNotOptimize(doc.load_buffer(bytes.data(), bytes.size()).status);
    }
}
BENCHMARK(BM_XmlTreeOnly)->Unit(benchmark::kMillisecond);

// The shared vertex-text parser on the same points, one text per point as the
// tree hands them over.
void BM_ParseTripleOnly(benchmark::State& state)
{
    TBenchProject p;
    std::vector<std::string> texts;
    for (int i = 0; i < p.Prims.Count(); ++i)
        for (const auto& row : p.Prims[i].Grid)
            for (const TDbl3D& v : row)
                texts.push_back(
                    FormatFixed(v[0], 8) + " " + FormatFixed(v[1], 8) + " " + FormatFixed(v[2], 8));
    for (auto _ : state) {
        double sum = 0;
        for (const std::string& t : texts)
            sum += ParseTriple(t.c_str())[1];
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ParseTripleOnly)->Unit(benchmark::kMillisecond);

// Peak resident memory of the process so far, in MiB (VmHWM).
double PeakRssMiB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            double kib = 0;
            status >> kib;
            return kib / 1024.0;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

// A sphere-like grid of side x side points, different for each seed.
TADbl3D LargeGrid(int side, int seed)
{
    TADbl3D g;
    NewGrid(g, side, side);
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            const double u = 2 * M_PI * c / (side - 1), v = M_PI * r / (side - 1);
            g[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = {
                0.9 * std::sin(v) * std::cos(u), 0.9 * std::sin(v) * std::sin(u),
                0.9 * std::cos(v) + 0.001 * seed};
        }
    return g;
}

// Saves and reopens the largest project "Max Objects" allows: kMaxObjectsSetting
// objects, each on its own prim of kMaxGridSide x kMaxGridSide, with the default
// limits. One iteration is a save and a load; their times are counted apart.
void BM_RoundTripLargestProject(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::string file = dir.filePath("largest.xml").toStdString();
    TScPrims prims;
    TScObjects project(prims, true);
    Settings.MaxObjects = 0;
    for (int i = 0; i < kMaxObjectsSetting; ++i) {
        const std::string name = "large" + std::to_string(i) + ".tga";
        prims.AddLoaded(name, stSphere, LargeGrid(kMaxGridSide, i));
        TScObject* obj = project.AddObject("", name, prims.FindByName(name), stSphere);
        obj->Position = {0.5 * i, 0.1 * i, 0};
        obj->SetRotation(QuatFromEulerDeg({3.0 * i, 5.0 * i, 7.0 * i}));
    }
    project.RecomputeAll();

    using TClock = std::chrono::steady_clock;
    double saveSeconds = 0, loadSeconds = 0;
    TScPrims loadedPrims;
    TScObjects loaded(loadedPrims, true);
    for (auto _ : state) {
        const auto t0 = TClock::now();
        const TScWriteResult saved = SaveXmlProject(project, file);
        const auto t1 = TClock::now();
        const TScReadResult read = LoadXmlProject(loaded, file);
        const auto t2 = TClock::now();
        if (!saved.Ok() || !read.Read) {
            state.SkipWithError((saved.Error + read.Reason).c_str());
            return;
        }
        saveSeconds += std::chrono::duration<double>(t1 - t0).count();
        loadSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    // The file keeps eight decimals.
    double largestError = 0;
    for (int i = 0; i < loaded.Count() && i < project.Count(); ++i) {
        const TADbl3D& a = loaded[i].Prim().Grid;
        const TADbl3D& b = project[i].Prim().Grid;
        for (std::size_t r = 0; r < a.size() && r < b.size(); ++r)
            for (std::size_t c = 0; c < a[r].size() && c < b[r].size(); ++c)
                for (int k = 0; k < 3; ++k)
                    largestError = std::max(largestError, std::abs(a[r][c][k] - b[r][c][k]));
    }
    if (loaded.Count() != kMaxObjectsSetting || loadedPrims.Count() != kMaxObjectsSetting ||
        largestError > 5.000001e-9) {
        state.SkipWithError("the project did not come back whole");
        return;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["save_s"] = saveSeconds / n;
    state.counters["load_s"] = loadSeconds / n;
    state.counters["file_MB"] =
        static_cast<double>(ReadWholeFile(file, kMaxProjectXmlSize).size()) / 1e6;
    state.counters["limit_MB"] = static_cast<double>(kMaxProjectXmlSize) / 1e6;
    state.counters["peak_rss_MiB"] = PeakRssMiB();
}
// Two iterations: each takes seconds. The peak memory is the process's so far; run it
// alone (--benchmark_filter=RoundTrip) to see its own.
BENCHMARK(BM_RoundTripLargestProject)->Unit(benchmark::kSecond)->Iterations(2);

void BM_RecomputeAll(benchmark::State& state)
{
    TBenchProject p;
    for (auto _ : state)
        p.Project.RecomputeAll();
}
BENCHMARK(BM_RecomputeAll)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksInGuiApplication(argc, argv);
}
