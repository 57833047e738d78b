// TGA codec throughput on a 1024 x 1024 picture: in memory (EncodeTga/DecodeTga,
// raw 24 and 32 bit, run-length decode) and through files (WriteTga/ReadTga).
// Bytes per second count the TGA file's bytes.
#include "sculptfiles/uVCLTGA.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

constexpr int kSide = 1024;

QImage Picture()
{
    // ARGB32 rows hold one 32-bit QRgb per pixel, so each scan line can be filled through a QRgb
    // pointer. Every channel varies with x and y, and alpha runs over (x + y) & 0xFF, so 32-bit
    // files carry a non-constant alpha.
    QImage image(kSide, kSide, QImage::Format_ARGB32);
    for (int y = 0; y < kSide; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kSide; ++x)
            row[x] = qRgba(x & 0xFF, y & 0xFF, (x ^ y) & 0xFF, (x + y) & 0xFF);
    }
    return image;
}

// Appends v as two little-endian bytes, as TGA header fields are stored: 1024 becomes 0x00 then
// 0x04.
void Put16(std::string& s, int v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}

// A run-length file mixing literal packets of 16 pixels and runs of 16 to 128
// pixels, packets running across row ends.
std::string RleFile(int bits)
{
    // TGA header start: no image ID, no colour map, image type 10 (run-length true colour), zero
    // colour-map fields and origin. Width and height, depth, and descriptor 0x20 (top-left origin)
    // follow.
    std::string s = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Put16(s, kSide);
    Put16(s, kSide);
    s += static_cast<char>(bits);
    s += static_cast<char>(0x20);
    const int bytesPerPixel = bits / 8;
    std::int64_t left = std::int64_t{kSide} * kSide;
    // Even k writes a literal packet of 16 pixels; odd k writes a run of 16 + (k * 7) % 113, from
    // 16 to 128 pixels (k = 1 gives 23). The min with left trims the last packet so exactly 1024 *
    // 1024 pixels are written.
    for (int k = 0; left > 0; ++k) {
        const bool run = (k % 2) != 0;
        const int count =
            static_cast<int>(std::min<std::int64_t>(left, run ? 16 + (k * 7) % 113 : 16));
        // Bit 7 marks a run and the low 7 bits hold count - 1, so a 128-pixel packet fits.
        s += static_cast<char>((run ? 0x80 : 0) | (count - 1));
        // A run carries one pixel value and a literal carries count values; the byte pattern is
        // arbitrary.
        for (int i = 0; i < (run ? 1 : count) * bytesPerPixel; ++i)
            s += static_cast<char>((k * 31 + i * 17) & 0xFF);
        left -= count;
    }
    return s;
}

void BM_EncodeTga(benchmark::State& state)
{
    const bool alpha = state.range(0) == 32;
    const QImage image = Picture();
    std::size_t size = 0;
    for (auto _ : state) {
        const std::string file = EncodeTga(image, "ROSKA PROJECT Ver.3.0", alpha);
        size = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    // Bytes are the encoded file size of the last iteration times the iteration count.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_EncodeTga)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond);

// The same image and flag are reused by every iteration; "pixels" is reported as a rate per
// second.
void DecodeLoop(benchmark::State& state, const std::string& file)
{
    QImage image;
    bool alphaUsed = false;
    for (auto _ : state) {
        DecodeTga(file, image, alphaUsed);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
    state.counters["pixels"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kSide * kSide, benchmark::Counter::kIsRate);
}

void BM_DecodeTga(benchmark::State& state)
{
    const std::string file = EncodeTga(Picture(), "ROSKA PROJECT Ver.3.0", state.range(0) == 32);
    DecodeLoop(state, file);
}
BENCHMARK(BM_DecodeTga)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond);

void BM_DecodeTgaBottomUp(benchmark::State& state)
{
    std::string file = EncodeTga(Picture(), "", state.range(0) == 32);
    // Byte 17 is the image descriptor; clearing bit 5 marks the origin as bottom-left.
    file[17] = static_cast<char>(file[17] & ~0x20);
    DecodeLoop(state, file);
}
BENCHMARK(BM_DecodeTgaBottomUp)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond);

void BM_DecodeTgaRle(benchmark::State& state)
{
    DecodeLoop(state, RleFile(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_DecodeTgaRle)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond);

void BM_WriteTga(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("bench.tga").toStdString();
    const bool alpha = state.range(0) == 32;
    const QImage image = Picture();
    for (auto _ : state)
        WriteTga(path, image, "ROSKA PROJECT Ver.3.0", alpha);
    // The byte count comes from an encode done after the timed loop.
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * EncodeTga(image, "", alpha).size()));
}
// Real time is used because file writes can wait without using CPU.
BENCHMARK(BM_WriteTga)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadTga(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("bench.tga").toStdString();
    const QImage picture = Picture();
    const bool alpha = state.range(0) == 32;
    // Written once before the loop, so every iteration reads the same file.
    WriteTga(path, picture, "ROSKA PROJECT Ver.3.0", alpha);
    QImage image;
    bool alphaUsed = false;
    for (auto _ : state) {
        ReadTga(path, image, alphaUsed);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * EncodeTga(picture, "", alpha).size()));
}
BENCHMARK(BM_ReadTga)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
