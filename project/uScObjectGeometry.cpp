// The geometry side of a scene object: its transform, the world points, cell
// normals and box derived from the shared grid, their projection into the TSUCHI
// view, and the per-vertex selection that follows the grid's seams.
#include "project/uScObject.h"

#include "core/uIndex.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr double kHalfSpan = 255.0 / 256.0; // half the width of the sculpt range

// Two doubles processed by one instruction each (SSE2 on x86-64). Every lane gets
// the IEEE operation a scalar would, so results keep their bits.
using TLanes = double __attribute__((vector_size(16)));
using TLaneMask = long long __attribute__((vector_size(16)));

struct TLanes3D {
    TLanes X, Y, Z;
};

inline TLanes SqrtLanes(TLanes v)
{
#if defined(__SSE2__)
    return _mm_sqrt_pd(v);
#else
    return TLanes{std::sqrt(v[0]), std::sqrt(v[1])};
#endif
}

inline TLanes3D SubLanes(const TDbl3D& a0, const TDbl3D& b0, const TDbl3D& a1, const TDbl3D& b1)
{
    return {TLanes{a0[0], a1[0]} - TLanes{b0[0], b1[0]},
        TLanes{a0[1], a1[1]} - TLanes{b0[1], b1[1]}, TLanes{a0[2], a1[2]} - TLanes{b0[2], b1[2]}};
}

// A / |A| lane by lane, the zero vector for zero length, with one division per
// vector: each component is within an ulp of its own division. These vectors
// only decide which cells face the viewer.
inline TLanes3D NormalizeLanes(const TLanes3D& a)
{
    const TLanes len = SqrtLanes(a.X * a.X + a.Y * a.Y + a.Z * a.Z);
    const TLaneMask positive = len > 0.0;
    const TLanes inv = 1.0 / len; // len > 0 is at least 2e-162, so inv stays finite
    return {TLanes(TLaneMask(a.X * inv) & positive), TLanes(TLaneMask(a.Y * inv) & positive),
        TLanes(TLaneMask(a.Z * inv) & positive)};
}

inline TLanes3D CrossLanes(const TLanes3D& a, const TLanes3D& b)
{
    return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}

inline TLanes3D AddLanes(const TLanes3D& a, const TLanes3D& b)
{
    return {a.X + b.X, a.Y + b.Y, a.Z + b.Z};
}

inline TLanes3D LoadLanes(const TDbl3D& a, const TDbl3D& b)
{
    return {TLanes{a[0], b[0]}, TLanes{a[1], b[1]}, TLanes{a[2], b[2]}};
}

inline void StoreLanes(const TLanes3D& v, TDbl3D& a, TDbl3D& b)
{
    a = {v.X[0], v.Y[0], v.Z[0]};
    b = {v.X[1], v.Y[1], v.Z[1]};
}

// LoadLanes and StoreLanes for two neighbours p[0] and p[1] of one row, whose six
// coordinates lie in a row in memory: three 16-byte moves and three shuffles.
static_assert(sizeof(TDbl3D) == 3 * sizeof(double));

inline TLanes3D LoadPair(const TDbl3D* p)
{
#if defined(__SSE2__)
    const double* d = p->data();
    const __m128d a = _mm_loadu_pd(d);     // X0 Y0
    const __m128d b = _mm_loadu_pd(d + 2); // Z0 X1
    const __m128d c = _mm_loadu_pd(d + 4); // Y1 Z1
    return {_mm_shuffle_pd(a, b, 2), _mm_shuffle_pd(a, c, 1), _mm_shuffle_pd(b, c, 2)};
#else
    return LoadLanes(p[0], p[1]);
#endif
}

inline void StorePair(const TLanes3D& v, TDbl3D* p)
{
#if defined(__SSE2__)
    double* d = p->data();
    _mm_storeu_pd(d, _mm_unpacklo_pd(v.X, v.Y));
    _mm_storeu_pd(d + 2, _mm_shuffle_pd(v.Z, v.X, 2));
    _mm_storeu_pd(d + 4, _mm_unpackhi_pd(v.Y, v.Z));
#else
    StoreLanes(v, p[0], p[1]);
#endif
}

inline TLanes AxisLanes(const TLanes3D& v, int axis)
{
    return axis == 0 ? v.X : axis == 1 ? v.Y : v.Z;
}

// GridToWorld for two grid points at once, in two steps: UnitLanes maps them to
// -1 .. 1, PlaceLanes scales, rotates and moves them. The operations and their
// order are the scalar path's (the rotation as q * v * conj(q) with the
// multiplications by v's zero W kept), so the world points keep their bits;
// written files are made from them.
inline TLanes3D UnitLanes(const TLanes3D& g)
{
    return {(g.X - kSculptMin) / kHalfSpan - 1.0, (g.Y - kSculptMin) / kHalfSpan - 1.0,
        (g.Z - kSculptMin) / kHalfSpan - 1.0};
}

inline TLanes3D PlaceLanes(
    const TLanes3D& n, const TDbl3D& scale, const TDblQuat& q, const TDbl3D& position)
{
    const TLanes vx = n.X * scale[0] / 2.0;
    const TLanes vy = n.Y * scale[1] / 2.0;
    const TLanes vz = n.Z * scale[2] / 2.0;
    const double ax = q[0], ay = q[1], az = q[2], aw = q[3];
    const TLanes px = aw * vx + ax * 0.0 + ay * vz - az * vy;
    const TLanes py = aw * vy - ax * vz + ay * 0.0 + az * vx;
    const TLanes pz = aw * vz + ax * vy - ay * vx + az * 0.0;
    const TLanes pw = aw * 0.0 - ax * vx - ay * vy - az * vz;
    const double bx = -ax, by = -ay, bz = -az, bw = aw;
    return {pw * bx + px * bw + py * bz - pz * by + position[0],
        pw * by - px * bz + py * bw + pz * bx + position[1],
        pw * bz + px * by - py * bx + pz * bw + position[2]};
}

inline double UnitCoordinate(double g)
{
    return (g - kSculptMin) / kHalfSpan - 1.0;
}

// The unit edges p[c] -> p[c + 1] and p[d] -> p[d + 1], d being c + 1 or c.
inline TLanes3D UnitEdgeLanes(const TDbl3D* p, std::size_t c, std::size_t d)
{
    if (d == c + 1) {
        const TLanes3D a = LoadPair(p + c);
        const TLanes3D b = LoadPair(p + c + 1);
        return NormalizeLanes({b.X - a.X, b.Y - a.Y, b.Z - a.Z});
    }
    return NormalizeLanes(SubLanes(p[c + 1], p[c], p[d + 1], p[d]));
}

inline void StoreEdgeLanes(const TLanes3D& v, TDbl3D* p, std::size_t c, bool pair)
{
    if (pair)
        StorePair(v, p + c);
    else
        StoreLanes(v, p[c], p[c]);
}

// (top + bottom) x diagonal, unnormalised, for cells c and d.
inline TLanes3D CellNormalLanes(const TLanes3D& top, const TLanes3D& bottom, const TDbl3D* upper,
    const TDbl3D* lower, std::size_t c, std::size_t d)
{
    return CrossLanes(
        AddLanes(top, bottom), SubLanes(lower[c + 1], upper[c], lower[d + 1], upper[d]));
}

// The unit normals of cell row r of the world points w.
//
// A cell's normal is the sum of its two triangles' normals, each the cross product
// of two unit edges: top x diagonal + bottom x diagonal (the second triangle's
// edges are the negated shared ones, and (-a) x (-b) = a x b). That sum is
// (top + bottom) x diagonal, and normalising the diagonal only scales it, so the
// unit normal comes from one cross product and two square roots, one for the
// bottom edge and one for the result. It is the same vector up to rounding: only
// the last bits may differ from the triangle-by-triangle computation, which the
// facing test can notice only on a cell seen exactly edge-on. A zero edge drops
// its triangle and a zero diagonal gives the zero normal, as in the sum. Every edge
// is normalised once: the top edge of a cell is the bottom edge of the cell above.
// Cells go in pairs, one per lane; an odd last cell fills both lanes.
//
// The unit bottom edges of the row are parked in row r + 1 of the normals, where
// the next row reads them as its top edges just before it overwrites them with
// its own normals; so nothing is allocated, and rows must come in order, from 0.
void ComputeFaceNormalRow(const TADbl3D& w, std::size_t r, TADbl3D& faceNormals)
{
    const std::size_t cells = faceNormals[r].size();
    const TDbl3D* upper = w[r].data();
    const TDbl3D* lower = w[r + 1].data();
    TDbl3D* normals = faceNormals[r].data();
    TDbl3D* parked = r + 1 < faceNormals.size() ? faceNormals[r + 1].data() : nullptr;
    for (std::size_t c = 0; c < cells; c += 2) {
        const bool pair = c + 1 < cells;
        const std::size_t d = pair ? c + 1 : c; // the second lane's cell
        const TLanes3D bottom = UnitEdgeLanes(lower, c, d);
        const TLanes3D top = r == 0
            ? UnitEdgeLanes(upper, c, d)
            : (pair ? LoadPair(normals + c) : LoadLanes(normals[c], normals[c]));
        StoreEdgeLanes(
            NormalizeLanes(CellNormalLanes(top, bottom, upper, lower, c, d)), normals, c, pair);
        if (parked)
            StoreEdgeLanes(bottom, parked, c, pair);
    }
}

inline TLanes LoadAt(const double* p)
{
    TLanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void StoreAt(double* p, const TLanes& v)
{
    std::memcpy(p, &v, sizeof v);
}

// The rows of world points above and below a row of cells, each coordinate in
// its own array, so that two neighbouring cells' corners come in one move per
// coordinate. Each array holds a padding point past the row's last, which a lone
// last cell reads into the lane it then ignores.
struct TCoordinateRows {
    std::array<double*, 3> Upper;
    std::array<double*, 3> Lower;

    // Lays the rows out in scratch, for rows of width points.
    TCoordinateRows(std::vector<double>& scratch, std::size_t width)
    {
        const std::size_t stride = (width + 2) & ~std::size_t{1}; // even: pairs stay aligned
        // Sized once for the object's life; the padding keeps the zeros it got then
        // (any finite value would do, its lane is ignored), so nothing is cleared.
        scratch.resize(6 * stride, 0.0);
        for (std::size_t a = 0; a < 3; ++a) {
            Upper[a] = scratch.data() + a * stride;
            Lower[a] = scratch.data() + (a + 3) * stride;
        }
    }
    void Store(std::size_t c, const TLanes3D& v) const
    {
        StoreAt(Lower[0] + c, v.X);
        StoreAt(Lower[1] + c, v.Y);
        StoreAt(Lower[2] + c, v.Z);
    }
    void Store(std::size_t c, const TDbl3D& v) const
    {
        for (std::size_t a = 0; a < 3; ++a)
            Lower[a][c] = v[a];
    }
    // The lower row becomes the upper one, to be followed by the next row.
    void Advance() { std::swap(Upper, Lower); }
};

// The cells of one row of cells that face the viewer on a side whose depth axis
// is Depth, and their corners marked in the surface rows above and below.
//
// A cell faces the viewer when the depth coordinate of (top^ + bottom^) x diagonal
// (the normal above, before it is normalised), times the side's depth sign, is
// positive. With A and B the depth coordinates of top x diagonal and bottom x
// diagonal, that is A / |top| + B / |bottom|, which has the sign of
// A |bottom| + B |top|. When A and B have one sign, that is the sign; when they
// differ, the greater of the squares A^2 |bottom|^2 and B^2 |top|^2 decides. So no
// square root or division is needed: the same cells face the viewer as by the
// unit normals, except that a cell seen edge-on, where rounding decides, may come
// out the other way. A zero edge has A or B zero, which leaves the other term to
// decide, as the zero unit edge does; a zero diagonal faces nowhere.
template <int Depth>
void MarkFacingCells(double signDepth, const TCoordinateRows& rows, std::size_t cells,
    std::vector<bool>& upperMarks, std::vector<bool>& lowerMarks)
{
    constexpr std::size_t I = (Depth + 1) % 3; // the view plane's axes, in cyclic order
    constexpr std::size_t J = (Depth + 2) % 3;
    constexpr std::size_t K = Depth;
    constexpr std::size_t kChunk = 64; // cells whose facing bits make one word
    const auto& up = rows.Upper;
    const auto& lo = rows.Lower;
    for (std::size_t start = 0; start < cells; start += kChunk) {
        const std::size_t end = std::min(cells, start + kChunk);
        std::uint64_t facing = 0;
        for (std::size_t c = start; c < end; c += 2) {
            const TLanes ui = LoadAt(up[I] + c), uj = LoadAt(up[J] + c), uk = LoadAt(up[K] + c);
            const TLanes li = LoadAt(lo[I] + c), lj = LoadAt(lo[J] + c), lk = LoadAt(lo[K] + c);
            const TLanes ti = LoadAt(up[I] + c + 1) - ui, tj = LoadAt(up[J] + c + 1) - uj,
                         tk = LoadAt(up[K] + c + 1) - uk;
            const TLanes li1 = LoadAt(lo[I] + c + 1), lj1 = LoadAt(lo[J] + c + 1);
            const TLanes bi = li1 - li, bj = lj1 - lj, bk = LoadAt(lo[K] + c + 1) - lk;
            const TLanes di = li1 - ui, dj = lj1 - uj;
            const TLanes a = signDepth * (ti * dj - tj * di);
            const TLanes b = signDepth * (bi * dj - bj * di);
            const TLanes p = a * a * (bi * bi + bj * bj + bk * bk);
            const TLanes q = b * b * (ti * ti + tj * tj + tk * tk);
            const TLaneMask faces =
                ((a > 0.0) & ((b >= 0.0) | (p > q))) | ((b > 0.0) & ((a >= 0.0) | (q > p)));
#if defined(__SSE2__)
            const auto bits = static_cast<std::uint64_t>(_mm_movemask_pd(__m128d(faces)));
#else
            const auto bits = static_cast<std::uint64_t>((faces[0] & 1) | (faces[1] & 2));
#endif
            facing |= bits << (c - start);
        }
        if (end - start < kChunk) // a lone last cell's second lane is no cell
            facing &= (std::uint64_t{1} << (end - start)) - 1;
        // Each run of facing cells first .. last has corners first .. last + 1.
        while (facing != 0) {
            const int at = __builtin_ctzll(facing);
            const std::uint64_t from = facing >> at;
            const int length = ~from == 0 ? 64 - at : __builtin_ctzll(~from);
            const auto first = static_cast<std::ptrdiff_t>(start) + at;
            const auto last = first + length + 1;
            std::fill(upperMarks.begin() + first, upperMarks.begin() + last, true);
            std::fill(lowerMarks.begin() + first, lowerMarks.begin() + last, true);
            facing = at + length >= 64 ? 0 : facing & (~std::uint64_t{0} << (at + length));
        }
    }
}

using TMarkFacingCells = void (*)(
    double, const TCoordinateRows&, std::size_t, std::vector<bool>&, std::vector<bool>&);

TMarkFacingCells MarkFacingCellsFor(const TViewSide& side)
{
    switch (side.AxisDepth) {
    case 0:
        return MarkFacingCells<0>;
    case 1:
        return MarkFacingCells<1>;
    default:
        return MarkFacingCells<2>;
    }
}

void ProjectRow(
    const TViewSide& side, const std::vector<TDbl3D>& world, std::vector<TDbl2D>& screen)
{
    for (std::size_t c = 0; c < screen.size(); ++c)
        screen[c] = ProjectPoint(side, world[c]);
}

// A vertex that the stitching joins with others is on the surface when one of
// them is: the seam columns, a sphere's pole rows, a torus's first and last rows.
void MergeSurfaceAcrossSeams(TAT3B& s, TStitchType type)
{
    if (s.empty() || s[0].empty())
        return;
    const std::size_t lastCol = s[0].size() - 1;
    const std::size_t lastRow = s.size() - 1;
    if (type != stPlane)
        for (auto& row : s) {
            const bool v = row[0] || row[lastCol];
            row[0] = row[lastCol] = v;
        }
    if (type == stSphere) {
        for (std::size_t r : {std::size_t{0}, lastRow}) {
            const bool v = std::find(s[r].begin(), s[r].end(), true) != s[r].end();
            std::fill(s[r].begin(), s[r].end(), v);
        }
    } else if (type == stTorus) {
        for (std::size_t c = 0; c <= lastCol; ++c) {
            const bool v = s[0][c] || s[lastRow][c];
            s[0][c] = s[lastRow][c] = v;
        }
        const bool v = s[0][0] || s[0][lastCol] || s[lastRow][0] || s[lastRow][lastCol];
        s[0][0] = s[0][lastCol] = s[lastRow][0] = s[lastRow][lastCol] = v;
    }
}

} // namespace

void TScObject::SetRotation(const TDblQuat& q)
{
    Rotation = q;
    InvRotation = QuatConjugate(q);
}

void TScObject::SetScale(const TDbl3D& v)
{
    Scale = v;
    ClampScale();
}

void TScObject::ClampScale()
{
    // NaN becomes the smallest size rather than poisoning every world point.
    for (double& s : Scale)
        s = std::isnan(s) ? kMinObjectScale : std::clamp(s, kMinObjectScale, kMaxObjectScale);
}

[[gnu::always_inline]] inline TDbl3D TScObject::UnitToWorld(const TDbl3D& n) const
{
    TDbl3D local;
    for (int i = 0; i < 3; ++i)
        local[i] = n[i] * Scale[i] / 2.0;
    return AddDbl3D(QuatRotate(local, Rotation), Position);
}

[[gnu::always_inline]] inline TDbl3D TScObject::GridToWorld(const TDbl3D& g) const
{
    return UnitToWorld({UnitCoordinate(g[0]), UnitCoordinate(g[1]), UnitCoordinate(g[2])});
}

void TScObject::UnitGrid(const TADbl3D& grid, std::vector<TDbl3D>& unit)
{
    std::size_t points = 0;
    for (const auto& row : grid)
        points += row.size();
    unit.resize(points);
    std::size_t first = 0;
    for (const auto& row : grid) {
        std::size_t c = 0;
        for (; c + 1 < row.size(); c += 2)
            StorePair(UnitLanes(LoadPair(&row[c])), &unit[first + c]);
        for (; c < row.size(); ++c)
            unit[first + c] = {
                UnitCoordinate(row[c][0]), UnitCoordinate(row[c][1]), UnitCoordinate(row[c][2])};
        first += row.size();
    }
}

// One pass over the rows: each row's world and view points, then the surface
// marks of the cells above it, while both rows are still in the cache.
// Many objects sharing a big prim are recomputed after every edit of it, and
// separate passes over the whole arrays cost about a sixth more.
void TScObject::Recompute()
{
    Recompute(nullptr);
}

void TScObject::Recompute(const std::vector<TDbl3D>* unitGrid)
{
    ClampScale();
    const TViewSide side = CurrentSide; // a copy, for the same reason as below
    for (int k = 0; k < 8; ++k) {
        const TDbl3D corner{(k & 4) ? kSculptMax : kSculptMin, (k & 2) ? kSculptMax : kSculptMin,
            (k & 1) ? kSculptMax : kSculptMin};
        BoxCorners[Idx(k)] = GridToWorld(corner);
        ScreenBox[Idx(k)] = ProjectPoint(side, BoxCorners[Idx(k)]);
    }
    for (auto& row : SurfacePoints)
        std::fill(row.begin(), row.end(), false);
    const TADbl3D& grid = Prim().Grid;
    // The prim keeps its size for life; the bounds only guard against a grid that
    // someone replaced with one of another size.
    const std::size_t rows = std::min(Idx(FHeight), grid.size());
    // The unit grid serves only when it is this grid's, row by row.
    const bool fromUnit = unitGrid && unitGrid->size() == Idx(FWidth) * Idx(FHeight) &&
        rows == Idx(FHeight) && std::all_of(grid.begin(), grid.end(), [this](const auto& row) {
            return row.size() == Idx(FWidth);
        });
    const std::size_t cells = Idx(std::max(FWidth - 1, 0));
    const TMarkFacingCells markFacing = MarkFacingCellsFor(side);
    TCoordinateRows coordinates(FRowCoordinates, Idx(FWidth));
    // Copies, so that the stores into the rows cannot make the compiler reload them.
    const TDbl3D scale = Scale, position = Position;
    const TDblQuat rotation = Rotation;
    for (std::size_t r = 0; r < Idx(FHeight); ++r) {
        if (r < rows) {
            const auto& src = grid[r];
            auto& dst = WorldPoints[r];
            const std::size_t cols = std::min(Idx(FWidth), src.size());
            auto& screen = ScreenPoints[r];
            std::size_t c = 0;
            const TDbl3D* unit = fromUnit ? unitGrid->data() + r * Idx(FWidth) : nullptr;
            for (; c + 1 < cols; c += 2) {
                const TLanes3D world =
                    PlaceLanes(unit ? LoadPair(unit + c) : UnitLanes(LoadPair(&src[c])), scale,
                        rotation, position);
                StorePair(world, &dst[c]);
                coordinates.Store(c, world);
                // ProjectPoint on the two points while they are in registers.
                const TLanes sx = AxisLanes(world, side.AxisX) * side.SignX;
                const TLanes sy = AxisLanes(world, side.AxisY) * side.SignY;
                screen[c] = {sx[0], sy[0]};
                screen[c + 1] = {sx[1], sy[1]};
            }
            const std::size_t projected = c;
            for (; c < cols; ++c)
                dst[c] = unit ? UnitToWorld(unit[c]) : GridToWorld(src[c]);
            for (c = projected; c < screen.size(); ++c) {
                screen[c] = ProjectPoint(side, dst[c]);
                coordinates.Store(c, dst[c]);
            }
        } else {
            ProjectRow(side, WorldPoints[r], ScreenPoints[r]);
            for (std::size_t c = 0; c < Idx(FWidth); ++c)
                coordinates.Store(c, WorldPoints[r][c]);
        }
        if (r > 0)
            markFacing(side.SignDepth, coordinates, cells, SurfacePoints[r - 1], SurfacePoints[r]);
        coordinates.Advance();
    }
    MergeSurfaceAcrossSeams(SurfacePoints, Prim().StitchType);
}

void TScObject::ProjectToView()
{
    ProjectToView(CurrentSide);
}

void TScObject::ProjectToView(const TViewSide& side)
{
    for (int k = 0; k < 8; ++k)
        ScreenBox[Idx(k)] = ProjectPoint(side, BoxCorners[Idx(k)]);
    for (std::size_t r = 0; r < Idx(FHeight); ++r)
        ProjectRow(side, WorldPoints[r], ScreenPoints[r]);
    for (auto& row : SurfacePoints)
        std::fill(row.begin(), row.end(), false);
    const std::size_t cells = Idx(std::max(FWidth - 1, 0));
    const TMarkFacingCells markFacing = MarkFacingCellsFor(side);
    TCoordinateRows coordinates(FRowCoordinates, Idx(FWidth));
    for (std::size_t r = 0; r < Idx(FHeight); ++r) {
        for (std::size_t c = 0; c < Idx(FWidth); ++c)
            coordinates.Store(c, WorldPoints[r][c]);
        if (r > 0)
            markFacing(side.SignDepth, coordinates, cells, SurfacePoints[r - 1], SurfacePoints[r]);
        coordinates.Advance();
    }
    MergeSurfaceAcrossSeams(SurfacePoints, Prim().StitchType);
}

TADbl3D TScObject::FaceNormals() const
{
    TADbl3D normals;
    NewGrid(normals, std::max(0, FWidth - 1), std::max(0, FHeight - 1));
    for (std::size_t r = 0; r < normals.size(); ++r)
        ComputeFaceNormalRow(WorldPoints, r, normals);
    return normals;
}

void TScObject::UpdatePointSelection()
{
    SelPointCount = 0;
    if (FWidth == 0 || FHeight == 0)
        return;
    TAT3B& p = PointSelected;
    const TStitchType type = Prim().StitchType;
    const std::size_t lastCol = Idx(FWidth - 1);
    const std::size_t lastRow = Idx(FHeight - 1);

    if (type == stSphere) {
        for (std::size_t r : {std::size_t{0}, lastRow}) {
            const bool v = std::find(p[r].begin(), p[r].end(), true) != p[r].end();
            std::fill(p[r].begin(), p[r].end(), v);
        }
    } else if (type == stTorus) {
        for (std::size_t c = 0; c <= lastCol; ++c) {
            const bool v = p[0][c] || p[lastRow][c];
            p[0][c] = p[lastRow][c] = v;
        }
    }
    if (type != stPlane)
        for (auto& row : p) {
            const bool v = row[0] || row[lastCol];
            row[0] = row[lastCol] = v;
        }

    auto count = [this, &p](std::size_t r, std::size_t c) {
        if (p[r][c]) {
            ++SelPointCount;
            SelRow = static_cast<std::int32_t>(r);
            SelCol = static_cast<std::int32_t>(c);
        }
    };
    // Each vertex that a seam repeats is counted at its first place only.
    switch (type) {
    case stSphere:
        count(0, 0);
        for (std::size_t r = 1; r < lastRow; ++r)
            for (std::size_t c = 0; c < lastCol; ++c)
                count(r, c);
        if (lastRow > 0)
            count(lastRow, 0);
        break;
    case stTorus:
        for (std::size_t r = 0; r < std::max<std::size_t>(lastRow, 1); ++r)
            for (std::size_t c = 0; c < std::max<std::size_t>(lastCol, 1); ++c)
                count(r, c);
        break;
    case stCylinder:
        for (std::size_t r = 0; r <= lastRow; ++r)
            for (std::size_t c = 0; c < std::max<std::size_t>(lastCol, 1); ++c)
                count(r, c);
        break;
    default:
        for (std::size_t r = 0; r <= lastRow; ++r)
            for (std::size_t c = 0; c <= lastCol; ++c)
                count(r, c);
        break;
    }
}

void TScObject::SelectAllPoints(bool flag)
{
    PointSelected.assign(Idx(FHeight), std::vector<bool>(Idx(FWidth), flag));
    UpdatePointSelection();
}

TDbl3D TScObject::GetSelectedPoint() const
{
    const TADbl3D& grid = Prim().Grid;
    if (SelPointCount != 1 || SelRow < 0 || SelCol < 0 || Idx(SelRow) >= grid.size() ||
        Idx(SelCol) >= grid[Idx(SelRow)].size())
        return {0.0, 0.0, 0.0};
    return grid[Idx(SelRow)][Idx(SelCol)];
}

void TScObject::SetPointFromScreen(int row, int col)
{
    SetPointFromScreen(CurrentSide, row, col);
}

void TScObject::SetPointFromScreen(const TViewSide& side, int row, int col)
{
    TADbl3D& grid = Prim().Grid;
    if (row < 0 || col < 0 || row >= FHeight || col >= FWidth || Idx(row) >= grid.size() ||
        Idx(col) >= grid[Idx(row)].size())
        return;
    TDbl3D w = WorldPoints[Idx(row)][Idx(col)];
    UnprojectPoint(side, ScreenPoints[Idx(row)][Idx(col)], w);
    const TDbl3D local = QuatRotate(SubDbl3D(w, Position), InvRotation);
    TDbl3D& g = grid[Idx(row)][Idx(col)];
    for (int i = 0; i < 3; ++i) {
        const double s = std::max(Scale[i], kMinObjectScale);
        g[i] = (local[i] * 2.0 / s + 1.0) * kHalfSpan + kSculptMin;
    }
    Prim().Touch();
}

void TScObject::RescaleToRange(const TDbl3D& maxCorner, const TDbl3D& minCorner)
{
    // The offset moves the centre of the used extent, seen in the old placement, to
    // the object's position: local centre = Scale * ((Min + Max) / 2 - 1/256) / (255/128).
    TDbl3D offset{0.0, 0.0, 0.0};
    for (int i = 0; i < 3; ++i) {
        const double d = maxCorner[i] - minCorner[i];
        if (!(d > 0.0))
            continue;
        offset[i] = Scale[i] * (minCorner[i] + maxCorner[i] - 1.0 / 128.0) / (255.0 / 64.0);
        Scale[i] = d * Scale[i] / kSculptSpan;
    }
    Position = AddDbl3D(Position, QuatRotate(offset, Rotation));
}

void TScObject::ExtendBounds(TDbl3D& max, TDbl3D& min) const
{
    for (const auto& row : WorldPoints)
        for (const TDbl3D& p : row)
            for (int i = 0; i < 3; ++i) {
                max[Idx(i)] = std::max(max[Idx(i)], p[Idx(i)]);
                min[Idx(i)] = std::min(min[Idx(i)], p[Idx(i)]);
            }
}
