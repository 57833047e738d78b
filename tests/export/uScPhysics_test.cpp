/*
 * Tests the physics-shape export: growing bounds from inverted start values, building a box mesh
 * with PhysicsBox, and PreparePhysicsMesh, which marks the vertices, faces, normals and texture
 * coordinates in use and gives each corner a normal averaged with the faces that share its vertex.
 * A prepared mesh is then written as COLLADA text with WritePhysicsLines, and WritePhysicsDocument
 * writes a whole file that is read back and searched as text. Degenerate boxes (flat or a single
 * point) check that unusable triangles are dropped.
 */
#include "export/uScPhysics.h"

#include "ExportTestGrids.h"
#include "core/uFileUtil.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

using namespace exporttest;

namespace {

// Works on any list whose elements have a Used flag, which vertices, faces, normals and texture
// coordinates all carry.
int CountUsed(const auto& list)
{
    int n = 0;
    for (const auto& e : list)
        n += e.Used ? 1 : 0;
    return n;
}

// The text between `<tag ...>` and `</tag>` of the first such element after `from`.
std::string ElementText(const std::string& doc, const std::string& open, const std::string& close)
{
    const auto a = doc.find(open);
    // The closing tag is looked for only after the opening one; if the opening tag is missing,
    // find from npos also gives npos, so the result is empty.
    const auto b = doc.find(close, a);
    if (a == std::string::npos || b == std::string::npos)
        return {};
    // Skips the attributes of the opening tag, so the text starts just after its '>'.
    const auto start = doc.find('>', a) + 1;
    return doc.substr(start, b - start);
}

TEST(PhysicsBox, BoundsGrowFromTheInvertedStart)
{
    // The starting values are inverted, so the first point extended into the bounds sets both lo
    // and hi.
    TDbl3D lo = kPhysicsMinStart, hi = kPhysicsMaxStart;
    ExtendBounds(PlaneGrid({-0.5, 0.5}, {-0.25, 0.5}), lo, hi);
    ExtendBounds(MakeGrid(1, 1, [](int, int) { return TDbl3D{0, 0, 1}; }), lo, hi);
    EXPECT_EQ((TDbl3D{-0.5, -0.25, 0}), lo);
    EXPECT_EQ((TDbl3D{0.5, 0.5, 1}), hi);
    // Points beyond the start values still count.
    ExtendBounds(MakeGrid(1, 1, [](int, int) { return TDbl3D{-30, 25, 0}; }), lo, hi);
    EXPECT_EQ(-30, lo[0]);
    EXPECT_EQ(25, hi[1]);
}

TEST(PhysicsBox, FullBoxCounts)
{
    // 8 corners and 12 triangles (two per side); 36 normals means one per triangle corner, and 8
    // texture coordinates means one per vertex.
    TPhysicsMesh m = PhysicsBox({-0.5, -0.5, 0}, {0.5, 0.5, 1});
    PreparePhysicsMesh(m);
    EXPECT_EQ(8, CountUsed(m.Vertices));
    EXPECT_EQ(12, CountUsed(m.Faces));
    EXPECT_EQ(36, CountUsed(m.Normals));
    EXPECT_EQ(8, CountUsed(m.TexCoords));
    const TDbl3D centre{0, 0, 0.5};
    for (const TFRec& f : m.Faces) {
        // Outward winding: the face normal points away from the centre.
        const TDbl3D& p = m.Vertices[f.V0].Position;
        EXPECT_GT(DotDbl3D(f.FaceNormal, SubDbl3D(p, centre)), 0);
        // Texture coordinate indices repeat the vertex indices.
        EXPECT_EQ(f.V0, f.T0);
        EXPECT_EQ(f.V1, f.T1);
        EXPECT_EQ(f.V2, f.T2);
        // All corners at one vertex carry one value (faces averaged up to 180 degrees).
        const std::int32_t vs[3] = {f.V0, f.V1, f.V2};
        const std::int32_t ns[3] = {f.N0, f.N1, f.N2};
        for (int c = 0; c < 3; ++c) {
            const TDbl3D out = NormalizeDbl3D(SubDbl3D(m.Vertices[vs[c]].Position, centre));
            // A cosine above 0.5 keeps the corner normal within 60 degrees of the direction from
            // the centre, as an average of the three side normals at a cube corner is.
            EXPECT_GT(CosAngleDbl3D(m.Normals[ns[c]].Normal, out), 0.5);
            for (const TFRec& g : m.Faces) {
                const std::int32_t gv[3] = {g.V0, g.V1, g.V2};
                const std::int32_t gn[3] = {g.N0, g.N1, g.N2};
                for (int d = 0; d < 3; ++d) {
                    if (gv[d] == vs[c]) {
                        EXPECT_TRUE(SameDbl3D(m.Normals[ns[c]].Normal, m.Normals[gn[d]].Normal));
                    }
                }
            }
        }
    }
}

TEST(PhysicsBox, FlatProjectKeepsTopAndBottomOnly)
{
    // A box of zero height: triangles 0 to 7 (the sides) have no area and are dropped, and only 8
    // to 11 stay, giving 4 x 3 = 12 corner normals.
    TPhysicsMesh m = PhysicsBox({-0.5, -0.5, 0.2}, {0.5, 0.5, 0.2});
    PreparePhysicsMesh(m);
    ASSERT_EQ(12u, m.Faces.size());
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(i >= 8, m.Faces[i].Used) << i;
    EXPECT_EQ(8, CountUsed(m.Vertices));
    EXPECT_EQ(12, CountUsed(m.Normals));
    EXPECT_EQ(8, CountUsed(m.TexCoords));
    // The two halves face opposite ways.
    EXPECT_LT(CosAngleDbl3D(m.Faces[8].FaceNormal, m.Faces[10].FaceNormal), -0.99);
}

TEST(PhysicsBox, PointProjectHasNoTriangles)
{
    // All eight corners fall on one point, so every triangle is degenerate and nothing stays in
    // use.
    TPhysicsMesh m = PhysicsBox({0.1, 0.1, 0.1}, {0.1, 0.1, 0.1});
    PreparePhysicsMesh(m);
    EXPECT_EQ(0,
        CountUsed(m.Faces) + CountUsed(m.Vertices) + CountUsed(m.Normals) + CountUsed(m.TexCoords));
    TColladaLines lines;
    // Even an empty mesh is written, with zero counts in its triangles and arrays.
    WritePhysicsLines(lines, "p", m, "", "t", 1.0);
    const std::string doc(lines.Text());
    EXPECT_NE(std::string::npos, doc.find("<triangles count=\"0\" material=\"material-0\">"));
    EXPECT_NE(std::string::npos, doc.find("count=\"0\"></float_array>"));
}

TEST(PhysicsMesh, SharpFoldAveragesUpTo180Degrees)
{
    // Two triangles sharing the edge 0-1 and folded to 170 degrees between their
    // normals; with the 180-degree limit both corners at 0 and 1 get the mean.
    TPhysicsMesh m;
    // The third points sit at 5 degrees above and below the plane z = 0, so the two triangles fold
    // about the shared edge 0-1.
    const double s = std::sin(5.0 * std::numbers::pi / 180),
                 c = std::cos(5.0 * std::numbers::pi / 180);
    for (const TDbl3D& p :
        {TDbl3D{0, 0, 0}, TDbl3D{1, 0, 0}, TDbl3D{0.5, c, s}, TDbl3D{0.5, c, -s}}) {
        m.Vertices.push_back({true, p, 0});
        m.TexCoords.push_back({true, 0, 0, 0});
    }
    TFRec a, b, dup, coincide;
    a.V0 = 0, a.V1 = 1, a.V2 = 2;
    b.V0 = 1, b.V1 = 0, b.V2 = 3;
    dup.V0 = 0, dup.V1 = 0, dup.V2 = 2; // names a vertex twice
    // V0 and V2 are both vertex 2, so this face also names a vertex twice.
    coincide.V0 = 2, coincide.V1 = 0, coincide.V2 = 2;
    for (TFRec* f : {&a, &b, &dup, &coincide}) {
        f->T0 = f->V0, f->T1 = f->V1, f->T2 = f->V2;
        m.Faces.push_back(*f);
    }
    PreparePhysicsMesh(m);
    EXPECT_TRUE(m.Faces[0].Used && m.Faces[1].Used);
    EXPECT_FALSE(m.Faces[2].Used || m.Faces[3].Used);
    // Two used faces with three corners each give 6 normals.
    EXPECT_EQ(6, CountUsed(m.Normals));
    const TDbl3D mean = NormalizeDbl3D(AddDbl3D(m.Faces[0].FaceNormal, m.Faces[1].FaceNormal));
    EXPECT_TRUE(SameDbl3D(mean, m.Normals[m.Faces[0].N0].Normal));
    EXPECT_TRUE(SameDbl3D(mean, m.Normals[m.Faces[1].N1].Normal));
    EXPECT_TRUE(SameDbl3D(mean, m.Normals[m.Faces[0].N1].Normal));
    // Vertex 2 and 3 have one face each.
    EXPECT_TRUE(SameDbl3D(NormalizeDbl3D(m.Faces[0].FaceNormal), m.Normals[m.Faces[0].N2].Normal));
    // Normals are numbered vertex by vertex, faces in order.
    EXPECT_EQ(0, m.Faces[0].N0);
    // Vertex 0 numbers its corners 0 (face 0) and 1 (face 1), vertex 1 numbers them 2 (face 0) and
    // 3 (face 1), and vertices 2 and 3, with one face each, take 4 and 5.
    EXPECT_EQ(1, m.Faces[1].N1);
    EXPECT_EQ(2, m.Faces[0].N1);
    EXPECT_EQ(3, m.Faces[1].N0);
    EXPECT_EQ(4, m.Faces[0].N2);
    EXPECT_EQ(5, m.Faces[1].N2);
}

TEST(PhysicsDocument, WrittenDocument)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // From the expectations below, the space in the base name becomes an underscore and the
    // ".final" ending does not appear in the ids.
    const std::string base = QDir(dir.path()).filePath("my model.final").toStdString();
    const std::string file = base + "-phisics.dae";
    WritePhysicsDocument(base, file, {-0.5, -0.5, 0}, {0.5, 0.5, 1}, "me", 1.0);
    const std::string doc = ReadWholeFile(file);
    // rfind from position 0 checks only for a prefix: a UTF-8 byte order mark followed directly by
    // the XML declaration.
    EXPECT_EQ(0u, doc.rfind("\xEF\xBB\xBF<?xml", 0));
    // The document ends with a CRLF line ending.
    EXPECT_TRUE(doc.ends_with("</COLLADA>\r\n"));
    EXPECT_EQ(std::string::npos, doc.find("library_images"));
    EXPECT_NE(std::string::npos, doc.find("<geometry id=\"my_model-Mesh-0\">"));
    EXPECT_NE(std::string::npos, doc.find("    <node id=\"my_model\">"));
    EXPECT_NE(std::string::npos, doc.find("<triangles count=\"12\" material=\"material-0\">"));
    // 8 vertices with three coordinates each give 24 numbers.
    EXPECT_EQ(24u,
        Numbers(ElementText(
                    doc, "<float_array id=\"my_model-Mesh-0-positions-array\"", "</float_array>"))
            .size());
    // 36 corner normals with three coordinates each give 108 numbers.
    EXPECT_EQ(108u,
        Numbers(
            ElementText(doc, "<float_array id=\"my_model-Mesh-0-normals-array\"", "</float_array>"))
            .size());
    // 8 texture coordinates of two values each, written with five decimals.
    EXPECT_EQ(" 0.00000 0.00000 0.00000 0.00000 0.00000 0.00000 0.00000 0.00000"
              " 0.00000 0.00000 0.00000 0.00000 0.00000 0.00000 0.00000 0.00000",
        ElementText(doc, "<float_array id=\"my_model-Mesh-0-map-array\"", "</float_array>"));
    // The first vertex is the Max corner; the first triangle is (0, 4, 1) and every
    // corner has its own normal, numbered vertex by vertex.
    EXPECT_EQ(0u,
        ElementText(doc, "<float_array id=\"my_model-Mesh-0-positions-array\"", "</float_array>")
            .rfind(" 0.50000 0.50000 1.00000 -0.50000 0.50000 1.00000", 0));
    const auto idx = Integers(ElementText(doc, "<p>", "</p>"));
    // 12 triangles, three corners each, three indices per corner: vertex, normal, then a third
    // that repeats the vertex (idx[5] equals idx[3]).
    ASSERT_EQ(108u, idx.size());
    EXPECT_EQ(0, idx[0]);
    EXPECT_EQ(4, idx[3]);
    EXPECT_EQ(4, idx[5]);
    EXPECT_EQ(1, idx[6]);
    // 36 normal slots, none repeated, so every normal is used exactly once.
    std::vector<bool> seen(36, false);
    for (std::size_t i = 1; i < idx.size(); i += 3) {
        ASSERT_LT(idx[i], 36);
        EXPECT_FALSE(seen[idx[i]]) << "normal " << idx[i] << " used twice";
        seen[idx[i]] = true;
    }
}

} // namespace
