// Reading PELDRO OBJ files: 1024-face lattice meshes (33 x 33 and 257 x 5 grids), the
// sphere fallback by vertex count, and a 256 x 256-face mesh for the throughput.
#include "core/uFileUtil.h"
#include "core/uNumText.h"
#include "sculptfiles/uScFileIO.h"
#include "sculptfiles/uScObj.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace {

// Every benchmark shares one temporary directory, created on the first call; QTemporaryDir removes
// it and its files when it is destroyed at program exit.
QTemporaryDir& BenchDir()
{
    static QTemporaryDir dir;
    return dir;
}

// A quad mesh over the texture lattice, as the other sculpt tool writes it: vertices
// and texture coordinates per lattice point, normals, then "f v/vt/vn" quads.
std::string LatticeObj(int facesU, int facesV)
{
    // A lattice of facesU x facesV quads has one more point in each direction. For example, 32 x
    // 32 faces give 33 x 33 = 1089 points.
    const int w = facesU + 1;
    const int h = facesV + 1;
    std::string out = "# lattice mesh\r\n";
    auto vertex = [&](double x, double y, double z) {
        out += 'v';
        for (double v : {x, y, z}) {
            out += ' ';
            AppendFixed(out, v, 6);
        }
        out += "\r\n";
    };
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            // The angle a runs from 0 to 2π, so the first and last columns land on the same
            // position. The angle b runs from 0 to π, from one pole to the other.
            const double a = 2 * M_PI * c / facesU;
            const double b = M_PI * r / facesV;
            vertex(0.9 * std::sin(b) * std::cos(a), 0.9 * std::sin(b) * std::sin(a),
                -0.9 * std::cos(b));
        }
    // The texture coordinates, and the normals below, are written in the same row-major point
    // order as the vertices. This lets one index serve v, vt and vn alike.
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            out += "vt ";
            AppendFixed(out, double(c) / facesU, 6);
            out += ' ';
            AppendFixed(out, double(r) / facesV, 6);
            out += "\r\n";
        }
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            out += "vn 0.000000 0.000000 1.000000\r\n";
    for (int r = 0; r < facesV; ++r)
        for (int c = 0; c < facesU; ++c) {
            out += 'f';
            // Corners go round each quad in order, then become 1-based OBJ indices. With w = 33, r
            // = 0 and c = 0, k takes 0, 1, 34, 33, which gives "f 1/1/1 2/2/2 35/35/35 34/34/34".
            for (const int k : {r * w + c, r * w + c + 1, (r + 1) * w + c + 1, (r + 1) * w + c}) {
                const std::string i = std::to_string(k + 1);
                out += ' ' + i + '/' + i + '/' + i;
            }
            out += "\r\n";
        }
    return out;
}

// Writes vertex lines only, with no faces, ending in LF rather than CRLF.
std::string SphereObj(int vertices)
{
    std::string out;
    for (int i = 0; i < vertices; ++i) {
        out += "v ";
        AppendFixed(out, std::sin(i * 0.01), 6);
        out += ' ';
        AppendFixed(out, std::cos(i * 0.01), 6);
        out += ' ';
        AppendFixed(out, i / double(vertices) - 0.5, 6);
        out += "\n";
    }
    return out;
}

std::string WriteBenchFile(const std::string& name, const std::string& text)
{
    const std::string path = BenchDir().filePath(QString::fromStdString(name)).toStdString();
    WriteFileAtomically(path, text);
    return path;
}

void ReadFile(benchmark::State& state, const std::string& path, std::size_t bytes)
{
    for (auto _ : state) {
        // Each iteration starts from auto-detect and an empty grid, so no state from the previous
        // read carries over.
        TStitchType stitchType = stAutoDetect;
        TADbl3D grid;
        ReadPeldroObj(path, stitchType, grid);
        benchmark::DoNotOptimize(grid.data());
    }
    // Reports throughput as the number of iterations times the file size.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_ReadPeldroObj(benchmark::State& state)
{
    // For example, {256, 4} gives 257 x 5 points and 1024 faces, as many as {32, 32}.
    const int facesU = static_cast<int>(state.range(0));
    const int facesV = static_cast<int>(state.range(1));
    const std::string text = LatticeObj(facesU, facesV);
    const std::string path = WriteBenchFile(
        "lattice_" + std::to_string(facesU) + "x" + std::to_string(facesV) + ".obj", text);
    ReadFile(state, path, text.size());
}
BENCHMARK(BM_ReadPeldroObj)
    ->Args({32, 32})
    ->Args({256, 4})
    ->Args({256, 256})
    ->Unit(benchmark::kMicrosecond);

void BM_ReadSphereObj994(benchmark::State& state)
{
    const std::string text = SphereObj(994);
    ReadFile(state, WriteBenchFile("sphere_994.obj", text), text.size());
}
BENCHMARK(BM_ReadSphereObj994)->Unit(benchmark::kMicrosecond);

// The whole path the Add Object dialog takes: dispatch by extension and range fit.
void BM_LoadSculptFileObj1024(benchmark::State& state)
{
    const std::string text = LatticeObj(32, 32);
    // The file is written once, outside the timed loop, so only the load is measured.
    const std::string path = WriteBenchFile("load_32x32.obj", text);
    for (auto _ : state) {
        TStitchType stitchType = stAutoDetect;
        TADbl3D grid;
        LoadSculptFile(path, stitchType, grid);
        benchmark::DoNotOptimize(grid.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LoadSculptFileObj1024)->Unit(benchmark::kMicrosecond);

} // namespace

// Provides main, which parses the benchmark flags and runs every registered benchmark.
BENCHMARK_MAIN();
