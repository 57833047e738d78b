/*
 * Checks the COLLADA text writer byte for byte. Each Write call appends lines to a TColladaLines
 * buffer. The tests compare Text() with expected documents that are written with plain line feeds
 * and passed through Crlf. The full-document test calls the writers in element nesting order, from
 * header to footer, which shows how the pieces fit together. Other tests check derived attributes
 * such as float_array counts and node scale, XML escaping of caller values, the id and time
 * helpers, and the file that SaveColladaDocument writes, including its throw on an unwritable
 * path.
 */
#include "export/uScColladaWriter.h"

#include "core/uFileUtil.h"
#include "core/uScError.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

namespace {

// The golden texts below are written with "\n"; documents end every line with CR LF.
std::string Crlf(std::string_view text)
{
    std::string out;
    // Each '\n' becomes "\r\n" and every other character, '\r' included, is copied unchanged. So
    // "a\r\nb" would turn into "a\r\r\nb", which is why the expected texts hold no carriage
    // returns of their own.
    for (const char c : text) {
        if (c == '\n')
            out += "\r\n";
        else
            out.push_back(c);
    }
    return out;
}

TEST(ColladaWriter, HeaderGolden)
{
    TColladaLines lines;
    // The author and the time are used as given. The same time string fills both created and
    // modified.
    WriteColladaHeader(lines, "Tester", "2012-05-03T14:07:09");
    EXPECT_EQ(Crlf(R"(<?xml version="1.0" encoding="UTF-8"?>
<COLLADA  xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.0">
<asset>
  <contributor>
    <author>Tester</author>
    <authoring_tool>ROSKA PROJECT ORIVEN</authoring_tool>
  </contributor>
  <created>2012-05-03T14:07:09</created>
  <modified>2012-05-03T14:07:09</modified>
  <up_axis>Z_UP</up_axis>
</asset>
)"),
        lines.Text());
    // LineCount matches the eleven CR LF terminated lines of the expected header.
    EXPECT_EQ(11u, lines.LineCount());
}

TEST(ColladaWriter, EffectWithTextureGolden)
{
    TColladaLines lines;
    // A non-empty texture name adds a surface newparam and a sampler newparam named after it
    // (wood-surface, wood-sampler). The surface initialises from wood-img, and the diffuse slot
    // samples wood-sampler through texcoord wood-ch.
    WriteEffect(lines, "material-0", "wood");
    EXPECT_EQ(Crlf(R"(  <effect id="material-0-fx">
    <profile_COMMON>
      <newparam sid="wood-surface">
        <surface type="2D">
          <init_from>wood-img</init_from>
          <format>A8R8G8B8</format>
        </surface>
      </newparam>
      <newparam sid="wood-sampler">
        <sampler2D>
          <source>wood-surface</source>
          <minfilter>LINEAR_MIPMAP_LINEAR</minfilter>
          <magfilter>LINEAR</magfilter>
        </sampler2D>
      </newparam>
      <technique sid="material-0-tech">
        <phong>
          <emission><color>0.0 0.0 0.0 1.0</color></emission>
          <ambient><color>1.0 1.0 1.0 1.0</color></ambient>
          <diffuse>
             <texture texcoord="wood-ch" texture="wood-sampler"/>
          </diffuse>
          <specular><color>1.0 1.0 1.0 1.0</color></specular>
          <shininess><float>1.0</float></shininess>
        </phong>
      </technique>
    </profile_COMMON>
  </effect>
)"),
        lines.Text());
}

TEST(ColladaWriter, EffectWithoutTextureGolden)
{
    TColladaLines lines;
    // An empty texture name drops both newparam blocks and puts a plain white diffuse colour where
    // the texture binding would go.
    WriteEffect(lines, "material-3", "");
    EXPECT_EQ(Crlf(R"(  <effect id="material-3-fx">
    <profile_COMMON>
      <technique sid="material-3-tech">
        <phong>
          <emission><color>0.0 0.0 0.0 1.0</color></emission>
          <ambient><color>1.0 1.0 1.0 1.0</color></ambient>
          <diffuse><color>1.0 1.0 1.0 1.0</color></diffuse>
          <specular><color>1.0 1.0 1.0 1.0</color></specular>
          <shininess><float>1.0</float></shininess>
        </phong>
      </technique>
    </profile_COMMON>
  </effect>
)"),
        lines.Text());
}

TEST(ColladaWriter, DocumentGolden)
{
    TColladaLines lines;
    // An empty author still yields the author element, with nothing inside it.
    WriteColladaHeader(lines, "", "2012-05-03T14:07:09");
    // Each library Start is followed by its entries and then its End before the next library
    // begins, so the expected text nests correctly.
    WriteLibraryEffectsStart(lines);
    WriteEffect(lines, "material-0", "");
    WriteLibraryEffectsEnd(lines);
    WriteLibraryImagesStart(lines);
    WriteImage(lines, "___tex_wood", "../tex/wood.png");
    // An image with an empty file name writes nothing, so the expected image library holds only
    // the wood image.
    WriteImage(lines, "none", "");
    WriteLibraryImagesEnd(lines);
    WriteLibraryMaterialsStart(lines);
    WriteMaterial(lines, "material-0");
    WriteLibraryMaterialsEnd(lines);
    WriteLibraryGeometriesStart(lines);
    WriteGeometryStart(lines, "doc-Mesh-0");
    // The float text is copied verbatim, leading space included. The last argument is the accessor
    // count, and the float_array count is derived as count times stride: 3 points x 3 = 9.
    WritePositionsSource(lines, "doc-Mesh-0",
        " 0.00000 0.00000 0.00000 1.00000 0.00000 0.00000 0.00000 1.00000 0.00000", 3);
    WriteNormalsSource(lines, "doc-Mesh-0", " 0.00000 0.00000 1.00000", 1);
    // Map coordinates have stride 2, so 3 points give a float_array count of 6 and an accessor
    // with U and V params.
    WriteMapSource(lines, "doc-Mesh-0", " 0.00000 0.00000 1.00000 0.00000 0.00000 1.00000", 3);
    WriteVertices(lines, "doc-Mesh-0");
    // The triangle count and the index text are written as given. The inputs sit at offsets 0, 1
    // and 2 (vertex, normal, texcoord), so each corner takes three indices and one triangle takes
    // nine.
    WriteTriangles(lines, "doc-Mesh-0", "material-0", 1, " 0 0 0 1 0 1 2 0 2");
    WriteGeometryEnd(lines);
    WriteLibraryGeometriesEnd(lines);
    WriteVisualScenesStart(lines);
    // The scale is repeated on all three axes with five decimals: 2.5 is written as 2.50000
    // 2.50000 2.50000.
    WriteNodeStart(lines, "doc", "doc-Mesh-0", 2.5);
    // An empty texture id gives an instance_material with no binding. A texture id adds a
    // bind_vertex_input that ties TEXCOORD set 1 to the semantic "<id>-ch".
    WriteInstanceMaterial(lines, "material-0", "");
    WriteInstanceMaterial(lines, "material-1", "___tex_wood");
    WriteNodeEnd(lines);
    WriteVisualScenesEnd(lines);
    // The footer adds the scene element that instantiates #Scene, then closes COLLADA.
    WriteColladaFooter(lines);

    const std::string expected = Crlf(R"(<?xml version="1.0" encoding="UTF-8"?>
<COLLADA  xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.0">
<asset>
  <contributor>
    <author></author>
    <authoring_tool>ROSKA PROJECT ORIVEN</authoring_tool>
  </contributor>
  <created>2012-05-03T14:07:09</created>
  <modified>2012-05-03T14:07:09</modified>
  <up_axis>Z_UP</up_axis>
</asset>
<library_effects>
  <effect id="material-0-fx">
    <profile_COMMON>
      <technique sid="material-0-tech">
        <phong>
          <emission><color>0.0 0.0 0.0 1.0</color></emission>
          <ambient><color>1.0 1.0 1.0 1.0</color></ambient>
          <diffuse><color>1.0 1.0 1.0 1.0</color></diffuse>
          <specular><color>1.0 1.0 1.0 1.0</color></specular>
          <shininess><float>1.0</float></shininess>
        </phong>
      </technique>
    </profile_COMMON>
  </effect>
</library_effects>
<library_images>
  <image id="___tex_wood-img" name="___tex_wood-img">
    <init_from>../tex/wood.png</init_from>
  </image>
</library_images>
<library_materials>
  <material id="material-0">
    <instance_effect url="#material-0-fx"/>
  </material>
</library_materials>
<library_geometries>
  <geometry id="doc-Mesh-0">
    <mesh>
      <source id="doc-Mesh-0-positions">
        <float_array id="doc-Mesh-0-positions-array" count="9"> 0.00000 0.00000 0.00000 1.00000 0.00000 0.00000 0.00000 1.00000 0.00000</float_array>
        <technique_common>
          <accessor count="3" source="#doc-Mesh-0-positions-array" stride="3">
            <param name="X" type="float"/>
            <param name="Y" type="float"/>
            <param name="Z" type="float"/>
          </accessor>
        </technique_common>
      </source>
      <source id="doc-Mesh-0-normals">
        <float_array id="doc-Mesh-0-normals-array" count="3"> 0.00000 0.00000 1.00000</float_array>
        <technique_common>
          <accessor count="1" source="#doc-Mesh-0-normals-array" stride="3">
            <param name="X" type="float"/>
            <param name="Y" type="float"/>
            <param name="Z" type="float"/>
          </accessor>
        </technique_common>
      </source>
      <source id="doc-Mesh-0-map">
        <float_array id="doc-Mesh-0-map-array" count="6"> 0.00000 0.00000 1.00000 0.00000 0.00000 1.00000</float_array>
        <technique_common>
          <accessor count="3" source="#doc-Mesh-0-map-array" stride="2">
            <param name="U" type="float"/>
            <param name="V" type="float"/>
          </accessor>
        </technique_common>
      </source>
      <vertices id="doc-Mesh-0-vertices">
        <input semantic="POSITION" source="#doc-Mesh-0-positions"/>
      </vertices>
      <triangles count="1" material="material-0">
        <input offset="0" semantic="VERTEX" source="#doc-Mesh-0-vertices"/>
        <input offset="1" semantic="NORMAL" source="#doc-Mesh-0-normals"/>
        <input offset="2" semantic="TEXCOORD" source="#doc-Mesh-0-map"/>
        <p> 0 0 0 1 0 1 2 0 2</p>
      </triangles>
    </mesh>
  </geometry>
</library_geometries>
<library_visual_scenes>
  <visual_scene id="Scene">
    <node id="doc">
      <scale>2.50000 2.50000 2.50000</scale>
      <instance_geometry url="#doc-Mesh-0">
        <bind_material>
          <technique_common>
            <instance_material symbol="material-0" target="#material-0">
            </instance_material>
            <instance_material symbol="material-1" target="#material-1">
              <bind_vertex_input input_semantic="TEXCOORD" input_set="1" semantic="___tex_wood-ch"/>
            </instance_material>
          </technique_common>
        </bind_material>
      </instance_geometry>
    </node>
  </visual_scene>
</library_visual_scenes>
<scene>
  <instance_visual_scene url="#Scene"/>
</scene>
</COLLADA>
)");
    EXPECT_EQ(expected, lines.Text());
    // Bytes() is Text() with three fixed bytes in front of it; Text() never includes them.
    EXPECT_EQ("\xEF\xBB\xBF" + expected, lines.Bytes());
}

TEST(ColladaWriter, NodeScaleIsTheOneGiven)
{
    // Whole-number scales still get five decimals. The check only looks for the scale line
    // somewhere in the output, not at a fixed position.
    const struct {
        double Scale;
        const char* Line;
    } cases[] = {{64.0, "      <scale>64.00000 64.00000 64.00000</scale>\r\n"},
        {1.0, "      <scale>1.00000 1.00000 1.00000</scale>\r\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Scale);
        TColladaLines lines;
        WriteNodeStart(lines, "n", "g", c.Scale);
        EXPECT_NE(std::string::npos, lines.Text().find(c.Line));
    }
}

TEST(ColladaWriter, FloatArrayCountIsStrideTimesCount)
{
    struct Case {
        // The three source writers share one signature, so one table of function pointers checks
        // them alike. With 7 points, positions and normals (stride 3) must report count 21, and
        // the map source (stride 2) must report 14.
        void (*write)(TColladaLines&, std::string_view, std::string_view, long long);
        const char* expect;
    } cases[] = {
        {WritePositionsSource, "count=\"21\""},
        {WriteNormalsSource, "count=\"21\""},
        {WriteMapSource, "count=\"14\""},
    };
    for (const Case& c : cases) {
        TColladaLines lines;
        // The float text is empty, so the counts can only come from the point count argument and
        // not from the numbers in the text.
        c.write(lines, "g", "", 7);
        EXPECT_NE(std::string::npos, lines.Text().find(c.expect)) << lines.Text();
        // The accessor count is the point count itself, 7, for every source type.
        EXPECT_NE(std::string::npos, lines.Text().find("<accessor count=\"7\""));
    }
}

TEST(ColladaWriter, ValuesAreXmlEscaped)
{
    TColladaLines lines;
    // Values are escaped wherever they land: in attributes, in element text, and inside derived
    // ids such as "a&amp;b-img".
    WriteImage(lines, "a&b", "tex/<odd> \"name\" & 'more'.png");
    WriteColladaHeader(lines, "R&D <team>", "t");
    WriteMaterial(lines, "m\"1");
    const std::string_view text = lines.Text();
    EXPECT_NE(std::string::npos, text.find("<image id=\"a&amp;b-img\" name=\"a&amp;b-img\">"));
    EXPECT_NE(std::string::npos,
        text.find("<init_from>tex/&lt;odd&gt; &quot;name&quot; &amp; &apos;more&apos;.png"
                  "</init_from>"));
    EXPECT_NE(std::string::npos, text.find("<author>R&amp;D &lt;team&gt;</author>"));
    EXPECT_NE(std::string::npos, text.find("<material id=\"m&quot;1\">"));
}

TEST(ColladaId, Cases)
{
    // The cases show the rule. A backslash path keeps only its last part, and a drive prefix is
    // dropped. A forward-slash path keeps its folders, turning each '.', '/' and space into '_',
    // so "../tex/wood.png" becomes "___tex_wood". The text after the last dot is dropped
    // ("a.b.c.jpg" becomes "a_b_c"), which leaves ".png" empty.
    struct Case {
        const char* text;
        const char* id;
    } cases[] = {
        {"my model.final", "my_model"},
        {"..\\tex\\wood.png", "wood"},
        {"../tex/wood.png", "___tex_wood"},
        {"C:\\work\\model", "model"},
        {"C:model.dae", "model"},
        {"wood.png", "wood"},
        {"a.b.c.jpg", "a_b_c"},
        {"noext", "noext"},
        {"sub dir/my tex.tga", "sub_dir_my_tex"},
        {"", ""},
        {".png", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.id, MakeColladaId(c.text));
    }
}

TEST(ColladaId, DocumentIdDropsTheFolder)
{
    // ColladaDocId drops every folder under either separator. A dot inside a folder name, as in
    // "u.v", is not mistaken for an extension.
    struct Case {
        const char* base;
        const char* id;
    } cases[] = {
        {"/home/u/work/model", "model"},
        {"/home/u/my model.final", "my_model"},
        {"relative/dir/house", "house"},
        {"C:\\models\\house", "house"},
        {"plain", "plain"},
        {"/home/u.v/w", "w"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        EXPECT_EQ(c.id, ColladaDocId(c.base));
    }
}

TEST(ColladaTime, Format)
{
    // Times are formatted as year-month-day, 'T', then hours, minutes and seconds, with the year
    // zero-padded to four digits: year 999 becomes 0999.
    EXPECT_EQ(
        "2012-05-03T14:07:09", ColladaTimeText(QDateTime(QDate(2012, 5, 3), QTime(14, 7, 9))));
    EXPECT_EQ(
        "0999-12-31T00:00:59", ColladaTimeText(QDateTime(QDate(999, 12, 31), QTime(0, 0, 59))));
    // The current time must have the same 19-character shape, with 'T' at index 10, and Qt must
    // parse it back as a valid ISO date.
    const std::string now = ColladaCreationTime();
    ASSERT_EQ(19u, now.size());
    EXPECT_EQ('T', now[10]);
    EXPECT_TRUE(QDateTime::fromString(QString::fromStdString(now), Qt::ISODate).isValid());
}

TEST(ColladaSave, BomCrlfAndAtomicFailure)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = QDir(dir.path()).filePath("out.dae").toStdString();
    TColladaLines lines;
    WriteColladaHeader(lines, "a", "b");
    WriteColladaFooter(lines);
    SaveColladaDocument(lines, path);
    const std::string data = ReadWholeFile(path);
    // The file holds exactly Bytes(), so saving adds and changes nothing.
    EXPECT_EQ(lines.Bytes(), data);
    // rfind with start position 0 can only match at the front, so a result of 0 means the data
    // begins with the prefix followed by the XML declaration.
    EXPECT_EQ(0u, data.rfind("\xEF\xBB\xBF<?xml", 0));
    EXPECT_TRUE(data.ends_with("</COLLADA>\r\n"));
    // Every line feed belongs to a CR LF.
    std::size_t lf = 0, crlf = 0;
    for (std::size_t i = 0; i < data.size(); ++i)
        if (data[i] == '\n') {
            ++lf;
            // A line feed counts as CR LF only when the byte before it is '\r'; the i > 0 test
            // keeps a feed at index 0 from reading before the buffer.
            crlf += i > 0 && data[i - 1] == '\r';
        }
    EXPECT_EQ(lf, crlf);
    // One line feed per line written ties the file's contents to LineCount.
    EXPECT_EQ(lines.LineCount(), lf);

    const std::string missing = QDir(dir.path()).filePath("no/such/dir/x.dae").toStdString();
    // Saving into a folder that does not exist throws TScError.
    EXPECT_THROW(SaveColladaDocument(lines, missing), TScError);
}

} // namespace
