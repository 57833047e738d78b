// Lanczos-3 resampling of the picture class's resizer on three texture-sized
// cases, one thread and automatic threads, then Pillow's Image.resize(LANCZOS)
// on the same cases (bench/pillow_resize.py with Debian's python3-pil) and the
// speed-up over it.
#include "sculptfiles/uVCLProc.h"

#include <QImage>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Key joins the source and target sizes into one text, which names the case both in the benchmark
// names and on the Pillow script's command line, so the two sides' figures are matched by it;
// {2048, 2048, 1024, 1024} gives "2048x2048_to_1024x1024".
struct TCase {
    int SrcW, SrcH, DstW, DstH;
    std::string Key() const
    {
        return std::to_string(SrcW) + "x" + std::to_string(SrcH) + "_to_" + std::to_string(DstW) +
            "x" + std::to_string(DstH);
    }
};

// A halving of a 2048 square, an enlargement of 1000 x 750 to a 1024 square that also changes the
// aspect, and a quartering of a 1024 square.
const TCase kCases[] = {{2048, 2048, 1024, 1024}, {1000, 750, 1024, 1024}, {1024, 1024, 256, 256}};

QImage RandomPicture(int width, int height)
{
    QImage img(width, height, QImage::Format_ARGB32);
    // A fixed seed, so every run resizes the same pixels; each 32-bit word fills one ARGB32 pixel,
    // alpha included, so the alpha channel is random too.
    std::mt19937 rng(12345);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(img.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = rng();
    }
    return img;
}

std::string BenchName(const TCase& c, int threads)
{
    // Threads 0 is the automatic setting and prints as "auto", so case 0 on one thread gives
    // "resize_lanczos3/2048x2048_to_1024x1024/threads:1"; PrintComparison rebuilds these names to
    // look up BestMs.
    return "resize_lanczos3/" + c.Key() +
        "/threads:" + (threads == 0 ? std::string("auto") : std::to_string(threads));
}

double Minimum(const std::vector<double>& v)
{
    // Given to ComputeStatistics as the "min" statistic: the fastest repetition, or 0 for an empty
    // list, so end() is never dereferenced.
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

// Console output as usual, plus the best repetition of every benchmark for the
// comparison table.
class TRecordingReporter : public benchmark::ConsoleReporter {
public:
    explicit TRecordingReporter(OutputOptions options) : ConsoleReporter(options) { }

    // Keyed by run_name.function_name, which PrintComparison looks up by the name BenchName built
    // at registration.
    std::map<std::string, double> BestMs;

    void ReportRuns(const std::vector<Run>& reports) override
    {
        ConsoleReporter::ReportRuns(reports);
        // Only the "min" aggregate from main's ComputeStatistics is kept, and only from runs
        // without error; GetAdjustedRealTime gives it in the benchmark's unit, milliseconds here.
        for (const Run& run : reports)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min" &&
                !run.error_occurred)
                BestMs[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
};

struct TPillowFigure {
    double BestMs = 0.0;
    double MedianMs = 0.0;
};

// Runs the Pillow timing script on the given cases and parses its
// "PILLOW <case> <best> <median> <runs>" lines.
std::map<std::string, TPillowFigure> RunPillow(
    const std::vector<std::string>& keys, std::string& version)
{
    // Every failure returns this map empty, which makes PrintComparison print nothing more.
    std::map<std::string, TPillowFigure> out;
    // __FILE__ is the source path as the compiler saw it, so the script is looked for beside this
    // source file.
    const std::filesystem::path script =
        std::filesystem::path(__FILE__).parent_path() / "pillow_resize.py";
    if (!std::filesystem::exists(script)) {
        std::printf("Pillow comparison skipped: %s not found\n", script.string().c_str());
        return out;
    }
    // Single quotes keep a script path with blanks as one argument; the keys hold only digits, "x"
    // and "_".
    std::string command = "/usr/bin/python3 '" + script.string() + "'";
    for (const std::string& key : keys)
        command += " " + key;
    // Standard error goes down the same pipe; its lines lack the PILLOW tag and are skipped below.
    command += " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        std::printf("Pillow comparison skipped: cannot run /usr/bin/python3\n");
        return out;
    }
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        std::istringstream in(line);
        std::string tag, key;
        in >> tag >> key;
        if (tag != "PILLOW")
            continue;
        // getline keeps the blank after the key, so the version text starts with a space, which
        // the header's "Pillow%s" relies on.
        if (key == "version" || key == "unavailable:") {
            std::getline(in, version);
            if (key == "unavailable:")
                std::printf("Pillow comparison skipped: %s\n", version.c_str());
            continue;
        }
        TPillowFigure f;
        // A line whose two figures do not parse is dropped; the run count after them is not read.
        if (in >> f.BestMs >> f.MedianMs)
            out[key] = f;
    }
    pclose(pipe);
    return out;
}

void PrintComparison(const TRecordingReporter& reporter)
{
    std::vector<std::string> keys;
    // Only cases with at least one figure of ours are sent to the script, so a filtered run does
    // not time Pillow on cases it skipped.
    for (const TCase& c : kCases)
        if (reporter.BestMs.count(BenchName(c, 1)) || reporter.BestMs.count(BenchName(c, 0)))
            keys.push_back(c.Key());
    std::string version;
    const std::map<std::string, TPillowFigure> pillow = RunPillow(keys, version);
    if (pillow.empty())
        return;
    std::printf("\nLanczos-3, RGBA, best repetition in ms; Pillow%s Image.resize best of its runs "
                "(median in brackets)\n",
        version.c_str());
    std::printf("%-24s %18s %10s %8s %10s %8s\n", "case", "Pillow", "1 thread", "speedup", "auto",
        "speedup");
    for (const TCase& c : kCases) {
        const auto p = pillow.find(c.Key());
        if (p == pillow.end())
            continue;
        char pillowText[40];
        std::snprintf(
            pillowText, sizeof pillowText, "%.2f (%.2f)", p->second.BestMs, p->second.MedianMs);
        std::printf("%-24s %18s", c.Key().c_str(), pillowText);
        for (int threads : {1, 0}) {
            const auto ours = reporter.BestMs.find(BenchName(c, threads));
            if (ours == reporter.BestMs.end())
                std::printf(" %10s %8s", "-", "-");
            else
                std::printf(" %10.2f %7.2fx", ours->second, p->second.BestMs / ours->second);
        }
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Pictures are built before registration so both thread settings and every repetition resize
    // the same pixels; the lambdas keep pointers into this vector, so it must not grow afterwards.
    std::vector<QImage> sources;
    for (const TCase& c : kCases)
        sources.push_back(RandomPicture(c.SrcW, c.SrcH));

    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        for (int threads : {1, 0}) {
            const TCase c = kCases[i];
            const QImage* src = &sources[i];
            // Registered before Initialize, so --benchmark_filter applies to these names as well.
            benchmark::RegisterBenchmark(BenchName(c, threads).c_str(),
                [=](benchmark::State& state) {
                    for (auto _ : state) {
                        QImage out =
                            ResizeImage32(*src, c.DstW, c.DstH, TResampleFilter::Lanczos3, threads);
                        benchmark::DoNotOptimize(out.constBits());
                    }
                })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Repetitions(5)
                ->DisplayAggregatesOnly(true)
                ->ComputeStatistics("min", Minimum);
        }
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Colour only on a terminal, so logs of scripts/bench stay readable.
    TRecordingReporter reporter(isatty(fileno(stdout)) ? benchmark::ConsoleReporter::OO_Defaults
                                                       : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // BestMs is empty when the filter left nothing or every run failed; no Pillow run is then
    // started.
    if (!reporter.BestMs.empty())
        PrintComparison(reporter);
    benchmark::Shutdown();
    return 0;
}
