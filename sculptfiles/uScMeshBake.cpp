#include "sculptfiles/uScMeshBake.h"

#include "core/uParallel.h"
#include "core/uScError.h"
#include "sculptfiles/uScPrimitives.h"

#include <embree3/rtcore.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Texture coordinates written with five decimals, or by tools that let a seam
// overshoot a little, still count as lying in 0 .. 1 and covering its edges.
constexpr double kUVTolerance = 1e-3;
// A layout whose triangles cover less than half of the unit square is an atlas of
// pieces, not a sculpt-style map; one that covers it more than this many times
// over is no layout at all, and would make every texture-space search long.
constexpr double kMinUVCover = 0.5;
constexpr double kMaxUVCover = 16.0;
// Barycentric slack for a point on a shared edge, so that no point between two
// triangles falls through to the nearest-point search.
constexpr double kInsideSlack = 1e-9;
// Rays a worker thread must have to be worth starting (a ray costs about a
// microsecond, starting a thread some tens).
constexpr long long kRaysPerThread = 2048;
constexpr double kSculptMid = (kSculptMin + kSculptMax) / 2.0;

double TriangleArea2D(const TDbl2D& a, const TDbl2D& b, const TDbl2D& c)
{
    return 0.5 * std::abs((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]));
}

// A triangle laid out in texture space, with what a point's barycentric
// coordinates need.
struct TUVTriangle {
    std::int32_t Triangle = 0; // index into the part's triangles
    TDbl2D A{}, B{}, C{};
    // Inverse of the matrix [B - A, C - A].
    double I00 = 0.0, I01 = 0.0, I10 = 0.0, I11 = 0.0;
};

// The surface point a texture-space point stands for: triangle and barycentric
// weights of its second and third corners.
struct TUVHit {
    std::int32_t Triangle = -1;
    double L1 = 0.0;
    double L2 = 0.0;
};

// Nearest point of segment p q to x as the weight t of q, and its squared distance.
double SegmentNearest(const TDbl2D& x, const TDbl2D& p, const TDbl2D& q, double& t)
{
    const double dx = q[0] - p[0], dy = q[1] - p[1];
    const double len2 = dx * dx + dy * dy;
    t = len2 > 0.0 ? std::clamp(((x[0] - p[0]) * dx + (x[1] - p[1]) * dy) / len2, 0.0, 1.0) : 0.0;
    const double ex = p[0] + t * dx - x[0], ey = p[1] + t * dy - x[1];
    return ex * ex + ey * ey;
}

// Texture coordinates as a grid of square buckets over the unit square, each
// listing the triangles whose texture-space box touches it, in triangle order.
class TUVIndex {
public:
    void Build(const TScMeshPart& part)
    {
        const auto& uv = part.TexCoords;
        for (std::size_t t = 0; t < part.Triangles.size(); ++t) {
            const auto& tri = part.Triangles[t];
            TUVTriangle u;
            u.Triangle = static_cast<std::int32_t>(t);
            u.A = uv[static_cast<std::size_t>(tri[0])];
            u.B = uv[static_cast<std::size_t>(tri[1])];
            u.C = uv[static_cast<std::size_t>(tri[2])];
            const double m00 = u.B[0] - u.A[0], m01 = u.C[0] - u.A[0];
            const double m10 = u.B[1] - u.A[1], m11 = u.C[1] - u.A[1];
            const double det = m00 * m11 - m01 * m10;
            // A triangle without area in texture space stands for no texture point.
            if (!(std::abs(det) > 1e-14))
                continue;
            u.I00 = m11 / det;
            u.I01 = -m01 / det;
            u.I10 = -m10 / det;
            u.I11 = m00 / det;
            FTriangles.push_back(u);
        }
        // About two triangles a bucket; fewer buckets when large triangles would
        // put too many entries into them.
        const auto n = static_cast<long long>(FTriangles.size());
        FSide = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(n) / 2.0)), 1, 512);
        while (FSide > 1 && Entries(FSide) > 16 * n + 4096)
            FSide /= 2;
        const std::size_t buckets =
            static_cast<std::size_t>(FSide) * static_cast<std::size_t>(FSide);
        FStart.assign(buckets + 1, 0);
        for (const TUVTriangle& t : FTriangles)
            ForBuckets(t, [&](std::size_t b) { ++FStart[b + 1]; });
        for (std::size_t b = 0; b < buckets; ++b)
            FStart[b + 1] += FStart[b];
        FItems.resize(FStart[buckets]);
        std::vector<std::uint32_t> fill(FStart.begin(), FStart.end() - 1);
        for (std::size_t i = 0; i < FTriangles.size(); ++i)
            ForBuckets(FTriangles[i],
                [&](std::size_t b) { FItems[fill[b]++] = static_cast<std::uint32_t>(i); });
    }

    // The triangle that holds x (the first in triangle order), else the nearest.
    TUVHit Find(const TDbl2D& x, bool& inside) const
    {
        const int bi = Bucket(x[0]);
        const int bj = Bucket(x[1]);
        for (std::uint32_t k = FStart[Index(bi, bj)]; k < FStart[Index(bi, bj) + 1]; ++k) {
            const TUVTriangle& t = FTriangles[FItems[k]];
            const double dx = x[0] - t.A[0], dy = x[1] - t.A[1];
            const double l1 = t.I00 * dx + t.I01 * dy;
            const double l2 = t.I10 * dx + t.I11 * dy;
            if (l1 >= -kInsideSlack && l2 >= -kInsideSlack && l1 + l2 <= 1.0 + kInsideSlack) {
                inside = true;
                return {t.Triangle, l1, l2};
            }
        }
        inside = false;
        return Nearest(x, bi, bj);
    }

    bool Empty() const { return FTriangles.empty(); }

private:
    int Bucket(double c) const
    {
        return std::clamp(static_cast<int>(std::floor(c * FSide)), 0, FSide - 1);
    }
    std::size_t Index(int i, int j) const
    {
        return static_cast<std::size_t>(j) * static_cast<std::size_t>(FSide) +
            static_cast<std::size_t>(i);
    }

    void Range(const TUVTriangle& t, int side, int& i0, int& i1, int& j0, int& j1) const
    {
        const auto bucket = [side](double c) {
            return std::clamp(static_cast<int>(std::floor(c * side)), 0, side - 1);
        };
        i0 = bucket(std::min({t.A[0], t.B[0], t.C[0]}));
        i1 = bucket(std::max({t.A[0], t.B[0], t.C[0]}));
        j0 = bucket(std::min({t.A[1], t.B[1], t.C[1]}));
        j1 = bucket(std::max({t.A[1], t.B[1], t.C[1]}));
    }

    long long Entries(int side) const
    {
        long long n = 0;
        for (const TUVTriangle& t : FTriangles) {
            int i0, i1, j0, j1;
            Range(t, side, i0, i1, j0, j1);
            n += static_cast<long long>(i1 - i0 + 1) * (j1 - j0 + 1);
        }
        return n;
    }

    template <class TFn>
    void ForBuckets(const TUVTriangle& t, const TFn& fn) const
    {
        int i0, i1, j0, j1;
        Range(t, FSide, i0, i1, j0, j1);
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i)
                fn(Index(i, j));
    }

    // Rings of buckets around the point's own, until no unseen bucket can hold a
    // nearer triangle: every point of ring k + 1 is at least k bucket widths away.
    TUVHit Nearest(const TDbl2D& x, int bi, int bj) const
    {
        TUVHit best;
        double bestD2 = std::numeric_limits<double>::infinity();
        const auto visit = [&](int i, int j) {
            if (i < 0 || j < 0 || i >= FSide || j >= FSide)
                return;
            for (std::uint32_t k = FStart[Index(i, j)]; k < FStart[Index(i, j) + 1]; ++k) {
                const TUVTriangle& t = FTriangles[FItems[k]];
                double s = 0.0;
                // Edges A B, B C, C A, each with the weights of its end points.
                double d2 = SegmentNearest(x, t.A, t.B, s);
                if (d2 < bestD2) {
                    bestD2 = d2;
                    best = {t.Triangle, s, 0.0};
                }
                d2 = SegmentNearest(x, t.B, t.C, s);
                if (d2 < bestD2) {
                    bestD2 = d2;
                    best = {t.Triangle, 1.0 - s, s};
                }
                d2 = SegmentNearest(x, t.C, t.A, s);
                if (d2 < bestD2) {
                    bestD2 = d2;
                    best = {t.Triangle, 0.0, 1.0 - s};
                }
            }
        };
        for (int k = 0; k <= FSide; ++k) {
            if (k == 0) {
                visit(bi, bj);
            } else {
                for (int d = -k; d <= k; ++d) {
                    visit(bi + d, bj - k);
                    visit(bi + d, bj + k);
                }
                for (int d = -k + 1; d <= k - 1; ++d) {
                    visit(bi - k, bj + d);
                    visit(bi + k, bj + d);
                }
            }
            const double reach = static_cast<double>(k) / FSide;
            if (best.Triangle >= 0 && bestD2 <= reach * reach)
                break;
        }
        return best;
    }

    std::vector<TUVTriangle> FTriangles;
    int FSide = 1;
    std::vector<std::uint32_t> FStart;
    std::vector<std::uint32_t> FItems;
};

// The ray caster's scene of one part, with coordinates relative to the bounding
// box's centre: the caster works in single precision, which keeps a box far from
// the origin as exact as one around it.
class TRayScene {
public:
    TRayScene(const TScMeshPart& part, const TDbl3D& centre)
    {
        FDevice = rtcNewDevice("verbose=0");
        if (!FDevice)
            throw TScError(
                "the ray caster could not start: " + ErrorText(rtcGetDeviceError(nullptr)));
        FScene = rtcNewScene(FDevice);
        // Rays through a vertex or along a shared edge (a sphere's pole, a cube's
        // edges) must not slip between the triangles.
        rtcSetSceneFlags(FScene, RTC_SCENE_FLAG_ROBUST);
        // A bake casts one ray per grid point, at most some 66,000: the quick
        // build takes a quarter of the time of the default one on 100,000
        // triangles (8 against 30 ms), and its slower rays cost less than that.
        rtcSetSceneBuildQuality(FScene, RTC_BUILD_QUALITY_LOW);
        RTCGeometry geometry = rtcNewGeometry(FDevice, RTC_GEOMETRY_TYPE_TRIANGLE);
        auto* vertices =
            static_cast<float*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0,
                RTC_FORMAT_FLOAT3, 3 * sizeof(float), part.Positions.size()));
        auto* indices =
            static_cast<std::uint32_t*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0,
                RTC_FORMAT_UINT3, 3 * sizeof(std::uint32_t), part.Triangles.size()));
        if (!vertices || !indices) {
            rtcReleaseGeometry(geometry);
            const RTCError error = rtcGetDeviceError(FDevice);
            Release();
            throw TScError("the ray caster could not take the mesh: " + ErrorText(error));
        }
        for (std::size_t i = 0; i < part.Positions.size(); ++i)
            for (std::size_t a = 0; a < 3; ++a)
                vertices[3 * i + a] = static_cast<float>(part.Positions[i][a] - centre[a]);
        for (std::size_t t = 0; t < part.Triangles.size(); ++t)
            for (std::size_t k = 0; k < 3; ++k)
                indices[3 * t + k] = static_cast<std::uint32_t>(part.Triangles[t][k]);
        rtcSetGeometryBuildQuality(geometry, RTC_BUILD_QUALITY_LOW);
        rtcCommitGeometry(geometry);
        rtcAttachGeometry(FScene, geometry);
        rtcReleaseGeometry(geometry);
        rtcCommitScene(FScene);
        if (const RTCError error = rtcGetDeviceError(FDevice); error != RTC_ERROR_NONE) {
            Release();
            throw TScError("the ray caster could not take the mesh: " + ErrorText(error));
        }
    }
    ~TRayScene() { Release(); }
    TRayScene(const TRayScene&) = delete;
    TRayScene& operator=(const TRayScene&) = delete;

    // The first triangle the ray origin + t * direction meets for t in (0, tFar],
    // with the barycentric weights of its second and third corners.
    bool Cast(const TDbl3D& origin, const TDbl3D& direction, double tFar, std::int32_t& triangle,
        double& u, double& v) const
    {
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        RTCRayHit rh{};
        rh.ray.org_x = static_cast<float>(origin[0]);
        rh.ray.org_y = static_cast<float>(origin[1]);
        rh.ray.org_z = static_cast<float>(origin[2]);
        rh.ray.dir_x = static_cast<float>(direction[0]);
        rh.ray.dir_y = static_cast<float>(direction[1]);
        rh.ray.dir_z = static_cast<float>(direction[2]);
        rh.ray.tnear = 0.0f;
        rh.ray.tfar = static_cast<float>(tFar);
        rh.ray.mask = 0xFFFFFFFFu;
        rh.ray.flags = 0;
        rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
        rtcIntersect1(FScene, &context, &rh);
        if (rh.hit.geomID == RTC_INVALID_GEOMETRY_ID)
            return false;
        triangle = static_cast<std::int32_t>(rh.hit.primID);
        u = rh.hit.u;
        v = rh.hit.v;
        return true;
    }

private:
    static std::string ErrorText(RTCError error)
    {
        switch (error) {
        case RTC_ERROR_NONE:
            return "no error";
        case RTC_ERROR_OUT_OF_MEMORY:
            return "out of memory";
        case RTC_ERROR_UNSUPPORTED_CPU:
            return "the processor is not supported";
        case RTC_ERROR_INVALID_ARGUMENT:
        case RTC_ERROR_INVALID_OPERATION:
            return "invalid request";
        default:
            return "unknown error";
        }
    }

    void Release()
    {
        if (FScene)
            rtcReleaseScene(FScene);
        if (FDevice)
            rtcReleaseDevice(FDevice);
        FScene = nullptr;
        FDevice = nullptr;
    }

    RTCDevice FDevice = nullptr;
    RTCScene FScene = nullptr;
};

TDbl3D Interpolate(const TScMeshPart& part, std::int32_t triangle, double l1, double l2)
{
    const auto& t = part.Triangles[static_cast<std::size_t>(triangle)];
    const TDbl3D& a = part.Positions[static_cast<std::size_t>(t[0])];
    const TDbl3D& b = part.Positions[static_cast<std::size_t>(t[1])];
    const TDbl3D& c = part.Positions[static_cast<std::size_t>(t[2])];
    const double l0 = 1.0 - l1 - l2;
    return {l0 * a[0] + l1 * b[0] + l2 * c[0], l0 * a[1] + l1 * b[1] + l2 * c[1],
        l0 * a[2] + l1 * b[2] + l2 * c[2]};
}

// The primitive shape of the stitching type (sphere, cylinder or plane) with each
// axis scaled to -1 .. 1 over the shape's own extent, so that it fits the mesh's
// bounding box when scaled by the box's half extents. The last column repeats
// the first (the seam the prim closes), so its rays are the first column's. A
// plane's edge rays, a cylinder's top and bottom rays would graze the rim of a
// mesh that fills its box; the shape is drawn in by far less than a colour step
// so that they hit it.
TADbl3D UnitPrimitive(TStitchType type, int columns, int rows)
{
    TADbl3D grid;
    TStitchType t = type;
    MakePrimitive(std::to_string(columns) + "x" + std::to_string(rows), t, grid);
    constexpr double inset = 1.0 - 1e-5;
    constexpr double radius = -kSculptMin / inset; // sphere and cylinder have the radius 127/128
    constexpr double half = kSculptSpan / 2.0 / inset;
    for (auto& row : grid) {
        if (type != stPlane)
            row.back() = row.front();
        for (TDbl3D& p : row)
            p = type == stPlane
                ? TDbl3D{(p[0] - kSculptMid) / half, 0.0, (p[2] - kSculptMid) / half}
                : ScaleDbl3D(p, 1.0 / radius);
    }
    return grid;
}

double MaxAbs(double a, double b)
{
    return std::max(std::abs(a), std::abs(b));
}

} // namespace

class TScMeshBaker::TImpl {
public:
    explicit TImpl(const TScMeshPart& part) : Part(part)
    {
        Min = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
            std::numeric_limits<double>::infinity()};
        Max = {-Min[0], -Min[1], -Min[2]};
        const std::size_t n = part.Positions.size();
        for (const auto& t : part.Triangles)
            for (const std::int32_t i : t) {
                if (i < 0 || static_cast<std::size_t>(i) >= n) {
                    Problem = "a triangle names a vertex the mesh does not have";
                    return;
                }
                const TDbl3D& p = part.Positions[static_cast<std::size_t>(i)];
                if (!(std::abs(p[0]) <= kMaxMeshCoordinate &&
                        std::abs(p[1]) <= kMaxMeshCoordinate &&
                        std::abs(p[2]) <= kMaxMeshCoordinate)) {
                    Problem = "a coordinate of the mesh is no finite number";
                    return;
                }
                for (std::size_t a = 0; a < 3; ++a) {
                    Min[a] = std::min(Min[a], p[a]);
                    Max[a] = std::max(Max[a], p[a]);
                }
            }
        if (part.Triangles.empty()) {
            Problem = "the mesh has no triangles";
            return;
        }
        // Area is measured against the box, so that a tiny model is not taken
        // for a degenerate one.
        const TDbl3D ext{Max[0] - Min[0], Max[1] - Min[1], Max[2] - Min[2]};
        const double diagonal = LengthDbl3D(ext);
        bool surface = false;
        for (const auto& t : part.Triangles) {
            const TDbl3D& a = part.Positions[static_cast<std::size_t>(t[0])];
            const TDbl3D& b = part.Positions[static_cast<std::size_t>(t[1])];
            const TDbl3D& c = part.Positions[static_cast<std::size_t>(t[2])];
            if (LengthDbl3D(CrossDbl3D(SubDbl3D(b, a), SubDbl3D(c, a))) >
                1e-12 * diagonal * diagonal) {
                surface = true;
                break;
            }
        }
        if (!surface) {
            Problem = "the mesh has no surface: every triangle has zero area";
            return;
        }
        for (std::size_t a = 0; a < 3; ++a) {
            Centre[a] = (Min[a] + Max[a]) / 2.0;
            Half[a] = (Max[a] - Min[a]) / 2.0;
        }
        FindUVProblem();
    }

    void FindUVProblem()
    {
        const auto& uv = Part.TexCoords;
        if (uv.empty() || uv.size() != Part.Positions.size()) {
            UVProblem = "it has no texture coordinates";
            return;
        }
        TDbl2D lo{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
        TDbl2D hi{-lo[0], -lo[1]};
        double cover = 0.0;
        for (const auto& t : Part.Triangles) {
            for (const std::int32_t i : t) {
                const TDbl2D& c = uv[static_cast<std::size_t>(i)];
                if (!(c[0] >= -kUVTolerance && c[0] <= 1.0 + kUVTolerance &&
                        c[1] >= -kUVTolerance && c[1] <= 1.0 + kUVTolerance)) {
                    UVProblem = "its texture coordinates lie outside 0 .. 1";
                    return;
                }
                for (std::size_t a = 0; a < 2; ++a) {
                    lo[a] = std::min(lo[a], c[a]);
                    hi[a] = std::max(hi[a], c[a]);
                }
            }
            cover += TriangleArea2D(uv[static_cast<std::size_t>(t[0])],
                uv[static_cast<std::size_t>(t[1])], uv[static_cast<std::size_t>(t[2])]);
        }
        if (lo == hi)
            UVProblem = "its texture coordinates are all equal";
        else if (lo[0] > kUVTolerance || lo[1] > kUVTolerance || hi[0] < 1.0 - kUVTolerance ||
            hi[1] < 1.0 - kUVTolerance || cover < kMinUVCover)
            UVProblem = "its texture coordinates do not cover the unit square";
        else if (cover > kMaxUVCover)
            UVProblem = "its texture coordinates lay the surface over the unit square many times";
    }

    void BakeByUV(TStitchType type, TADbl3D& grid, int width, int height, int& misses)
    {
        if (!UVIndex) {
            UVIndex.emplace();
            UVIndex->Build(Part);
        }
        const auto w = static_cast<std::size_t>(width);
        const auto h = static_cast<std::size_t>(height);
        std::vector<char> inside(w * h, 0);
        RunLineBands(
            height, 4, static_cast<long long>(width) * height, kRaysPerThread * 4, [&](int, int r) {
                const double v = static_cast<double>(r) / (height - 1);
                const auto row = static_cast<std::size_t>(r);
                for (std::size_t c = 0; c < w; ++c) {
                    bool in = false;
                    const TUVHit hit = UVIndex->Find({static_cast<double>(c) / (width - 1), v}, in);
                    inside[row * w + c] = in ? 1 : 0;
                    grid[row][c] = Interpolate(Part, hit.Triangle, hit.L1, hit.L2);
                }
            });
        for (const char in : inside)
            misses += in ? 0 : 1;
        // The prim closes the seams from the first column, the first row and a
        // pole row's first point. Where a triangle holds the point on the other
        // side but not that one, the other side's point stands for both: the
        // export of a sphere leaves a pole's first texture point in no triangle,
        // since the triangle there has two corners at the pole and is dropped.
        const auto in = [&](std::size_t r, std::size_t c) { return inside[r * w + c] != 0; };
        if (type != stPlane)
            for (std::size_t r = 0; r < h; ++r)
                if (!in(r, 0) && in(r, w - 1)) {
                    grid[r][0] = grid[r][w - 1];
                    inside[r * w] = 1;
                }
        if (type == stTorus)
            for (std::size_t c = 0; c < w; ++c)
                if (!in(0, c) && in(h - 1, c))
                    grid[0][c] = grid[h - 1][c];
        if (type == stSphere)
            for (const std::size_t r : {std::size_t(0), h - 1})
                for (std::size_t c = 1; c < w && !in(r, 0); ++c)
                    if (in(r, c)) {
                        grid[r][0] = grid[r][c];
                        break;
                    }
    }

    // The first surface point on the ray, or false. Every ray starts a hair off
    // the line asked for, in no axis's direction: the primitives' rays run in
    // the planes and through the points where symmetric meshes have their
    // vertices and seams, and a seam whose two sides differ in the last bit (a
    // torus closed at 2 pi) lets a ray along it slip through to the far side. A
    // ray through a vertex can still slip through in single precision; before it
    // counts as a miss, four rays a hair beside it try.
    bool CastBeside(
        const TDbl3D& line, const TDbl3D& direction, double tFar, double hair, TDbl3D& point) const
    {
        const TDbl3D origin = AddDbl3D(line, ScaleDbl3D({0.4142135, 0.3183099, 0.7182818}, hair));
        std::int32_t triangle = 0;
        double u = 0.0, v = 0.0;
        if (Rays->Cast(origin, direction, tFar, triangle, u, v)) {
            point = Interpolate(Part, triangle, u, v);
            return true;
        }
        const TDbl3D d = NormalizeDbl3D(direction);
        const TDbl3D axis = std::abs(d[0]) < 0.5 ? TDbl3D{1, 0, 0} : TDbl3D{0, 1, 0};
        const TDbl3D e1 = ScaleDbl3D(NormalizeDbl3D(CrossDbl3D(d, axis)), hair);
        const TDbl3D e2 = ScaleDbl3D(NormalizeDbl3D(CrossDbl3D(d, e1)), hair);
        for (const TDbl3D& e : {e1, e2, ScaleDbl3D(e1, -1.0), ScaleDbl3D(e2, -1.0)})
            if (Rays->Cast(AddDbl3D(origin, e), direction, tFar, triangle, u, v)) {
                point = Interpolate(Part, triangle, u, v);
                return true;
            }
        return false;
    }

    // Per column of a torus: where its tube is, as fractions s of the box's half
    // extent along the column's direction in the middle plane. The tube of the
    // torus primitive spans 1/3 .. 1; a mesh's own tube is found from the centre
    // outward and from outside inward, so that a thin or fat ring is cast from
    // its own centre line.
    void TorusTube(const TDbl3D& d, double hair, double& inner, double& outer) const
    {
        inner = 1.0 / 3.0;
        outer = 1.0;
        TDbl3D hitIn, hitOut;
        if (!CastBeside({0, 0, 0}, d, 2.0, hair, hitIn) ||
            !CastBeside(ScaleDbl3D(d, 2.0), ScaleDbl3D(d, -1.0), 2.0, hair, hitOut))
            return;
        const double len2 = DotDbl3D(d, d);
        const double sIn = DotDbl3D(SubDbl3D(hitIn, Centre), d) / len2;
        const double sOut = DotDbl3D(SubDbl3D(hitOut, Centre), d) / len2;
        if (sIn < sOut) {
            inner = sIn;
            outer = sOut;
        }
    }

    void BakeByProjection(TStitchType type, TADbl3D& grid, int width, int height, int& misses)
    {
        if (!Rays)
            Rays = std::make_unique<TRayScene>(Part, Centre);
        // Along an axis where the mesh is flat the rays still need room to start
        // in front of it.
        const double largest = std::max({Half[0], Half[1], Half[2]});
        TDbl3D h;
        for (std::size_t a = 0; a < 3; ++a)
            h[a] = std::max(Half[a], 1e-3 * largest);
        // A hair: some float steps of the box, far below a colour step.
        const double hair = 1e-5 * largest;
        const TADbl3D unit =
            type == stTorus ? TADbl3D() : UnitPrimitive(type, width - 1, height - 1);
        std::vector<TDbl3D> ringDirection;
        std::vector<double> inner, outer;
        if (type == stTorus) {
            ringDirection.resize(static_cast<std::size_t>(width));
            inner.resize(static_cast<std::size_t>(width));
            outer.resize(static_cast<std::size_t>(width));
            for (std::size_t c = 0; c < ringDirection.size(); ++c) {
                const double theta = static_cast<double>(c) * 2.0 * std::numbers::pi / (width - 1);
                ringDirection[c] = {std::cos(theta) * h[0], std::sin(theta) * h[1], 0.0};
                TorusTube(ringDirection[c], hair, inner[c], outer[c]);
            }
        }
        std::vector<int> rowMisses(static_cast<std::size_t>(height), 0);
        RunLineBands(
            height, 1, static_cast<long long>(width) * height, kRaysPerThread, [&](int, int r) {
                const auto row = static_cast<std::size_t>(r);
                for (std::size_t c = 0; c < static_cast<std::size_t>(width); ++c) {
                    const TDbl3D n = type == stTorus ? TDbl3D{} : unit[row][c];
                    // The point of the bounding shape, relative to the box's centre.
                    TDbl3D shape{n[0] * h[0], n[1] * h[1], n[2] * h[2]};
                    TDbl3D origin{};
                    TDbl3D direction{};
                    double tFar = 1.0;
                    switch (type) {
                    case stSphere: {
                        // From twice the box's size out, toward the centre.
                        const double k = 2.0 / std::max(MaxAbs(n[0], n[1]), std::abs(n[2]));
                        origin = ScaleDbl3D(shape, k);
                        direction = ScaleDbl3D(origin, -1.0);
                        break;
                    }
                    case stCylinder: {
                        // From outside, level, toward the axis at the point's height.
                        const double k = 2.0 / MaxAbs(n[0], n[1]);
                        origin = {shape[0] * k, shape[1] * k, shape[2]};
                        direction = {-origin[0], -origin[1], 0.0};
                        break;
                    }
                    case stPlane:
                        // From the front (the viewer on -Y) across the whole box.
                        origin = {shape[0], -2.0 * h[1], shape[2]};
                        direction = {0.0, 4.0 * h[1], 0.0};
                        break;
                    case stTorus: {
                        // From the tube's centre line outward, at the primitive's angle
                        // around the tube (row 0 the inner equator, a quarter of the
                        // rows on the underside).
                        const double phi =
                            static_cast<double>(r) * 2.0 * std::numbers::pi / (height - 1);
                        const double ring = (inner[c] + outer[c]) / 2.0;
                        const double tube = (outer[c] - inner[c]) / 2.0;
                        origin = ScaleDbl3D(ringDirection[c], ring);
                        direction = AddDbl3D(ScaleDbl3D(ringDirection[c], -tube * std::cos(phi)),
                            {0.0, 0.0, -h[2] * std::sin(phi)});
                        shape = AddDbl3D(origin, direction);
                        tFar = std::numeric_limits<double>::infinity();
                        break;
                    }
                    case stAutoDetect:
                        break;
                    }
                    TDbl3D& out = grid[row][c];
                    if (!CastBeside(origin, direction, tFar, hair, out)) {
                        ++rowMisses[row];
                        out = AddDbl3D(shape, Centre);
                    }
                }
            });
        for (int m : rowMisses)
            misses += m;
    }

    const TScMeshPart& Part;
    std::string Problem;
    std::string UVProblem;
    TDbl3D Min{}, Max{}, Centre{}, Half{};
    std::optional<TUVIndex> UVIndex;
    std::unique_ptr<TRayScene> Rays;
};

TScMeshBaker::TScMeshBaker(const TScMeshPart& part) : FImpl(std::make_unique<TImpl>(part))
{
}

TScMeshBaker::~TScMeshBaker() = default;

const std::string& TScMeshBaker::UVProblem() const
{
    return FImpl->Problem.empty() ? FImpl->UVProblem : FImpl->Problem;
}

TBakeMethod TScMeshBaker::DefaultMethod() const
{
    return UVProblem().empty() ? TBakeMethod::ByUV : TBakeMethod::ByProjection;
}

TScBakeResult TScMeshBaker::Bake(const TScBakeOptions& options)
{
    TImpl& f = *FImpl;
    const auto faces = [](int n) { return n >= kBakeMinFaces && n <= kBakeMaxFaces; };
    if (!faces(options.Columns) || !faces(options.Rows))
        throw TScError("a baked grid has " + std::to_string(kBakeMinFaces) + " to " +
            std::to_string(kBakeMaxFaces) + " faces along each side, not " +
            std::to_string(options.Columns) + " x " + std::to_string(options.Rows));
    if (options.StitchType > stCylinder)
        throw TScError("a baked grid needs a stitching type (sphere, torus, plane or cylinder)");
    if (!(options.Scale > 0.0) || !std::isfinite(options.Scale))
        throw TScError("the scale of a bake must be a positive number");
    if (!f.Problem.empty())
        throw TScError(f.Problem);
    TScBakeResult result;
    result.StitchType = options.StitchType;
    result.Method = options.Method == TBakeMethod::Auto ? DefaultMethod() : options.Method;
    if (result.Method == TBakeMethod::ByUV && !f.UVProblem.empty())
        throw TScError("cannot bake by UV: " + f.UVProblem);

    const int width = options.Columns + 1;
    const int height = options.Rows + 1;
    TADbl3D grid;
    NewGrid(grid, width, height);
    if (result.Method == TBakeMethod::ByUV)
        f.BakeByUV(options.StitchType, grid, width, height, result.Misses);
    else
        f.BakeByProjection(options.StitchType, grid, width, height, result.Misses);

    // The bounding box onto the sculpt range, axis by axis: the object's position
    // and size then put every point back where it was.
    for (auto& row : grid)
        for (TDbl3D& p : row)
            for (std::size_t a = 0; a < 3; ++a) {
                const double ext = f.Max[a] - f.Min[a];
                p[a] = ext > 0.0 ? (p[a] - f.Min[a]) / ext * kSculptSpan + kSculptMin : kSculptMid;
            }
    // The prim clamps what rounding pushed past the range and closes the seams.
    TScPrim prim("", grid, options.StitchType);
    result.Grid = std::move(prim.Grid);
    for (std::size_t a = 0; a < 3; ++a) {
        result.Position[a] = f.Centre[a] * options.Scale;
        result.Size[a] = (f.Max[a] - f.Min[a]) * options.Scale;
    }
    return result;
}

TScBakeResult BakeMeshPart(const TScMeshPart& part, const TScBakeOptions& options)
{
    TScMeshBaker baker(part);
    return baker.Bake(options);
}

const char* BakeMethodName(TBakeMethod method)
{
    switch (method) {
    case TBakeMethod::ByUV:
        return "by UV";
    case TBakeMethod::ByProjection:
        return "by projection";
    case TBakeMethod::Auto:
        break;
    }
    return "automatic";
}
