/*
 * Builds COLLADA 1.4 documents as text in one TColladaLines buffer. The constructor seeds the
 * buffer with the byte-order mark. Each writer then adds lines, either whole with Add or piece by
 * piece with Begin, then Raw, Escaped or Int pieces, then End, which appends CR LF and counts the
 * line. The Write functions emit fixed blocks at fixed indents and check nothing, so the caller
 * must call them in document order, with every Start matched by its End, for the elements to nest
 * and close. Ids are escaped where they land in attributes, but number texts and triangle index
 * texts are copied raw.
 */
#include "export/uScColladaWriter.h"

#include "core/uFileUtil.h"
#include "core/uNumText.h"

#include <algorithm>
#include <charconv>

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Zero-pads on the left to `digits` characters and never truncates: 7 with 2 digits gives "07",
// and 12345 with 4 digits stays "12345". Sixteen bytes hold any int, so to_chars cannot fail here.
void AppendPadded(std::string& out, int value, int digits)
{
    char buf[16];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    for (auto n = res.ptr - buf; n < digits; ++n)
        out.push_back('0');
    out.append(buf, res.ptr);
}

// One source block; `kind` names it, `params` are its parameter names.
void WriteSource(TColladaLines& lines, std::string_view geoId, std::string_view kind,
    std::string_view text, long long count, std::string_view params)
{
    // Each parameter letter is one component, so "XYZ" gives a stride of 3 and "UV" a stride of 2.
    const long long stride = static_cast<long long>(params.size());
    lines.Begin(6);
    lines.Raw("<source id=\"");
    lines.Escaped(geoId);
    lines.Raw("-");
    lines.Raw(kind);
    lines.Raw("\">");
    lines.End();
    lines.Begin(8);
    lines.Raw("<float_array id=\"");
    lines.Escaped(geoId);
    lines.Raw("-");
    lines.Raw(kind);
    lines.Raw("-array\" count=\"");
    // The array count counts single numbers while the accessor count counts groups: 10 positions
    // give count="30" here and count="10" below.
    lines.Int(count * stride);
    lines.Raw("\">");
    // The number text goes in unescaped and unchanged, so it must already carry its own leading
    // blanks.
    lines.Raw(text);
    lines.Raw("</float_array>");
    lines.End();
    lines.Add(8, "<technique_common>");
    lines.Begin(10);
    lines.Raw("<accessor count=\"");
    lines.Int(count);
    lines.Raw("\" source=\"#");
    lines.Escaped(geoId);
    lines.Raw("-");
    lines.Raw(kind);
    lines.Raw("-array\" stride=\"");
    lines.Int(stride);
    lines.Raw("\">");
    lines.End();
    // Each character of params becomes one param element, named by that single letter.
    for (const char p : params) {
        lines.Begin(12);
        lines.Raw("<param name=\"");
        lines.Raw(std::string_view(&p, 1));
        lines.Raw("\" type=\"float\"/>");
        lines.End();
    }
    lines.Add(10, "</accessor>");
    lines.Add(8, "</technique_common>");
    lines.Add(6, "</source>");
}

} // namespace

// Starting Data with the mark lets Bytes hand out the saved bytes without a copy.
TColladaLines::TColladaLines() : Data(kBom)
{
}

std::string_view TColladaLines::Text() const
{
    // Skips exactly the mark's length; this holds because the constructor puts the mark first and
    // no member removes or inserts bytes before it.
    return std::string_view(Data).substr(kBom.size());
}

void TColladaLines::Reserve(std::size_t extra)
{
    const std::size_t need = Data.size() + extra;
    // Grows to at least double the capacity so that a series of Reserve calls does not reallocate
    // each time: size 100, capacity 128 and extra 50 need 150 and reserve 256.
    if (need > Data.capacity())
        Data.reserve(std::max(need, 2 * Data.capacity()));
}

void TColladaLines::Add(int blanks, std::string_view text)
{
    Begin(blanks);
    Data += text;
    End();
}

void TColladaLines::Begin(int blanks)
{
    // A negative indent counts as none.
    Data.append(static_cast<std::size_t>(blanks > 0 ? blanks : 0), ' ');
}

void TColladaLines::Escaped(std::string_view text)
{
    // Only the five XML special characters are replaced; every other byte, including the bytes of
    // multi-byte UTF-8 characters, is copied as it is.
    for (const char c : text) {
        switch (c) {
        case '&':
            Data += "&amp;";
            break;
        case '<':
            Data += "&lt;";
            break;
        case '>':
            Data += "&gt;";
            break;
        case '"':
            Data += "&quot;";
            break;
        case '\'':
            Data += "&apos;";
            break;
        default:
            Data.push_back(c);
        }
    }
}

void TColladaLines::Int(long long value)
{
    char buf[24];
    // Twenty-four bytes hold any long long with its sign, so the conversion always fits.
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    Data.append(buf, res.ptr);
}

void TColladaLines::End()
{
    // Lines counts End calls, so a line begun but never ended is neither terminated nor counted.
    Data += "\r\n";
    ++Lines;
}

std::string MakeColladaId(std::string_view text)
{
    // Only backslash and colon end a folder part here: "C:\tex\wood.png" gives "wood.png", then
    // "wood".
    const auto sep = text.find_last_of("\\:");
    std::string id(sep == std::string_view::npos ? text : text.substr(sep + 1));
    // Cuts from the last full stop on, so "a.b.png" becomes "a.b" and then "a_b"; a name with no
    // full stop is kept whole, and ".png" becomes empty.
    const auto dot = id.rfind('.');
    if (dot != std::string::npos)
        id.erase(dot);
    for (char& c : id)
        if (c == '.' || c == ' ' || c == '/')
            c = '_';
    return id;
}

std::string ColladaDocId(std::string_view baseName)
{
    // Forward slashes are also stripped here because MakeColladaId would otherwise turn them into
    // underscores and keep the folder steps in the id.
    const auto sep = baseName.find_last_of("/\\:");
    return MakeColladaId(sep == std::string_view::npos ? baseName : baseName.substr(sep + 1));
}

std::string ColladaTimeText(const QDateTime& time)
{
    // Date and time come from the same QDateTime value, so they cannot straddle midnight. Seconds
    // are the finest unit, with no fraction or time zone.
    const QDate d = time.date();
    const QTime t = time.time();
    std::string s;
    AppendPadded(s, d.year(), 4);
    s += '-';
    AppendPadded(s, d.month(), 2);
    s += '-';
    AppendPadded(s, d.day(), 2);
    s += 'T';
    AppendPadded(s, t.hour(), 2);
    s += ':';
    AppendPadded(s, t.minute(), 2);
    s += ':';
    AppendPadded(s, t.second(), 2);
    return s;
}

std::string ColladaCreationTime()
{
    return ColladaTimeText(QDateTime::currentDateTime());
}

void WriteColladaHeader(TColladaLines& lines, std::string_view author, std::string_view time)
{
    lines.Add("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    lines.Begin(0);
    lines.Raw("<COLLADA  xmlns=\"");
    lines.Raw(kColladaNamespace);
    lines.Raw("\" version=\"1.4.0\">");
    lines.End();
    lines.Add("<asset>");
    lines.Add(2, "<contributor>");
    lines.Begin(4);
    lines.Raw("<author>");
    lines.Escaped(author);
    lines.Raw("</author>");
    lines.End();
    lines.Add(4, "<authoring_tool>ROSKA PROJECT ORIVEN</authoring_tool>");
    lines.Add(2, "</contributor>");
    lines.Begin(2);
    lines.Raw("<created>");
    lines.Escaped(time);
    lines.Raw("</created>");
    lines.End();
    lines.Begin(2);
    lines.Raw("<modified>");
    lines.Escaped(time);
    lines.Raw("</modified>");
    lines.End();
    lines.Add(2, "<up_axis>Z_UP</up_axis>");
    lines.Add("</asset>");
}

void WriteEffect(TColladaLines& lines, std::string_view matName, std::string_view imgId)
{
    lines.Begin(2);
    lines.Raw("<effect id=\"");
    lines.Escaped(matName);
    lines.Raw("-fx\">");
    lines.End();
    lines.Add(4, "<profile_COMMON>");
    // One flag drives both the two newparam blocks and the diffuse texture. The ids chain
    // together: the surface reads "<imgId>-img", which is WriteImage's id, and the sampler reads
    // "<imgId>-surface".
    const bool textured = !imgId.empty();
    if (textured) {
        lines.Begin(6);
        lines.Raw("<newparam sid=\"");
        lines.Escaped(imgId);
        lines.Raw("-surface\">");
        lines.End();
        lines.Add(8, "<surface type=\"2D\">");
        lines.Begin(10);
        lines.Raw("<init_from>");
        lines.Escaped(imgId);
        lines.Raw("-img</init_from>");
        lines.End();
        lines.Add(10, "<format>A8R8G8B8</format>");
        lines.Add(8, "</surface>");
        lines.Add(6, "</newparam>");
        lines.Begin(6);
        lines.Raw("<newparam sid=\"");
        lines.Escaped(imgId);
        lines.Raw("-sampler\">");
        lines.End();
        lines.Add(8, "<sampler2D>");
        lines.Begin(10);
        lines.Raw("<source>");
        lines.Escaped(imgId);
        lines.Raw("-surface</source>");
        lines.End();
        lines.Add(10, "<minfilter>LINEAR_MIPMAP_LINEAR</minfilter>");
        lines.Add(10, "<magfilter>LINEAR</magfilter>");
        lines.Add(8, "</sampler2D>");
        lines.Add(6, "</newparam>");
    }
    lines.Begin(6);
    lines.Raw("<technique sid=\"");
    lines.Escaped(matName);
    lines.Raw("-tech\">");
    lines.End();
    lines.Add(8, "<phong>");
    lines.Add(10, "<emission><color>0.0 0.0 0.0 1.0</color></emission>");
    lines.Add(10, "<ambient><color>1.0 1.0 1.0 1.0</color></ambient>");
    if (textured) {
        lines.Add(10, "<diffuse>");
        lines.Begin(13);
        // The texcoord name "<imgId>-ch" is the semantic that WriteInstanceMaterial binds to
        // texture set 1.
        lines.Raw("<texture texcoord=\"");
        lines.Escaped(imgId);
        lines.Raw("-ch\" texture=\"");
        lines.Escaped(imgId);
        lines.Raw("-sampler\"/>");
        lines.End();
        lines.Add(10, "</diffuse>");
    } else {
        lines.Add(10, "<diffuse><color>1.0 1.0 1.0 1.0</color></diffuse>");
    }
    lines.Add(10, "<specular><color>1.0 1.0 1.0 1.0</color></specular>");
    lines.Add(10, "<shininess><float>1.0</float></shininess>");
    lines.Add(8, "</phong>");
    lines.Add(6, "</technique>");
    lines.Add(4, "</profile_COMMON>");
    lines.Add(2, "</effect>");
}

void WriteImage(TColladaLines& lines, std::string_view imgId, std::string_view path)
{
    // An empty path writes no lines at all, not even an empty image block.
    if (path.empty())
        return;
    lines.Begin(2);
    lines.Raw("<image id=\"");
    lines.Escaped(imgId);
    lines.Raw("-img\" name=\"");
    lines.Escaped(imgId);
    lines.Raw("-img\">");
    lines.End();
    lines.Begin(4);
    lines.Raw("<init_from>");
    lines.Escaped(path);
    lines.Raw("</init_from>");
    lines.End();
    lines.Add(2, "</image>");
}

void WriteMaterial(TColladaLines& lines, std::string_view matName)
{
    lines.Begin(2);
    lines.Raw("<material id=\"");
    lines.Escaped(matName);
    lines.Raw("\">");
    lines.End();
    lines.Begin(4);
    // Points at the id "<matName>-fx" that WriteEffect gives its effect.
    lines.Raw("<instance_effect url=\"#");
    lines.Escaped(matName);
    lines.Raw("-fx\"/>");
    lines.End();
    lines.Add(2, "</material>");
}

void WriteGeometryStart(TColladaLines& lines, std::string_view geoId)
{
    lines.Begin(2);
    lines.Raw("<geometry id=\"");
    lines.Escaped(geoId);
    lines.Raw("\">");
    lines.End();
    lines.Add(4, "<mesh>");
}

void WritePositionsSource(
    TColladaLines& lines, std::string_view geoId, std::string_view text, long long count)
{
    WriteSource(lines, geoId, "positions", text, count, "XYZ");
}

void WriteNormalsSource(
    TColladaLines& lines, std::string_view geoId, std::string_view text, long long count)
{
    WriteSource(lines, geoId, "normals", text, count, "XYZ");
}

void WriteMapSource(
    TColladaLines& lines, std::string_view geoId, std::string_view text, long long count)
{
    WriteSource(lines, geoId, "map", text, count, "UV");
}

void WriteVertices(TColladaLines& lines, std::string_view geoId)
{
    lines.Begin(6);
    lines.Raw("<vertices id=\"");
    lines.Escaped(geoId);
    lines.Raw("-vertices\">");
    lines.End();
    lines.Begin(8);
    lines.Raw("<input semantic=\"POSITION\" source=\"#");
    lines.Escaped(geoId);
    lines.Raw("-positions\"/>");
    lines.End();
    lines.Add(6, "</vertices>");
}

void WriteTriangles(TColladaLines& lines, std::string_view geoId, std::string_view matName,
    long long count, std::string_view text)
{
    lines.Begin(6);
    lines.Raw("<triangles count=\"");
    lines.Int(count);
    lines.Raw("\" material=\"");
    lines.Escaped(matName);
    lines.Raw("\">");
    lines.End();
    // Offsets 0, 1 and 2 mean that every triangle corner in `text` is three indices in a row:
    // position, normal and texture coordinate.
    const std::string_view inputs[3][2] = {
        {"<input offset=\"0\" semantic=\"VERTEX\" source=\"#", "-vertices\"/>"},
        {"<input offset=\"1\" semantic=\"NORMAL\" source=\"#", "-normals\"/>"},
        {"<input offset=\"2\" semantic=\"TEXCOORD\" source=\"#", "-map\"/>"},
    };
    for (const auto& in : inputs) {
        lines.Begin(8);
        lines.Raw(in[0]);
        lines.Escaped(geoId);
        lines.Raw(in[1]);
        lines.End();
    }
    lines.Begin(8);
    lines.Raw("<p>");
    // The index text is copied raw, like the source arrays.
    lines.Raw(text);
    lines.Raw("</p>");
    lines.End();
    lines.Add(6, "</triangles>");
}

void WriteGeometryEnd(TColladaLines& lines)
{
    lines.Add(4, "</mesh>");
    lines.Add(2, "</geometry>");
}

// Leaves node, instance_geometry, bind_material and technique_common open. WriteInstanceMaterial
// lines go inside them, and WriteNodeEnd closes all four in reverse order.
void WriteNodeStart(
    TColladaLines& lines, std::string_view nodeId, std::string_view geoId, double scale)
{
    lines.Begin(4);
    lines.Raw("<node id=\"");
    lines.Escaped(nodeId);
    lines.Raw("\">");
    lines.End();
    // Formatted once and repeated for all three axes, so the node is scaled uniformly.
    std::string s = FormatFixed(scale, 5);
    lines.Begin(6);
    lines.Raw("<scale>");
    lines.Raw(s);
    lines.Raw(" ");
    lines.Raw(s);
    lines.Raw(" ");
    lines.Raw(s);
    lines.Raw("</scale>");
    lines.End();
    lines.Begin(6);
    lines.Raw("<instance_geometry url=\"#");
    lines.Escaped(geoId);
    lines.Raw("\">");
    lines.End();
    lines.Add(8, "<bind_material>");
    lines.Add(10, "<technique_common>");
}

void WriteInstanceMaterial(TColladaLines& lines, std::string_view matName, std::string_view imgId)
{
    lines.Begin(12);
    lines.Raw("<instance_material symbol=\"");
    lines.Escaped(matName);
    lines.Raw("\" target=\"#");
    lines.Escaped(matName);
    lines.Raw("\">");
    lines.End();
    // The vertex-input binding is written only for a textured material, matching the texture
    // element WriteEffect writes for the same imgId.
    if (!imgId.empty()) {
        lines.Begin(14);
        lines.Raw("<bind_vertex_input input_semantic=\"TEXCOORD\" input_set=\"1\" semantic=\"");
        lines.Escaped(imgId);
        lines.Raw("-ch\"/>");
        lines.End();
    }
    lines.Add(12, "</instance_material>");
}

void WriteNodeEnd(TColladaLines& lines)
{
    lines.Add(10, "</technique_common>");
    lines.Add(8, "</bind_material>");
    lines.Add(6, "</instance_geometry>");
    lines.Add(4, "</node>");
}

void WriteColladaFooter(TColladaLines& lines)
{
    lines.Add("<scene>");
    // "#Scene" refers to the visual_scene id that WriteVisualScenesStart writes.
    lines.Add(2, "<instance_visual_scene url=\"#Scene\"/>");
    lines.Add("</scene>");
    lines.Add("</COLLADA>");
}

void WriteLibraryEffectsStart(TColladaLines& lines)
{
    lines.Add("<library_effects>");
}
void WriteLibraryEffectsEnd(TColladaLines& lines)
{
    lines.Add("</library_effects>");
}
void WriteLibraryImagesStart(TColladaLines& lines)
{
    lines.Add("<library_images>");
}
void WriteLibraryImagesEnd(TColladaLines& lines)
{
    lines.Add("</library_images>");
}
void WriteLibraryMaterialsStart(TColladaLines& lines)
{
    lines.Add("<library_materials>");
}
void WriteLibraryMaterialsEnd(TColladaLines& lines)
{
    lines.Add("</library_materials>");
}
void WriteLibraryGeometriesStart(TColladaLines& lines)
{
    lines.Add("<library_geometries>");
}
void WriteLibraryGeometriesEnd(TColladaLines& lines)
{
    lines.Add("</library_geometries>");
}

void WriteVisualScenesStart(TColladaLines& lines)
{
    lines.Add("<library_visual_scenes>");
    lines.Add(2, "<visual_scene id=\"Scene\">");
}

void WriteVisualScenesEnd(TColladaLines& lines)
{
    lines.Add(2, "</visual_scene>");
    lines.Add("</library_visual_scenes>");
}

void SaveColladaDocument(const TColladaLines& lines, const std::string& fileName)
{
    // Bytes includes the byte-order mark, so the saved file begins with it.
    WriteFileAtomically(fileName, lines.Bytes());
}
