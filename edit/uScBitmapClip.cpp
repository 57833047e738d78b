#include "edit/uScBitmapClip.h"

#include "core/uIndex.h"
#include "core/uScPrim.h"
#include "project/uScObjectList.h"
#include "sculptfiles/uScObjectXml.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// The block is little-endian whatever the machine, so the bytes are put together
// one by one rather than copied from memory.
void PutU32(char* out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>((v >> (8 * i)) & 0xFFu);
}

void PutU64(char* out, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<char>((v >> (8 * i)) & 0xFFu);
}

std::uint32_t GetU32(const char* in)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
    return v;
}

std::uint64_t GetU64(const char* in)
{
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[i])) << (8 * i);
    return v;
}

double DoubleFromBits(std::uint64_t bits)
{
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

std::uint64_t BitsFromDouble(double d)
{
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

bool Finite(const TDbl3D& p)
{
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

// A block that fits a maxWidth x maxHeight grid and holds only finite numbers.
bool SoundBlock(const TBitmapBlock& block, int maxWidth, int maxHeight)
{
    if (block.Width < 1 || block.Height < 1 || block.Width > maxWidth || block.Height > maxHeight)
        return false;
    if (block.Points.size() != Idx(block.Width) * Idx(block.Height))
        return false;
    for (const TDbl3D& p : block.Points)
        if (!Finite(p))
            return false;
    return true;
}

// The columns and rows that hold distinct vertices: a seam's repeated last column
// (all types but PLANE) and a TORUS's repeated last row are left out.
int ScanColumns(const TScObject& obj)
{
    return obj.Prim().StitchType == stPlane ? obj.Width() : obj.Width() - 1;
}

int ScanRows(const TScObject& obj)
{
    return obj.Prim().StitchType == stTorus ? obj.Height() - 1 : obj.Height();
}

// (v + n) mod n for v >= -n; n < 1 leaves v alone (a grid too small to wrap).
int Wrap(int v, int n)
{
    return n >= 1 ? (v + n) % n : v;
}

} // namespace

bool TBitmapBlock::IsHole(int row, int col) const
{
    return Points[Idx(row) * Idx(Width) + Idx(col)][0] == kClipHoleX;
}

QByteArray EncodeBitmapBlock(const TBitmapBlock& block)
{
    QByteArray bytes(
        kClipHeaderSize + kClipVertexSize * static_cast<qsizetype>(block.Points.size()),
        Qt::Uninitialized);
    char* out = bytes.data();
    PutU32(out, static_cast<std::uint32_t>(block.Width));
    PutU32(out + 4, static_cast<std::uint32_t>(block.Height));
    out += kClipHeaderSize;
    for (const TDbl3D& p : block.Points)
        for (double v : p) {
            PutU64(out, BitsFromDouble(v));
            out += 8;
        }
    return bytes;
}

std::optional<TBitmapBlock> DecodeBitmapBlock(QByteArrayView bytes, int maxWidth, int maxHeight)
{
    if (bytes.size() < kClipHeaderSize)
        return std::nullopt;
    const char* in = bytes.data();
    TBitmapBlock block;
    block.Width = static_cast<std::int32_t>(GetU32(in));
    block.Height = static_cast<std::int32_t>(GetU32(in + 4));
    if (block.Width < 1 || block.Height < 1 || block.Width > maxWidth || block.Height > maxHeight)
        return std::nullopt;
    // The length is divided rather than the counts multiplied out: two counts near
    // 2^31 would overflow even 64 bits once multiplied by the vertex size.
    const std::int64_t body = static_cast<std::int64_t>(bytes.size()) - kClipHeaderSize;
    const std::int64_t count = std::int64_t{block.Width} * block.Height;
    if (body % kClipVertexSize != 0 || body / kClipVertexSize != count)
        return std::nullopt;
    block.Points.resize(static_cast<std::size_t>(count));
    in += kClipHeaderSize;
    for (TDbl3D& p : block.Points) {
        for (double& v : p) {
            v = DoubleFromBits(GetU64(in));
            in += 8;
        }
        if (!Finite(p))
            return std::nullopt;
    }
    return block;
}

bool SelectionBounds(const TScObject& obj, int& c1, int& c2, int& r1, int& r2)
{
    const int cols = ScanColumns(obj);
    const int rows = ScanRows(obj);
    c1 = r1 = 0;
    c2 = r2 = -1;
    bool any = false;
    for (int r = 0; r < rows; ++r) {
        const auto& line = obj.PointSelected[Idx(r)];
        for (int c = 0; c < cols; ++c) {
            if (!line[Idx(c)])
                continue;
            if (!any) {
                c1 = c2 = c;
                r1 = r2 = r;
                any = true;
                continue;
            }
            c1 = std::min(c1, c);
            c2 = std::max(c2, c);
            r2 = r; // rows ascend
        }
    }
    return any;
}

std::optional<TBitmapBlock> MakeBitmapBlock(const TScObject& obj)
{
    int c1, c2, r1, r2;
    if (!SelectionBounds(obj, c1, c2, r1, r2))
        return std::nullopt;
    TBitmapBlock block;
    block.Width = c2 - c1 + 1;
    block.Height = r2 - r1 + 1;
    block.Points.reserve(Idx(block.Width) * Idx(block.Height));
    const TADbl3D& grid = obj.Prim().Grid;
    for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c)
            block.Points.push_back(obj.PointSelected[Idx(r)][Idx(c)]
                    ? grid[Idx(r)][Idx(c)]
                    : TDbl3D{kClipHoleX, 0.0, 0.0});
    return block;
}

std::optional<QByteArray> CopyBlock(const TScObject& obj)
{
    const std::optional<TBitmapBlock> block = MakeBitmapBlock(obj);
    if (!block)
        return std::nullopt;
    return EncodeBitmapBlock(*block);
}

bool PasteBlock(TScObjects& project, QByteArrayView bytes)
{
    if (!project.Active)
        return false;
    // A block copied from a bigger grid is sound; only the part that meets this
    // grid is pasted.
    const std::optional<TBitmapBlock> block = DecodeBitmapBlock(bytes, kMaxGridSide, kMaxGridSide);
    return block && PasteBitmapBlock(project, *block);
}

bool PasteBitmapBlock(TScObjects& project, const TBitmapBlock& block)
{
    if (!project.Active)
        return false;
    TScObject& obj = *project.Active;
    const int w = obj.Width();
    const int h = obj.Height();
    if (!SoundBlock(block, kMaxGridSide, kMaxGridSide))
        return false;
    int c1, c2, r1, r2;
    if (!SelectionBounds(obj, c1, c2, r1, r2))
        return false;
    const TStitchType type = obj.Prim().StitchType;

    obj.SelectAllPoints(false);
    // The block's last row meets the selection's last row; a TORUS selection that
    // starts at row 0 takes the block from row 0 on, wrapping it over the seam.
    const bool fromRowZero = type == stTorus && r1 == 0;
    const int s = fromRowZero ? 0 : r2 - block.Height + 1;
    // Across a seam the block wraps, but no target is written twice: a block
    // bigger than the grid gives the rows next to where it is anchored (its last
    // ones, or its first from row 0) and its first columns, once each.
    const int rows = type == stTorus ? std::min(block.Height, h - 1) : block.Height;
    const int cols = type == stPlane ? block.Width : std::min(block.Width, w - 1);
    const int firstRow = fromRowZero ? 0 : block.Height - rows;
    TADbl3D& grid = obj.Prim().Grid;
    for (int k = firstRow; k < firstRow + rows; ++k) {
        const int row = type == stTorus ? Wrap(s + k, h - 1) : s + k;
        if (row < 0 || row >= h)
            continue;
        for (int m = 0; m < cols; ++m) {
            const int col = type == stPlane ? c1 + m : Wrap(c1 + m, w - 1);
            if (col < 0 || col >= w || block.IsHole(k, m) || obj.PointLocked[Idx(row)][Idx(col)])
                continue;
            grid[Idx(row)][Idx(col)] = block.Points[Idx(k) * Idx(block.Width) + Idx(m)];
            obj.PointSelected[Idx(row)][Idx(col)] = true;
        }
    }
    obj.UpdatePointSelection();
    obj.Prim().Conform();
    project.PrimChanged();
    return true;
}
