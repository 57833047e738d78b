// libFuzzer target: OBJ and PLY text (PLY when the input begins with "ply") through
// ReadMeshData, then every part (and all parts merged) through the bake, by UV
// when the texture coordinates serve and by projection, into small grids of
// each stitching type. Whatever the bytes, reading either fails with a reason or
// gives well-formed parts, and a bake either raises TScError or gives a grid of
// the asked size inside the sculpt range at a finite place and size.
//
// Inputs are cut at 64 KB: the readers are linear in their input, and larger
// inputs only slow the search down. The limits on triangles and parts are lowered
// for the same reason; the header checks of ReadMeshData still see the input's
// whole size.
#include "core/uScError.h"
#include "sculptfiles/uScMeshBake.h"
#include "sculptfiles/uScMeshImport.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kMaxInput = 64 * 1024;

bool IsPly(std::string_view bytes)
{
    return bytes.size() >= 3 && (bytes[0] | 0x20) == 'p' && (bytes[1] | 0x20) == 'l' &&
        (bytes[2] | 0x20) == 'y';
}

void CheckParts(const std::vector<TScMeshPart>& parts)
{
    for (const TScMeshPart& p : parts) {
        if (p.Name.empty() || p.Triangles.empty() ||
            (!p.TexCoords.empty() && p.TexCoords.size() != p.Positions.size()))
            __builtin_trap();
        for (const auto& t : p.Triangles)
            for (const std::int32_t i : t)
                if (i < 0 || static_cast<std::size_t>(i) >= p.Positions.size())
                    __builtin_trap();
        for (const TDbl3D& v : p.Positions)
            for (const double c : v)
                if (!(std::abs(c) <= kMaxMeshCoordinate))
                    __builtin_trap();
    }
}

void CheckBake(const TScBakeResult& r, const TScBakeOptions& o)
{
    if (r.Method == TBakeMethod::Auto || r.StitchType != o.StitchType ||
        r.Grid.size() != static_cast<std::size_t>(o.Rows + 1))
        __builtin_trap();
    for (const auto& row : r.Grid) {
        if (row.size() != static_cast<std::size_t>(o.Columns + 1))
            __builtin_trap();
        for (const TDbl3D& p : row)
            for (const double v : p)
                if (!(v >= kSculptMin && v <= kSculptMax))
                    __builtin_trap();
    }
    for (std::size_t a = 0; a < 3; ++a)
        if (!std::isfinite(r.Position[a]) || !(r.Size[a] >= 0.0) || !std::isfinite(r.Size[a]))
            __builtin_trap();
    if (r.Misses < 0 || r.Misses > (o.Columns + 1) * (o.Rows + 1))
        __builtin_trap();
}

void BakeAll(const TScMeshPart& part, std::size_t seed)
{
    TScMeshBaker baker(part);
    TScBakeOptions o;
    o.StitchType = static_cast<TStitchType>(seed % 4);
    o.Columns = 4 + static_cast<int>(seed % 5);
    o.Rows = 4 + static_cast<int>(seed / 5 % 5);
    for (const TBakeMethod method : {TBakeMethod::Auto, TBakeMethod::ByProjection}) {
        o.Method = method;
        try {
            CheckBake(baker.Bake(o), o);
        } catch (const TScError&) {
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > kMaxInput)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TScMeshLimits limits;
    limits.MaxTriangles = 20000;
    limits.MaxParts = 8;
    std::vector<TScMeshPart> parts;
    const TScReadResult r = ReadMeshData(bytes, IsPly(bytes) ? "ply" : "obj", parts, limits);
    if (!r.Read) {
        if (r.Reason.empty() || !parts.empty())
            __builtin_trap();
        return 0;
    }
    if (parts.empty())
        __builtin_trap();
    CheckParts(parts);
    for (std::size_t i = 0; i < parts.size(); ++i)
        BakeAll(parts[i], size + i);
    if (parts.size() > 1)
        BakeAll(MergeMeshParts(parts, "merged"), size);
    return 0;
}
