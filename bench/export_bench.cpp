// Mesh export: building a grid's mesh and writing its COLLADA texts, welding by
// hash against the plain scan, and the cost of only formatting the numbers.
#include "export/uScCollada.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Builds height rows of width points each, filling g[r][c] with f(r, c), so the row index comes
// first and f must return a TDbl3D.
TADbl3D MakeGrid(int width, int height, auto f)
{
    TADbl3D g(
        static_cast<std::size_t>(height), std::vector<TDbl3D>(static_cast<std::size_t>(width)));
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            g[r][c] = f(r, c);
    return g;
}

TADbl3D Sphere(int w, int h)
{
    return MakeGrid(w, h, [=](int r, int c) {
        // Latitude runs from -pi/2 at row 0 to pi/2 at row h - 1, and longitude from 0 to 2pi at
        // column w - 1, so the last column repeats the first; w and h must be at least 2, since
        // both are divided by one less.
        const double lat = -std::numbers::pi / 2 + std::numbers::pi * r / (h - 1);
        const double lon = 2 * std::numbers::pi * c / (w - 1);
        return TDbl3D{0.5 * std::cos(lat) * std::cos(lon), 0.5 * std::cos(lat) * std::sin(lon),
            0.5 * std::sin(lat)};
    });
}

// A long strip: flat in the middle (so merging has work), waved at both ends.
TADbl3D Strip(int w, int h)
{
    return MakeGrid(w, h, [=](int r, int c) {
        const double x = -1.0 + 2.0 * c / (w - 1);
        // With w = 257, x is -0.5 at column 64 and 0.5 at column 192, and those are not above 0.5,
        // so columns 64 to 192 stay flat and only the outer quarters wave.
        const double z = std::fabs(x) > 0.5 ? 0.1 * std::sin(12 * x) : 0.0;
        return TDbl3D{x, -0.25 + 0.5 * r / (h - 1), z};
    });
}

struct TCase {
    const char* name;
    TADbl3D grid;
    TStitchType st;
};

const TCase& Case(int i)
{
    // The static array builds every grid on the first call only, and later benchmarks share those
    // grids; i must be 0 to 3.
    static const TCase cases[] = {
        {"sphere33x33", Sphere(33, 33), stSphere},
        {"strip257x5", Strip(257, 5), stPlane},
        {"cylinder257x5",
            MakeGrid(257, 5,
                [](int r, int c) {
                    // Dividing by 256, one less than the width, puts column 256 back at angle 2pi,
                    // which closes the ring; the five rows climb 0.25 each, from 0 to 1.
                    const double a = 2 * std::numbers::pi * c / 256;
                    return TDbl3D{0.5 * std::cos(a), 0.5 * std::sin(a), 0.25 * r};
                }),
            stCylinder},
        {"sphere257x257", Sphere(257, 257), stSphere},
    };
    return cases[i];
}

// Build, the four texts and the geometry lines of one grid; args: case, Optimize Mesh.
void BM_BuildAndWrite(benchmark::State& state)
{
    // range(0) picks the case, and range(1) is the Optimize Mesh setting that
    // OptimizeMeshFromSetting turns into the builder's option.
    const TCase& c = Case(static_cast<int>(state.range(0)));
    const int optimize = static_cast<int>(state.range(1));
    const int h = static_cast<int>(c.grid.size()), w = static_cast<int>(c.grid[0].size());
    TScMeshBuilder builder;
    long long triangles = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        // The geometry and the lines are made fresh each pass, so only the builder's storage
        // carries over between iterations.
        TColladaGeometry geo;
        AddSculptMesh(builder, geo, c.grid, w, h, c.st, "material-0", 75.0,
            OptimizeMeshFromSetting(optimize));
        TColladaLines lines;
        WriteGeometry(lines, "doc-Mesh-0", geo);
        // The same input gives the same result every pass, so the counters keep the last pass's
        // triangle count and text size.
        triangles = geo.TriangleSets[0].Count;
        bytes = lines.Bytes().size();
        benchmark::DoNotOptimize(lines.Bytes().data());
    }
    state.SetLabel(std::string(c.name) + " optimize " + std::to_string(optimize));
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["bytes"] = static_cast<double>(bytes);
}
// ArgsProduct gives nine runs, the first three cases each with settings 0, 1 and 2; the 257 x 257
// sphere runs only with setting 1.
BENCHMARK(BM_BuildAndWrite)
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2}})
    ->Args({3, 1})
    ->Unit(benchmark::kMicrosecond);

// Only formatting the same numbers the geometry above holds: the floor for the
// text part of an export.
void BM_FormatOnly(benchmark::State& state)
{
    const TCase& c = Case(static_cast<int>(state.range(0)));
    const int h = static_cast<int>(c.grid.size()), w = static_cast<int>(c.grid[0].size());
    TScMeshBuilder builder;
    TColladaGeometry geo;
    AddSculptMesh(builder, geo, c.grid, w, h, c.st, "material-0", 75.0,
        OptimizeMeshFromSetting(static_cast<int>(state.range(1))));
    // There are as many doubles as the geometry holds numbers, three per position and normal and
    // two per texture coordinate; the values cycle through 997 steps from -0.4 to 0.596.
    const std::vector<double> pos = [&] {
        std::vector<double> v;
        for (std::size_t i = 0; i < static_cast<std::size_t>(geo.PositionCount * 3 +
                                        geo.NormalCount * 3 + geo.TexCoordCount * 2);
             ++i)
            v.push_back(0.001 * static_cast<double>(i % 997) - 0.4);
        return v;
    }();
    // Nine index values are formatted per counted triangle, each kept below 1000 by i % 1000.
    const long long indices = geo.TriangleSets[0].Count * 9;
    for (auto _ : state) {
        std::string text;
        for (const double d : pos)
            AppendNumber5(text, d);
        for (long long i = 0; i < indices; ++i)
            AppendIndex(text, i % 1000);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetLabel(std::string(c.name) + " optimize " + std::to_string(state.range(1)));
}
BENCHMARK(BM_FormatOnly)
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2}})
    ->Args({3, 1})
    ->Unit(benchmark::kMicrosecond);

// The used corner normals of a 33 x 33 sphere without merging: the input of the
// normal weld.
std::vector<TDbl3D> SphereNormals()
{
    const TADbl3D g = Sphere(33, 33);
    TScMeshBuilder b;
    b.SetWeldMethod(TWeldMethod::Scan);
    // The scan weld and no optimization leave the normals unmerged, so the welds below get every
    // used corner.
    b.BuildSculptMesh(g, 33, 33, stSphere, 75.0, TOptimizeMesh::None);
    // Before welding, the used entries are the corners the emitted triangles name,
    // in normal-map order (rows 2y + half, columns 2x + side).
    std::vector<TDbl3D> v;
    // A 33 x 33 grid has 32 x 32 quads.
    for (int y = 0; y < 32; ++y)
        for (int half = 0; half < 2; ++half)
            for (int x = 0; x < 32; ++x)
                for (int side = 0; side < 2; ++side) {
                    const TMeshQuad& q = b.Quad(x, y);
                    // Corners 00 and 11 count when either triangle exists, corner 01 only with
                    // Tri1, and corner 10 only with Tri2; so a quad with only Tri2 adds corners 10
                    // and 11.
                    const bool used = half == side ? q.Tri1 || q.Tri2 : half == 0 ? q.Tri1 : q.Tri2;
                    if (used)
                        v.push_back(half == 0 ? (side == 0 ? q.Normal00 : q.Normal01)
                                              : (side == 0 ? q.Normal10 : q.Normal11));
                }
    return v;
}

void BM_WeldNormals33Hash(benchmark::State& state)
{
    const std::vector<TDbl3D> pts = SphereNormals();
    // The welder is reused, so after the first pass a weld works in storage it already holds;
    // target is rewritten each pass.
    TScWelder welder;
    std::vector<std::int32_t> target;
    for (auto _ : state) {
        welder.Weld(pts, target);
        benchmark::DoNotOptimize(target.data());
    }
    state.counters["points"] = static_cast<double>(pts.size());
}
BENCHMARK(BM_WeldNormals33Hash)->Unit(benchmark::kMicrosecond);

void BM_WeldNormals33Scan(benchmark::State& state)
{
    const std::vector<TDbl3D> pts = SphereNormals();
    std::vector<std::int32_t> target;
    for (auto _ : state) {
        WeldScan(pts, target);
        benchmark::DoNotOptimize(target.data());
    }
    state.counters["points"] = static_cast<double>(pts.size());
}
BENCHMARK(BM_WeldNormals33Scan)->Unit(benchmark::kMicrosecond);

// Whole build of a 33 x 33 sphere with either weld.
void BM_Build33Sphere(benchmark::State& state)
{
    const TADbl3D g = Sphere(33, 33);
    TScMeshBuilder b;
    // Argument 0 builds with the hash weld and argument 1 with the scan weld.
    b.SetWeldMethod(state.range(0) ? TWeldMethod::Scan : TWeldMethod::Hash);
    for (auto _ : state) {
        b.BuildSculptMesh(g, 33, 33, stSphere, 75.0, TOptimizeMesh::KeepUVMap);
        benchmark::DoNotOptimize(b.NormalMap().data());
    }
    state.SetLabel(state.range(0) ? "scan weld" : "hash weld");
}
BENCHMARK(BM_Build33Sphere)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_PhysicsDocument(benchmark::State& state)
{
    for (auto _ : state) {
        // The box is remade each pass, so its preparation is timed along with the writing.
        TPhysicsMesh m = PhysicsBox({-0.5, -0.5, 0}, {0.5, 0.5, 1});
        PreparePhysicsMesh(m);
        TColladaLines lines;
        // A fixed timestamp makes every pass write the same text.
        WritePhysicsLines(lines, "doc", m, "", "2012-05-03T14:07:09", 1.0);
        benchmark::DoNotOptimize(lines.Bytes().data());
    }
}
BENCHMARK(BM_PhysicsDocument)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
