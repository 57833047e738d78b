#include "sculptfiles/uScMeshImport.h"

#include "MeshTestUtil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace meshtest;

// A COLLADA document with the tetrahedron placed by `nodes` (node elements of the
// visual scene), in units of `meter` metres, with the given up axis.
std::string TetraDae(const std::string& nodes, const char* meter = "1", const char* up = "Z_UP")
{
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                       "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" "
                       "version=\"1.4.1\">\n"
                       "<asset><unit name=\"u\" meter=\"") +
        meter + "\"/><up_axis>" + up +
        "</up_axis></asset>\n"
        "<library_geometries><geometry id=\"tetra\" name=\"tetra\"><mesh>\n"
        "<source id=\"p\"><float_array id=\"pa\" count=\"12\">0 0 0 1 0 0 0 1 0 0 0 1</float_array>"
        "<technique_common><accessor source=\"#pa\" count=\"4\" stride=\"3\"><param name=\"X\" "
        "type=\"float\"/>"
        "<param name=\"Y\" type=\"float\"/><param name=\"Z\" "
        "type=\"float\"/></accessor></technique_common></source>\n"
        "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices>\n"
        "<triangles count=\"4\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>"
        "<p>0 2 1 0 1 3 0 3 2 1 2 3</p></triangles>\n"
        "</mesh></geometry></library_geometries>\n"
        "<library_visual_scenes><visual_scene id=\"s\">" +
        nodes +
        "</visual_scene></library_visual_scenes>\n"
        "<scene><instance_visual_scene url=\"#s\"/></scene></COLLADA>\n";
}

void Box(const TScMeshPart& p, TDbl3D& lo, TDbl3D& hi)
{
    lo = hi = p.Positions.at(0);
    for (const TDbl3D& v : p.Positions)
        for (std::size_t a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], v[a]);
            hi[a] = std::max(hi[a], v[a]);
        }
}

void ExpectBox(const TScMeshPart& p, const TDbl3D& lo, const TDbl3D& hi)
{
    TDbl3D l, h;
    Box(p, l, h);
    for (std::size_t a = 0; a < 3; ++a) {
        EXPECT_NEAR(l[a], lo[a], 1e-6) << a;
        EXPECT_NEAR(h[a], hi[a], 1e-6) << a;
    }
}

// Every triangle names a vertex of its part, and every coordinate is finite.
void ExpectWellFormed(const std::vector<TScMeshPart>& parts)
{
    for (const TScMeshPart& p : parts) {
        EXPECT_FALSE(p.Name.empty());
        EXPECT_FALSE(p.Triangles.empty());
        EXPECT_TRUE(p.TexCoords.empty() || p.TexCoords.size() == p.Positions.size());
        for (const auto& t : p.Triangles)
            for (std::int32_t i : t)
                ASSERT_TRUE(i >= 0 && static_cast<std::size_t>(i) < p.Positions.size());
        for (const TDbl3D& v : p.Positions)
            for (double c : v)
                ASSERT_TRUE(std::isfinite(c));
    }
}

class MeshImport : public ::testing::Test {
protected:
    std::string Write(const QString& name, const std::string& bytes) const
    {
        QFile f(Dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return Dir.filePath(name).toStdString();
    }

    QTemporaryDir Dir;
};

TEST_F(MeshImport, ReadsEveryKindOfFileIntoTriangles)
{
    struct TCase {
        const char* Name;
        std::string Bytes;
    };
    const TCase cases[] = {
        {"tetra.obj", kTetraObj},
        {"tetra.ply", kTetraPly},
        {"tetra-binary.ply", TetraPlyBinary()},
        {"tetra.stl", TetraStl()},
        {"tetra.off", kTetraOff},
        {"tetra.dae",
            TetraDae("<node id=\"n\" name=\"n\"><instance_geometry url=\"#tetra\"/></node>")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<TScMeshPart> parts;
        const TScReadResult r = ReadMeshFile(Write(c.Name, c.Bytes), parts);
        ASSERT_TRUE(r.Read) << r.Reason;
        EXPECT_TRUE(r.Warnings.empty());
        ASSERT_EQ(parts.size(), 1u);
        EXPECT_EQ(parts[0].Triangles.size(), 4u);
        ExpectWellFormed(parts);
        ExpectBox(parts[0], {0, 0, 0}, {1, 1, 1});
    }
}

TEST_F(MeshImport, PolygonsAreTriangulatedAndUnusedVerticesDropped)
{
    std::vector<TScMeshPart> parts;
    const std::string obj = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0.5 1.5 0\nv 9 9 9\n"
                            "f 1 2 3 4\nf 1 2 3 5 4\n";
    const TScReadResult r = ReadMeshData(obj, "obj", parts);
    ASSERT_TRUE(r.Read) << r.Reason;
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].Triangles.size(), 5u);
    for (const TDbl3D& p : parts[0].Positions)
        EXPECT_NE(p, (TDbl3D{9, 9, 9})) << "the unused vertex 6 stays out";
    ExpectBox(parts[0], {0, 0, 0}, {1, 1.5, 0});
}

TEST_F(MeshImport, EachMeshOfTheFileIsAPartAtItsNodesPlace)
{
    // Two objects of an OBJ file; in COLLADA one geometry placed by three nodes,
    // one of them inside a moved and scaled parent.
    std::vector<TScMeshPart> parts;
    TScMeshPart left = Cube(2.0, {-3, 0, 0}, true, 1);
    left.Name = "Left";
    TScMeshPart right = Cube(1.0, {4, 1, 2}, false, 1);
    right.Name = "Right";
    const std::string obj = ObjText({left, right});
    ASSERT_TRUE(ReadMeshFile(Write("two.obj", obj), parts).Read);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].Name, "Left");
    EXPECT_EQ(parts[1].Name, "Right");
    EXPECT_EQ(parts[0].TexCoords.size(), parts[0].Positions.size());
    EXPECT_TRUE(parts[1].TexCoords.empty());
    ExpectBox(parts[0], {-4, -1, -1}, {-2, 1, 1});
    ExpectBox(parts[1], {3.5, 0.5, 1.5}, {4.5, 1.5, 2.5});

    const std::string nodes =
        "<node id=\"a\" name=\"Left\"><translate>-2 0 0</translate>"
        "<instance_geometry url=\"#tetra\"/></node>"
        "<node id=\"b\" name=\"Parent\"><translate>0 0 5</translate><scale>2 2 2</scale>"
        "<node id=\"c\" name=\"Child\"><translate>1 0 0</translate>"
        "<instance_geometry url=\"#tetra\"/></node></node>"
        "<node id=\"d\" name=\"Turned\"><matrix>0 -1 0 0 1 0 0 0 0 0 1 0 0 0 0 1</matrix>"
        "<instance_geometry url=\"#tetra\"/></node>";
    ASSERT_TRUE(ReadMeshFile(Write("nodes.dae", TetraDae(nodes)), parts).Read);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].Name, "Left");
    EXPECT_EQ(parts[1].Name, "Child");
    EXPECT_EQ(parts[2].Name, "Turned");
    ExpectBox(parts[0], {-2, 0, 0}, {-1, 1, 1});
    ExpectBox(parts[1], {2, 0, 5}, {4, 2, 7});
    ExpectBox(parts[2], {-1, 0, 0}, {0, 1, 1});
}

TEST_F(MeshImport, TheFilesAxesStayAndItsUnitIsHonoured)
{
    // A Y-up document is not turned; a unit of centimetres makes metres.
    const std::string node = "<node id=\"n\" name=\"n\"><translate>0 0 10</translate>"
                             "<instance_geometry url=\"#tetra\"/></node>";
    std::vector<TScMeshPart> parts;
    ASSERT_TRUE(ReadMeshFile(Write("y.dae", TetraDae(node, "1", "Y_UP")), parts).Read);
    ExpectBox(parts.at(0), {0, 0, 10}, {1, 1, 11});
    ASSERT_TRUE(ReadMeshFile(Write("cm.dae", TetraDae(node, "0.01", "Z_UP")), parts).Read);
    ExpectBox(parts.at(0), {0, 0, 0.1}, {0.01, 0.01, 0.11});
}

TEST_F(MeshImport, ReadsTextureCoordinates)
{
    const TScMeshPart torus = Torus(1.0, 0.3, {0, 0, 0}, true, 8, 4);
    for (const char* format : {"obj", "ply"}) {
        SCOPED_TRACE(format);
        const std::string text =
            std::strcmp(format, "obj") == 0 ? ObjText({torus}) : PlyText(torus);
        std::vector<TScMeshPart> parts;
        ASSERT_TRUE(ReadMeshData(text, format, parts).Read);
        ASSERT_EQ(parts.size(), 1u);
        ASSERT_EQ(parts[0].TexCoords.size(), parts[0].Positions.size());
        ASSERT_EQ(parts[0].Triangles.size(), torus.Triangles.size());
        // Corner by corner, the same position and texture coordinates.
        for (std::size_t t = 0; t < torus.Triangles.size(); ++t)
            for (std::size_t k = 0; k < 3; ++k) {
                const auto i = static_cast<std::size_t>(parts[0].Triangles[t][k]);
                const auto j = static_cast<std::size_t>(torus.Triangles[t][k]);
                for (std::size_t a = 0; a < 3; ++a)
                    ASSERT_NEAR(parts[0].Positions[i][a], torus.Positions[j][a], 1e-6);
                for (std::size_t a = 0; a < 2; ++a)
                    ASSERT_NEAR(parts[0].TexCoords[i][a], torus.TexCoords[j][a], 1e-6);
            }
    }
}

TEST_F(MeshImport, CoordinatesThatAreNoNumbersLeaveTheirTrianglesOut)
{
    struct TCase {
        const char* Name;
        const char* Vertex; // the fifth vertex, used by the second triangle only
    };
    const TCase cases[] = {
        {"nan", "v nan 0 0"},
        {"infinite", "v 1e400 0 0"},
        {"beyond the limit", "v 0 2e9 0"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string obj =
            std::string("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\n") + c.Vertex + "\nf 1 2 3\nf 2 5 4\n";
        std::vector<TScMeshPart> parts;
        const TScReadResult r = ReadMeshData(obj, "obj", parts);
        ASSERT_TRUE(r.Read) << r.Reason;
        ASSERT_EQ(parts.size(), 1u);
        EXPECT_EQ(parts[0].Triangles.size(), 1u);
        EXPECT_EQ(parts[0].Positions.size(), 3u);
        ExpectWellFormed(parts);
        ASSERT_EQ(r.Warnings.size(), 1u);
        EXPECT_NE(r.Warnings[0].find("1 triangle(s)"), std::string::npos) << r.Warnings[0];
    }
    // The OBJ reader reads "nan" texture coordinates as 0; the PLY reader keeps them.
    std::vector<TScMeshPart> parts;
    const TScReadResult uv =
        ReadMeshData("ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float "
                     "y\nproperty float z\n"
                     "property float s\nproperty float t\nelement face 1\nproperty list uchar int "
                     "vertex_indices\n"
                     "end_header\n0 0 0 0 0\n1 0 0 nan 0\n0 1 0 0 1\n3 0 1 2\n",
            "ply", parts);
    ASSERT_TRUE(uv.Read) << uv.Reason;
    EXPECT_TRUE(parts.at(0).TexCoords.empty());
    ASSERT_EQ(uv.Warnings.size(), 1u);
    EXPECT_NE(uv.Warnings[0].find("texture coordinates"), std::string::npos);
}

TEST_F(MeshImport, FilesThatCannotBeBakedAreRefusedWithTheReason)
{
    struct TCase {
        const char* Name;
        std::string Bytes;
        const char* Reason;
        TScMeshLimits Limits;
    };
    const std::string cube = ObjText({Cube(1.0, {0, 0, 0}, false, 1)}); // 12 triangles
    TScMeshPart second = Cube(1.0, {3, 0, 0}, false, 1);
    second.Name = "Second";
    const std::string twoCubes = ObjText({Cube(1.0, {0, 0, 0}, false, 1), second});
    TScMeshLimits tenTriangles;
    tenTriangles.MaxTriangles = 10;
    TScMeshLimits hundredBytes;
    hundredBytes.MaxFileSize = 100;
    TScMeshLimits onePart;
    onePart.MaxParts = 1;
    const std::string plyHead =
        "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
        "property float z\nelement face ";
    const TCase cases[] = {
        {"unknown.xyz", "this is no mesh\n", "No suitable reader", {}},
        {"vertices.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\n", "no triangles", {}},
        {"lines.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nl 1 2 3\n", "no triangles", {}},
        {"points.ply",
            plyHead.substr(0, plyHead.find("element face")) + "end_header\n0 0 0\n1 0 0\n0 1 0\n",
            "no triangles", {}},
        {"index.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 7\n", "out of range", {}},
        {"nan.obj", "v nan 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "no usable triangle", {}},
        {"claims.ply",
            plyHead +
                "1000000\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 "
                "0\n3 0 1 2\n",
            "announces 1000000 face", {}},
        {"claims-binary.ply",
            "ply\nformat binary_little_endian 1.0\nelement vertex 100000000\nproperty float "
            "x\nproperty float y\n"
            "property float z\nend_header\n" +
                std::string(36, '\0'),
            "announces 100000000 vertex", {}},
        {"claims-many-faces.ply",
            plyHead +
                "20\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 0\n3 0 "
                "1 2\n",
            "holds 20 faces; at most 10", tenTriangles},
        {"claims.off", "OFF\n100000000 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n",
            "announces 100000000 vertices", {}},
        {"many.obj", cube, "holds 12 triangles; at most 10", tenTriangles},
        {"large.obj", cube, "larger than", hundredBytes},
        {"parts.obj", twoCubes, "holds 2 meshes; at most 1", onePart},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<TScMeshPart> parts(1);
        const TScReadResult r = ReadMeshFile(Write(c.Name, c.Bytes), parts, c.Limits);
        EXPECT_FALSE(r.Read);
        EXPECT_NE(r.Reason.find(c.Reason), std::string::npos) << r.Reason;
        EXPECT_TRUE(parts.empty());
        // In memory too, where the file's own size is the data's.
        const std::string name = c.Name;
        const TScReadResult m =
            ReadMeshData(c.Bytes, name.substr(name.rfind('.') + 1), parts, c.Limits);
        EXPECT_FALSE(m.Read);
        EXPECT_FALSE(m.Reason.empty());
        EXPECT_TRUE(parts.empty());
    }
    std::vector<TScMeshPart> parts;
    EXPECT_FALSE(ReadMeshFile(Dir.filePath("missing.obj").toStdString(), parts).Read);
    const TScReadResult folder = ReadMeshFile(Dir.path().toStdString(), parts);
    EXPECT_FALSE(folder.Read);
    EXPECT_NE(folder.Reason.find("folder"), std::string::npos);
    EXPECT_FALSE(ReadMeshData("", "obj", parts).Read);
}

// Every truncated beginning of a good file either reads as well-formed parts or
// is refused with a reason; none crashes or leaves broken parts.
TEST(MeshImportTruncated, EveryPrefixReadsOrIsRefused)
{
    const TScMeshPart cube = Cube(1.0, {0, 0, 0}, true, 1);
    const std::pair<const char*, std::string> files[] = {
        {"obj", ObjText({cube})},
        {"ply", PlyText(cube)},
        {"ply", TetraPlyBinary()},
        {"off", kTetraOff},
        {"stl", TetraStl()},
    };
    for (const auto& [format, text] : files) {
        SCOPED_TRACE(format);
        int read = 0;
        for (std::size_t n = 0; n <= text.size(); ++n) {
            std::vector<TScMeshPart> parts;
            const TScReadResult r =
                ReadMeshData(std::string_view(text).substr(0, n), format, parts);
            if (r.Read) {
                ++read;
                ExpectWellFormed(parts);
            } else {
                ASSERT_FALSE(r.Reason.empty()) << n;
                ASSERT_TRUE(parts.empty()) << n;
            }
        }
        EXPECT_GT(read, 0);
    }
}

TEST(MeshMerge, PartsBecomeOneWithTheirIndicesMoved)
{
    const TScMeshPart a = Cube(1.0, {0, 0, 0}, true, 1);
    const TScMeshPart b = Torus(1.0, 0.2, {5, 0, 0}, true, 6, 3);
    const TScMeshPart merged = MergeMeshParts({a, b}, "Both");
    EXPECT_EQ(merged.Name, "Both");
    ASSERT_EQ(merged.Positions.size(), a.Positions.size() + b.Positions.size());
    ASSERT_EQ(merged.TexCoords.size(), merged.Positions.size());
    ASSERT_EQ(merged.Triangles.size(), a.Triangles.size() + b.Triangles.size());
    const auto offset = static_cast<std::int32_t>(a.Positions.size());
    EXPECT_EQ(merged.Triangles[a.Triangles.size()][0], b.Triangles[0][0] + offset);
    EXPECT_EQ(merged.Positions.back(), b.Positions.back());
    // A part without texture coordinates leaves the merged part without them.
    const TScMeshPart noUV = MergeMeshParts({a, Cube(1.0, {2, 0, 0}, false, 1)}, "Mixed");
    EXPECT_TRUE(noUV.TexCoords.empty());
    EXPECT_TRUE(MergeMeshParts({}, "None").Triangles.empty());
}

TEST(MeshFileNames, TheReadersExtensionsAreKnown)
{
    for (const char* name :
        {"a.obj", "b.DAE", "c.glb", "d.gltf", "e.ply", "f.stl", "g.fbx", "h.3ds"})
        EXPECT_TRUE(IsMeshFileName(name)) << name;
    for (const char* name : {"a.txt", "b.png", "noext", "dir.obj/", ""})
        EXPECT_FALSE(IsMeshFileName(name)) << name;
    const std::string patterns = MeshFilePatterns();
    for (const char* p : {"*.obj", "*.dae", "*.ply", "*.stl", "*.fbx"})
        EXPECT_NE(patterns.find(p), std::string::npos) << p;
}

} // namespace
