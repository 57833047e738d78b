/*
 * Tests how mesh parts become project objects. An OBJ text of boxes is read into mesh parts, each
 * part is baked onto a 16 × 16 sphere grid, and AddBakedObject adds it to a TScObjects with a prim
 * of its own in the Prims cache. The checks cover where each object stands and how large it is,
 * that saving and loading an XML project keeps both, how object and prim names are cleaned and
 * made unique, how sizes are clamped to the object scale range, and the refusal at an object
 * limit. Each test gets a fresh Prims and Project from the fixture.
 */
#include "project/uScBakedObjects.h"

#include "ProjectTestUtil.h"
#include "project/uScProjectXml.h"
#include "sculptfiles/uScMeshImport.h"

#include <QTemporaryDir>

#include <cmath>
#include <string>
#include <vector>

namespace {

// One named box, given by its low and high corners.
struct TBox {
    const char* Name;
    TDbl3D Lo, Hi;
};

// The OBJ text of axis-aligned boxes, one object each, twelve triangles a box.
std::string BoxesObj(const std::vector<TBox>& boxes)
{
    std::string s;
    // OBJ face indices start at 1 and count across all objects, so each box's faces are offset by
    // the vertices written before it; the second box starts at 9.
    int base = 1;
    for (const TBox& b : boxes) {
        s += std::string("o ") + b.Name + "\n";
        // The eight corners come from the three bits of k; k = 5 (binary 101), for example, gives
        // (Hi X, Lo Y, Hi Z).
        for (int k = 0; k < 8; ++k)
            s += "v " + std::to_string(k & 4 ? b.Hi[0] : b.Lo[0]) + " " +
                std::to_string(k & 2 ? b.Hi[1] : b.Lo[1]) + " " +
                std::to_string(k & 1 ? b.Hi[2] : b.Lo[2]) + "\n";
        // Corner k has X from bit 2, Y from bit 1, Z from bit 0.
        const int quads[6][4] = {
            {0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        for (const auto& q : quads)
            s += "f " + std::to_string(base + q[0]) + " " + std::to_string(base + q[1]) + " " +
                std::to_string(base + q[2]) + " " + std::to_string(base + q[3]) + "\n";
        base += 8;
    }
    return s;
}

TScBakeResult Bake(const TScMeshPart& part)
{
    // Every test bakes with the same options: a sphere stitch of 16 columns by 16 rows.
    TScBakeOptions o;
    o.StitchType = stSphere;
    o.Columns = 16;
    o.Rows = 16;
    return BakeMeshPart(part, o);
}

class BakedObjects : public TProjectTest {
protected:
    // Prims is declared before Project, so Project is destroyed first and gives up its holds while
    // the cache still exists.
    TScPrims Prims;
    TScObjects Project{Prims, false};
};

// A mesh file of two parts becomes two objects whose world points fill each
// part's box, and a project file keeps them so.
TEST_F(BakedObjects, EachPartStandsAtItsPlaceAndSize)
{
    const std::vector<TBox> boxes = {
        {"Tower", {-4.0, -1.0, 0.0}, {-2.0, 1.0, 6.0}},
        {"Shed", {3.0, 2.0, 0.0}, {5.5, 3.0, 1.5}},
    };
    std::vector<TScMeshPart> parts;
    ASSERT_TRUE(ReadMeshData(BoxesObj(boxes), "obj", parts).Read);
    ASSERT_EQ(parts.size(), 2u);
    for (std::size_t i = 0; i < parts.size(); ++i)
        ASSERT_NE(AddBakedObject(Project, parts[i].Name, "house.tga", Bake(parts[i])), nullptr);
    ASSERT_EQ(Project.Count(), 2);
    EXPECT_EQ(Prims[0].FileName, "house.tga");
    EXPECT_EQ(Prims[1].FileName, "house_1.tga");

    QTemporaryDir dir;
    const std::string file = dir.filePath("house.xml").toStdString();
    ASSERT_TRUE(SaveXmlProject(Project, file).Ok());
    TScPrims loadedPrims;
    TScObjects loaded(loadedPrims, false);
    ASSERT_TRUE(LoadXmlProject(loaded, file).Read);
    ASSERT_EQ(loaded.Count(), 2);

    for (int i = 0; i < 2; ++i) {
        const TBox& b = boxes[static_cast<std::size_t>(i)];
        SCOPED_TRACE(b.Name);
        for (const TScObjects* p : {&Project, &loaded}) {
            const TScObject& obj = (*p)[i];
            EXPECT_EQ(obj.Name, b.Name);
            for (std::size_t a = 0; a < 3; ++a) {
                // Position is the centre of the box and Scale is the length of its edges; for
                // Tower's X, the centre is (−4 + −2) / 2 = −3 and the scale is 2.
                EXPECT_NEAR(obj.Position[a], (b.Lo[a] + b.Hi[a]) / 2.0, 1e-8);
                EXPECT_NEAR(obj.Scale[a], b.Hi[a] - b.Lo[a], 1e-8);
            }
            TDbl3D hi{-1e9, -1e9, -1e9}, lo{1e9, 1e9, 1e9};
            // ExtendBounds only widens hi and lo, so they start at opposite extremes of ±1e9 that
            // any real point replaces.
            obj.ExtendBounds(hi, lo);
            // The project file keeps eight decimals of each grid coordinate.
            const double eps = p == &Project ? 1e-9 : 1e-7;
            EXPECT_TRUE(Near3(lo, b.Lo, eps)) << lo[0] << " " << lo[1] << " " << lo[2];
            EXPECT_TRUE(Near3(hi, b.Hi, eps)) << hi[0] << " " << hi[1] << " " << hi[2];
        }
    }
}

TEST_F(BakedObjects, NamesAreMadeSafeAndUnique)
{
    std::vector<TScMeshPart> parts;
    ASSERT_TRUE(ReadMeshData(BoxesObj({{"B", {0, 0, 0}, {1, 1, 1}}}), "obj", parts).Read);
    const TScBakeResult baked = Bake(parts.at(0));
    // The cases run in order against one project, so each row sees the names taken by the rows
    // before it. The second "Rock" keeps its object name, but its prim becomes rock_1.tga. Control
    // characters in a name turn into underscores, so "Line\nbreak\t" becomes "Line_break_". An
    // empty name gets the next ObjectN, and a prim name without an extension gets "_1" appended
    // with no extension added.
    const struct {
        const char* Name;
        const char* PrimName;
        const char* ObjectName;
        const char* FileName;
    } cases[] = {
        {"Rock", "rock.tga", "Rock", "rock.tga"},
        {"Rock", "rock.tga", "Rock", "rock_1.tga"},
        {"Line\nbreak\t", "rock.tga", "Line_break_", "rock_2.tga"},
        {"", "plain", "Object1", "plain"},
        {"", "plain", "Object2", "plain_1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.FileName);
        const TScObject* obj = AddBakedObject(Project, c.Name, c.PrimName, baked);
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(obj->Name, c.ObjectName);
        EXPECT_EQ(obj->Prim().FileName, c.FileName);
        // The new prim carries the baked grid and stitch type unchanged.
        EXPECT_TRUE(SameGrid(obj->Prim().Grid, baked.Grid));
        EXPECT_EQ(obj->Prim().StitchType, baked.StitchType);
    }
}

TEST_F(BakedObjects, SizesOutsideAnObjectsRangeAreClampedAndReported)
{
    // Only the X size varies. A size of zero still counts as fitting but is raised to
    // kMinObjectScale. Sizes of 25 and 0.001 do not fit, yet each still yields an object, with its
    // scale clamped to the nearer end of the range.
    const struct {
        TDbl3D Size;
        bool Fits;
        TDbl3D Scale;
    } cases[] = {
        {{1.0, 2.0, 10.0}, true, {1.0, 2.0, 10.0}},
        {{0.0, 2.0, 3.0}, true, {kMinObjectScale, 2.0, 3.0}},
        {{25.0, 2.0, 3.0}, false, {kMaxObjectScale, 2.0, 3.0}},
        {{0.001, 2.0, 3.0}, false, {kMinObjectScale, 2.0, 3.0}},
    };
    std::vector<TScMeshPart> parts;
    ASSERT_TRUE(ReadMeshData(BoxesObj({{"B", {0, 0, 0}, {1, 1, 1}}}), "obj", parts).Read);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Size[0]);
        // The part is baked again for each case and only Size is overwritten, so the size is the
        // only thing that differs.
        TScBakeResult baked = Bake(parts.at(0));
        baked.Size = c.Size;
        EXPECT_EQ(BakedSizeFits(c.Size), c.Fits);
        const TScObject* obj = AddBakedObject(Project, "B", "b.tga", baked);
        ASSERT_NE(obj, nullptr);
        EXPECT_TRUE(Near3(obj->Scale, c.Scale));
    }
}

TEST_F(BakedObjects, NothingIsAddedAtTheObjectLimit)
{
    TRecordingReporter reporter;
    std::vector<TScMeshPart> parts;
    ASSERT_TRUE(ReadMeshData(BoxesObj({{"B", {0, 0, 0}, {1, 1, 1}}}), "obj", parts).Read);
    const TScBakeResult baked = Bake(parts.at(0));
    // The last argument is the object limit. With 1, the first add succeeds and the second is
    // refused.
    ASSERT_NE(AddBakedObject(Project, "One", "one.tga", baked, 1), nullptr);
    EXPECT_EQ(AddBakedObject(Project, "Two", "two.tga", baked, 1), nullptr);
    EXPECT_EQ(Project.Count(), 1);
    EXPECT_EQ(Prims.Count(), 1);
    // The refusal beeps exactly once and leaves behind neither an object nor a prim.
    EXPECT_EQ(reporter.Beeps, 1);
}

} // namespace
