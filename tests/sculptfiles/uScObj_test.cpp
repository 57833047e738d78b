#include "sculptfiles/uScObj.h"

#include "core/uFileUtil.h"
#include "core/uNumText.h"
#include "core/uScError.h"
#include "sculptfiles/uScFileIO.h"
#include "sculptfiles/uScPrimitives.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using TCornerText = std::function<std::string(long long v, long long vt)>;

// "v/vt", or "v" alone when the texture index is 0.
std::string PlainCorner(long long v, long long vt)
{
    return std::to_string(v) + (vt != 0 ? "/" + std::to_string(vt) : std::string());
}

// A mesh as the OBJ file holds it; indices are 1-based as in the file.
struct TObjMesh {
    std::vector<TDbl3D> V;
    std::vector<std::pair<double, double>> VT;
    std::vector<std::vector<std::pair<long long, long long>>> F;

    std::string Text(bool commaDecimals = false, const TCornerText& corner = PlainCorner) const
    {
        auto num = [&](double d) {
            std::string s = FormatFixed(d, 10);
            if (commaDecimals)
                std::replace(s.begin(), s.end(), '.', ',');
            return s;
        };
        std::string out = "# test mesh\r\n";
        for (const auto& v : V)
            out += "v " + num(v[0]) + " " + num(v[1]) + " " + num(v[2]) + "\r\n";
        for (const auto& [u, t] : VT)
            out += "vt " + num(u) + " " + num(t) + "\r\n";
        for (const auto& face : F) {
            out += "f";
            for (const auto& [v, t] : face)
                out += " " + corner(v, t);
            out += "\r\n";
        }
        return out;
    }
};

// Grid values on a binary lattice (exact in ten decimals) inside the sculpt range, so
// the uniform fit leaves them alone; distinct for every lattice point.
TDbl3D LatticePoint(int c, int r, int facesU, int facesV)
{
    return {
        double(c) / facesU - 0.5, double(r) / facesV - 0.5, ((c * 7 + r * 3) % 11) / 16.0 - 0.25};
}

struct TLatticeMesh {
    TObjMesh Mesh;
    TADbl3D Expected;            // the grid the reader should recover
    std::vector<long long> VOf;  // vertex index (1-based) of lattice key r * W + c
    std::vector<long long> VtOf; // texture index (1-based) of lattice key r * W + c
};

// A quad mesh over a facesU x facesV lattice. Vertices are written in reverse lattice
// order so that only the faces tie them to lattice points. With closedColumns the last
// column shares the vertices of column 0 (a cylinder's seam).
TLatticeMesh MakeLatticeMesh(int facesU, int facesV, bool closedColumns = false)
{
    const int w = facesU + 1;
    const int h = facesV + 1;
    TLatticeMesh m;
    m.Expected.assign(
        static_cast<std::size_t>(h), std::vector<TDbl3D>(static_cast<std::size_t>(w)));
    const int cols = closedColumns ? facesU : w;
    const int count = cols * h;
    std::vector<long long>& vertexOf = m.VOf;
    vertexOf.resize(static_cast<std::size_t>(w * h));
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < cols; ++c) {
            const long long index = count - (r * cols + c); // reverse order, 1-based
            vertexOf[static_cast<std::size_t>(r * w + c)] = index;
        }
        if (closedColumns)
            vertexOf[static_cast<std::size_t>(r * w + facesU)] =
                vertexOf[static_cast<std::size_t>(r * w)];
    }
    m.Mesh.V.resize(static_cast<std::size_t>(count));
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            const int sc = (closedColumns && c == facesU) ? 0 : c;
            const TDbl3D p = LatticePoint(sc, r, facesU, facesV);
            m.Mesh.V[static_cast<std::size_t>(vertexOf[static_cast<std::size_t>(r * w + c)] - 1)] =
                p;
            m.Expected[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = p;
        }
    m.VtOf.resize(static_cast<std::size_t>(w * h));
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            m.Mesh.VT.emplace_back(double(c) / facesU, double(r) / facesV);
            m.VtOf[static_cast<std::size_t>(r * w + c)] = static_cast<long long>(m.Mesh.VT.size());
        }
    auto corner = [&](int c, int r) {
        const auto key = static_cast<std::size_t>(r * w + c);
        return std::make_pair(vertexOf[key], m.VtOf[key]);
    };
    for (int r = 0; r < facesV; ++r)
        for (int c = 0; c < facesU; ++c)
            m.Mesh.F.push_back(
                {corner(c, r), corner(c + 1, r), corner(c + 1, r + 1), corner(c, r + 1)});
    return m;
}

class ObjTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = Dir.filePath(QString::fromStdString(name)).toStdString();
        WriteFileAtomically(path, text);
        return path;
    }

    TADbl3D Read(const std::string& text, TStitchType& stitchType)
    {
        TADbl3D grid;
        ReadPeldroObj(Write("mesh.obj", text), stitchType, grid);
        return grid;
    }

    static TADbl3D Primitive32(TStitchType stitchType)
    {
        TADbl3D grid;
        MakePrimitive("32x32", stitchType, grid);
        return grid;
    }

    QTemporaryDir Dir;
};

TEST_F(ObjTest, LatticeGivesGridOfFacesPlusOne)
{
    struct TCase {
        int FacesU, FacesV;
    };
    const TCase cases[] = {{32, 32}, {64, 16}, {16, 64}, {256, 4}, {4, 256}, {4, 4}, {8, 128}};
    for (const TCase& tc : cases) {
        SCOPED_TRACE(std::to_string(tc.FacesU) + "x" + std::to_string(tc.FacesV));
        const TLatticeMesh m = MakeLatticeMesh(tc.FacesU, tc.FacesV);
        TStitchType st = stPlane;
        const TADbl3D grid = Read(m.Mesh.Text(), st);
        EXPECT_EQ(st, stPlane);
        ASSERT_EQ(grid.size(), static_cast<std::size_t>(tc.FacesV + 1));
        ASSERT_EQ(grid[0].size(), static_cast<std::size_t>(tc.FacesU + 1));
        EXPECT_EQ(grid, m.Expected);
    }
}

TEST_F(ObjTest, AutoDetectResolvesTheStitchingFromTheSeams)
{
    struct TCase {
        bool ClosedColumns;
        TStitchType Requested;
        TStitchType Expected;
    };
    const TCase cases[] = {
        {false, stAutoDetect, stPlane}, {true, stAutoDetect, stCylinder},
        {true, stTorus, stTorus}, // a request other than auto detection is kept
    };
    for (const TCase& tc : cases) {
        SCOPED_TRACE(int(tc.ClosedColumns) * 10 + int(tc.Requested));
        const TLatticeMesh m = MakeLatticeMesh(32, 32, tc.ClosedColumns);
        TStitchType st = tc.Requested;
        const TADbl3D grid = Read(m.Mesh.Text(), st);
        EXPECT_EQ(st, tc.Expected);
        EXPECT_EQ(grid, m.Expected);
    }
}

TEST_F(ObjTest, GridIsFittedUniformlyIntoTheSculptRange)
{
    TLatticeMesh m = MakeLatticeMesh(8, 8);
    for (auto& v : m.Mesh.V)
        v = {v[0] * 8.0, v[1] * 2.0, 0.25}; // X spans [-4, 4], Y [-1, 1]
    TStitchType st = stPlane;
    const TADbl3D grid = Read(m.Mesh.Text(), st);
    ASSERT_EQ(grid.size(), 9u);
    double minX = 9, maxX = -9, minY = 9, maxY = -9;
    for (const auto& row : grid)
        for (const auto& p : row) {
            minX = std::min(minX, p[0]);
            maxX = std::max(maxX, p[0]);
            minY = std::min(minY, p[1]);
            maxY = std::max(maxY, p[1]);
            EXPECT_EQ(p[2], 0.0); // a flat axis becomes 0
        }
    EXPECT_DOUBLE_EQ(minX, -0.9921875);
    EXPECT_DOUBLE_EQ(maxX, 1.0);
    // Same proportions: Y spans a quarter of X's extent, centred in the range.
    EXPECT_DOUBLE_EQ(maxY - minY, 1.9921875 / 4);
    EXPECT_DOUBLE_EQ(minY + maxY, 1.0 - 0.9921875);
}

TEST_F(ObjTest, CommaDecimalsReadLikePoints)
{
    const TLatticeMesh m = MakeLatticeMesh(16, 16);
    TStitchType a = stPlane;
    TStitchType b = stPlane;
    const TADbl3D withPoints = Read(m.Mesh.Text(false), a);
    const TADbl3D withCommas = Read(m.Mesh.Text(true), b);
    EXPECT_EQ(withCommas, m.Expected);
    EXPECT_EQ(withCommas, withPoints);

    // The sphere reader too: "v 0,5 0,25 -0,5" is (0.5, 0.25, -0.5).
    std::string sphere = "v 0,5 0,25 -0,5\n";
    for (int i = 1; i < 994; ++i)
        sphere += "v 0 0 0\n";
    TStitchType st = stPlane;
    TADbl3D grid;
    ReadSphereObj(Write("sphere.obj", sphere), st, grid);
    ASSERT_EQ(grid.size(), 33u);
    EXPECT_EQ(grid[0][5], (TDbl3D{0.5, 0.25, -0.5}));
}

TEST_F(ObjTest, TabsAndBlanksAroundPartsAreSeparators)
{
    const TLatticeMesh m = MakeLatticeMesh(4, 4);
    // Parts separated by runs of blanks and tabs, lines indented and ended by bare CR
    // or bare LF, read the same.
    for (const char* eol : {"\r", "\n"}) {
        SCOPED_TRACE(eol[0] == '\r' ? "CR" : "LF");
        std::string mixed = " \t";
        for (char ch : m.Mesh.Text()) {
            if (ch == ' ')
                mixed += " \t ";
            else if (ch == '\n')
                mixed += std::string(eol) + "\t ";
            else if (ch != '\r')
                mixed += ch;
        }
        TStitchType st = stPlane;
        EXPECT_EQ(Read(mixed, st), m.Expected);
    }
}

TEST_F(ObjTest, NormalLinesTakeAPlaceInTheVertexList)
{
    TLatticeMesh m = MakeLatticeMesh(4, 4);
    // One "vn" line first: it is vertex 1, so every face index moves up by one.
    std::string text = "vn 0 0 1\n" + m.Mesh.Text();
    TStitchType st = stPlane;
    TADbl3D shifted = Read(text, st);
    for (auto& face : m.Mesh.F)
        for (auto& corner : face)
            ++corner.first;
    text = "vn 0 0 1\n" + m.Mesh.Text();
    EXPECT_EQ(Read(text, st), m.Expected);
    EXPECT_NE(shifted, m.Expected);
}

TEST_F(ObjTest, FirstTextureEntryInListOrderWinsOverFaceOrder)
{
    TLatticeMesh m = MakeLatticeMesh(4, 4);
    const std::size_t key = 1 * 5 + 1;
    const long long original = m.VtOf[key];
    // A second entry for lattice point (1, 1), later in the list, used by a face that
    // comes first in the file with another vertex.
    m.Mesh.V.push_back({0.125, 0.125, 0.125});
    const long long extraVertex = static_cast<long long>(m.Mesh.V.size());
    m.Mesh.VT.emplace_back(0.25, 0.25);
    const long long duplicate = static_cast<long long>(m.Mesh.VT.size());
    const std::pair<long long, long long> a{m.VOf[0], m.VtOf[0]};
    const std::pair<long long, long long> b{m.VOf[1], m.VtOf[1]};
    m.Mesh.F.insert(m.Mesh.F.begin(), {{extraVertex, duplicate}, a, b});
    // And a face after all others using the original entry with yet another vertex:
    // the first corner in file order keeps the point.
    m.Mesh.F.push_back({{extraVertex, original}, a, b});
    TStitchType st = stPlane;
    EXPECT_EQ(Read(m.Mesh.Text(), st), m.Expected);

    // Without any face on the original entry the duplicate gives the point.
    for (auto& face : m.Mesh.F)
        for (auto& corner : face)
            if (corner.second == original)
                corner.second = 0;
    TADbl3D expected = m.Expected;
    expected[1][1] = {0.125, 0.125, 0.125};
    EXPECT_EQ(Read(m.Mesh.Text(), st), expected);
}

TEST_F(ObjTest, BadVertexIndexLeavesThePointAtZero)
{
    struct TCase {
        const char* Corner; // replaces every corner on lattice point (2, 2)
        bool Zero;          // false: the index is not an integer and counts as vertex 1
    };
    const TCase cases[] = {
        {"0", true},
        {"-1", true},
        {"-2147483648", true},
        {"26", true}, // one past the 25 vertices
        {"2147483647", true},
        {"99999999999999999999", false},
        {"abc", false},
        {"", false},
    };
    for (const TCase& tc : cases) {
        SCOPED_TRACE(tc.Corner);
        const TLatticeMesh m = MakeLatticeMesh(4, 4);
        const long long vt = m.VtOf[2 * 5 + 2];
        const std::string out = m.Mesh.Text(false, [&](long long v, long long t) {
            return (t == vt ? std::string(tc.Corner) : std::to_string(v)) + "/" + std::to_string(t);
        });
        TStitchType st = stPlane;
        const TADbl3D grid = Read(out, st);
        TADbl3D expected = m.Expected;
        expected[2][2] = tc.Zero ? TDbl3D{0, 0, 0} : m.Mesh.V[0];
        EXPECT_EQ(grid, expected);
    }
}

TEST_F(ObjTest, BadTextureIndexUsesNoLatticePoint)
{
    const char* indices[] = {"0", "-1", "26", "2147483648", "x"};
    for (const char* bad : indices) {
        SCOPED_TRACE(bad);
        const TLatticeMesh m = MakeLatticeMesh(4, 4);
        // Every corner of lattice point (3, 3) loses its texture entry; "x" and other
        // non-integers count as entry 1, lattice point (0, 0), whose first use comes
        // earlier in the file.
        const long long vt = m.VtOf[3 * 5 + 3];
        const std::string text = m.Mesh.Text(false, [&](long long v, long long t) {
            return std::to_string(v) + "/" + (t == vt ? std::string(bad) : std::to_string(t));
        });
        TStitchType st = stPlane;
        const TADbl3D grid = Read(text, st);
        TADbl3D expected = m.Expected;
        expected[3][3] = {0, 0, 0};
        EXPECT_EQ(grid, expected);
    }
}

TEST_F(ObjTest, CornersWithoutTextureIndexAndUnusedPointsStayZero)
{
    TLatticeMesh m = MakeLatticeMesh(4, 4);
    // No face at all: the size still comes from the lattice.
    m.Mesh.F.clear();
    TStitchType st = stPlane;
    const TADbl3D grid = Read(m.Mesh.Text(), st);
    TADbl3D zeros;
    NewGrid(zeros, 5, 5);
    EXPECT_EQ(grid, zeros);

    // Corners written without "/" name no texture entry.
    const TLatticeMesh full = MakeLatticeMesh(4, 4);
    const std::string text =
        full.Mesh.Text(false, [](long long v, long long) { return std::to_string(v); });
    EXPECT_EQ(Read(text, st), zeros);
}

// A 32 x 32 sphere whose end rows are triangle fans: quads between rows 1 and 31, and
// one triangle per column at each pole; the bottom fan uses lattice points (c, 0)
// for c = 0 ... 31, the top fan (c + 1, 32), so one corner of each pole row is unused.
TObjMesh MakeFanSphere()
{
    constexpr int kFaces = 32;
    TObjMesh mesh;
    mesh.V.push_back({0.0, 0.0, -0.75}); // 1: bottom pole
    // Rings 1 ... 31, 32 vertices each (the seam column shares column 0's vertex).
    for (int r = 1; r < kFaces; ++r)
        for (int c = 0; c < kFaces; ++c)
            mesh.V.push_back({double(c) / 64.0 - 0.25, double(r) / 64.0, -0.5 + r / 64.0});
    mesh.V.push_back({0.0, 0.0, 0.75}); // top pole
    const long long topPole = static_cast<long long>(mesh.V.size());
    auto ring = [](int r, int c) {
        return 2 + static_cast<long long>(r - 1) * kFaces + (c % kFaces);
    };
    for (int r = 0; r <= kFaces; ++r)
        for (int c = 0; c <= kFaces; ++c)
            mesh.VT.emplace_back(double(c) / kFaces, double(r) / kFaces);
    auto vt = [](int c, int r) { return 1 + static_cast<long long>(r) * (kFaces + 1) + c; };
    for (int c = 0; c < kFaces; ++c)
        mesh.F.push_back({{1, vt(c, 0)}, {ring(1, c + 1), vt(c + 1, 1)}, {ring(1, c), vt(c, 1)}});
    for (int r = 1; r < kFaces - 1; ++r)
        for (int c = 0; c < kFaces; ++c)
            mesh.F.push_back({{ring(r, c), vt(c, r)}, {ring(r, c + 1), vt(c + 1, r)},
                {ring(r + 1, c + 1), vt(c + 1, r + 1)}, {ring(r + 1, c), vt(c, r + 1)}});
    for (int c = 0; c < kFaces; ++c)
        mesh.F.push_back({{topPole, vt(c + 1, kFaces)}, {ring(kFaces - 1, c), vt(c, kFaces - 1)},
            {ring(kFaces - 1, c + 1), vt(c + 1, kFaces - 1)}});
    return mesh;
}

TEST_F(ObjTest, SphereLikeMeshGetsItsUnusedCornersFromAcrossTheSeam)
{
    const TObjMesh mesh = MakeFanSphere();
    TStitchType st = stAutoDetect;
    const TADbl3D grid = Read(mesh.Text(), st);
    ASSERT_EQ(grid.size(), 33u);
    ASSERT_EQ(grid[0].size(), 33u);
    const TDbl3D bottom{0.0, 0.0, -0.75};
    const TDbl3D top{0.0, 0.0, 0.75};
    for (int c = 0; c <= 32; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(grid[0][static_cast<std::size_t>(c)], bottom);
        EXPECT_EQ(grid[32][static_cast<std::size_t>(c)], top);
    }
    EXPECT_EQ(grid[5][32], grid[5][0]);
    EXPECT_EQ(st, stSphere);

    // One more triangle: the count no longer matches the fan sphere, and the unused
    // corners stay at (0, 0, 0).
    TObjMesh extra = mesh;
    extra.F.push_back({{2, 40}, {3, 41}, {4, 42}});
    st = stAutoDetect;
    const TADbl3D plain = Read(extra.Text(), st);
    EXPECT_EQ(plain[0][32], (TDbl3D{0, 0, 0}));
    EXPECT_EQ(plain[32][0], (TDbl3D{0, 0, 0}));
    EXPECT_EQ(plain[0][0], bottom);
    EXPECT_EQ(plain[32][32], top);
}

TEST_F(ObjTest, UnrecognisedLatticeFallsBackToTheSphereReader)
{
    struct TCase {
        const char* Name;
        std::string Texture; // the vt lines
    };
    const TCase cases[] = {
        {"1/32 by 1/3", "vt 0.03125 0.333333\nvt 1 1\n"},
        {"1/2 by 1/32 (below 4)", "vt 0.5 0.03125\n"},
        {"1/512 (above 256)", "vt 0.001953125 0.03125\n"},
        {"1/24 (no power of two)", "vt 0.0416667 0.03125\n"},
        {"no vt lines", ""},
        {"vt with too few parts", "vt 0.03125\n"},
        {"denormal", "vt 1e-320 1e-320\n"},
        {"not numbers", "vt nan inf\nvt 1e999 -0\n"},
    };
    for (const TCase& tc : cases) {
        SCOPED_TRACE(tc.Name);
        TStitchType st = stPlane;
        const TADbl3D grid = Read(tc.Texture + "v 0 0 0\nf 1/1 1/1 1/1\n", st);
        EXPECT_EQ(st, stSphere);
        EXPECT_EQ(grid, Primitive32(stSphere));
    }
}

struct TSphereCase {
    int Count, Width, Height;
};

class SphereObjTest : public ObjTest, public ::testing::WithParamInterface<TSphereCase> { };

TEST_P(SphereObjTest, VertexCountSelectsTheSizeAndFillsFromPoleToPole)
{
    const TSphereCase tc = GetParam();
    std::vector<TDbl3D> v;
    std::string text = "# sphere\nvt 0.5 0.5\n"; // one vt only: no lattice
    for (int i = 0; i < tc.Count; ++i) {
        const TDbl3D p{(i % 97) / 128.0, (i % 13) / 64.0 - 0.125, -(i % 31) / 32.0};
        v.push_back(p);
        text += "v " + FormatFixed(p[0], 10) + " " + FormatFixed(p[1], 10) + " " +
            FormatFixed(p[2], 10) + "\n";
        if (i % 100 == 0)
            text += "vn 0 0 1\n"; // only "v " lines count here
    }
    TStitchType st = stTorus;
    TADbl3D grid;
    ReadPeldroObj(Write("s.obj", text), st, grid);
    EXPECT_EQ(st, stSphere);
    ASSERT_EQ(grid.size(), static_cast<std::size_t>(tc.Height));
    const auto w = static_cast<std::size_t>(tc.Width);
    for (const auto& row : grid)
        ASSERT_EQ(row.size(), w);
    for (std::size_t c = 0; c < w; ++c) {
        EXPECT_EQ(grid[0][c], v.front());
        EXPECT_EQ(grid.back()[c], v.back());
    }
    std::size_t next = 1;
    for (std::size_t k = 1; k + 1 < grid.size(); ++k) {
        for (std::size_t j = 0; j + 1 < w; ++j)
            ASSERT_EQ(grid[k][j], v[next++]) << "row " << k << " column " << j;
        ASSERT_EQ(grid[k][w - 1], grid[k][0]);
    }
    EXPECT_EQ(next + 1, v.size());
}

INSTANTIATE_TEST_SUITE_P(Sizes, SphereObjTest,
    ::testing::Values(TSphereCase{994, 33, 33}, TSphereCase{770, 257, 5}, TSphereCase{898, 129, 9},
        TSphereCase{962, 65, 17}, TSphereCase{1010, 17, 65}, TSphereCase{1018, 9, 129},
        TSphereCase{1022, 5, 257}));

TEST_F(ObjTest, UnlistedVertexCountGivesThe32x32Sphere)
{
    for (int count : {0, 993, 995, 1024}) {
        SCOPED_TRACE(count);
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "v 0.5 0.5 0.5\n";
        TStitchType st = stPlane;
        TADbl3D grid;
        ReadSphereObj(Write("s.obj", text), st, grid);
        EXPECT_EQ(st, stSphere);
        EXPECT_EQ(grid, Primitive32(stSphere));
    }
}

TEST_F(ObjTest, SphereLinesOfOtherPartCountsFillNothing)
{
    // 994 "v " lines, but the second has a fourth coordinate: it counts for the size
    // and is skipped when filling, so every later vertex moves up one place.
    std::string text = "v 0 0 -0.5\nv 9 9 9 1\n";
    for (int i = 2; i < 994; ++i)
        text += "v " + std::to_string(i) + " 0 0\n";
    TStitchType st = stPlane;
    TADbl3D grid;
    ReadSphereObj(Write("s.obj", text), st, grid);
    ASSERT_EQ(grid.size(), 33u);
    EXPECT_EQ(grid[0][0], (TDbl3D{0, 0, -0.5}));
    EXPECT_EQ(grid[1][0], (TDbl3D{2, 0, 0}));
    EXPECT_EQ(grid[31][31], (TDbl3D{993, 0, 0}));
    EXPECT_EQ(grid[32][0], (TDbl3D{0, 0, 0})); // the top pole never came
}

TEST_F(ObjTest, HostileNumbersGiveFiniteGrids)
{
    TLatticeMesh m = MakeLatticeMesh(4, 4);
    m.Mesh.V[0] = {1e308, -1e308, std::nan("")};
    m.Mesh.V[1] = {-1e308, 1e308, std::numeric_limits<double>::infinity()};
    const std::string text = m.Mesh.Text();
    TStitchType st = stPlane;
    const TADbl3D grid = Read(text, st);
    ASSERT_EQ(grid.size(), 5u);
    for (const auto& row : grid)
        for (const auto& p : row)
            for (double x : p) {
                EXPECT_TRUE(std::isfinite(x));
                EXPECT_GE(x, -0.9921875);
                EXPECT_LE(x, 1.0);
            }
}

TEST_F(ObjTest, GarbageAndEmptyFilesGiveTheFallback)
{
    const std::string texts[] = {
        "",
        std::string("\0\0\0v\0f/", 8),
        "f\nvt\nv\nf 1/ /1 //\nvt 0.5 0.5\nf -1/-1 0/0 999/999\n",
        std::string(5000, '/'),
    };
    for (const std::string& text : texts) {
        TStitchType st = stAutoDetect;
        EXPECT_EQ(Read(text, st), Primitive32(stSphere));
        EXPECT_EQ(st, stSphere);
    }
}

TEST_F(ObjTest, MissingFileRaises)
{
    TStitchType st = stSphere;
    TADbl3D grid;
    EXPECT_THROW(ReadPeldroObj(Dir.filePath("none.obj").toStdString(), st, grid), TScError);
    EXPECT_THROW(ReadSphereObj(Dir.filePath("none.obj").toStdString(), st, grid), TScError);
}

TEST_F(ObjTest, LoadSculptFileReadsObjByExtension)
{
    const TLatticeMesh m = MakeLatticeMesh(32, 32, true);
    for (const char* name : {"mesh.obj", "MESH.OBJ"}) {
        SCOPED_TRACE(name);
        const std::string path = Write(name, m.Mesh.Text());
        TStitchType st = stAutoDetect;
        TADbl3D grid;
        EXPECT_TRUE(LoadSculptFile(path, st, grid).Read);
        EXPECT_EQ(st, stCylinder);
        EXPECT_EQ(grid, m.Expected);
    }
}

} // namespace
