#include "sculptfiles/uScObj.h"

#include "core/uFileUtil.h"
#include "core/uNumText.h"
#include "sculptfiles/uScFileIO.h"
#include "sculptfiles/uScObjectXml.h"
#include "sculptfiles/uScPrimitives.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

// The files can be as large as ReadWholeFile allows, so nothing here keeps a list per
// line of the file except one 32-bit lattice key per texture coordinate: the lines are
// walked a few times instead, and only the vertices the grid needs are ever parsed.

namespace {

// Blanks are the bytes up to the space: tabs become spaces before splitting, and the
// trimming of the lines removes control characters as well.
inline bool IsBlank(char ch)
{
    return static_cast<unsigned char>(ch) <= ' ';
}

// Calls fn(line) for every line; CR, LF and CR LF all end a line.
template <typename Fn>
void ForEachLine(std::string_view bytes, Fn&& fn)
{
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
        const char* q = p;
        while (q < end && *q != '\n' && *q != '\r')
            ++q;
        fn(std::string_view(p, static_cast<std::size_t>(q - p)));
        if (q < end && *q == '\r' && q + 1 < end && q[1] == '\n')
            ++q;
        p = q + 1;
    }
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// The space-separated parts of a line. Only the first kMaxParts are kept, because no
// line kind here looks further; Count still counts them all.
struct TParts {
    static constexpr int kMaxParts = 6;
    std::array<std::string_view, kMaxParts> Part{};
    int Count = 0;
};

void SplitParts(std::string_view line, TParts& parts)
{
    parts.Count = 0;
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (true) {
        while (i < n && IsBlank(line[i]))
            ++i;
        if (i >= n)
            break;
        const std::size_t start = i;
        while (i < n && !IsBlank(line[i]))
            ++i;
        if (parts.Count < TParts::kMaxParts)
            parts.Part[static_cast<std::size_t>(parts.Count)] = line.substr(start, i - start);
        ++parts.Count;
    }
}

// Magnitudes beyond this are cut back so that the range fits after reading (which
// subtract and scale extents) cannot overflow into infinities and NaNs.
constexpr double kMaxMagnitude = 1e300;

// A number of the file: "," counts as the decimal point; text that is not a finite
// number reads as 0.
double ReadNumber(std::string_view text, std::string& scratch)
{
    double v = 0;
    bool ok;
    if (text.find(',') == std::string_view::npos) {
        ok = ParseDouble(text, v);
    } else {
        scratch.assign(text);
        std::replace(scratch.begin(), scratch.end(), ',', '.');
        ok = ParseDouble(scratch, v);
    }
    if (!ok || !std::isfinite(v))
        return 0.0;
    return std::clamp(v, -kMaxMagnitude, kMaxMagnitude);
}

// An index of a face corner: a 32-bit integer, `fallback` when the text is not one.
std::int32_t ReadIndex(std::string_view text, std::int32_t fallback)
{
    long long v = 0;
    if (!ParseInt(text, v) || v < INT32_MIN || v > INT32_MAX)
        return fallback;
    return static_cast<std::int32_t>(v);
}

TDbl3D ReadPoint(const TParts& parts, std::string& scratch)
{
    if (parts.Count != 4)
        return {0.0, 0.0, 0.0};
    return {ReadNumber(parts.Part[1], scratch), ReadNumber(parts.Part[2], scratch),
        ReadNumber(parts.Part[3], scratch)};
}

bool StartsWith(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

enum class TLineKind { Other, Face, Texture, Vertex };

TLineKind KindOf(std::string_view trimmed)
{
    if (StartsWith(trimmed, "f"))
        return TLineKind::Face;
    if (StartsWith(trimmed, "vt"))
        return TLineKind::Texture;
    if (StartsWith(trimmed, "v"))
        return TLineKind::Vertex;
    return TLineKind::Other;
}

// Faces per direction recovered from the largest 1/u: the lattice is recognised for
// powers of two from 4 to 256. Larger reciprocals cannot be recognised, so they need
// no exact rounding (and could not be rounded into an integer safely).
int FacesFromReciprocal(double maxReciprocal)
{
    if (!(maxReciprocal > 0.0))
        return 0;
    if (maxReciprocal > 1e6)
        return INT_MAX;
    return static_cast<int>(RoundHalfEven(maxReciprocal));
}

bool IsLatticeSize(int faces)
{
    return faces >= 4 && faces <= 256 && (faces & (faces - 1)) == 0;
}

// Column (or row) of a lattice coordinate, -1 when it lies off the grid (it can then
// never name a grid point, so its exact rounding does not matter).
int LatticeIndex(double coord, int faces)
{
    const double x = coord * faces;
    if (!(x >= -0.5 && x <= faces + 0.5))
        return -1;
    const long long i = RoundHalfEven(x);
    return (i >= 0 && i <= faces) ? static_cast<int>(i) : -1;
}

struct TSphereSize {
    int VertexCount;
    int Width;
    int Height;
};

// (Width - 1) * (Height - 2) + 2: one vertex per pole and no repeated seam column.
constexpr std::array<TSphereSize, 7> kSphereSizes{{
    {994, 33, 33},
    {770, 257, 5},
    {898, 129, 9},
    {962, 65, 17},
    {1010, 17, 65},
    {1018, 9, 129},
    {1022, 5, 257},
}};

} // namespace

bool ReadSphereObjData(std::string_view bytes, TStitchType& stitchType, TADbl3D& grid)
{
    stitchType = stSphere;
    long long count = 0;
    ForEachLine(bytes, [&](std::string_view line) {
        if (StartsWith(line, "v "))
            ++count;
    });
    const auto size = std::find_if(kSphereSizes.begin(), kSphereSizes.end(),
        [count](const TSphereSize& s) { return s.VertexCount == count; });
    if (size == kSphereSizes.end()) {
        MakePrimitive("32x32", stitchType, grid);
        return false;
    }
    const int width = size->Width;
    const int height = size->Height;
    NewGrid(grid, width, height);

    int k = 0;
    int j = 0;
    TParts parts;
    std::string scratch;
    ForEachLine(bytes, [&](std::string_view line) {
        if (!StartsWith(line, "v "))
            return;
        SplitParts(line, parts);
        // Lines of another part count were counted above but fill nothing, so k can
        // never pass the top pole; the guard only keeps that obvious.
        if (parts.Count != 4 || k >= height)
            return;
        const TDbl3D p = ReadPoint(parts, scratch);
        auto& row = grid[static_cast<std::size_t>(k)];
        if (k == 0 || k == height - 1) {
            std::fill(row.begin(), row.end(), p);
            k = 1;
            return;
        }
        row[static_cast<std::size_t>(j)] = p;
        if (j == 0)
            row[static_cast<std::size_t>(width - 1)] = p;
        if (j + 2 == width) {
            j = 0;
            ++k;
        } else {
            ++j;
        }
    });
    return true;
}

bool ReadPeldroObjData(std::string_view bytes, TStitchType& stitchType, TADbl3D& grid)
{
    TParts parts;
    std::string scratch;

    // Pass 1: line counts and the lattice resolution.
    long long vertexLines = 0;
    long long textureLines = 0;
    double maxReciprocalU = 0.0;
    double maxReciprocalV = 0.0;
    ForEachLine(bytes, [&](std::string_view raw) {
        const std::string_view line = Trim(raw);
        switch (KindOf(line)) {
        case TLineKind::Texture: {
            SplitParts(line, parts);
            if (parts.Count < 3)
                return;
            ++textureLines;
            const double u = ReadNumber(parts.Part[1], scratch);
            const double v = ReadNumber(parts.Part[2], scratch);
            if (u > 0.0)
                maxReciprocalU = std::max(maxReciprocalU, 1.0 / u);
            if (v > 0.0)
                maxReciprocalV = std::max(maxReciprocalV, 1.0 / v);
            return;
        }
        case TLineKind::Vertex:
            ++vertexLines;
            return;
        default:
            return;
        }
    });
    const int facesU = FacesFromReciprocal(maxReciprocalU);
    const int facesV = FacesFromReciprocal(maxReciprocalV);
    if (!IsLatticeSize(facesU) || !IsLatticeSize(facesV))
        return ReadSphereObjData(bytes, stitchType, grid);
    const int width = facesU + 1;
    const int height = facesV + 1;
    const std::size_t points = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);

    // Pass 2: the lattice point (row * width + column, or -1) of every texture entry.
    std::vector<std::int32_t> textureKey;
    textureKey.reserve(static_cast<std::size_t>(textureLines));
    ForEachLine(bytes, [&](std::string_view raw) {
        const std::string_view line = Trim(raw);
        if (KindOf(line) != TLineKind::Texture)
            return;
        SplitParts(line, parts);
        if (parts.Count < 3)
            return;
        const int c = LatticeIndex(ReadNumber(parts.Part[1], scratch), facesU);
        const int r = LatticeIndex(ReadNumber(parts.Part[2], scratch), facesV);
        textureKey.push_back(c < 0 || r < 0 ? -1 : r * width + c);
    });

    // Pass 3: per lattice point, the first texture entry (in list order) that a face
    // uses, and the vertex of the first corner (in file order) that uses it. Keeping the
    // lowest entry seen so far gives the same answer as searching entry by entry.
    constexpr std::int32_t kUnused = INT32_MAX;
    std::vector<std::int32_t> firstEntry(points, kUnused);
    std::vector<std::int32_t> vertexOf(points, 0);
    long long triangleCount = 0;
    ForEachLine(bytes, [&](std::string_view raw) {
        const std::string_view line = Trim(raw);
        if (KindOf(line) != TLineKind::Face)
            return;
        SplitParts(line, parts);
        if (parts.Count != 4 && parts.Count != 5)
            return;
        triangleCount += parts.Count == 4 ? 1 : 2;
        for (int i = 1; i < parts.Count; ++i) {
            const std::string_view corner = parts.Part[static_cast<std::size_t>(i)];
            const std::size_t slash = corner.find('/');
            if (slash == std::string_view::npos)
                continue; // texture index -1 names no entry
            const std::string_view rest = corner.substr(slash + 1);
            const std::int32_t texture = ReadIndex(rest.substr(0, rest.find('/')), 1);
            if (texture < 1 || static_cast<std::size_t>(texture) > textureKey.size())
                continue;
            const std::int32_t entry = texture - 1;
            const std::int32_t key = textureKey[static_cast<std::size_t>(entry)];
            if (key < 0 || entry >= firstEntry[static_cast<std::size_t>(key)])
                continue;
            firstEntry[static_cast<std::size_t>(key)] = entry;
            vertexOf[static_cast<std::size_t>(key)] = ReadIndex(corner.substr(0, slash), 1);
        }
    });
    const bool sphereLike = triangleCount == 2LL * facesU * (facesV - 1);

    // Pass 4: parse only the vertices that lattice points take. Corners naming no vertex
    // of the list (0, negative, past the end) leave their point at (0, 0, 0).
    std::vector<std::pair<std::int32_t, std::int32_t>> wanted; // (vertex index, key)
    wanted.reserve(points);
    for (std::size_t key = 0; key < points; ++key) {
        const std::int32_t vi = vertexOf[key];
        if (firstEntry[key] != kUnused && vi >= 1 && vi <= vertexLines)
            wanted.emplace_back(vi - 1, static_cast<std::int32_t>(key));
    }
    std::sort(wanted.begin(), wanted.end());

    NewGrid(grid, width, height);
    auto at = [&](std::size_t key) -> TDbl3D& {
        return grid[key / static_cast<std::size_t>(width)][key % static_cast<std::size_t>(width)];
    };
    if (!wanted.empty()) {
        std::size_t next = 0;
        std::int32_t index = 0;
        ForEachLine(bytes, [&](std::string_view raw) {
            if (next >= wanted.size())
                return;
            const std::string_view line = Trim(raw);
            if (KindOf(line) != TLineKind::Vertex)
                return;
            if (wanted[next].first == index) {
                SplitParts(line, parts);
                const TDbl3D p = ReadPoint(parts, scratch);
                for (; next < wanted.size() && wanted[next].first == index; ++next)
                    at(static_cast<std::size_t>(wanted[next].second)) = p;
            }
            ++index;
        });
    }

    // Sphere meshes whose end rows are triangle fans leave the lattice corners unused;
    // they are taken from the neighbouring corner across the seam, in this order.
    if (sphereLike) {
        auto unused = [&](int c, int r) {
            return firstEntry[static_cast<std::size_t>(r * width + c)] == kUnused;
        };
        const bool bottomRight = unused(width - 1, 0);
        const bool topLeft = unused(0, height - 1);
        const bool topRight = unused(width - 1, height - 1);
        const bool bottomLeft = unused(0, 0);
        const auto w1 = static_cast<std::size_t>(width - 1);
        const auto h1 = static_cast<std::size_t>(height - 1);
        if (bottomRight)
            grid[0][w1] = grid[0][0];
        if (topLeft)
            grid[h1][0] = grid[h1][w1];
        if (topRight)
            grid[h1][w1] = grid[h1][0];
        if (bottomLeft)
            grid[0][0] = grid[0][w1];
    }

    stitchType = DetectStitchType(grid, width, height, stitchType);
    FitGridUniform(grid, width, height);
    return true;
}

bool ReadPeldroObj(const std::string& fileName, TStitchType& stitchType, TADbl3D& grid)
{
    const std::string bytes = ReadWholeFile(fileName);
    return ReadPeldroObjData(bytes, stitchType, grid);
}

bool ReadSphereObj(const std::string& fileName, TStitchType& stitchType, TADbl3D& grid)
{
    const std::string bytes = ReadWholeFile(fileName);
    return ReadSphereObjData(bytes, stitchType, grid);
}
