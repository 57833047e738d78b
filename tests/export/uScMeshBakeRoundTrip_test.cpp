// An object written by the COLLADA export and baked back by UV at its own grid
// size gives its own grid again: the export lays the texture coordinates out as
// the grid (u = column / (W-1), v = row / (H-1)), and the bake reads them so.
#include "export/uScCollada.h"

#include "core/uSettings.h"
#include "project/uScObjects.h"
#include "sculptfiles/uScFileIO.h"
#include "sculptfiles/uScMeshBake.h"
#include "sculptfiles/uScMeshImport.h"
#include "sculptfiles/uScPrimitives.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Each axis of the grid stretched over the whole sculpt range.
TADbl3D ScaledToBox(TADbl3D grid)
{
    // Tracks the smallest and largest value on each axis over every point, starting from the first
    // point, so the grid needs at least one point. An axis whose largest and smallest values are
    // equal would divide by zero below.
    TDbl3D lo = grid[0][0], hi = grid[0][0];
    for (const auto& row : grid)
        for (const TDbl3D& p : row)
            for (std::size_t a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], p[a]);
                hi[a] = std::max(hi[a], p[a]);
            }
    for (auto& row : grid)
        for (TDbl3D& p : row)
            for (std::size_t a = 0; a < 3; ++a)
                p[a] = (p[a] - lo[a]) / (hi[a] - lo[a]) * kSculptSpan + kSculptMin;
    return grid;
}

// A primitive with bumps on every axis, so that no axis is flat and no two rows
// are alike.
TADbl3D BumpyPrimitive(TStitchType type, int columns, int rows)
{
    TADbl3D grid;
    MakePrimitive(std::to_string(columns) + "x" + std::to_string(rows), type, grid);
    // Indexes up to rows and columns inclusive, so it expects MakePrimitive to give (rows + 1) by
    // (columns + 1) points. For 32x32 that is 33 by 33.
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= columns; ++c) {
            TDbl3D& p = grid[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            // a runs once around, from 0 to 2π across the columns, and b runs from 0 to 3 down the
            // rows. Each point is shrunk to 0.8 and moved by at most 0.1 on each axis.
            const double a = 6.283185307179586 * c / columns, b = 3.0 * r / rows;
            p = {0.8 * p[0] + 0.1 * std::sin(2 * a + b), 0.8 * p[1] + 0.1 * std::cos(a - b),
                0.8 * p[2] + 0.1 * std::sin(3 * a) * std::cos(b)};
        }
    return grid;
}

TEST(MeshBakeRoundTrip, ExportedObjectsBakeBackByUVWithinAColourStep)
{
    struct TCase {
        TStitchType Type;
        int Columns, Rows;
    };
    const TCase cases[] = {
        {stSphere, 32, 32},
        {stTorus, 32, 32},
        {stPlane, 32, 32},
        {stCylinder, 32, 32},
        {stTorus, 64, 16},
        {stSphere, 16, 64},
        {stPlane, 8, 128},
    };
    QTemporaryDir dir;
    // Copies the global Settings so that they can be put back once all cases have run.
    const TSettings saved = Settings;
    for (const TCase& c : cases) {
        const std::string name = std::string(StitchTypeMixedName(c.Type)) +
            std::to_string(c.Columns) + "x" + std::to_string(c.Rows);
        SCOPED_TRACE(name);
        TScPrims prims;
        TScObjects project(prims, false);
        prims.AddLoaded(name + ".tga", c.Type, BumpyPrimitive(c.Type, c.Columns, c.Rows));
        TScPrim* prim = prims.FindByName(name + ".tga");
        ASSERT_NE(prim, nullptr);
        // The position and scale move and stretch the exported mesh. ScaledToBox undoes both
        // before the comparison, so the bake need not invert them.
        TScObject* obj = project.AddObject(name, prim->FileName, prim, c.Type);
        obj->Position = {0.3, -1.2, 2.0};
        obj->SetScale({1.5, 0.8, 2.0});
        obj->Recompute();

        TColladaOptions options;
        // No mesh optimisation, so no quads are merged. With LOD and physics also off, the file
        // should read back as the single mesh part asserted below.
        options.OptimizeMesh = TOptimizeMesh::None;
        options.SaveLOD = false;
        options.SavePhysics = false;
        options.OverWrite = true;
        const std::string file =
            QDir(dir.path()).filePath(QString::fromStdString(name + ".dae")).toStdString();
        const TScWriteResult written = ExportCollada(project, file, options);
        ASSERT_TRUE(written.Ok()) << written.Error;

        std::vector<TScMeshPart> parts;
        const TScReadResult read = ReadMeshFile(file, parts);
        ASSERT_TRUE(read.Read) << read.Reason;
        ASSERT_EQ(parts.size(), 1u);
        TScMeshBaker baker(parts[0]);
        EXPECT_EQ(baker.UVProblem(), "");
        TScBakeOptions bake;
        // Bakes at the primitive's own stitch type and grid size, which is what the round trip
        // needs for u and v to land back on grid points.
        bake.StitchType = c.Type;
        bake.Columns = c.Columns;
        bake.Rows = c.Rows;
        const TScBakeResult baked = baker.Bake(bake);
        EXPECT_EQ(baked.Method, TBakeMethod::ByUV);

        const TADbl3D expected = ScaledToBox(prim->Grid);
        const TADbl3D got = ScaledToBox(baked.Grid);
        ASSERT_EQ(got.size(), expected.size());
        int worst = 0;
        for (std::size_t r = 0; r < got.size(); ++r) {
            ASSERT_EQ(got[r].size(), expected[r].size());
            // Compares in colour bytes through CoordToByte. A worst difference of 1 allows one
            // step of rounding on any axis of any point.
            for (std::size_t col = 0; col < got[r].size(); ++col)
                for (std::size_t a = 0; a < 3; ++a)
                    worst = std::max(worst,
                        std::abs(CoordToByte(got[r][col][a]) - CoordToByte(expected[r][col][a])));
        }
        EXPECT_LE(worst, 1);
    }
    Settings = saved;
}

} // namespace
