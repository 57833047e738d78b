#include "sculptfiles/uScMeshFormats.h"

#include "MeshTestUtil.h"
#include "core/uScError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace meshtest;

// The header checks refuse what a file cannot hold and a PLY header that is not
// understood, and leave any other format to its reader.
TEST(MeshHeader, RefusesWhatTheFileCannotHold)
{
    struct TCase {
        const char* Name;
        std::string Head;
        std::size_t Size;    // 0: the head's own size
        const char* Problem; // "" for none
    };
    const std::string ply =
        "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\n"
        "property float z\nelement face 4\nproperty list uchar int vertex_indices\nend_header\n";
    const TCase cases[] = {
        {"honest ascii PLY", kTetraPly, 0, ""},
        {"honest binary PLY", TetraPlyBinary(), 0, ""},
        {"ascii PLY body cut", ply + "0 0 0\n1 0 0\n", 0, "announces 4 vertex"},
        {"ascii PLY without faces", ply + "0 0 0\n1 0 0\n0 1 0\n0 0 1\n", 0, "announces 4 face"},
        // The list counts are bytes of their own; the list items may be missing.
        {"binary PLY without faces", TetraPlyBinary().substr(0, TetraPlyBinary().size() - 50), 0,
            "announces 4 face"},
        {"header only, file large", ply, 100000, ""},
        {"element without properties", "ply\nformat ascii 1.0\nelement junk 1000\nend_header\n", 0,
            "announces 1000 junk"},
        {"count beyond 64 bits",
            "ply\nformat ascii 1.0\nelement vertex 99999999999999999999999\nproperty float x\n"
            "end_header\n",
            0, "announces 18446744073709551615 vertex"},
        {"capitals",
            "PLY\nformat ascii 1.0\nelement vertex 1000000\nproperty float x\nend_header\n", 0,
            "announces 1000000 vertex"},
        {"CR LF lines",
            "ply\r\nformat ascii 1.0\r\nelement vertex 1000\r\nproperty float x\r\nend_header\r\n",
            0, "announces 1000 vertex"},
        {"PLY faces over the limit",
            "ply\nformat ascii 1.0\nelement face 501\nproperty list uchar int "
            "vertex_indices\nend_header\n",
            1000000, "holds 501 faces; at most 500"},
        // What the PLY reader does not understand it refuses.
        {"no end of header", "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\n", 0,
            "no end_header"},
        {"header cut in a word", "ply\nformat ascii", 0, "no end_header"},
        {"count with junk",
            "ply\nformat ascii 1.0\nelement face 400z\nproperty float x\nend_header\n0\n", 0,
            "line 3 of the PLY header gives no count: \"400z\""},
        {"unknown property type",
            "ply\nformat ascii 1.0\nelement vertex 10\nproperty quad x\nend_header\n", 0,
            "line 4 of the PLY header names an unknown type"},
        {"unknown list type",
            "ply\nformat ascii 1.0\nelement face 1\nproperty list uchar vec3 idx\nend_header\n", 0,
            "unknown type"},
        {"unknown format", "ply\nformat utf8 1.0\nend_header\n", 0, "unknown format \"utf8\""},
        {"no format", "ply\nelement vertex 0\nend_header\n", 0, "names no format"},
        {"property before element", "ply\nformat ascii 1.0\nproperty float x\nend_header\n", 0,
            "is not understood"},
        {"a line of junk",
            "ply\nformat ascii 1.0\nelement vertex 1\nproper\x8f\xc2 y\nend_header\n", 0,
            "line 4 of the PLY header is not understood: \"proper??"},
        {"honest OFF", kTetraOff, 0, ""},
        {"OFF counts on the first line",
            "OFF 4 4 0\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n3 0 2 1\n3 0 1 3\n3 0 3 2\n3 1 2 3\n", 0, ""},
        {"OFF with a comment", "OFF\n# made by hand\n100 1 0\n", 0, "announces 100 vertices"},
        {"COFF cut",
            "COFF\n4 40 0\n0 0 0 1 1 1 1\n1 0 0 1 1 1 1\n0 1 0 1 1 1 1\n0 0 1 1 1 1 1\n3 0 1 2\n",
            0, "announces 40 faces"},
        {"OFF faces over the limit", "OFF\n3 1000 0\n", 1000000, "holds 1000 faces; at most 500"},
        {"OBJ", kTetraObj, 0, ""},
        {"nOFF", "nOFF\n2\n1000000 1 0\n", 0, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string problem = MeshHeaderProblem(c.Head, c.Size ? c.Size : c.Head.size(), 500);
        EXPECT_EQ(problem.empty(), std::string(c.Problem).empty()) << problem;
        EXPECT_NE(problem.find(c.Problem), std::string::npos) << problem;
    }
}

// A PLY file with the same tetrahedron, its texture coordinates and a few things
// the reader passes over, in each of the three encodings.
std::string Ply(const char* format, const std::string& uvNames = "s t")
{
    const std::string u = uvNames.substr(0, uvNames.find(' '));
    const std::string v = uvNames.substr(uvNames.find(' ') + 1);
    std::string s = std::string("ply\nformat ") + format +
        " 1.0\ncomment made by hand\nelement vertex 5\nproperty float x\nproperty double y\n"
        "property float z\nproperty uchar red\nproperty float " +
        u + "\nproperty float " + v +
        "\nelement face 2\nproperty uchar flags\nproperty list uchar int vertex_indices\n"
        "property list uchar float texcoord\nelement material 1\nproperty int index\nend_header\n";
    const double vertices[5][6] = {{0, 0, 0, 255, 0, 0}, {1, 0, 0, 7, 1, 0}, {1, 1, 0, 7, 1, 1},
        {0, 1, 0, 7, 0, 1}, {0.5, 0.5, 2, 9, 0.5, 0.5}};
    const bool ascii = std::strcmp(format, "ascii") == 0;
    const bool big = std::strcmp(format, "binary_big_endian") == 0;
    const auto put = [&](const void* p, std::size_t n) {
        std::string b(static_cast<const char*>(p), n);
        if (big)
            std::reverse(b.begin(), b.end());
        s += b;
    };
    const auto f32 = [&](double d) {
        const float f = static_cast<float>(d);
        put(&f, 4);
    };
    const auto i32 = [&](std::int32_t i) { put(&i, 4); };
    for (const auto& p : vertices) {
        if (ascii) {
            s += FormatShortest(p[0]) + " " + FormatShortest(p[1]) + " " + FormatShortest(p[2]) +
                " " + FormatShortest(p[3]) + " " + FormatShortest(p[4]) + " " +
                FormatShortest(p[5]) + "\n";
            continue;
        }
        f32(p[0]);
        put(&p[1], 8);
        f32(p[2]);
        s += static_cast<char>(p[3]);
        f32(p[4]);
        f32(p[5]);
    }
    // A quad and a triangle, each with a texcoord list to pass over.
    const std::vector<std::vector<std::int32_t>> faces = {{0, 1, 2, 3}, {0, 1, 4}};
    for (const auto& f : faces) {
        if (ascii) {
            s += "1 " + std::to_string(f.size());
            for (std::int32_t i : f)
                s += " " + std::to_string(i);
            s += " 2 0.5 0.5\n";
            continue;
        }
        s += char(1);
        s += static_cast<char>(f.size());
        for (std::int32_t i : f)
            i32(i);
        s += char(2);
        f32(0.5);
        f32(0.5);
    }
    if (ascii)
        s += "42\n";
    else
        i32(42);
    return s;
}

TEST(MeshPly, ReadsEveryEncodingAlike)
{
    struct TCase {
        const char* Format;
        const char* UVNames;
    };
    const TCase cases[] = {
        {"ascii", "s t"},
        {"binary_little_endian", "u v"},
        {"binary_big_endian", "texture_u texture_v"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Format);
        TScMeshPart part;
        ReadPlyData(Ply(c.Format, c.UVNames), 100, part);
        ASSERT_EQ(part.Positions.size(), 5u);
        ASSERT_EQ(part.TexCoords.size(), 5u);
        EXPECT_EQ(part.Positions[2], (TDbl3D{1, 1, 0}));
        EXPECT_EQ(part.Positions[4], (TDbl3D{0.5, 0.5, 2}));
        EXPECT_EQ(part.TexCoords[1], (TDbl2D{1, 0}));
        // The quad as a fan around its first corner, then the triangle.
        const std::vector<std::array<std::int32_t, 3>> triangles = {
            {0, 1, 2}, {0, 2, 3}, {0, 1, 4}};
        EXPECT_EQ(part.Triangles, triangles);
    }
    TScMeshPart noUV;
    ReadPlyData(Ply("ascii", "q r"), 100, noUV);
    EXPECT_TRUE(noUV.TexCoords.empty());
    EXPECT_EQ(noUV.Triangles.size(), 3u);
}

TEST(MeshPly, DataThatCannotBeReadIsAnError)
{
    const std::string head =
        "ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\n"
        "property float y\nproperty float z\nelement face 1\n";
    std::string vertices;
    for (int k = 0; k < 9; ++k) {
        const float f = k % 4 == 0 ? 1.0f : 0.0f;
        vertices.append(reinterpret_cast<const char*>(&f), 4);
    }
    const auto bytes = [](std::initializer_list<std::int32_t> values) {
        std::string s;
        for (std::int32_t v : values)
            s.append(reinterpret_cast<const char*>(&v), 4);
        return s;
    };
    const std::string uchar = "property list uchar int vertex_indices\nend_header\n";
    const std::string int32 = "property list int int vertex_indices\nend_header\n";
    struct TCase {
        const char* Name;
        std::string Bytes;
        const char* Error;
    };
    const TCase cases[] = {
        {"list longer than the file", head + uchar + vertices + char(255) + bytes({0, 1, 2}),
            "a length the file cannot hold"},
        {"list count of two thousand million",
            head + int32 + vertices + bytes({2000000000, 0, 1, 2}),
            "a length the file cannot hold"},
        {"negative list count", head + int32 + vertices + bytes({-3, 0, 1, 2}),
            "a length the file cannot hold"},
        {"index of no vertex", head + uchar + vertices + char(3) + bytes({0, 1, 3}),
            "names vertex 3, but the file has 3 vertices"},
        {"negative index", head + uchar + vertices + char(3) + bytes({0, -1, 2}),
            "names no vertex: -1"},
        {"data cut", head + uchar + vertices.substr(0, 20), "announces 3 vertex"},
        {"no coordinates",
            "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nend_header\n0\n",
            "no x, y and z"},
        {"junk in ASCII data",
            "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\n"
            "property float z\nend_header\n0 zero 0\n",
            "holds \"zero\" where a number belongs"},
        {"fractional index",
            "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
            "property float z\nelement face 1\nproperty list uchar float "
            "vertex_indices\nend_header\n"
            "0 0 0\n1 0 0\n0 1 0\n3 0 1 1.5\n",
            "names no vertex: 1.5"},
        {"more triangles than allowed",
            "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
            "property float z\nelement face 2\nproperty list uchar int vertex_indices\nend_header\n"
            "0 0 0\n1 0 0\n0 1 0\n7 0 1 2 0 1 2 0\n3 0 1 2\n",
            "more than 4 triangles; at most 4"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TScMeshPart part;
        try {
            ReadPlyData(c.Bytes, 4, part);
            ADD_FAILURE() << "no error";
        } catch (const TScError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Error), std::string::npos) << e.what();
        }
    }
}

TEST(MeshPly, NumbersThatAreNoFiniteNumbersReadAsNaN)
{
    TScMeshPart part;
    ReadPlyData("ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\n"
                "property float z\nend_header\nnan 0 0\n-inf 0 0\n1e999 0 0\n2.5 -0 1e-3\n",
        10, part);
    ASSERT_EQ(part.Positions.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(std::isnan(part.Positions[i][0])) << i;
    EXPECT_EQ(part.Positions[3], (TDbl3D{2.5, 0.0, 0.001}));
}

TEST(MeshPly, RecognisedByItsFirstLine)
{
    for (const char* yes : {"ply\n", "PLY\r\n", "Ply\nformat"})
        EXPECT_TRUE(IsPlyData(yes)) << yes;
    for (const char* no : {"ply", "plywood\n", " ply\n", "v 0 0 0\n", ""})
        EXPECT_FALSE(IsPlyData(no)) << no;
}

} // namespace
