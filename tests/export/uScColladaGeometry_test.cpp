/*
 * Tests the COLLADA export in four groups. The first is how one geometry collects triangle sets
 * from several grids, with each later grid's indices placed after the earlier grids' values. The
 * second is how level-of-detail reduction sizes and samples a grid. The third is that number text
 * keeps a decimal point under a decimal-comma locale. The last is that whole written documents
 * pass the schema check and read back through assimp with matching counts. Grids come from the
 * shared helpers and go through TScMeshBuilder or AddSculptMesh. The results are then checked as
 * builder and geometry strings or as a saved document.
 */
#include "export/uScCollada.h"

#include "ExportTestGrids.h"
#include "ExportTestTools.h"
#include "core/uFileUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

using namespace exporttest;

namespace {

// ---------------------------------------------------------------------------
// Geometries of several grids

TEST(ColladaGeometry, LaterGridsCountTheEarlierOnes)
{
    TScMeshBuilder b;
    TColladaGeometry geo;
    // A flat 5x4 plane: KeepUVMap gives 2 triangles, 4 positions and 1 normal, while None gives
    // 4*3 quads * 2 = 24 triangles and 20 positions.
    const TADbl3D plane = PlaneGrid(Even(5, 0, 1), Even(4, 0, 1));
    AddSculptMesh(b, geo, plane, 5, 4, stPlane, "material-0", 75, TOptimizeMesh::KeepUVMap);
    AddSculptMesh(b, geo, plane, 5, 4, stPlane, "material-3", 75, TOptimizeMesh::None);
    ASSERT_EQ(2u, geo.TriangleSets.size());
    EXPECT_EQ("material-0", geo.TriangleSets[0].MatName);
    EXPECT_EQ(2, geo.TriangleSets[0].Count);
    // Each corner is a position, normal, texcoord index triple, so triangles 0-1-3 and 3-2-0 take
    // 18 numbers.
    EXPECT_EQ(" 0 0 0 1 0 1 3 0 3 3 0 3 2 0 2 0 0 0", geo.TriangleSets[0].Text);
    EXPECT_EQ(24, geo.TriangleSets[1].Count);
    // The second grid's first triangle: positions after the first grid's 4,
    // normals after its 1, texcoords after its 4.
    EXPECT_EQ(0u, geo.TriangleSets[1].Text.rfind(" 4 1 4 5 1 5 10 1 10 ", 0));
    // Totals over both grids, which the array counts below use: 24 positions * 3 = 72 floats, 2
    // normals * 3 = 6, 24 texcoords * 2 = 48.
    EXPECT_EQ(4 + 20, geo.PositionCount);
    EXPECT_EQ(1 + 1, geo.NormalCount);
    EXPECT_EQ(4 + 20, geo.TexCoordCount);
    EXPECT_EQ(3u * 24, Numbers(geo.PositionsText).size());
    EXPECT_EQ(2u * 24, Numbers(geo.TexCoordsText).size());
    EXPECT_TRUE(b.PositionMap().empty()) << "maps are emptied after each grid";

    TColladaLines lines;
    // The geometry id is the prefix of every array id, such as d-Mesh-0-positions-array.
    WriteGeometry(lines, "d-Mesh-0", geo);
    const std::string text(lines.Text());
    EXPECT_NE(
        std::string::npos, text.find("<float_array id=\"d-Mesh-0-positions-array\" count=\"72\">"));
    EXPECT_NE(
        std::string::npos, text.find("<float_array id=\"d-Mesh-0-normals-array\" count=\"6\">"));
    EXPECT_NE(std::string::npos, text.find("<float_array id=\"d-Mesh-0-map-array\" count=\"48\">"));
    // Triangle sets are written in the order the grids were added.
    const auto first = text.find("<triangles count=\"2\" material=\"material-0\">");
    const auto second = text.find("<triangles count=\"24\" material=\"material-3\">");
    EXPECT_NE(std::string::npos, first);
    EXPECT_LT(first, second);
}

// ---------------------------------------------------------------------------
// Levels of detail

TEST(LevelOfDetail, GridSizes)
{
    // Each case is the level, the full width and height, and the expected width and height; level
    // 0 keeps the full grid.
    struct Case {
        int level, w, h, ew, eh;
    } cases[] = {
        {0, 33, 33, 33, 33},
        {1, 33, 33, 17, 17},
        {2, 33, 33, 9, 9},
        {3, 33, 33, 5, 5},
        {1, 129, 9, 65, 5},
        {2, 129, 9, 17, 5},
        {3, 129, 9, 5, 5},
        {1, 5, 257, 5, 65},
        {2, 257, 5, 17, 5},
        {3, 65, 17, 5, 5},
        // Too small for the level: the axis keeps the two points resampling needs.
        {4, 33, 33, 2, 5},
        {3, 5, 5, 2, 5},
        {3, 2, 2, 2, 2},
        // Narrower than four quads: no axis grows beyond the full grid.
        {1, 3, 257, 3, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            std::to_string(c.level) + ": " + std::to_string(c.w) + "x" + std::to_string(c.h));
        int w = 0, h = 0;
        // LodGridSize returns the reduced size through its last two parameters.
        LodGridSize(c.level, c.w, c.h, w, h);
        EXPECT_EQ(c.ew, w);
        EXPECT_EQ(c.eh, h);
    }
}

TEST(LevelOfDetail, SphereKeepsPolesAndSeam)
{
    // Row 0 is the south pole, row 32 the north pole, and column 32 repeats column 0.
    const TADbl3D full = SphereGrid(33, 33);
    for (int level = 0; level <= 4; ++level) {
        SCOPED_TRACE(level);
        TADbl3D reduced;
        int w = 0, h = 0;
        LodGrid(full, 33, 33, level, reduced, w, h);
        ASSERT_EQ(static_cast<std::size_t>(h), reduced.size());
        ASSERT_EQ(static_cast<std::size_t>(w), reduced[0].size());
        // Corners are compared exactly, so the reduced grid keeps the full grid's end points
        // unchanged.
        EXPECT_EQ(full[0][0], reduced[0][0]);
        EXPECT_EQ(full[32][32], reduced[h - 1][w - 1]);
        EXPECT_EQ(full[32][0], reduced[h - 1][0]);
        for (int c = 0; c < w; ++c) {
            EXPECT_TRUE(SameDbl3D(TDbl3D{0, 0, -0.5}, reduced[0][c]));
            EXPECT_TRUE(SameDbl3D(TDbl3D{0, 0, 0.5}, reduced[h - 1][c]));
        }
        // The seam holds at every level: each row's first and last points coincide.
        for (int r = 0; r < h; ++r)
            EXPECT_TRUE(SameDbl3D(reduced[r][0], reduced[r][w - 1]));
        // Built like a full grid: the poles still weld to one point each.
        if (h >= 3 && w >= 3) {
            TScMeshBuilder b;
            b.BuildSculptMesh(reduced, w, h, stSphere, 75, TOptimizeMesh::KeepUVMap);
            std::string s;
            // Two pole points plus w-1 distinct points on each inner row; at level 0 that is 2 +
            // 31*32 = 994.
            EXPECT_EQ(2 + (h - 2) * (w - 1), b.PositionsText(reduced, s));
        }
    }
}

TEST(LevelOfDetail, LowestLevelOfA33GridHas5x5Points)
{
    TADbl3D reduced;
    int w = 0, h = 0;
    // 33 even points from -1 to 1, so neighbours are 1/16 apart; level 3 reduces this to 5x5.
    LodGrid(PlaneGrid(Even(33, -1, 1), Even(33, -1, 1)), 33, 33, 3, reduced, w, h);
    TScMeshBuilder b;
    b.BuildSculptMesh(reduced, w, h, stPlane, 75, TOptimizeMesh::None);
    std::string s;
    EXPECT_EQ(25, b.PositionsText(reduced, s));
    EXPECT_EQ(-1.0, reduced[0][0][0]);
    // Columns fall at -1, -0.5, 0, 0.5 and 1, every eighth full point; column 3 is full index 24,
    // -1 + 2*24/32 = 0.5.
    EXPECT_EQ(0.5, reduced[0][3][0]);
}

// ---------------------------------------------------------------------------
// Number text under a locale with a decimal comma

class ScopedNumericLocale {
public:
    // Switches LC_NUMERIC to de_DE (decimal comma); when the system lacks it,
    // compiles one into a temporary folder with localedef. Active() tells whether
    // that worked.
    ScopedNumericLocale()
    {
        // A null argument only queries the current locale; the text is copied because a later
        // setlocale call may overwrite it.
        const char* old = std::setlocale(LC_NUMERIC, nullptr);
        Saved = old ? old : "C";
        if (Try())
            return;
        const QString localedef = QStandardPaths::findExecutable("localedef");
        if (localedef.isEmpty() || !Dir.isValid())
            return;
        // Only the numeric category matters; a definition of just that compiles
        // in a fraction of the time the full de_DE source takes.
        const QString def = QDir(Dir.path()).filePath("numeric.def");
        {
            QFile f(def);
            if (!f.open(QIODevice::WriteOnly))
                return;
            // A minimal LC_NUMERIC source with a comma as decimal point and a period as thousands
            // separator.
            f.write("LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"<U002E>\"\n"
                    "grouping 3;3\nEND LC_NUMERIC\n");
        }
        QProcess p;
        // The output is named de_DE.UTF-8 inside Dir, so once LOCPATH points there, setlocale
        // finds it under that name.
        p.start(
            localedef, {"-c", "-i", def, "-f", "UTF-8", QDir(Dir.path()).filePath("de_DE.UTF-8")});
        if (!p.waitForFinished(60000) || p.exitCode() > 1) // 1: warnings about missing categories
            return;
        // The previous LOCPATH is recorded, along with whether it existed, so the destructor can
        // restore or unset it exactly.
        const char* oldPath = std::getenv("LOCPATH");
        SavedLocPath = oldPath ? oldPath : "";
        HadLocPath = oldPath != nullptr;
        setenv("LOCPATH", Dir.path().toLocal8Bit().constData(), 1);
        ChangedLocPath = true;
        // The outcome is kept in IsActive, which Active() reports.
        Try();
    }
    ~ScopedNumericLocale()
    {
        std::setlocale(LC_NUMERIC, Saved.c_str());
        if (ChangedLocPath) {
            if (HadLocPath)
                setenv("LOCPATH", SavedLocPath.c_str(), 1);
            else
                unsetenv("LOCPATH");
        }
    }
    bool Active() const { return IsActive; }

private:
    bool Try()
    {
        // Both checks are needed: the name must resolve and its decimal point must really be a
        // comma.
        IsActive = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr &&
            std::string(std::localeconv()->decimal_point) == ",";
        return IsActive;
    }
    std::string Saved, SavedLocPath;
    bool HadLocPath = false, ChangedLocPath = false, IsActive = false;
    // Declared last, so it is destroyed first, after the destructor body has restored the locale
    // and LOCPATH, and only then are the compiled files removed.
    QTemporaryDir Dir;
};

TEST(ColladaNumbers, DecimalPointWhateverTheLocale)
{
    ScopedNumericLocale de;
    if (!de.Active())
        GTEST_SKIP() << "no de_DE locale on this system and localedef could not build one";
    // Confirms printf formatting really uses the comma, so the checks below test the exporter
    // rather than a locale that failed to switch.
    char probe[32];
    std::snprintf(probe, sizeof probe, "%.5f", 0.25);
    ASSERT_STREQ("0,25000", probe) << "the locale is really in effect";

    // A 2x2 grid; 0.9921875 must come out rounded to five decimals as 0.99219.
    const TADbl3D g = {{{0.25, -1, 0.9921875}, {1, -1, 0}}, {{0.25, 0, 0}, {1, 0, 0}}};
    TScMeshBuilder b;
    b.BuildSculptMesh(g, 2, 2, stPlane, 75, TOptimizeMesh::None);
    std::string pos, tex;
    b.PositionsText(g, pos);
    b.TexCoordsText(tex);
    EXPECT_EQ(0u, pos.rfind(" 0.25000 -1.00000 0.99219 1.00000", 0));
    // Texcoords of the four corners: (0,0), (1,0), (0,1), (1,1).
    EXPECT_EQ(" 0.00000 0.00000 1.00000 0.00000 0.00000 1.00000 1.00000 1.00000", tex);
    TColladaLines lines;
    WriteNodeStart(lines, "n", "g", 1.5);
    // The scale is written once per axis, with five decimals and a point.
    EXPECT_NE(std::string::npos, lines.Text().find("<scale>1.50000 1.50000 1.50000</scale>"));
}

// ---------------------------------------------------------------------------
// Documents checked by independent tools

// A document with one geometry holding one triangle set per grid (each with its
// own material, every other one textured); returns what the builder counted.
std::vector<TMeshCounts> WriteTestDocument(const std::string& path)
{
    struct Part {
        TADbl3D grid;
        TStitchType st;
        TOptimizeMesh optimize;
    };
    // Takes the grid by value and shifts its x, placing the parts at 0, 2, 4 and 6 so they do not
    // overlap.
    auto moved = [](TADbl3D g, double dx) {
        for (auto& row : g)
            for (auto& p : row)
                p[0] += dx;
        return g;
    };
    const int w = 9, h = 9;
    // The parts cover four stitch types and the KeepUVMap, None and Full optimize modes; the plane
    // has uneven column spacing.
    std::vector<Part> parts = {
        {SphereGrid(17, 9), stSphere, TOptimizeMesh::KeepUVMap},
        {moved(MakeGrid(w, h,
                   [&](int r, int c) {
                       // A torus: a runs around the tube of radius 0.25, t around the ring of
                       // radius 0.6.
                       const double a = 2 * std::numbers::pi * c / (w - 1);
                       const double t = 2 * std::numbers::pi * r / (h - 1);
                       const double rr = 0.6 + 0.25 * std::cos(a);
                       return TDbl3D{rr * std::cos(t), rr * std::sin(t), 0.25 * std::sin(a)};
                   }),
             2.0),
            stTorus, TOptimizeMesh::None},
        {moved(PlaneGrid({0, 0.1, 0.3, 0.6, 1.0}, Even(4, 0, 1)), 4.0), stPlane,
            TOptimizeMesh::Full},
        {moved(MakeGrid(w, 5,
                   [&](int r, int c) {
                       const double a = 2 * std::numbers::pi * c / (w - 1);
                       return TDbl3D{0.5 * std::cos(a), 0.5 * std::sin(a), 0.25 * r};
                   }),
             6.0),
            stCylinder, TOptimizeMesh::KeepUVMap},
    };
    TScMeshBuilder b;
    TColladaGeometry geo;
    std::vector<TMeshCounts> counts;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // A copy taken before adding, so the count differences below belong to this part alone.
        const TColladaGeometry before = geo;
        const int gh = static_cast<int>(parts[i].grid.size());
        const int gw = static_cast<int>(parts[i].grid[0].size());
        AddSculptMesh(b, geo, parts[i].grid, gw, gh, parts[i].st, "material-" + std::to_string(i),
            75, parts[i].optimize);
        // The values follow TMeshCounts order: positions, normals, texcoords, triangles.
        counts.push_back(
            {geo.PositionCount - before.PositionCount, geo.NormalCount - before.NormalCount,
                geo.TexCoordCount - before.TexCoordCount, geo.TriangleSets.back().Count});
    }
    TColladaLines lines;
    WriteColladaHeader(lines, "tester", ColladaCreationTime());
    WriteLibraryEffectsStart(lines);
    for (std::size_t i = 0; i < parts.size(); ++i)
        WriteEffect(lines, "material-" + std::to_string(i), i % 2 ? "___tex_wood" : "");
    WriteLibraryEffectsEnd(lines);
    WriteLibraryImagesStart(lines);
    // The space and the ampersand in the path must still give valid XML for the schema check to
    // pass.
    WriteImage(lines, "___tex_wood", "../tex/wood & oak.png");
    WriteLibraryImagesEnd(lines);
    WriteLibraryMaterialsStart(lines);
    for (std::size_t i = 0; i < parts.size(); ++i)
        WriteMaterial(lines, "material-" + std::to_string(i));
    WriteLibraryMaterialsEnd(lines);
    WriteLibraryGeometriesStart(lines);
    // All parts share one geometry, and the test expects assimp to report one mesh per triangle
    // set.
    WriteGeometry(lines, "my_model-Mesh-0", geo);
    WriteLibraryGeometriesEnd(lines);
    WriteVisualScenesStart(lines);
    WriteNodeStart(lines, "my_model", "my_model-Mesh-0", 1.0);
    for (std::size_t i = 0; i < parts.size(); ++i)
        WriteInstanceMaterial(lines, "material-" + std::to_string(i), i % 2 ? "___tex_wood" : "");
    WriteNodeEnd(lines);
    WriteVisualScenesEnd(lines);
    WriteColladaFooter(lines);
    SaveColladaDocument(lines, path);
    return counts;
}

TEST(ColladaDocument, ValidAndReadByAnIndependentReader)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file name contains a space.
    const std::string file = QDir(dir.path()).filePath("my model.dae").toStdString();
    const std::vector<TMeshCounts> expected = WriteTestDocument(file);
    ExpectSchemaValid(file);
    if (QStandardPaths::findExecutable("assimp").isEmpty())
        FAIL() << "assimp (assimp-utils, installed by scripts/setup) is missing";
    const std::vector<TMeshCounts> read = ReadWithAssimp(dir, file);
    ASSERT_EQ(expected.size(), read.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].Triangles, read[i].Triangles);
        EXPECT_EQ(expected[i].Positions, read[i].Positions);
        EXPECT_EQ(expected[i].Normals, read[i].Normals);
        EXPECT_EQ(expected[i].TexCoords, read[i].TexCoords);
    }
}

TEST(ColladaDocument, PhysicsDocumentValidAndRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string base = QDir(dir.path()).filePath("house").toStdString();
    struct Case {
        TDbl3D lo, hi;
        // A box gives 12 triangles over 8 corners; the flat case gives 4 triangles over 4
        // positions.
        long long triangles, positions;
    } cases[] = {{{-0.5, -0.5, 0}, {0.5, 0.5, 1}, 12, 8},
        // Flat: the Max.z and Min.z corners coincide.
        {{-0.5, -0.5, 0.2}, {0.5, 0.5, 0.2}, 4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.triangles);
        // Each case overwrites the same file; ReadWithAssimp removes the old dump first.
        const std::string file = base + "-phisics.dae";
        WritePhysicsDocument(base, file, c.lo, c.hi, "", 1.0);
        ExpectSchemaValid(file);
        if (QStandardPaths::findExecutable("assimp").isEmpty())
            FAIL() << "assimp (assimp-utils, installed by scripts/setup) is missing";
        const std::vector<TMeshCounts> read = ReadWithAssimp(dir, file);
        ASSERT_EQ(1u, read.size());
        EXPECT_EQ(c.triangles, read[0].Triangles);
        EXPECT_EQ(c.positions, read[0].Positions);
        // Assimp reports a single distinct texcoord for this mesh.
        EXPECT_EQ(1, read[0].TexCoords);
    }
}

} // namespace
