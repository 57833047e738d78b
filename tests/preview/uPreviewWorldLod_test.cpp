// The preview's world level-of-detail view: the meshes the viewer builds from the
// maps the objects would be saved as.
#include "PreviewTestUtil.h"

#include "preview/uPreviewWorldLod.h"
#include "sculptfiles/uScFileIO.h"
#include "sculptfiles/uScPrimitives.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using PreviewWorldLod = TPreviewTest;

// Builds a generated primitive grid from a size text and stitch type through MakePrimitive and
// returns it by value, so a test can pass one grid to Add and still check against it.
TADbl3D Primitive(const std::string& size, TStitchType type)
{
    TADbl3D grid;
    MakePrimitive(size, type, grid);
    return grid;
}

TEST_F(PreviewWorldLod, EachLevelShowsThePointsTheViewerSamples)
{
    Settings.TgaSize = 64;
    Add("ball", Primitive("32x32", stSphere), stSphere);
    Add("band", Primitive("64x16", stCylinder), stCylinder);
    struct TCase {
        std::optional<TWorldLod> Lod;
        int Columns[2];
        int Rows[2];
        const char* Text[2];
    };
    // A case with no level is the editor view, where every grid point is a vertex: the 32x32
    // sphere gives 33 × 33 and the 64x16 cylinder gives 65 × 17, and no grid text is checked. Each
    // listed level thins both forms, High keeps the full counts, and the 64-wide band keeps more
    // columns than the sphere at every level.
    const std::vector<TCase> cases = {
        {std::nullopt, {33, 65}, {33, 17}, {"", ""}},
        {TWorldLod::Lowest, {7, 10}, {7, 5},
            {"7 \u00d7 7 of 33 \u00d7 33", "10 \u00d7 5 of 65 \u00d7 17"}},
        {TWorldLod::Low, {9, 17}, {9, 5},
            {"9 \u00d7 9 of 33 \u00d7 33", "17 \u00d7 5 of 65 \u00d7 17"}},
        {TWorldLod::High, {33, 65}, {33, 17},
            {"33 \u00d7 33 of 33 \u00d7 33", "65 \u00d7 17 of 65 \u00d7 17"}},
    };
    Settings.ViewLevel = 1;
    TPreviewScene scene;
    // One scene is reused across all cases, so each RebuildPreview has to replace the meshes the
    // previous level left behind.
    for (const TCase& tc : cases) {
        SCOPED_TRACE(tc.Lod ? WorldLodName(*tc.Lod) : "Editor");
        scene.WorldLod = tc.Lod;
        scene.RebuildPreview(FProject);
        for (int k = 0; k < 2; ++k) {
            const TPreviewMesh& mesh = scene.Form(k);
            EXPECT_EQ(mesh.VertexColumns, tc.Columns[k]);
            EXPECT_EQ(mesh.VertexRows, tc.Rows[k]);
            // Vertices are stored row by row, Columns × Rows of them; the lowest band, for
            // example, holds 10 × 5 = 50.
            EXPECT_EQ(mesh.Vertices.size(), static_cast<std::size_t>(tc.Columns[k] * tc.Rows[k]));
            // Each grid cell contributes six entries, two triangles of three corners, so the
            // lowest sphere of 7 × 7 gives 6 · 6 · 6 = 216.
            EXPECT_EQ(mesh.Triangles().size(),
                static_cast<std::size_t>((tc.Columns[k] - 1) * (tc.Rows[k] - 1) * 6));
            if (tc.Lod) {
                // The grid text gives the sampled count against the full count, with the
                // multiplication sign written as U+00D7.
                EXPECT_EQ(WorldLodGridText(FProject[k].Prim(), *tc.Lod, 2), tc.Text[k]);
            }
        }
    }
}

// The map holds channel bytes, so the world sees each coordinate in 1/128 steps.
float Quantised(double v)
{
    return static_cast<float>(ByteToCoord(CoordToByte(v)));
}

TEST_F(PreviewWorldLod, LowestSphereClosesItsPolesAndKeepsTheSampledVertices)
{
    const TADbl3D grid = Primitive("32x32", stSphere);
    Add("ball", grid, stSphere);
    TPreviewScene scene;
    scene.WorldLod = TWorldLod::Lowest;
    scene.RebuildPreview(FProject);
    const TPreviewMesh& mesh = scene.Form(0);
    ASSERT_EQ(mesh.VertexColumns, 7);
    ASSERT_EQ(mesh.VertexRows, 7);
    // Looks up the vertex at row r and column c in the row-major array, which is 7 columns wide.
    const auto at = [&mesh](int r, int c) {
        return mesh.Vertices[static_cast<std::size_t>(r * 7 + c)];
    };
    // Every column of the first and last vertex rows takes the Z of one pole point of the grid, so
    // each pole closes into a single point.
    for (int c = 0; c < 7; ++c) {
        // Vertex row 0 is the top (grid row 32), row 6 the bottom pole.
        EXPECT_FLOAT_EQ(at(0, c).Z, Quantised(grid[32][16][2]));
        EXPECT_FLOAT_EQ(at(6, c).Z, Quantised(grid[0][16][2]));
    }
    // Column 1 samples pixel 10, inside vertex 5's square; the middle row is y 32,
    // the block of grid row 16.
    EXPECT_FLOAT_EQ(at(3, 1).X, Quantised(grid[16][5][0]));
    EXPECT_FLOAT_EQ(at(3, 1).Y, Quantised(grid[16][5][1]));
    // U advances in sixths over the six column spans, so column 1 sits at 1/6; row 3 of rows 0 to
    // 6 sits at V 0.5.
    EXPECT_FLOAT_EQ(at(3, 1).U, 1.0f / 6.0f);
    EXPECT_FLOAT_EQ(at(3, 1).V, 0.5f);
    // The seam column wraps to pixel 0.
    EXPECT_FLOAT_EQ(at(3, 6).X, at(3, 0).X);
}

TEST_F(PreviewWorldLod, SwitchingTheLevelGivesNewGeometry)
{
    Add("ball", Primitive("32x32", stSphere), stSphere);
    TPreviewScene scene;
    scene.RebuildPreview(FProject);
    // A changed GeometryVersion tells a user of the mesh that its geometry was rebuilt, so the
    // value from before the switch is kept to compare.
    const std::uint64_t before = scene.Form(0).GeometryVersion;
    scene.WorldLod = TWorldLod::Medium;
    // The level is switched by requesting a mesh update and then processing it. Processing has to
    // report that it did work.
    scene.RequestPreviewUpdate(TPreviewUpdate::Meshes);
    ASSERT_TRUE(scene.ProcessPreviewUpdate(FProject));
    EXPECT_NE(scene.Form(0).GeometryVersion, before);
    // Medium gives the 32x32 sphere 17 columns, between Low's 9 and High's 33.
    EXPECT_EQ(scene.Form(0).VertexColumns, 17);
}

} // namespace
