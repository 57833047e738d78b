/*
 * Reads and writes the XML object file that holds a sculpt grid: a "document" root with a version
 * attribute, an escaped author, an "object" element giving stitching type and size, and a "vertex"
 * element whose "value" children carry one point each, addressed by left (column) and top (row).
 * Writing assembles the text by hand with CR LF line ends, and AppendGridLines is shared with the
 * sculpted_prim fragment. Reading loads a pugixml DOM, settles the grid size from the object
 * elements before allocating, then fills the values. ReadObjectXmlData ends with FitGridUniform,
 * even after a failed parse. The parse helpers split delimited text and turn unreadable numbers
 * into zero.
 */
#include "sculptfiles/uScObjectXml.h"

#include "core/uFileUtil.h"
#include "core/uNumText.h"
#include "core/uScError.h"
#include "core/uScReport.h"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

// A 257 x 257 grid is about 5 MB of text; anything far larger is not an object
// file, and its DOM would cost several times its size.
constexpr std::size_t kMaxObjectXmlSize = 32u << 20;

// Every line written here ends with CR LF, whatever the platform.
constexpr const char* kCrLf = "\r\n";

// NUL is not a blank because ForEachDelimited cuts the text at its first NUL before this is asked.
bool IsBlank(char c)
{
    return c >= 1 && c <= ' ';
}

// Splits like a delimited-text list: items end at a blank or at `delim`, runs of
// blanks separate once, an empty item stands between two delimiters and after a
// final one. The text ends at its first NUL. fn(item) returns false to stop early.
template <class Fn>
void ForEachDelimited(std::string_view text, char delim, Fn&& fn)
{
    // Anything after an embedded NUL is ignored, as if the text ended there.
    const auto nul = text.find('\0');
    if (nul != std::string_view::npos)
        text = text.substr(0, nul);
    const std::size_t n = text.size();
    std::size_t p = 0;
    while (p < n && IsBlank(text[p]))
        ++p;
    while (p < n) {
        const std::size_t start = p;
        // An item stops at a blank or at the delimiter, so "1,2" and "1 , 2" both give "1" and
        // "2".
        while (p < n && !IsBlank(text[p]) && text[p] != delim)
            ++p;
        if (!fn(text.substr(start, p - start)))
            return;
        while (p < n && IsBlank(text[p]))
            ++p;
        if (p < n && text[p] == delim) {
            // A delimiter that is the very last byte gives one trailing empty item ("a," gives "a"
            // and ""); with a blank after it ("a, ") no empty item follows.
            if (p + 1 == n && !fn(std::string_view()))
                return;
            do
                ++p;
            while (p < n && IsBlank(text[p]));
        }
    }
}

// Up to max + 1 items, so that callers can tell "exactly max" from "more".
template <std::size_t max>
std::size_t SplitItems(std::string_view text, char delim, std::array<std::string_view, max>& items)
{
    std::size_t count = 0;
    // Stops the walk after the item that makes count max + 1: for max 3, "1 2 3 4 5" returns 4,
    // and the caller treats it as a wrong count.
    ForEachDelimited(text, delim, [&](std::string_view item) {
        if (count < max)
            items[count] = item;
        ++count;
        return count <= max;
    });
    return count;
}

// Unparsable text, NaN and infinities all read as 0, so one bad field never invalidates the rest
// of a triple.
double NumberOrZero(std::string_view item)
{
    double v = 0;
    if (!ParseDouble(item, v) || !std::isfinite(v))
        return 0.0;
    return v;
}

void AppendInt(std::string& out, long long v)
{
    out += std::to_string(v);
}

void AppendTriple(std::string& out, const TDbl3D& v)
{
    AppendFixed(out, v[0], 8);
    out += ' ';
    AppendFixed(out, v[1], 8);
    out += ' ';
    AppendFixed(out, v[2], 8);
}

// Writes the same value form that ReadDocument reads back: left is the column, top the row.
void AppendValueLine(std::string& out, int column, int row, const TDbl3D& v)
{
    out += "<value left=\"";
    AppendInt(out, column);
    out += "\" top=\"";
    AppendInt(out, row);
    out += "\">";
    AppendTriple(out, v);
    out += "</value>";
}

// The "object" line through the closing "vertex" tag, shared by the file and the
// project's sculpted_prim element.
void AppendGridLines(std::string& out, TStitchType stitchType, const TADbl3D& grid)
{
    // Needs a nonempty grid; width comes from the first row, but each row writes as many values as
    // it holds.
    const int height = static_cast<int>(grid.size());
    const int width = static_cast<int>(grid.front().size());
    out += XmlObjectLine(stitchType, width, height);
    out += kCrLf;
    out += XmlOpen("vertex");
    out += kCrLf;
    for (int r = 0; r < height; ++r) {
        const auto& row = grid[r];
        for (int c = 0; c < static_cast<int>(row.size()); ++c) {
            AppendValueLine(out, c, r, row[c]);
            out += kCrLf;
        }
    }
    out += XmlClose("vertex");
    out += kCrLf;
}

// Only a reserve hint, so a short guess just costs a reallocation; a 33 x 33 grid reserves 1089 *
// 72 + 256 = 78664 bytes.
std::size_t EstimatedGridText(const TADbl3D& grid)
{
    return grid.empty() ? 0 : grid.size() * grid.front().size() * 72 + 256;
}

// A missing or unparsable attribute, or one beyond plus or minus 1e9, gives def, so the result
// always fits an int.
int IntAttribute(const pugi::xml_node& node, const char* name, int def)
{
    long long v = 0;
    if (!ParseInt(node.attribute(name).value(), v) || v < -1000000000LL || v > 1000000000LL)
        return def;
    return static_cast<int>(v);
}

std::string ParseErrorText(const pugi::xml_parse_result& res, std::string_view bytes)
{
    // The offset counts bytes of the UTF-8 text, which is what the file holds for
    // every object file we write.
    const std::size_t offset =
        std::min(static_cast<std::size_t>(std::max<std::ptrdiff_t>(res.offset, 0)), bytes.size());
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        if (bytes[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return std::string(res.description()) + " (line " + std::to_string(line) + ", column " +
        std::to_string(column) + ").";
}

void ReadDocument(std::string_view bytes, TStitchType& stitchType, TADbl3D& grid)
{
    pugi::xml_document doc;
    const pugi::xml_parse_result res =
        doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto);
    if (!res)
        throw TScError(ParseErrorText(res, bytes));
    const pugi::xml_node root = doc.document_element();
    // The root must be "document" and its version must match kObjectXmlVersion exactly; either
    // failure throws before any grid change.
    if (!root || std::strcmp(root.name(), "document") != 0)
        throw TScError("document not found.");
    if (std::strcmp(root.attribute("version").value(), kObjectXmlVersion) != 0)
        throw TScError("ROSKA header not found.");

    // Only the last "object" element before a refused one decides the grid: each
    // one starts a new grid, so earlier values are lost anyway. Finding it first
    // makes one allocation per file, however many "object" elements a hostile file
    // repeats.
    pugi::xml_node lastObject;
    pugi::xml_node refused;
    // Starts from the grid passed in (33 x 33 from ReadObjectXmlData), so a document without any
    // object element fills that grid.
    int width = static_cast<int>(grid.empty() ? 0 : grid.front().size());
    int height = static_cast<int>(grid.size());
    TStitchType objectType = stitchType;
    std::string refusal;
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element || std::strcmp(child.name(), "object") != 0)
            continue;
        // An object without width or height counts as 33 on that side.
        const int w = IntAttribute(child, "width", 33);
        const int h = IntAttribute(child, "height", 33);
        // Never allocate by an unchecked field; a grid needs two points per side.
        if (w < 2 || h < 2 || w > kMaxGridSide || h > kMaxGridSide) {
            refused = child;
            refusal =
                "grid size " + std::to_string(w) + " x " + std::to_string(h) + " is out of range.";
            // Later siblings are never examined; values between the last accepted object and this
            // one are still read before the refusal is thrown.
            break;
        }
        lastObject = child;
        width = w;
        height = h;
        objectType = StitchTypeFromName(child.attribute("stitching_type").value());
    }

    pugi::xml_node child = root.first_child();
    if (lastObject) {
        stitchType = objectType;
        NewGrid(grid, width, height);
        // Vertex elements before the last accepted object are skipped, since NewGrid has just
        // replaced whatever they would have filled.
        child = lastObject.next_sibling();
    }
    for (; child && child != refused; child = child.next_sibling()) {
        if (child.type() != pugi::node_element || std::strcmp(child.name(), "vertex") != 0)
            continue;
        for (pugi::xml_node value = child.first_child(); value; value = value.next_sibling()) {
            if (value.type() != pugi::node_element || std::strcmp(value.name(), "value") != 0)
                continue;
            const int column = IntAttribute(value, "left", -1);
            const int row = IntAttribute(value, "top", -1);
            // Out-of-range or missing positions are dropped silently; a repeated position keeps
            // the last value in document order.
            if (column >= 0 && column < width && row >= 0 && row < height)
                grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] =
                    ParseTriple(value.child_value());
        }
    }
    // Thrown only after the values are filled, so the caller is left with the grid as read up to
    // the refused object.
    if (refused)
        throw TScError(refusal);
}

} // namespace

// Only the five predefined entities are replaced; every other byte, control bytes included, is
// copied unchanged.
std::string XmlEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

std::string XmlOpen(std::string_view name)
{
    std::string s = "<";
    s += name;
    s += '>';
    return s;
}

std::string XmlClose(std::string_view name)
{
    std::string s = "</";
    s += name;
    s += '>';
    return s;
}

std::string XmlElement(std::string_view name, std::string_view text)
{
    std::string s = XmlOpen(name);
    s += XmlEscape(text);
    s += XmlClose(name);
    return s;
}

std::string XmlBoolElement(std::string_view name, bool b)
{
    return XmlElement(name, b ? "True" : "False");
}

std::string XmlPairElement(std::string_view name, double a, double b)
{
    std::string text;
    AppendFixed(text, a, 8);
    text += ' ';
    AppendFixed(text, b, 8);
    return XmlElement(name, text);
}

std::string XmlTripleElement(std::string_view name, const TDbl3D& v)
{
    std::string text;
    AppendTriple(text, v);
    return XmlElement(name, text);
}

std::string XmlObjectLine(TStitchType stitchType, int width, int height)
{
    std::string s = "<object stitching_type=\"";
    s += StitchTypeMixedName(stitchType);
    s += "\" width=\"";
    AppendInt(s, width);
    s += "\" height=\"";
    AppendInt(s, height);
    s += "\" />";
    return s;
}

std::string XmlValueLine(int column, int row, const TDbl3D& v)
{
    std::string s;
    AppendValueLine(s, column, row, v);
    return s;
}

// Reads back as the origin, because ParseTriple of empty text finds no items.
std::string XmlEmptyValueLine(int column, int row)
{
    std::string s = "<value left=\"";
    AppendInt(s, column);
    s += "\" top=\"";
    AppendInt(s, row);
    s += "\" />";
    return s;
}

// Exactly three blank-separated items are required: "1 2" gives the origin, while "1 2 x" gives
// (1, 2, 0).
TDbl3D ParseTriple(std::string_view text)
{
    std::array<std::string_view, 3> items;
    if (SplitItems(text, ' ', items) != 3)
        return {0.0, 0.0, 0.0};
    return {NumberOrZero(items[0]), NumberOrZero(items[1]), NumberOrZero(items[2])};
}

// A wrong item count gives def for both, unclamped; otherwise each number, 0 when unreadable, is
// clamped into [lo, hi], so "x 20" with lo 1 and hi 10 gives 1 and 10.
void ParsePair(std::string_view text, double lo, double hi, double def, double& a, double& b)
{
    std::array<std::string_view, 2> items;
    if (SplitItems(text, ' ', items) != 2) {
        a = def;
        b = def;
        return;
    }
    const auto clamp = [lo, hi](double v) {
        if (v < lo)
            v = lo;
        if (v > hi)
            v = hi;
        return v;
    };
    a = clamp(NumberOrZero(items[0]));
    b = clamp(NumberOrZero(items[1]));
}

// The first and last characters are dropped, whatever they are, and the rest is split at commas;
// seven characters is the shortest accepted text, as in "(1,2,3)". Each component is clamped even
// when parsing failed, so with lo 0 and hi 2 "(1,2,3)" gives (1, 2, 2).
TDbl3D ParseAngleVector(std::string_view text, double lo, double hi)
{
    TDbl3D v{0.0, 0.0, 0.0};
    if (text.size() >= 7) {
        std::array<std::string_view, 3> items;
        if (SplitItems(text.substr(1, text.size() - 2), ',', items) == 3)
            v = {NumberOrZero(items[0]), NumberOrZero(items[1]), NumberOrZero(items[2])};
    }
    for (double& c : v) {
        if (c > hi)
            c = hi;
        if (c < lo)
            c = lo;
    }
    return v;
}

// Checks only the shape ParseAngleVector needs; the items need not be numbers, so "(a,b,c)"
// passes.
bool IsAngleVector(std::string_view text)
{
    if (text.size() < 7)
        return false;
    std::array<std::string_view, 3> items;
    return SplitItems(text.substr(1, text.size() - 2), ',', items) == 3;
}

// Compared after ASCII upper-casing; every other name, empty included, gives stSphere.
TStitchType StitchTypeFromName(std::string_view name)
{
    std::string upper(name);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    });
    if (upper == "TORUS")
        return stTorus;
    if (upper == "PLANE")
        return stPlane;
    if (upper == "CYLINDER")
        return stCylinder;
    return stSphere;
}

// An empty grid writes only the header, the author and the closing tag.
std::string ObjectXmlText(TStitchType stitchType, const TADbl3D& grid, const std::string& author)
{
    std::string out;
    out.reserve(EstimatedGridText(grid) + author.size() + 160);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    out += kCrLf;
    out += "<document version=\"";
    out += kObjectXmlVersion;
    out += "\">";
    out += kCrLf;
    out += XmlElement("author", author);
    out += kCrLf;
    if (!grid.empty())
        AppendGridLines(out, stitchType, grid);
    out += XmlClose("document");
    out += kCrLf;
    return out;
}

void WriteObjectXml(const std::string& fileName, TStitchType stitchType, const TADbl3D& grid,
    const std::string& author)
{
    // The whole text is built in memory first and handed over in one call.
    WriteFileAtomically(fileName, ObjectXmlText(stitchType, grid, author));
}

// The grid is reset to 33 x 33 before parsing, and only std::exception failures are caught: they
// become the result's reason and are shown through Reporter, leaving the grid as far as it was
// filled.
TScReadResult ReadObjectXmlData(std::string_view bytes, TStitchType& stitchType, TADbl3D& grid)
{
    TScReadResult result;
    NewGrid(grid, 33, 33);
    try {
        ReadDocument(bytes, stitchType, grid);
    } catch (const std::exception& e) {
        result.Fail(std::string("XML Read Error: ") + e.what());
        Reporter().ShowMessage(result.Reason);
    }
    // A file that never named its type leaves the caller's request; "Auto Detect"
    // is never handed on to a prim.
    if (stitchType == stAutoDetect)
        stitchType = stSphere;
    // Runs on success and on failure alike, so a caller always gets a grid inside the sculpt
    // range.
    FitGridUniform(grid, static_cast<int>(grid.front().size()), static_cast<int>(grid.size()));
    return result;
}

TScReadResult ReadObjectXml(const std::string& fileName, TStitchType& stitchType, TADbl3D& grid)
{
    std::string bytes;
    try {
        // Reading is capped at kMaxObjectXmlSize; a larger or unreadable file fails here without
        // any parse.
        bytes = ReadWholeFile(fileName, kMaxObjectXmlSize);
    } catch (const std::exception& e) {
        // On a read failure the fresh 33 x 33 grid is returned without FitGridUniform.
        NewGrid(grid, 33, 33);
        if (stitchType == stAutoDetect)
            stitchType = stSphere;
        TScReadResult result;
        result.Fail(std::string("XML Read Error: ") + e.what());
        Reporter().ShowMessage(result.Reason);
        return result;
    }
    return ReadObjectXmlData(bytes, stitchType, grid);
}

std::string SculptedPrimXmlText(
    const std::string& fileName, TStitchType stitchType, const TADbl3D& grid)
{
    if (grid.empty())
        return {};
    // Only '/' separates directories: "a/b/c.xml" names "c.xml", while a path with backslashes is
    // kept whole.
    const auto slash = fileName.find_last_of('/');
    const std::string bareName = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    std::string out;
    out.reserve(EstimatedGridText(grid) + bareName.size() + 64);
    out += XmlOpen("sculpted_prim");
    out += kCrLf;
    out += XmlElement("name", bareName);
    out += kCrLf;
    AppendGridLines(out, stitchType, grid);
    out += XmlClose("sculpted_prim");
    out += kCrLf;
    return out;
}

void FitGridUniform(TADbl3D& grid, int width, int height)
{
    constexpr double kLo = kSculptMin;
    constexpr double kSpan = kSculptSpan;
    // Only the first height rows and width columns are measured and moved; points beyond them stay
    // untouched.
    const int rows = std::min<int>(height, static_cast<int>(grid.size()));
    if (rows <= 0)
        return;

    // Non-finite coordinates have no place in a grid; they would poison every extent.
    TDbl3D mn{0, 0, 0}, mx{0, 0, 0};
    bool any = false;
    for (int r = 0; r < rows; ++r) {
        const int cols = std::min<int>(width, static_cast<int>(grid[r].size()));
        for (int c = 0; c < cols; ++c) {
            TDbl3D& p = grid[r][c];
            for (int a = 0; a < 3; ++a) {
                if (!std::isfinite(p[a]))
                    p[a] = 0.0;
                if (!any || p[a] < mn[a])
                    mn[a] = p[a];
                if (!any || p[a] > mx[a])
                    mx[a] = p[a];
            }
            any = true;
        }
    }
    if (!any)
        return;

    // Extents are kept halved: the full difference of two huge coordinates can
    // overflow to infinity, while halving by two is exact for the normal range.
    TDbl3D mnH, dH;
    double eH = 0.0;
    for (int a = 0; a < 3; ++a) {
        mnH[a] = mn[a] * 0.5;
        dH[a] = mx[a] * 0.5 - mnH[a];
        eH = std::max(eH, dH[a]);
    }

    // Scaling happens when the widest axis is longer than kSpan; it is then mapped onto exactly
    // kSpan from kLo, and the narrower axes keep the same scale and are centred in it.
    const bool scale = eH > kSpan * 0.5;
    // Without scaling, each axis that leaves [kLo, kSculptMax] is moved on its own so its extent
    // is centred in the range; axes already inside keep their values.
    bool shift[3];
    for (int a = 0; a < 3; ++a)
        shift[a] = mn[a] < kLo || mx[a] > kSculptMax;
    for (int r = 0; r < rows; ++r) {
        const int cols = std::min<int>(width, static_cast<int>(grid[r].size()));
        for (int c = 0; c < cols; ++c) {
            TDbl3D& p = grid[r][c];
            for (int a = 0; a < 3; ++a) {
                if (scale) {
                    // An axis with no extent is set to 0 rather than placed in the range.
                    if (mx[a] == mn[a])
                        p[a] = 0.0;
                    else
                        p[a] = ((p[a] * 0.5 - mnH[a]) + (eH - dH[a]) * 0.5) / eH * kSpan + kLo;
                } else if (shift[a]) {
                    p[a] = p[a] - mn[a] + (kSpan - 2.0 * dH[a]) * 0.5 + kLo;
                }
            }
        }
    }
}
