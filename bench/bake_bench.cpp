// Baking a 100,000-triangle mesh (a sphere of 250 x 200 cells with texture
// coordinates) into 64 x 64 and 256 x 256 face grids, by UV and by projection,
// beside the time assimp takes to read that mesh from an OBJ file and from a
// binary PLY file. A one-shot bake includes building its search structure (the
// texture-space buckets, the ray caster's scene); a re-bake on a kept baker is
// what a dialog's preview pays when only the options change.
#include "core/uFileUtil.h"
#include "core/uNumText.h"
#include "sculptfiles/uScMeshBake.h"
#include "sculptfiles/uScMeshImport.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace {

// The vertex grid is (kColumns + 1) x (kRows + 1) = 251 x 201 = 50,451 points; the extra column
// and row close the seam and the poles.
constexpr int kColumns = 250;
constexpr int kRows = 200; // 2 * 250 * 200 = 100,000 triangles

// A function-local static, so the mesh files are written once per process, shared by every
// benchmark and removed when the program exits.
QTemporaryDir& BenchDir()
{
    static QTemporaryDir dir;
    return dir;
}

// u runs around the sphere and v from pole to pole. z is scaled by 1 + 0.1 sin(9a), which adds
// nine ripples around the sphere. Column 0 and column kColumns share positions but carry u 0 and
// 1.
TScMeshPart SphereMesh()
{
    TScMeshPart part;
    part.Name = "Sphere";
    for (int r = 0; r <= kRows; ++r)
        for (int c = 0; c <= kColumns; ++c) {
            const double u = double(c) / kColumns, v = double(r) / kRows;
            const double a = 2.0 * std::numbers::pi * u, b = std::numbers::pi * v;
            part.Positions.push_back({std::sin(b) * std::cos(a), std::sin(b) * std::sin(a),
                -std::cos(b) * (1.0 + 0.1 * std::sin(9.0 * a))});
            part.TexCoords.push_back({u, v});
        }
    // Row-major vertex index, for example at(1, 0) = 251.
    const auto at = [](int r, int c) { return r * (kColumns + 1) + c; };
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            // The two triangles of a cell share the diagonal from (r, c) to (r + 1, c + 1).
            part.Triangles.push_back({at(r, c), at(r, c + 1), at(r + 1, c + 1)});
            part.Triangles.push_back({at(r + 1, c + 1), at(r + 1, c), at(r, c)});
        }
    return part;
}

std::string ObjText(const TScMeshPart& part)
{
    std::string s;
    for (const TDbl3D& p : part.Positions) {
        s += 'v';
        for (double v : p) {
            s += ' ';
            AppendFixed(s, v, 6);
        }
        s += '\n';
    }
    for (const TDbl2D& t : part.TexCoords) {
        s += "vt ";
        AppendFixed(s, t[0], 6);
        s += ' ';
        AppendFixed(s, t[1], 6);
        s += '\n';
    }
    for (const auto& t : part.Triangles) {
        s += 'f';
        // OBJ indices start at 1, and each vertex has its own texture coordinate at the same
        // index, so vertex 0 is written as "1/1".
        for (std::int32_t i : t)
            s += ' ' + std::to_string(i + 1) + '/' + std::to_string(i + 1);
        s += '\n';
    }
    return s;
}

std::string BinaryPly(const TScMeshPart& part)
{
    // The header declares five float properties per vertex, matching the five floats appended
    // below, and faces as a uchar count followed by int indices.
    std::string s = "ply\nformat binary_little_endian 1.0\nelement vertex " +
        std::to_string(part.Positions.size()) +
        "\nproperty float x\nproperty float y\nproperty float z\nproperty float s\n"
        "property float t\nelement face " +
        std::to_string(part.Triangles.size()) +
        "\nproperty list uchar int vertex_indices\nend_header\n";
    for (std::size_t i = 0; i < part.Positions.size(); ++i) {
        const float v[5] = {static_cast<float>(part.Positions[i][0]),
            static_cast<float>(part.Positions[i][1]), static_cast<float>(part.Positions[i][2]),
            static_cast<float>(part.TexCoords[i][0]), static_cast<float>(part.TexCoords[i][1])};
        s.append(reinterpret_cast<const char*>(v), sizeof v);
    }
    for (const auto& t : part.Triangles) {
        // Every face is written as the count byte 3 followed by its three 32-bit indices, 12 bytes
        // taken directly from the triangle's storage.
        s += char(3);
        s.append(reinterpret_cast<const char*>(t.data()), sizeof(std::int32_t) * 3);
    }
    return s;
}

const std::string& MeshFile(const char* ext)
{
    // The first call builds the mesh and writes both files, whichever extension it asked for;
    // later calls only return the saved paths.
    static const TScMeshPart mesh = SphereMesh();
    static const std::string obj = [] {
        const std::string path = BenchDir().filePath("sphere.obj").toStdString();
        WriteFileAtomically(path, ObjText(mesh));
        return path;
    }();
    static const std::string ply = [] {
        const std::string path = BenchDir().filePath("sphere.ply").toStdString();
        WriteFileAtomically(path, BinaryPly(mesh));
        return path;
    }();
    // Any extension other than "obj" returns the PLY path.
    return std::strcmp(ext, "obj") == 0 ? obj : ply;
}

// The mesh as the bake gets it: read from the OBJ file.
const TScMeshPart& ReadPart()
{
    // The bakes use the mesh as read back from the OBJ file, so they get what an import gives;
    // at(0) throws if the reader produced no part.
    static const TScMeshPart part = [] {
        std::vector<TScMeshPart> parts;
        ReadMeshFile(MeshFile("obj"), parts);
        return parts.at(0);
    }();
    return part;
}

void BM_ReadMeshObj(benchmark::State& state)
{
    const std::string& path = MeshFile("obj");
    for (auto _ : state) {
        std::vector<TScMeshPart> parts;
        ReadMeshFile(path, parts);
        benchmark::DoNotOptimize(parts.data());
    }
    // Set after the timed loop, so reporting the triangle count adds nothing to the measured time.
    state.counters["triangles"] = static_cast<double>(ReadPart().Triangles.size());
}
BENCHMARK(BM_ReadMeshObj)->Unit(benchmark::kMillisecond);

void BM_ReadMeshBinaryPly(benchmark::State& state)
{
    const std::string& path = MeshFile("ply");
    for (auto _ : state) {
        std::vector<TScMeshPart> parts;
        ReadMeshFile(path, parts);
        benchmark::DoNotOptimize(parts.data());
    }
}
BENCHMARK(BM_ReadMeshBinaryPly)->Unit(benchmark::kMillisecond);

// A square face grid with sphere stitching; faces is both the column and row count.
TScBakeOptions Options(int faces, TBakeMethod method)
{
    TScBakeOptions o;
    o.StitchType = stSphere;
    o.Columns = faces;
    o.Rows = faces;
    o.Method = method;
    return o;
}

void BM_Bake(benchmark::State& state, TBakeMethod method)
{
    const TScMeshPart& part = ReadPart();
    const TScBakeOptions o = Options(static_cast<int>(state.range(0)), method);
    for (auto _ : state) {
        const TScBakeResult r = BakeMeshPart(part, o);
        benchmark::DoNotOptimize(r.Grid.data());
    }
}
void BM_BakeByUV(benchmark::State& state)
{
    BM_Bake(state, TBakeMethod::ByUV);
}
void BM_BakeByProjection(benchmark::State& state)
{
    BM_Bake(state, TBakeMethod::ByProjection);
}
// The argument is the number of faces per side of the baked grid.
BENCHMARK(BM_BakeByUV)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BakeByProjection)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

void BM_Rebake(benchmark::State& state, TBakeMethod method)
{
    TScMeshBaker baker(ReadPart());
    const TScBakeOptions o = Options(static_cast<int>(state.range(0)), method);
    // The first bake runs before the timed loop, so whatever that first Bake sets up in the baker
    // is left out of the timing.
    baker.Bake(o);
    for (auto _ : state) {
        const TScBakeResult r = baker.Bake(o);
        benchmark::DoNotOptimize(r.Grid.data());
    }
}
void BM_RebakeByUV(benchmark::State& state)
{
    BM_Rebake(state, TBakeMethod::ByUV);
}
void BM_RebakeByProjection(benchmark::State& state)
{
    BM_Rebake(state, TBakeMethod::ByProjection);
}
// Re-bakes are also timed at 16 faces, a size the one-shot bakes skip.
BENCHMARK(BM_RebakeByUV)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebakeByProjection)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

} // namespace

// The library's plain main: nothing here paints, so no GUI application is created.
BENCHMARK_MAIN();
