/*
 * Builds a triangle mesh from a grid of 3D points, given as rows of points, and writes it as
 * COLLADA number lists. BuildSculptMesh runs a fixed pipeline over the quads between neighbouring
 * points: face normals and per-corner normals smoothed across edges below the hard angle according
 * to the stitch type, removal of quads with no area, optional merging of equal-normal flat strips
 * into rectangles, then triangle collection with welding and numbering of positions and normals.
 * The text methods read only the state that pipeline leaves (the quads, the entry maps and the
 * counts), so they must follow a build and be given the same grid. The quad storage only grows, so
 * one builder can serve many objects in turn.
 */
#include "export/uScMeshBuilder.h"

#include "core/uNumText.h"
#include "core/uScError.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>

// Each number is preceded by a blank and written with five decimals, so values can be appended
// straight into a list.
void AppendNumber5(std::string& out, double value)
{
    out.push_back(' ');
    AppendFixed(out, value, 5);
}

void AppendIndex(std::string& out, std::int64_t value)
{
    // 24 bytes hold any 64-bit integer: up to 19 digits and a sign.
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.push_back(' ');
    out.append(buf, res.ptr);
}

namespace {

// Room for `extra` more bytes, growing geometrically so that many grids appended
// to one text do not copy it over and over.
void Reserve(std::string& out, std::size_t extra)
{
    // Example: size 90, capacity 100, extra 30 gives need 120, so 200 is reserved; doubling keeps
    // repeated appends linear.
    const std::size_t need = out.size() + extra;
    if (need > out.capacity())
        out.reserve(std::max(need, 2 * out.capacity()));
}

// Upper bounds of the text of one number: blank, sign, digits of the integer
// part for coordinates of ordinary size, point, five decimals.
constexpr std::size_t kNumberBytes = 12;
// A blank and up to seven digits per index.
constexpr std::size_t kIndexBytes = 8;

// Two faces are smooth neighbours when the angle between them is below the hard angle: with 75
// degrees the cosine bound is about 0.259, so faces 60 degrees apart (cosine 0.5) are close.
bool Close(const TDbl3D& f, const TDbl3D& g, double cosHard)
{
    return CosAngleDbl3D(f, g) > cosHard;
}

// Merged quads must carry identical corner normals, or the merged shading would differ from the
// small quads.
bool SameNormals(const TMeshQuad& q, const TMeshQuad& s)
{
    return SameDbl3D(q.Normal00, s.Normal00) && SameDbl3D(q.Normal01, s.Normal01) &&
        SameDbl3D(q.Normal10, s.Normal10) && SameDbl3D(q.Normal11, s.Normal11);
}

bool Within(const TDbl3D& a, const TDbl3D& b, double tolerance)
{
    return std::fabs(a[0] - b[0]) <= tolerance && std::fabs(a[1] - b[1]) <= tolerance &&
        std::fabs(a[2] - b[2]) <= tolerance;
}

// Mode 1: both lines evenly spaced and their cross vectors equal, so the texture
// coordinates over a merged quad are those of the small quads.
bool EvenStrip(const TDbl3D& a0, const TDbl3D& a1, const TDbl3D& a2, const TDbl3D& b0,
    const TDbl3D& b1, const TDbl3D& b2)
{
    return SameDbl3D(AddDbl3D(a0, a2), ScaleDbl3D(a1, 2.0)) &&
        SameDbl3D(AddDbl3D(b0, b2), ScaleDbl3D(b1, 2.0)) &&
        SameDbl3D(SubDbl3D(a0, b0), SubDbl3D(a2, b2)) &&
        SameDbl3D(SubDbl3D(a1, b1), SubDbl3D(a2, b2));
}

bool StraightLines(const TDbl3D& a0, const TDbl3D& a1, const TDbl3D& a2, const TDbl3D& b0,
    const TDbl3D& b1, const TDbl3D& b2)
{
    // Both the direction from a2 to a0 and that from a2 to a1 must agree within 1e-6 per
    // component, so the three points lie on one line with a0 and a1 on the same side of a2.
    return Within(NormalizeDbl3D(SubDbl3D(a0, a2)), NormalizeDbl3D(SubDbl3D(a1, a2)), 1e-6) &&
        Within(NormalizeDbl3D(SubDbl3D(b0, b2)), NormalizeDbl3D(SubDbl3D(b1, b2)), 1e-6);
}

// Mode 2: both lines straight; the spacing may be uneven.
bool StraightStrip(const TDbl3D& a0, const TDbl3D& a1, const TDbl3D& a2, const TDbl3D& b0,
    const TDbl3D& b1, const TDbl3D& b2)
{
    // A collapsed start (a0 == b0) is accepted if the whole strip is collapsed or both lines are
    // straight. A strip that collapses only in the middle (a1 == b1) is refused.
    if (SameDbl3D(a0, b0)) {
        if (SameDbl3D(a1, b1))
            return SameDbl3D(a2, b2);
        return StraightLines(a0, a1, a2, b0, b1, b2);
    }
    if (SameDbl3D(a1, b1))
        return false;
    return StraightLines(a0, a1, a2, b0, b1, b2);
}

bool StripTest(TOptimizeMesh mode, const TDbl3D& a0, const TDbl3D& a1, const TDbl3D& a2,
    const TDbl3D& b0, const TDbl3D& b1, const TDbl3D& b2)
{
    return mode == TOptimizeMesh::KeepUVMap ? EvenStrip(a0, a1, a2, b0, b1, b2)
                                            : StraightStrip(a0, a1, a2, b0, b1, b2);
}

// The grid has at least `height` rows of at least `width` points.
bool Covers(const TADbl3D& grid, int width, int height)
{
    // Negative sizes count as zero, so they are covered by any grid.
    if (grid.size() < static_cast<std::size_t>(std::max(height, 0)))
        return false;
    for (int r = 0; r < height; ++r)
        if (grid[r].size() < static_cast<std::size_t>(std::max(width, 0)))
            return false;
    return true;
}

bool DistinctCorners(const TDbl3D& p0, const TDbl3D& p1, const TDbl3D& p2)
{
    // A triangle with any two corners at the same point has no area and is not emitted.
    return !SameDbl3D(p0, p1) && !SameDbl3D(p1, p2) && !SameDbl3D(p0, p2);
}

} // namespace

TOptimizeMesh OptimizeMeshFromSetting(int optimizeMesh)
{
    // Setting 1 keeps the texture map, 2 merges fully, and any other value turns merging off.
    switch (optimizeMesh) {
    case 1:
        return TOptimizeMesh::KeepUVMap;
    case 2:
        return TOptimizeMesh::Full;
    default:
        return TOptimizeMesh::None;
    }
}

const TDbl3D& TScMeshBuilder::CornerNormal(const TNEntry& e) const
{
    // Half selects the quad's upper (0) or lower (1) corners, Side the left (0) or right (1) one,
    // matching the Normal00/01/10/11 naming.
    const TMeshQuad& q = Quad(e.Col, e.Row);
    if (e.Half == 0)
        return e.Side == 0 ? q.Normal00 : q.Normal01;
    return e.Side == 0 ? q.Normal10 : q.Normal11;
}

void TScMeshBuilder::BuildSculptMesh(const TADbl3D& grid, int width, int height,
    TStitchType stitchType, double hardAngle, TOptimizeMesh optimizeMesh)
{
    // Entry numbers are 32-bit; the normal map has 4 (W-1)(H-1) entries.
    const std::int64_t w = width, h = height;
    // Example: a 1024 x 1024 grid needs about 1.05 million points and 4 x 1023 x 1023, about 4.19
    // million, normal entries, both well within 32 bits. Negative sizes and grids shorter than
    // stated are refused before anything is changed.
    const bool fits = width >= 0 && height >= 0 && Covers(grid, width, height) &&
        w * h <= std::numeric_limits<std::int32_t>::max() &&
        4 * std::max<std::int64_t>(w - 1, 0) * std::max<std::int64_t>(h - 1, 0) <=
            std::numeric_limits<std::int32_t>::max();
    if (!fits)
        throw TScError("The mesh of a " + std::to_string(width) + " x " + std::to_string(height) +
            " grid cannot be built.");

    GridWidth = width;
    GridHeight = height;
    const std::size_t quads =
        width >= 2 && height >= 2 ? static_cast<std::size_t>((w - 1) * (h - 1)) : 0;
    // Never shrunk: a builder reused for smaller objects keeps its largest storage.
    if (Quads.size() < quads)
        Quads.resize(quads);

    // The order matters: ComputeNormals resets each quad to cover itself, which
    // MarkDegenerateQuads relies on. Merging needs both the normals and the presence flags, and
    // CollectTriangles reads the extents the merge leaves.
    ComputeNormals(grid, stitchType, hardAngle);
    MarkDegenerateQuads(grid);
    if (optimizeMesh == TOptimizeMesh::KeepUVMap || optimizeMesh == TOptimizeMesh::Full)
        MergeFlatQuads(grid, stitchType, optimizeMesh);
    CollectTriangles(grid);
}

void TScMeshBuilder::ComputeNormals(const TADbl3D& g, TStitchType stitchType, double hardAngle)
{
    // Grids under two points in either direction have no quads and get no normals.
    const int qw = GridWidth - 1, qh = GridHeight - 1;
    if (qw < 1 || qh < 1)
        return;
    for (int y = 0; y < qh; ++y)
        for (int x = 0; x < qw; ++x) {
            // The same diagonal split as CollectTriangles uses: corners 00-01-11 and 11-10-00. The
            // face normal is the normalised sum of the two triangle normals.
            const TDbl3D t1 = TriangleNormal(g[y][x], g[y][x + 1], g[y + 1][x + 1]);
            const TDbl3D t2 = TriangleNormal(g[y + 1][x + 1], g[y + 1][x], g[y][x]);
            TMeshQuad& q = Q(x, y);
            // Clears everything left from an earlier build before the fields are set again.
            q = TMeshQuad{};
            q.FaceNormal = NormalizeDbl3D(AddDbl3D(t1, t2));
            q.Present = true;
            q.LastCol = x;
            q.LastRow = y;
        }

    const double rad = hardAngle * std::numbers::pi / 180.0;
    const double cosHard = std::cos(rad);
    // Example: 75 degrees gives cosHard about 0.259 and cosHalf, for 37.5 degrees, about 0.793;
    // only the sphere's poles use the half angle.
    const double cosHalf = std::cos(rad / 2.0);
    switch (stitchType) {
    case stSphere:
        CornerNormalsSphereCylinder(true, cosHard, cosHalf);
        break;
    case stCylinder:
        CornerNormalsSphereCylinder(false, cosHard, cosHalf);
        break;
    case stTorus:
        CornerNormalsPlaneTorus(true, cosHard);
        break;
    default:
        // A prim never stores the auto-detect request; anything else has no seams.
        CornerNormalsPlaneTorus(false, cosHard);
        break;
    }
}

void TScMeshBuilder::CornerNormalsPlaneTorus(bool wrap, double cosHard)
{
    const int qw = GridWidth - 1, qh = GridHeight - 1;
    for (int y = 0; y < qh; ++y)
        for (int x = 0; x < qw; ++x) {
            TMeshQuad& q = Q(x, y);
            const TDbl3D f = q.FaceNormal;
            // A neighbour across a hard edge adds the own face instead, which
            // weights the own face more at that corner.
            auto corner = [&](int dx, int dy) {
                TDbl3D sum = f;
                auto add = [&](int nx, int ny) {
                    // On a torus both indices wrap: with 4 quad columns, -1 becomes 3 and 4
                    // becomes 0.
                    if (wrap) {
                        nx = (nx + qw) % qw;
                        ny = (ny + qh) % qh;
                    } else if (nx < 0 || nx >= qw || ny < 0 || ny >= qh) {
                        return;
                    }
                    const TDbl3D& gn = Face(nx, ny);
                    IncDbl3D(sum, Close(f, gn, cosHard) ? gn : f);
                };
                add(x + dx, y + dy);
                add(x + dx, y);
                add(x, y + dy);
                return NormalizeDbl3D(sum);
            };
            // dx and dy point from the quad towards the corner: Normal01 is the top-right corner,
            // so it looks at the column to the right and the row above.
            q.Normal00 = corner(-1, -1);
            q.Normal01 = corner(1, -1);
            q.Normal10 = corner(-1, 1);
            q.Normal11 = corner(1, 1);
        }
}

void TScMeshBuilder::CornerNormalsSphereCylinder(bool sphere, double cosHard, double cosHalf)
{
    const int qw = GridWidth - 1, qh = GridHeight - 1;
    // Columns always wrap for these stitch types: with 4 quad columns, prevCol(0) is 3 and
    // nextCol(3) is 0.
    auto prevCol = [qw](int x) { return (x + qw - 1) % qw; };
    auto nextCol = [qw](int x) { return (x + 1) % qw; };

    // Boundaries between quad rows y and y+1: columns wrap, and a neighbour across
    // a hard edge adds nothing.
    for (int y = 0; y + 1 < qh; ++y)
        for (int x = 0; x < qw; ++x) {
            const TDbl3D f = Face(x, y);
            const TDbl3D f2 = Face(x, y + 1);
            const int p = prevCol(x), n = nextCol(x);
            TDbl3D a, c;
            // Across a smooth row boundary both sides start from the same sum. Across a hard one
            // each side starts from its own face, so the seam keeps two distinct normals.
            if (Close(f, f2, cosHard)) {
                a = AddDbl3D(f, f2);
                c = a;
            } else {
                a = f;
                c = f2;
            }
            TDbl3D b = a, d = c;
            const TDbl3D& fp0 = Face(p, y);
            const TDbl3D& fp1 = Face(p, y + 1);
            const TDbl3D& fn0 = Face(n, y);
            const TDbl3D& fn1 = Face(n, y + 1);
            // Each side then adds the faces of the previous and next columns, on both rows, that
            // lie within the hard angle of its own face.
            if (Close(f, fp0, cosHard))
                IncDbl3D(a, fp0);
            if (Close(f, fp1, cosHard))
                IncDbl3D(a, fp1);
            if (Close(f, fn0, cosHard))
                IncDbl3D(b, fn0);
            if (Close(f, fn1, cosHard))
                IncDbl3D(b, fn1);
            if (Close(f2, fp0, cosHard))
                IncDbl3D(c, fp0);
            if (Close(f2, fp1, cosHard))
                IncDbl3D(c, fp1);
            if (Close(f2, fn0, cosHard))
                IncDbl3D(d, fn0);
            if (Close(f2, fn1, cosHard))
                IncDbl3D(d, fn1);
            // Only inner boundaries are written here; the outer corners of the first and last quad
            // rows come from the pole or end handling below. With a single quad row this loop does
            // nothing.
            Q(x, y).Normal10 = NormalizeDbl3D(a);
            Q(x, y).Normal11 = NormalizeDbl3D(b);
            Q(x, y + 1).Normal00 = NormalizeDbl3D(c);
            Q(x, y + 1).Normal01 = NormalizeDbl3D(d);
        }

    if (sphere) {
        // Each pole is one point; a quad takes the pole's mean normal unless its
        // face turns away from it by more than half the hard angle.
        auto pole = [&](int y, bool first) {
            // The pole normal is the normalised sum of all face normals of the pole row.
            TDbl3D sum{0.0, 0.0, 0.0};
            for (int x = 0; x < qw; ++x)
                IncDbl3D(sum, Face(x, y));
            const TDbl3D pn = NormalizeDbl3D(sum);
            for (int x = 0; x < qw; ++x) {
                TMeshQuad& q = Q(x, y);
                // With 75 degrees, a face within 37.5 degrees of the pole normal takes it, which
                // makes the pole smooth; steeper faces keep their own normal.
                const TDbl3D v = CosAngleDbl3D(pn, q.FaceNormal) > cosHalf ? pn : q.FaceNormal;
                if (first)
                    q.Normal00 = q.Normal01 = v;
                else
                    q.Normal10 = q.Normal11 = v;
            }
        };
        pole(0, true);
        pole(qh - 1, false);
        return;
    }

    // Cylinder: the open ends smooth only along their own row.
    auto edge = [&](int y, bool first) {
        for (int x = 0; x < qw; ++x) {
            TMeshQuad& q = Q(x, y);
            const TDbl3D f = q.FaceNormal;
            TDbl3D s0 = f, s1 = f;
            const TDbl3D& fp = Face(prevCol(x), y);
            const TDbl3D& fn = Face(nextCol(x), y);
            if (Close(f, fp, cosHard))
                IncDbl3D(s0, fp);
            if (Close(f, fn, cosHard))
                IncDbl3D(s1, fn);
            if (first) {
                q.Normal00 = NormalizeDbl3D(s0);
                q.Normal01 = NormalizeDbl3D(s1);
            } else {
                q.Normal10 = NormalizeDbl3D(s0);
                q.Normal11 = NormalizeDbl3D(s1);
            }
        }
    };
    edge(0, true);
    edge(qh - 1, false);
}

void TScMeshBuilder::MarkDegenerateQuads(const TADbl3D& g)
{
    const int qw = GridWidth - 1, qh = GridHeight - 1;
    for (int y = 0; y < qh; ++y)
        for (int x = 0; x < qw; ++x) {
            TMeshQuad& q = Q(x, y);
            // Every quad still covers only itself here, since ComputeNormals set LastCol and
            // LastRow to x and y.
            const int xl = q.LastCol, yl = q.LastRow;
            const bool columnEdgesZero =
                SameDbl3D(g[y][x], g[yl + 1][x]) && SameDbl3D(g[y][xl + 1], g[yl + 1][xl + 1]);
            const bool rowEdgesZero =
                SameDbl3D(g[y][x], g[y][xl + 1]) && SameDbl3D(g[yl + 1][x], g[yl + 1][xl + 1]);
            // A quad is dropped only when both opposite edges of a pair have zero length. A pole
            // quad with just one collapsed edge is still a triangle and stays.
            q.Present = !(columnEdgesZero || rowEdgesZero);
        }
}

void TScMeshBuilder::MergeFlatQuads(const TADbl3D& g, TStitchType stitchType, TOptimizeMesh mode)
{
    const int qw = GridWidth - 1, qh = GridHeight - 1;
    // The pole rows of a sphere never merge: their quads are triangles.
    const int firstRow = stitchType == stSphere ? 1 : 0;
    const int lastRow = stitchType == stSphere ? qh - 2 : qh - 1;
    // Column by column, top to bottom: quads already swallowed by an earlier rectangle are no
    // longer present and are skipped.
    for (int x = 0; x < qw; ++x)
        for (int y = firstRow; y <= lastRow; ++y) {
            if (!Q(x, y).Present)
                continue;
            // A copy, so the reference normals stay fixed while quads are examined and flags are
            // changed.
            const TMeshQuad s = Q(x, y);

            int yEnd = y;
            // Grows downward while the next quad is present, has the same four normals and the
            // grid lines at columns x and x+1 pass the strip test over rows u-1, u and u+1.
            while (yEnd < lastRow) {
                const int u = yEnd + 1;
                const TMeshQuad& c = Q(x, u);
                if (!c.Present || !SameNormals(c, s) ||
                    !StripTest(mode, g[u - 1][x], g[u][x], g[u + 1][x], g[u - 1][x + 1],
                        g[u][x + 1], g[u + 1][x + 1]))
                    break;
                yEnd = u;
            }

            // Up to the last quad column, as the rows do, so that an evenly laid
            // out flat region merges completely.
            int xEnd = x;
            // Grows right only while every row of the strip accepts the next column, tested along
            // grid rows k and k+1 over columns v-1, v and v+1.
            while (xEnd < qw - 1) {
                const int v = xEnd + 1;
                bool taken = true;
                for (int k = y; taken && k <= yEnd; ++k) {
                    const TMeshQuad& c = Q(v, k);
                    taken = c.Present && SameNormals(c, s) &&
                        StripTest(mode, g[k][v - 1], g[k][v], g[k][v + 1], g[k + 1][v - 1],
                            g[k + 1][v], g[k + 1][v + 1]);
                }
                if (!taken)
                    break;
                xEnd = v;
            }

            // A quad that could not grow is left as it is.
            if (xEnd == x && yEnd == y)
                continue;
            // The loop also clears the start quad, which is therefore set present again
            // afterwards. Example: growth to xEnd 2 and yEnd 1 makes quad (0,0) span grid columns
            // 0 to 3 and rows 0 to 2.
            for (int k = y; k <= yEnd; ++k)
                for (int v = x; v <= xEnd; ++v)
                    Q(v, k).Present = false;
            TMeshQuad& start = Q(x, y);
            start.Present = true;
            start.LastCol = xEnd;
            start.LastRow = yEnd;
        }
}

void TScMeshBuilder::CollectTriangles(const TADbl3D& g)
{
    const int w = GridWidth, h = GridHeight;
    const int qw = w - 1, qh = h - 1;
    // Positions and texture coordinates have one entry per grid point, rebuilt from scratch on
    // every build.
    const std::size_t points = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    Positions.assign(points, TPEntry{});
    TexCoords.assign(points, TPEntry{});
    Normals.clear();
    PositionCount = NormalCount = TexCoordCount = TriangleCount = 0;
    if (qw < 1 || qh < 1)
        return;
    // Every quad owns four normal entries, one per corner, on a map of 2qh rows by 2qw columns.
    // Example: map row 3, column 2 is quad (1,1), Half 1, Side 0, so Normal10.
    Normals.resize(static_cast<std::size_t>(4) * qw * qh);
    for (int nr = 0; nr < 2 * qh; ++nr)
        for (int nc = 0; nc < 2 * qw; ++nc) {
            TNEntry& e = Normals[NormalEntry(nr, nc)];
            e.Col = nc / 2;
            e.Row = nr / 2;
            e.Half = nr % 2;
            e.Side = nc % 2;
        }

    TriangleCount = 0;
    auto mark = [&](std::int32_t p0, std::int32_t p1, std::int32_t p2, std::int32_t n0,
                    std::int32_t n1, std::int32_t n2) {
        // Texture coordinates use the position's grid-point index, so both maps mark the same
        // entries.
        Positions[p0].Used = Positions[p1].Used = Positions[p2].Used = true;
        TexCoords[p0].Used = TexCoords[p1].Used = TexCoords[p2].Used = true;
        Normals[n0].Used = Normals[n1].Used = Normals[n2].Used = true;
    };
    for (int y = 0; y < qh; ++y)
        for (int x = 0; x < qw; ++x) {
            TMeshQuad& q = Q(x, y);
            // Flags are reset on absent quads too, so TrianglesText skips them.
            q.Tri1 = q.Tri2 = false;
            if (!q.Present)
                continue;
            const int xl = q.LastCol, yl = q.LastRow;
            // A merged quad spans from grid point (x, y) to (xl+1, yl+1). Its corner normals come
            // from the quads at the rectangle's four corners, which all hold the same normals
            // after merging.
            const std::int32_t p00 = y * w + x, p01 = y * w + xl + 1;
            const std::int32_t p11 = (yl + 1) * w + xl + 1, p10 = (yl + 1) * w + x;
            const std::int32_t n00 = NormalEntry(2 * y, 2 * x);
            const std::int32_t n01 = NormalEntry(2 * y, 2 * xl + 1);
            const std::int32_t n11 = NormalEntry(2 * yl + 1, 2 * xl + 1);
            const std::int32_t n10 = NormalEntry(2 * yl + 1, 2 * x);
            const TDbl3D& c00 = g[y][x];
            const TDbl3D& c01 = g[y][xl + 1];
            const TDbl3D& c11 = g[yl + 1][xl + 1];
            const TDbl3D& c10 = g[yl + 1][x];
            // Each triangle is kept only with three distinct corners: on a pole row with c00 ==
            // c01 only the second triangle remains.
            if (DistinctCorners(c00, c01, c11)) {
                q.Tri1 = true;
                ++TriangleCount;
                mark(p00, p01, p11, n00, n01, n11);
            }
            if (DistinctCorners(c11, c10, c00)) {
                q.Tri2 = true;
                ++TriangleCount;
                mark(p11, p10, p00, n11, n10, n00);
            }
        }
    WeldAndNumber(g);
}

void TScMeshBuilder::WeldAndNumber(const TADbl3D& g)
{
    const int w = GridWidth;
    // Welds the used entries of one map. Only used entries can be weld targets, so
    // the weld runs on them alone, in entry order.
    auto weld = [&](auto& map, auto pointOf) {
        // Only used entries can weld or be welded to, so the lists hold just those, in entry
        // order, each with its position or corner normal.
        WeldEntries.clear();
        WeldPoints.clear();
        for (std::size_t k = 0; k < map.size(); ++k)
            if (map[k].Used) {
                WeldEntries.push_back(static_cast<std::int32_t>(k));
                WeldPoints.push_back(pointOf(k));
            }
        if (WeldMethod == TWeldMethod::Scan)
            WeldScan(WeldPoints, WeldTargets);
        else
            Welder.Weld(WeldPoints, WeldTargets);
        // WeldTargets[i] indexes the used list; a welded entry is marked unused and, for the
        // moment, holds the map index of its target in Index.
        for (std::size_t i = 0; i < WeldEntries.size(); ++i)
            if (WeldTargets[i] >= 0) {
                auto& e = map[WeldEntries[i]];
                e.Used = false;
                e.Index = WeldEntries[WeldTargets[i]];
            }
        // A welded entry points at an earlier entry, which is numbered already.
        std::int32_t next = 0;
        // Example: used entries 0, 1 and 2 with 2 welded onto 0 give numbers 0, 1 and 0, and a
        // count of 2.
        for (auto& e : map)
            e.Index = e.Used ? next++ : map[e.Index].Index;
        return next;
    };
    // Positions weld by grid point and normals by corner-normal value.
    PositionCount = weld(Positions, [&](std::size_t k) { return g[k / w][k % w]; });
    NormalCount = weld(Normals, [&](std::size_t k) { return CornerNormal(Normals[k]); });

    // Texture coordinates are not welded: points that coincide at a seam lie at different grid
    // places and so have different coordinates.
    std::int32_t next = 0;
    for (auto& e : TexCoords)
        if (e.Used)
            e.Index = next++;
    TexCoordCount = next;
}

int TScMeshBuilder::PositionsText(const TADbl3D& grid, std::string& out) const
{
    // The grid must be at least the size the mesh was built from, since positions are read back
    // from it.
    if (!Covers(grid, GridWidth, GridHeight))
        throw TScError("The positions are not those of the mesh that was built.");
    const std::size_t w = static_cast<std::size_t>(GridWidth);
    Reserve(out, static_cast<std::size_t>(PositionCount) * 3 * kNumberBytes);
    int count = 0;
    // Written in entry order, the order WeldAndNumber numbered them, so the i-th triple here is
    // position number i.
    for (std::size_t k = 0; k < Positions.size(); ++k)
        if (Positions[k].Used) {
            const TDbl3D& p = grid[k / w][k % w];
            AppendNumber5(out, p[0]);
            AppendNumber5(out, p[1]);
            AppendNumber5(out, p[2]);
            ++count;
        }
    return count;
}

int TScMeshBuilder::NormalsText(std::string& out) const
{
    Reserve(out, static_cast<std::size_t>(NormalCount) * 3 * kNumberBytes);
    int count = 0;
    for (const TNEntry& e : Normals)
        if (e.Used) {
            const TDbl3D& n = CornerNormal(e);
            AppendNumber5(out, n[0]);
            AppendNumber5(out, n[1]);
            AppendNumber5(out, n[2]);
            ++count;
        }
    return count;
}

int TScMeshBuilder::TexCoordsText(std::string& out) const
{
    const std::size_t w = static_cast<std::size_t>(GridWidth);
    // Used entries exist only when the grid has quads, so both divisors are > 0.
    const double du = GridWidth - 1, dv = GridHeight - 1;
    Reserve(out, static_cast<std::size_t>(TexCoordCount) * 2 * kNumberBytes);
    int count = 0;
    for (std::size_t k = 0; k < TexCoords.size(); ++k)
        if (TexCoords[k].Used) {
            // u is column / (W-1) and v is row / (H-1): with W = 5, column 2 gives u = 0.5.
            AppendNumber5(out, static_cast<double>(k % w) / du);
            AppendNumber5(out, static_cast<double>(k / w) / dv);
            ++count;
        }
    return count;
}

int TScMeshBuilder::TrianglesText(
    int positionBase, int normalBase, int texCoordBase, std::string& out) const
{
    const int w = GridWidth, qw = GridWidth - 1, qh = GridHeight - 1;
    // Three corners per triangle, with three indices each.
    Reserve(out, static_cast<std::size_t>(TriangleCount) * 9 * kIndexBytes);
    int count = 0;
    // Each corner writes a position, normal and texture-coordinate index in that order. The bases
    // shift the numbers so several meshes can share one list, and the sums are taken in 64 bits.
    auto corner = [&](std::int32_t p, std::int32_t n) {
        AppendIndex(out, static_cast<std::int64_t>(positionBase) + Positions[p].Index);
        AppendIndex(out, static_cast<std::int64_t>(normalBase) + Normals[n].Index);
        AppendIndex(out, static_cast<std::int64_t>(texCoordBase) + TexCoords[p].Index);
    };
    for (int y = 0; y < qh; ++y)
        for (int x = 0; x < qw; ++x) {
            const TMeshQuad& q = Quad(x, y);
            if (!q.Tri1 && !q.Tri2)
                continue;
            const int xl = q.LastCol, yl = q.LastRow;
            const std::int32_t p00 = y * w + x, p01 = y * w + xl + 1;
            const std::int32_t p11 = (yl + 1) * w + xl + 1, p10 = (yl + 1) * w + x;
            const std::int32_t n00 = NormalEntry(2 * y, 2 * x);
            const std::int32_t n01 = NormalEntry(2 * y, 2 * xl + 1);
            const std::int32_t n11 = NormalEntry(2 * yl + 1, 2 * xl + 1);
            const std::int32_t n10 = NormalEntry(2 * yl + 1, 2 * x);
            // Same triangles and corner order as CollectTriangles, so the count returned equals
            // TriangleCount.
            if (q.Tri1) {
                corner(p00, n00);
                corner(p01, n01);
                corner(p11, n11);
                ++count;
            }
            if (q.Tri2) {
                corner(p11, n11);
                corner(p10, n10);
                corner(p00, n00);
                ++count;
            }
        }
    return count;
}

// Resets the size and counts together with the maps, so no count refers to entries that are gone.
void TScMeshBuilder::ClearMaps()
{
    // The quads' triangle flags refer to the maps, so the mesh is gone with them.
    GridWidth = 0;
    GridHeight = 0;
    PositionCount = NormalCount = TexCoordCount = TriangleCount = 0;
    Positions.clear();
    TexCoords.clear();
    Normals.clear();
}
