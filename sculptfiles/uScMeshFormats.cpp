/*
 * Reads PLY meshes into a TScMeshPart and checks PLY and OFF headers before a full read.
 * ParsePlyHeader turns the header lines into elements with typed properties, and PlyClaims weighs
 * their announced counts against the bytes after the header and against the triangle limit.
 * ReadPlyData then walks every instance of every element through a TPlyReader, which reads ASCII
 * tokens or binary values of either byte order. It keeps x, y, z and texture coordinates of the
 * first vertex element and fans face index lists into triangles. The two header checks return a
 * reason, empty when they find none, while the read raises TScError.
 */
#include "sculptfiles/uScMeshFormats.h"

#include "core/uNumText.h"
#include "core/uScError.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// ---- header text ----

std::vector<std::string_view> Words(std::string_view line)
{
    // Any byte up to the space separates words, tabs and the carriage return of a CRLF line end
    // included, and runs of them give no empty words, so "a  b\r" gives two.
    std::vector<std::string_view> words;
    std::size_t p = 0;
    while (p < line.size()) {
        while (p < line.size() && static_cast<unsigned char>(line[p]) <= ' ')
            ++p;
        const std::size_t start = p;
        while (p < line.size() && static_cast<unsigned char>(line[p]) > ' ')
            ++p;
        if (p > start)
            words.push_back(line.substr(start, p - start));
    }
    return words;
}

// The next line of text from `at` (without its end), and `at` moved past it;
// false when no line end follows within text.
bool NextLine(std::string_view text, std::size_t& at, std::string_view& line)
{
    // A line of a CRLF file keeps its '\r', which Words drops; a last line with no '\n' after it
    // is never returned, so a header must end with a line end.
    const std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos)
        return false;
    line = text.substr(at, end - at);
    at = end + 1;
    return true;
}

// A count of decimal digits only, saturated: a count too long for 64 bits is still
// far more than any file holds.
bool Count(std::string_view word, unsigned long long& n)
{
    if (word.empty())
        return false;
    n = 0;
    for (const char c : word) {
        if (c < '0' || c > '9')
            return false;
        const auto d = static_cast<unsigned long long>(c - '0');
        // The test asks whether n * 10 + d would pass the largest value; when it would, n sticks
        // at that value for the remaining digits instead of wrapping round.
        n = n > (std::numeric_limits<unsigned long long>::max() - d) / 10
            ? std::numeric_limits<unsigned long long>::max()
            : n * 10 + d;
    }
    return true;
}

// min(a * b, cap) without overflow.
unsigned long long MulCapped(unsigned long long a, unsigned long long b, unsigned long long cap)
{
    // Example: a = 10, b = 7, cap = 50 gives 7 > 5, so the cap comes back without a * b ever being
    // formed.
    if (a != 0 && b > cap / a)
        return cap;
    return std::min(a * b, cap);
}

std::string TooMuch(unsigned long long count, std::string_view what, std::size_t fileSize)
{
    return "the header announces " + std::to_string(count) + " " + std::string(what) +
        ", more than the file's " + std::to_string(fileSize) + " bytes can hold";
}

std::string TooManyFaces(unsigned long long faces, std::size_t maxTriangles)
{
    return "the file holds " + std::to_string(faces) + " faces; at most " +
        std::to_string(maxTriangles) + " triangles can be baked (reduce the mesh first)";
}

std::string Shown(std::string_view text)
{
    // At most 40 bytes are shown and every byte outside printable ASCII becomes '?', so a binary
    // or hostile header still gives a one-line message.
    std::string s(text.substr(0, 40));
    for (char& c : s)
        if (static_cast<unsigned char>(c) < ' ' || static_cast<unsigned char>(c) > '~')
            c = '?';
    return "\"" + s + "\"";
}

// ---- PLY header ----

enum class TPlyFormat { Ascii, LittleEndian, BigEndian };
enum class TPlyType { Int8, UInt8, Int16, UInt16, Int32, UInt32, Float32, Float64, None };

TPlyType PlyType(std::string_view t)
{
    // Both the classic and the sized type names are accepted; any other word gives None, which
    // ParsePlyHeader rejects.
    static const std::pair<const char*, TPlyType> kNames[] = {{"char", TPlyType::Int8},
        {"int8", TPlyType::Int8}, {"uchar", TPlyType::UInt8}, {"uint8", TPlyType::UInt8},
        {"short", TPlyType::Int16}, {"int16", TPlyType::Int16}, {"ushort", TPlyType::UInt16},
        {"uint16", TPlyType::UInt16}, {"int", TPlyType::Int32}, {"int32", TPlyType::Int32},
        {"uint", TPlyType::UInt32}, {"uint32", TPlyType::UInt32}, {"float", TPlyType::Float32},
        {"float32", TPlyType::Float32}, {"double", TPlyType::Float64},
        {"float64", TPlyType::Float64}};
    for (const auto& [name, type] : kNames)
        if (t == name)
            return type;
    return TPlyType::None;
}

int TypeSize(TPlyType t)
{
    switch (t) {
    case TPlyType::Int8:
    case TPlyType::UInt8:
        return 1;
    case TPlyType::Int16:
    case TPlyType::UInt16:
        return 2;
    case TPlyType::Int32:
    case TPlyType::UInt32:
    case TPlyType::Float32:
        return 4;
    case TPlyType::Float64:
        return 8;
    case TPlyType::None:
        break;
    }
    // None is the only type that reaches this, and it takes no bytes.
    return 0;
}

struct TPlyProperty {
    std::string_view Name;
    // For a list, Type is the item type; for a plain value it is the value's type.
    TPlyType Type = TPlyType::None;  // of the value, or of a list's items
    TPlyType Count = TPlyType::None; // of a list's count; None for a value
};

struct TPlyElement {
    std::string_view Name;
    unsigned long long Count = 0;
    std::vector<TPlyProperty> Properties;

    // The fewest bytes one instance takes: a digit and a blank per value or list
    // count as text, the value's or count's size in binary (a list may be empty).
    unsigned long long MinBytes(TPlyFormat format) const
    {
        // Example: a vertex of three floats needs 6 bytes as text and 12 in binary; a face with a
        // uchar-counted list needs 2 as text and 1 in binary.
        unsigned long long n = 0;
        for (const TPlyProperty& p : Properties)
            n += format == TPlyFormat::Ascii ? 2
                                             : static_cast<unsigned long long>(TypeSize(
                                                   p.Count == TPlyType::None ? p.Type : p.Count));
        return n;
    }
};

struct TPlyHeader {
    TPlyFormat Format = TPlyFormat::Ascii;
    std::vector<TPlyElement> Elements;
    // Offset of the first byte after the end_header line's '\n'. Names in the header are views
    // into the parsed text, which must outlive the header.
    std::size_t BodyStart = 0;
};

// Parses the header; raises TScError with the reason for anything it does not
// understand. Every line must be one a PLY header may hold.
TPlyHeader ParsePlyHeader(std::string_view text)
{
    TPlyHeader h;
    std::size_t at = 0;
    std::string_view line;
    if (!IsPlyData(text) || !NextLine(text, at, line))
        throw TScError("it is not a PLY file");
    bool format = false;
    int number = 1;
    while (true) {
        if (!NextLine(text, at, line))
            throw TScError("the PLY header has no end_header line");
        ++number;
        const auto w = Words(line);
        // Blank, comment and obj_info lines may stand anywhere in the header and are skipped.
        if (w.empty() || w[0] == "comment" || w[0] == "obj_info")
            continue;
        // An end_header line with further words falls through to "is not understood".
        if (w[0] == "end_header" && w.size() == 1)
            break;
        const std::string where = "line " + std::to_string(number) + " of the PLY header ";
        // A second format line matches no branch and is rejected; the version word after the
        // format name is not checked.
        if (w[0] == "format" && w.size() == 3 && !format) {
            format = true;
            if (w[1] == "ascii")
                h.Format = TPlyFormat::Ascii;
            else if (w[1] == "binary_little_endian")
                h.Format = TPlyFormat::LittleEndian;
            else if (w[1] == "binary_big_endian")
                h.Format = TPlyFormat::BigEndian;
            else
                throw TScError(where + "names an unknown format " + Shown(w[1]));
        } else if (w[0] == "element" && w.size() == 3) {
            TPlyElement e;
            e.Name = w[1];
            if (!Count(w[2], e.Count))
                throw TScError(where + "gives no count: " + Shown(w[2]));
            h.Elements.push_back(e);
        } else if (w[0] == "property" && !h.Elements.empty() &&
            (w.size() == 3 || (w.size() == 5 && w[1] == "list"))) {
            TPlyProperty p;
            // The name is the last word in both forms: "property float x" and "property list uchar
            // int vertex_indices".
            p.Name = w.back();
            p.Type = PlyType(w.size() == 3 ? w[1] : w[3]);
            if (w.size() == 5)
                p.Count = PlyType(w[2]);
            if (p.Type == TPlyType::None || (w.size() == 5 && p.Count == TPlyType::None))
                throw TScError(where + "names an unknown type: " + Shown(line));
            h.Elements.back().Properties.push_back(p);
        } else {
            throw TScError(where + "is not understood: " + Shown(line));
        }
    }
    if (!format)
        throw TScError("the PLY header names no format");
    h.BodyStart = at;
    return h;
}

// The announced counts against the bytes there are.
std::string PlyClaims(const TPlyHeader& h, std::size_t fileSize, std::size_t maxTriangles)
{
    // Bytes after the header; a header that claims to end beyond the file leaves none.
    const unsigned long long body = fileSize > h.BodyStart ? fileSize - h.BodyStart : 0;
    // The last value of an ASCII file needs no blank after it.
    const unsigned long long room = body + (h.Format == TPlyFormat::Ascii ? 1 : 0);
    unsigned long long need = 0;
    for (const TPlyElement& e : h.Elements) {
        // Faces are weighed against the limit here before anything is read; polygons that fan into
        // more triangles are caught during the read.
        if (e.Name == "face" && e.Count > maxTriangles)
            return TooManyFaces(e.Count, maxTriangles);
        // An element without properties still costs an entry each.
        need += MulCapped(e.Count, std::max<unsigned long long>(e.MinBytes(h.Format), 1), room + 1);
        if (need > room)
            return TooMuch(e.Count, std::string(e.Name) + " elements", fileSize);
    }
    return {};
}

// ---- PLY data ----

// A number of ASCII PLY data. Values that are no finite number ("nan", "inf",
// 1e999) come back as NaN, which leaves their triangles out later; anything else
// that is no number is an error.
bool PlyNumber(std::string_view token, double& value)
{
    // ParseDouble comes first; only tokens it refuses are looked at as words or as numbers too
    // large for a double.
    if (ParseDouble(token, value))
        return true;
    std::string t(token);
    std::transform(t.begin(), t.end(), t.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (!t.empty() && (t[0] == '-' || t[0] == '+'))
        t.erase(0, 1);
    // After any sign is stripped, a token that starts with a digit and holds only digits, '.', 'e'
    // and signs is taken as out of range, as "1e999" is.
    const bool overflow = !t.empty() &&
        std::all_of(t.begin(), t.end(),
            [](char c) {
                return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == '-' || c == '+';
            }) &&
        std::isdigit(static_cast<unsigned char>(t[0]));
    if (t == "nan" || t == "inf" || t == "infinity" || overflow) {
        value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    return false;
}

// A cursor over the whole file, starting at the header's BodyStart; each Value or ListLength call
// moves it past what it read.
class TPlyReader {
public:
    TPlyReader(std::string_view bytes, std::size_t at, TPlyFormat format)
        : FBytes(bytes), FAt(at), FFormat(format)
    {
    }

    double Value(TPlyType type)
    {
        // As text the type plays no part: every value is one token, whatever type the header gave.
        if (FFormat == TPlyFormat::Ascii) {
            const std::string_view token = Token();
            double v = 0.0;
            if (!PlyNumber(token, v))
                throw TScError("the PLY data holds " + Shown(token) + " where a number belongs");
            return v;
        }
        const auto size = static_cast<std::size_t>(TypeSize(type));
        // FAt never passes the end of FBytes, so the subtraction cannot wrap.
        if (FBytes.size() - FAt < size)
            throw TScError("the PLY data ends early");
        // Eight zeroed bytes hold the largest type, a Float64; smaller types use the leading
        // bytes.
        std::array<unsigned char, 8> b{};
        std::memcpy(b.data(), FBytes.data() + FAt, size);
        FAt += size;
        // Big-endian bytes are turned round so that the least significant comes first, the order
        // that little-endian data already has.
        if (FFormat == TPlyFormat::BigEndian)
            std::reverse(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(size));
        switch (type) {
        case TPlyType::Int8:
            return static_cast<double>(static_cast<std::int8_t>(b[0]));
        case TPlyType::UInt8:
            return b[0];
        case TPlyType::Int16:
            return Bits<std::int16_t>(b);
        case TPlyType::UInt16:
            return Bits<std::uint16_t>(b);
        case TPlyType::Int32:
            return Bits<std::int32_t>(b);
        case TPlyType::UInt32:
            return Bits<std::uint32_t>(b);
        case TPlyType::Float32:
            return Bits<float>(b);
        case TPlyType::Float64:
            return Bits<double>(b);
        case TPlyType::None:
            break;
        }
        return 0.0;
    }

    // A list's length, which the bytes left must be able to hold.
    std::size_t ListLength(const TPlyProperty& p)
    {
        // The count is read with the list's count type, so a float or NaN count can arrive and is
        // caught below.
        const double n = Value(p.Count);
        const std::size_t left = FBytes.size() - FAt;
        // As text each item takes at least a digit and a blank, and the last needs no blank; in
        // binary each item takes its type's size. Example: 10 binary bytes left with int items
        // give 2.5, so a length of 3 is refused.
        const double most = FFormat == TPlyFormat::Ascii
            ? static_cast<double>(left) / 2.0 + 1.0
            : static_cast<double>(left) / TypeSize(p.Type);
        // The negated test also refuses NaN; fractional lengths are refused too.
        if (!(n >= 0.0) || n != std::floor(n) || n > most)
            throw TScError("a list of the PLY data has a length the file cannot hold");
        return static_cast<std::size_t>(n);
    }

private:
    template <class T>
    static double Bits(const std::array<unsigned char, 8>& b)
    {
        T v;
        std::memcpy(&v, b.data(), sizeof v);
        return static_cast<double>(v);
    }

    std::string_view Token()
    {
        // Blanks are the bytes up to the space, as in Words, so line ends are ordinary separators
        // and the data's line layout is not checked.
        while (FAt < FBytes.size() && static_cast<unsigned char>(FBytes[FAt]) <= ' ')
            ++FAt;
        const std::size_t start = FAt;
        while (FAt < FBytes.size() && static_cast<unsigned char>(FBytes[FAt]) > ' ')
            ++FAt;
        // Only blanks or nothing left means a value was expected after the file's end.
        if (FAt == start)
            throw TScError("the PLY data ends early");
        return FBytes.substr(start, FAt - start);
    }

    std::string_view FBytes;
    std::size_t FAt;
    TPlyFormat FFormat;
};

int PropertyIndex(const TPlyElement& e, std::initializer_list<std::string_view> names)
{
    // The names are tried in the order given, so "s" wins over "u" wherever each stands in the
    // element; list properties never match. -1 means none matched.
    for (const std::string_view name : names)
        for (std::size_t i = 0; i < e.Properties.size(); ++i)
            if (e.Properties[i].Name == name && e.Properties[i].Count == TPlyType::None)
                return static_cast<int>(i);
    return -1;
}

} // namespace

bool IsPlyData(std::string_view bytes)
{
    // OR-ing 0x20 folds ASCII capitals into small letters, so "PLY" passes too; the fourth byte
    // must already be a line end.
    return bytes.size() >= 4 && (bytes[0] | 0x20) == 'p' && (bytes[1] | 0x20) == 'l' &&
        (bytes[2] | 0x20) == 'y' && (bytes[3] == '\n' || bytes[3] == '\r');
}

std::string PlyHeaderProblem(std::string_view head, std::size_t fileSize, std::size_t maxTriangles)
{
    // head may be only the start of a file while fileSize is the whole file's size; a head that
    // stops before end_header yields that complaint.
    try {
        return PlyClaims(ParsePlyHeader(head), fileSize, maxTriangles);
    } catch (const TScError& e) {
        return e.what();
    }
}

std::string OffHeaderProblem(std::string_view head, std::size_t fileSize, std::size_t maxTriangles)
{
    // Anything this check does not recognise gives no reason, leaving the judgement to the full
    // reader.
    std::size_t at = 0;
    std::string_view line;
    if (!NextLine(head, at, line))
        return {};
    auto words = Words(line);
    // "nOFF" files give the dimension of their vertices first, which may be
    // below three: they are left to the reader.
    if (words.empty() || !words[0].ends_with("OFF") || words[0].find('n') != std::string_view::npos)
        return {};
    // Once the keyword is dropped, the rest of the first line may already hold the counts.
    words.erase(words.begin());
    // The counts follow on the same line or on the next line that is no comment.
    while (words.empty() || words[0].starts_with("#")) {
        if (!NextLine(head, at, line))
            return {};
        words = Words(line);
    }
    unsigned long long vertices = 0, faces = 0;
    // A third count, when present, plays no part.
    if (words.size() < 2 || !Count(words[0], vertices) || !Count(words[1], faces))
        return {};
    if (faces > maxTriangles)
        return TooManyFaces(faces, maxTriangles);
    // "0 0 0" and a line end per vertex, a count and a line end per face.
    const unsigned long long room = (fileSize > at ? fileSize - at : 0) + 1;
    // Example: 100 vertices need 600 bytes; a capped product above room means the header claims
    // more vertices than the file can hold.
    if (MulCapped(vertices, 6, room + 1) > room)
        return TooMuch(vertices, "vertices", fileSize);
    if (MulCapped(vertices, 6, room + 1) + MulCapped(faces, 2, room + 1) > room)
        return TooMuch(faces, "faces", fileSize);
    return {};
}

void ReadPlyData(std::string_view bytes, std::size_t maxTriangles, TScMeshPart& part)
{
    // The whole file is parsed again and checked against its real size before any data is read.
    const TPlyHeader h = ParsePlyHeader(bytes);
    if (const std::string problem = PlyClaims(h, bytes.size(), maxTriangles); !problem.empty())
        throw TScError(problem);
    part.Positions.clear();
    part.TexCoords.clear();
    part.Triangles.clear();
    TPlyReader reader(bytes, h.BodyStart, h.Format);
    bool vertices = false;
    std::vector<double> values;
    for (const TPlyElement& e : h.Elements) {
        // Only the first element named vertex gives positions; later ones are still read, to keep
        // the cursor right, and then dropped.
        const bool isVertex = e.Name == "vertex" && !vertices;
        // Every element named face adds triangles, not only the first.
        const bool isFace = e.Name == "face";
        int x = -1, y = -1, z = -1, u = -1, v = -1, indices = -1;
        if (isVertex) {
            x = PropertyIndex(e, {"x"});
            y = PropertyIndex(e, {"y"});
            z = PropertyIndex(e, {"z"});
            if (x < 0 || y < 0 || z < 0)
                throw TScError("the PLY vertices have no x, y and z");
            // Texture coordinates are kept only when both u and v were found, so TexCoords is
            // either empty or one per position.
            u = PropertyIndex(e, {"s", "u", "texture_u", "texture_s"});
            v = PropertyIndex(e, {"t", "v", "texture_v", "texture_t"});
            // The claims check bounded the count by the file's size.
            part.Positions.reserve(static_cast<std::size_t>(e.Count));
            if (u >= 0 && v >= 0)
                part.TexCoords.reserve(static_cast<std::size_t>(e.Count));
        }
        // When several lists carry an index name, the last one is the one used.
        if (isFace)
            for (std::size_t i = 0; i < e.Properties.size(); ++i)
                if (e.Properties[i].Count != TPlyType::None &&
                    (e.Properties[i].Name == "vertex_indices" ||
                        e.Properties[i].Name == "vertex_index"))
                    indices = static_cast<int>(i);
        // One slot per property; slots of lists stay 0 and only plain values are stored.
        values.assign(e.Properties.size(), 0.0);
        for (unsigned long long n = 0; n < e.Count; ++n) {
            for (std::size_t i = 0; i < e.Properties.size(); ++i) {
                const TPlyProperty& p = e.Properties[i];
                if (p.Count == TPlyType::None) {
                    values[i] = reader.Value(p.Type);
                    continue;
                }
                const std::size_t length = reader.ListLength(p);
                // Lists other than the index list are still read item by item to move the cursor
                // past them.
                if (static_cast<int>(i) != indices) {
                    for (std::size_t k = 0; k < length; ++k)
                        reader.Value(p.Type);
                    continue;
                }
                // A polygon becomes a fan of triangles around its first corner.
                std::array<std::int32_t, 3> tri{};
                for (std::size_t k = 0; k < length; ++k) {
                    const double index = reader.Value(p.Type);
                    // NaN, negatives, fractions and values beyond the int32 range are all refused
                    // before the cast.
                    if (!(index >= 0.0) || index != std::floor(index) ||
                        index > std::numeric_limits<std::int32_t>::max())
                        throw TScError("a PLY face names no vertex: " + FormatShortest(index));
                    const auto corner = static_cast<std::int32_t>(index);
                    if (k == 0)
                        tri[0] = corner;
                    else if (k == 1)
                        tri[2] = corner;
                    else {
                        tri[1] = tri[2];
                        tri[2] = corner;
                        // The header check bounded the face count, but one polygon can give many
                        // triangles, so the limit is checked again for each.
                        if (part.Triangles.size() >= maxTriangles)
                            throw TScError("the file holds more than " +
                                std::to_string(maxTriangles) + " triangles; at most " +
                                std::to_string(maxTriangles) +
                                " can be baked (reduce the mesh first)");
                        part.Triangles.push_back(tri);
                    }
                }
            }
            // A position is stored only after every property of the instance has been read,
            // whatever order x, y and z come in.
            if (isVertex) {
                part.Positions.push_back({values[static_cast<std::size_t>(x)],
                    values[static_cast<std::size_t>(y)], values[static_cast<std::size_t>(z)]});
                if (u >= 0 && v >= 0)
                    part.TexCoords.push_back(
                        {values[static_cast<std::size_t>(u)], values[static_cast<std::size_t>(v)]});
            }
        }
        // The first vertex element marks the flag, so later elements of that name are treated as
        // other data.
        vertices = vertices || isVertex;
    }
    // Indices are checked only after all elements are read, since a face element may come before
    // the vertex element.
    for (const auto& t : part.Triangles)
        for (const std::int32_t i : t)
            if (static_cast<std::size_t>(i) >= part.Positions.size())
                throw TScError("a PLY face names vertex " + std::to_string(i) +
                    ", but the file has " + std::to_string(part.Positions.size()) + " vertices");
}
