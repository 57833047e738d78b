/*
 * Checks baking a triangle mesh part into a sculpt grid of (Rows+1) by (Columns+1) points inside
 * the sculpt range. Baking works either by casting rays at the mesh (ByProjection) or by taking
 * the surface point for each texture coordinate (ByUV). Local helpers map the grid back to world
 * space through the result's Position and Size, and meshtest utilities measure distances, so the
 * baked surface can be compared with the mesh both ways. Cases cover how Auto picks a method,
 * seams closed per stitching type, rays that meet nothing, holes in UV space, zero-area triangles,
 * and inputs that must throw TScError. The last case checks that a reused TScMeshBaker matches a
 * fresh BakeMeshPart.
 */
#include "sculptfiles/uScMeshBake.h"

#include "MeshTestUtil.h"
#include "core/uScError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace meshtest;

// The grid's points where the object the bake describes puts them (the mapping of
// a scene object: the sculpt range onto -Size/2 .. Size/2 around Position), at
// scale 1.
TADbl3D WorldGrid(const TScBakeResult& r)
{
    TADbl3D world = r.Grid;
    for (auto& row : world)
        for (TDbl3D& p : row)
            for (std::size_t a = 0; a < 3; ++a) {
                // n maps the sculpt range onto -1 .. 1; a coordinate at kSculptMax gives n = 1 and
                // lands at Position + Size/2, and kSculptMin lands at Position - Size/2.
                const double n = (p[a] - kSculptMin) * 2.0 / kSculptSpan - 1.0;
                p[a] = r.Position[a] + n * r.Size[a] / 2.0;
            }
    return world;
}

// Length of the diagonal of the part's axis-aligned bounding box, used to scale tolerances to the
// mesh's size.
double BoxDiagonal(const TScMeshPart& part)
{
    // Starts from the first position, so the part must have at least one vertex.
    TDbl3D lo = part.Positions[0], hi = part.Positions[0];
    for (const TDbl3D& p : part.Positions)
        for (std::size_t a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], p[a]);
            hi[a] = std::max(hi[a], p[a]);
        }
    return LengthDbl3D(SubDbl3D(hi, lo));
}

void ExpectInSculptRange(const TADbl3D& grid)
{
    for (const auto& row : grid)
        for (const TDbl3D& p : row)
            for (double v : p)
                ASSERT_TRUE(v >= kSculptMin && v <= kSculptMax) << v;
}

TScBakeOptions Options(TStitchType type, int columns, int rows, TBakeMethod method)
{
    // Only the four given fields are set; others such as Scale keep their defaults.
    TScBakeOptions o;
    o.StitchType = type;
    o.Columns = columns;
    o.Rows = rows;
    o.Method = method;
    return o;
}

struct TShapeCase {
    const char* Name;
    std::function<TScMeshPart()> Make;
    TStitchType Type;
};

// Shrink-wrap: every grid point lies on the mesh, and every mesh vertex lies
// near the baked surface (the grid's cells cut the cube's corners and the
// sphere's facets a little).
TEST(MeshBake, ProjectionPutsTheGridOnTheSurfaceAndTheSurfaceNearTheGrid)
{
    // Shapes of different sizes and centres, some with texture coordinates; each is baked by
    // projection with the stitching type that fits its topology.
    const TShapeCase cases[] = {
        {"sphere",
            [] {
                return Sphere(1.5, {0.3, -2.0, 1.0}, false);
            },
            stSphere},
        {"sphere with UV",
            [] {
                return Sphere(0.2, {0.0, 0.0, 0.0}, true);
            },
            stSphere},
        {"cube",
            [] {
                return Cube(2.0, {5.0, 5.0, 5.0}, false);
            },
            stSphere},
        {"cube with UV",
            [] {
                return Cube(0.5, {0.0, 1.0, 0.0}, true);
            },
            stSphere},
        {"torus",
            [] {
                return Torus(2.0, 0.7, {0.0, 0.0, -3.0}, false);
            },
            stTorus},
        {"torus with UV",
            [] {
                return Torus(1.0, 0.25, {1.0, 1.0, 1.0}, true);
            },
            stTorus},
        {"thin torus",
            [] {
                return Torus(3.0, 0.5, {0.0, 0.0, 0.0}, false, 64, 16);
            },
            stTorus},
        {"cylinder", [] { return Cylinder(1.0, 3.0, false); }, stCylinder},
        {"height field", [] { return HeightField(false); }, stPlane},
    };
    for (const TShapeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TScMeshPart mesh = c.Make();
        const TScBakeResult r =
            BakeMeshPart(mesh, Options(c.Type, 32, 32, TBakeMethod::ByProjection));
        EXPECT_EQ(r.Method, TBakeMethod::ByProjection);
        EXPECT_EQ(r.StitchType, c.Type);
        EXPECT_EQ(r.Misses, 0);
        // 32 faces each way give 33 points each way: one more point than faces along each side.
        ASSERT_EQ(r.Grid.size(), 33u);
        ASSERT_EQ(r.Grid[0].size(), 33u);
        ExpectInSculptRange(r.Grid);
        const double diagonal = BoxDiagonal(mesh);
        const TADbl3D world = WorldGrid(r);
        double worst = 0.0;
        for (const auto& row : world)
            for (const TDbl3D& p : row)
                worst = std::max(worst, MeshDistance(p, mesh.Positions, mesh.Triangles));
        // Every grid point must lie within 1% of the diagonal from the mesh, i.e. on the surface.
        EXPECT_LE(worst, 0.01 * diagonal);
        std::vector<TDbl3D> gridPoints;
        std::vector<std::array<std::int32_t, 3>> gridTriangles;
        // The grid is turned into triangles so the reverse distance, from each mesh vertex to the
        // baked surface, can be measured; the looser 5% allows for corners and facets the cells
        // cut off.
        GridTriangles(world, gridPoints, gridTriangles);
        worst = 0.0;
        for (const TDbl3D& v : mesh.Positions)
            worst = std::max(worst, MeshDistance(v, gridPoints, gridTriangles));
        EXPECT_LE(worst, 0.05 * diagonal);
    }
}

TEST(MeshBake, ObjectStandsWhereTheMeshStood)
{
    TScBakeOptions o = Options(stSphere, 16, 16, TBakeMethod::ByProjection);
    // Scale 0.5 on a size-2 cube at (1, 2, 3) should give Position (0.5, 1, 1.5) and Size 1 on
    // each axis, which is what 0.5 * (a + 1) and 1.0 check.
    o.Scale = 0.5;
    const TScBakeResult r = BakeMeshPart(Cube(2.0, {1.0, 2.0, 3.0}, false), o);
    for (std::size_t a = 0; a < 3; ++a) {
        EXPECT_DOUBLE_EQ(r.Position[a], 0.5 * (a + 1.0));
        EXPECT_DOUBLE_EQ(r.Size[a], 1.0);
    }
    // Rays reach all six faces, so every axis spans the whole sculpt range.
    TDbl3D lo{1, 1, 1}, hi{-1, -1, -1};
    for (const auto& row : r.Grid)
        for (const TDbl3D& p : row)
            for (std::size_t a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], p[a]);
                hi[a] = std::max(hi[a], p[a]);
            }
    for (std::size_t a = 0; a < 3; ++a) {
        EXPECT_NEAR(lo[a], kSculptMin, 1e-12);
        EXPECT_NEAR(hi[a], kSculptMax, 1e-12);
    }
}

TEST(MeshBake, AFlatMeshLiesInTheMiddleOfTheRangeAlongItsFlatAxis)
{
    // The X Z square at y = 4, seen from the front.
    const TScMeshPart square = GridMesh("Square", 4, 4, false, [](double u, double v) {
        return TDbl3D{u, 4.0, v};
    });
    const TScBakeResult r = BakeMeshPart(square, Options(stPlane, 8, 8, TBakeMethod::ByProjection));
    EXPECT_EQ(r.Misses, 0);
    // Along y the square has no extent, so Size is 0 and Position keeps y = 4; all grid points
    // take the middle of the range there, while x follows the column and z the row evenly.
    EXPECT_EQ(r.Size[1], 0.0);
    EXPECT_EQ(r.Position[1], 4.0);
    for (int row = 0; row <= 8; ++row)
        for (int col = 0; col <= 8; ++col) {
            const TDbl3D& p = r.Grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
            EXPECT_DOUBLE_EQ(p[1], (kSculptMin + kSculptMax) / 2.0);
            EXPECT_NEAR(p[0], kSculptMin + col / 8.0 * kSculptSpan, 1e-4);
            EXPECT_NEAR(p[2], kSculptMin + row / 8.0 * kSculptSpan, 1e-4);
        }
}

TEST(MeshBake, RaysThatMeetNothingTakeTheBoundingShape)
{
    // A bowl: the rays from above pass its rim and reach the box's centre unhit.
    const TScMeshPart bowl = GridMesh("Bowl", 32, 8, false, [](double u, double v) {
        // b runs from 0 to pi/2, so z = -cos b goes from -1 at the bottom to 0 at the rim: a half
        // sphere open at the top.
        const double a = kTwoPi * u, b = std::numbers::pi / 2.0 * v;
        return TDbl3D{std::sin(b) * std::cos(a), std::sin(b) * std::sin(a), -std::cos(b)};
    });
    const TScBakeResult r =
        BakeMeshPart(bowl, Options(stSphere, 16, 16, TBakeMethod::ByProjection));
    EXPECT_GT(r.Misses, 0);
    // Some rays miss but not all 17 by 17 points; missed points still stay inside the sculpt
    // range.
    EXPECT_LT(r.Misses, 17 * 17);
    ExpectInSculptRange(r.Grid);
    // The top pole's ray met nothing: it takes the top of the bounding shape.
    EXPECT_NEAR(r.Grid[16][0][2], kSculptMax, 1e-4);
}

// By UV, grid point (r, c) is the surface point at (c / (W-1), r / (H-1)); where
// those are vertex coordinates of the mesh, it is that vertex.
TEST(MeshBake, ByUVTakesTheSurfacePointOfEachTextureCoordinate)
{
    struct TCase {
        const char* Name;
        TScMeshPart Mesh;
        TStitchType Type;
        // Step is how many mesh cells one grid cell spans along each axis, since each mesh is
        // built Step times finer than the grid.
        int Columns, Rows, Step;
    };
    const TCase cases[] = {
        {"sphere", Sphere(1.0, {0.0, 0.0, 0.0}, true, 48, 24), stSphere, 24, 12, 2},
        {"torus", Torus(1.0, 0.3, {2.0, 0.0, 0.0}, true, 32, 16), stTorus, 32, 16, 1},
        {"height field", HeightField(true, 32, 32), stPlane, 16, 16, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TScBakeResult r =
            BakeMeshPart(c.Mesh, Options(c.Type, c.Columns, c.Rows, TBakeMethod::Auto));
        // These meshes have usable texture coordinates, so Auto chooses ByUV.
        EXPECT_EQ(r.Method, TBakeMethod::ByUV);
        const TADbl3D world = WorldGrid(r);
        // Assuming GridMesh stores meshColumns + 1 vertices per row, grid point (row, col) is
        // vertex row*Step*(meshColumns+1) + col*Step; e.g. for the sphere, 24 * 2 = 48 and point
        // (1, 1) is vertex 2*49 + 2 = 100.
        const int meshColumns = c.Columns * c.Step;
        for (int row = 0; row <= c.Rows; ++row)
            for (int col = 0; col <= c.Columns; ++col) {
                const TDbl3D& expected = c.Mesh.Positions[static_cast<std::size_t>(
                    row * c.Step * (meshColumns + 1) + col * c.Step)];
                const TDbl3D& got =
                    world[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
                for (std::size_t a = 0; a < 3; ++a)
                    ASSERT_NEAR(got[a], expected[a], 1e-9) << row << " " << col;
            }
    }
}

TEST(MeshBake, ByUVTakesTheNearestTriangleForAPointInAHole)
{
    TScMeshPart plane = GridMesh("Plane", 8, 8, true, [](double u, double v) {
        return TDbl3D{u, 0.0, v};
    });
    // Cell (3, 3) of the eight by eight: triangles 2 * (3 * 8 + 3) and the next.
    plane.Triangles.erase(plane.Triangles.begin() + 54, plane.Triangles.begin() + 56);
    const TScBakeResult r = BakeMeshPart(plane, Options(stPlane, 16, 16, TBakeMethod::ByUV));
    // Only the point at the hole's middle lies in no triangle.
    EXPECT_EQ(r.Misses, 1);
    const TDbl3D hole = WorldGrid(r)[7][7];
    // The point taken lies on the mesh, inside the removed cell's square, and exactly on its
    // border, half a cell from the middle.
    EXPECT_NEAR(MeshDistance(hole, plane.Positions, plane.Triangles), 0.0, 1e-12);
    EXPECT_NEAR(hole[0], 3.5 / 8.0, 0.5 / 8.0 + 1e-12);
    EXPECT_NEAR(hole[2], 3.5 / 8.0, 0.5 / 8.0 + 1e-12);
    EXPECT_NEAR(
        std::max(std::abs(hole[0] - 3.5 / 8.0), std::abs(hole[2] - 3.5 / 8.0)), 0.5 / 8.0, 1e-12);
}

TEST(MeshBake, SeamsAreClosedByTheStitchingType)
{
    const TScMeshPart sphere = Sphere(1.0, {0.0, 0.0, 0.0}, false);
    for (const TStitchType type : {stSphere, stTorus, stCylinder}) {
        SCOPED_TRACE(StitchTypeUpperName(type));
        const TScBakeResult r =
            BakeMeshPart(sphere, Options(type, 8, 8, TBakeMethod::ByProjection));
        // Every stitching type closes columns: each row's first and last points are equal.
        for (const auto& row : r.Grid) {
            EXPECT_EQ(row.front(), row.back());
        }
        if (type == stSphere) {
            // A sphere also collapses the first and last rows to single points, its poles.
            for (const TDbl3D& p : r.Grid.front())
                EXPECT_EQ(p, r.Grid.front().front());
            for (const TDbl3D& p : r.Grid.back())
                EXPECT_EQ(p, r.Grid.back().front());
        }
        if (type == stTorus) {
            // A torus also closes rows: the first and last rows are identical.
            EXPECT_EQ(r.Grid.front(), r.Grid.back());
        }
    }
}

TEST(MeshBake, TheDefaultWayIsByUVOnlyWhenTheTextureCoordinatesCoverTheSquare)
{
    struct TCase {
        const char* Name;
        std::function<void(TScMeshPart&)> Change;
        // Text expected inside UVProblem; find with an empty string matches at 0, so for usable
        // cases the emptiness check below does the work.
        const char* Problem; // "" when usable
    };
    const TCase cases[] = {
        {"lattice", [](TScMeshPart&) {}, ""},
        {"seam overshoot within tolerance",
            [](TScMeshPart& p) {
                for (auto& t : p.TexCoords)
                    t[0] = t[0] * 1.0008 - 0.0004;
            },
            ""},
        {"none", [](TScMeshPart& p) { p.TexCoords.clear(); }, "no texture coordinates"},
        {"fewer than positions", [](TScMeshPart& p) { p.TexCoords.pop_back(); },
            "no texture coordinates"},
        {"outside", [](TScMeshPart& p) { p.TexCoords[5][1] = 1.5; }, "outside 0 .. 1"},
        {"negative", [](TScMeshPart& p) { p.TexCoords[5][0] = -0.01; }, "outside 0 .. 1"},
        {"NaN", [](TScMeshPart& p) { p.TexCoords[5][0] = std::nan(""); }, "outside 0 .. 1"},
        {"all equal",
            [](TScMeshPart& p) {
                for (auto& t : p.TexCoords)
                    t = {0.25, 0.25};
            },
            "all equal"},
        {"a quarter of the square",
            [](TScMeshPart& p) {
                for (auto& t : p.TexCoords)
                    t = {t[0] / 2.0, t[1] / 2.0};
            },
            "do not cover"},
        {"a thin line across",
            [](TScMeshPart& p) {
                for (auto& t : p.TexCoords)
                    t[1] = t[0] * 0.999 + t[1] * 0.001;
            },
            "do not cover"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TScMeshPart plane = GridMesh("Plane", 6, 6, true, [](double u, double v) {
            return TDbl3D{u, v, u * v};
        });
        c.Change(plane);
        TScMeshBaker baker(plane);
        EXPECT_NE(baker.UVProblem().find(c.Problem), std::string::npos) << baker.UVProblem();
        EXPECT_EQ(baker.UVProblem().empty(), std::string(c.Problem).empty());
        // A non-empty problem means Auto falls back to projection.
        const TBakeMethod expected = *c.Problem ? TBakeMethod::ByProjection : TBakeMethod::ByUV;
        EXPECT_EQ(baker.DefaultMethod(), expected);
        EXPECT_EQ(baker.Bake(Options(stPlane, 8, 8, TBakeMethod::Auto)).Method, expected);
        if (*c.Problem) {
            // Forcing ByUV on a mesh with a problem must throw TScError, and its message must
            // carry the same problem text.
            try {
                baker.Bake(Options(stPlane, 8, 8, TBakeMethod::ByUV));
                ADD_FAILURE() << "no error";
            } catch (const TScError& e) {
                EXPECT_NE(std::string(e.what()).find(c.Problem), std::string::npos) << e.what();
            }
        }
    }
}

TEST(MeshBake, MeshesWithoutSurfaceAndOptionsOutOfRangeAreErrors)
{
    const TScMeshPart good = Sphere(1.0, {0.0, 0.0, 0.0}, true, 12, 6);
    struct TCase {
        const char* Name;
        std::function<void(TScMeshPart&, TScBakeOptions&)> Change;
        const char* Error;
    };
    // A mesh with only zero-area triangles is rejected, as are bad indices (too large or
    // negative), non-finite or absurdly large coordinates, face counts outside 4 .. 256, a
    // stitching type left on auto-detect, and a scale that is zero or not finite.
    const TCase cases[] = {
        {"no triangles", [](TScMeshPart& p, TScBakeOptions&) { p.Triangles.clear(); },
            "no triangles"},
        {"no vertices",
            [](TScMeshPart& p, TScBakeOptions&) {
                p.Positions.clear();
                p.TexCoords.clear();
            },
            "does not have"},
        {"degenerate only",
            [](TScMeshPart& p, TScBakeOptions&) {
                for (auto& t : p.Triangles)
                    t = {t[0], t[0], t[1]};
            },
            "zero area"},
        {"collinear only",
            [](TScMeshPart& p, TScBakeOptions&) {
                p.Positions = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}};
                p.TexCoords = {{0, 0}, {1, 0}, {0, 1}};
                p.Triangles = {{0, 1, 2}, {2, 1, 0}};
            },
            "zero area"},
        {"index out of range", [](TScMeshPart& p, TScBakeOptions&) { p.Triangles[3][1] = 100000; },
            "does not have"},
        {"negative index", [](TScMeshPart& p, TScBakeOptions&) { p.Triangles[3][1] = -1; },
            "does not have"},
        {"NaN coordinate",
            [](TScMeshPart& p, TScBakeOptions&) { p.Positions[20][2] = std::nan(""); },
            "no finite number"},
        {"infinite coordinate",
            [](TScMeshPart& p, TScBakeOptions&) {
                p.Positions[20][0] = std::numeric_limits<double>::infinity();
            },
            "no finite number"},
        {"absurd coordinate", [](TScMeshPart& p, TScBakeOptions&) { p.Positions[20][1] = 1e300; },
            "no finite number"},
        {"three faces", [](TScMeshPart&, TScBakeOptions& o) { o.Columns = 3; }, "4 to 256 faces"},
        {"257 faces", [](TScMeshPart&, TScBakeOptions& o) { o.Rows = 257; }, "4 to 256 faces"},
        {"auto detect", [](TScMeshPart&, TScBakeOptions& o) { o.StitchType = stAutoDetect; },
            "stitching type"},
        {"scale 0", [](TScMeshPart&, TScBakeOptions& o) { o.Scale = 0.0; }, "scale"},
        {"scale NaN", [](TScMeshPart&, TScBakeOptions& o) { o.Scale = std::nan(""); }, "scale"},
        {"scale infinite",
            [](TScMeshPart&, TScBakeOptions& o) {
                o.Scale = std::numeric_limits<double>::infinity();
            },
            "scale"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts from a fresh copy of the good sphere and default options.
        TScMeshPart part = good;
        TScBakeOptions options = Options(stSphere, 8, 8, TBakeMethod::Auto);
        c.Change(part, options);
        // Both Auto and ByProjection must raise the error, so validation does not depend on the
        // method chosen.
        for (const TBakeMethod method : {TBakeMethod::Auto, TBakeMethod::ByProjection}) {
            options.Method = method;
            try {
                BakeMeshPart(part, options);
                ADD_FAILURE() << "no error";
            } catch (const TScError& e) {
                EXPECT_NE(std::string(e.what()).find(c.Error), std::string::npos) << e.what();
            }
        }
    }
}

TEST(MeshBake, DegenerateTrianglesAmongGoodOnesChangeNothing)
{
    TScMeshPart sphere = Sphere(1.0, {0.0, 0.0, 0.0}, true, 24, 12);
    const TScMeshPart clean = sphere;
    // A sliver and a triangle collapsed to a point, laid over the whole square
    // in texture space.
    sphere.Positions.push_back({0.0, 0.0, 0.0});
    sphere.TexCoords.push_back({0.5, 0.5});
    const auto last = static_cast<std::int32_t>(sphere.Positions.size() - 1);
    sphere.Triangles.push_back({last, last, last});
    sphere.Triangles.push_back({0, last, 0});
    for (const TBakeMethod method : {TBakeMethod::ByUV, TBakeMethod::ByProjection}) {
        SCOPED_TRACE(BakeMethodName(method));
        const TScBakeOptions o = Options(stSphere, 16, 16, method);
        // Both methods must give exactly the clean mesh's grid, so zero-area triangles affect
        // neither ray hits nor UV lookups.
        EXPECT_TRUE(SameGrid(BakeMeshPart(sphere, o).Grid, BakeMeshPart(clean, o).Grid));
    }
}

// A dialog's preview bakes one part again and again with other options; each bake
// must be what a fresh bake gives.
TEST(MeshBake, ABakerGivesWhatAFreshBakeGives)
{
    const TScMeshPart torus = Torus(1.0, 0.4, {0.0, 0.0, 0.0}, true);
    TScMeshBaker baker(torus);
    // Varies stitching type, sizes up to 256 and all three methods on one baker, so state kept
    // between bakes would show up as a difference.
    const TScBakeOptions options[] = {
        Options(stTorus, 8, 8, TBakeMethod::ByProjection),
        Options(stTorus, 32, 32, TBakeMethod::ByUV),
        Options(stSphere, 16, 64, TBakeMethod::ByProjection),
        Options(stPlane, 4, 256, TBakeMethod::ByUV),
        Options(stCylinder, 64, 16, TBakeMethod::Auto),
    };
    for (const TScBakeOptions& o : options) {
        SCOPED_TRACE(std::to_string(o.Columns) + "x" + std::to_string(o.Rows));
        const TScBakeResult a = baker.Bake(o);
        const TScBakeResult b = BakeMeshPart(torus, o);
        EXPECT_TRUE(SameGrid(a.Grid, b.Grid));
        EXPECT_EQ(a.Misses, b.Misses);
        EXPECT_EQ(a.Method, b.Method);
        ExpectInSculptRange(a.Grid);
        // The outer index counts rows and the inner counts columns, each one more than the faces
        // asked for.
        EXPECT_EQ(a.Grid.size(), static_cast<std::size_t>(o.Rows + 1));
        EXPECT_EQ(a.Grid[0].size(), static_cast<std::size_t>(o.Columns + 1));
    }
}

} // namespace
