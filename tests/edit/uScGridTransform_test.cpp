/*
 * Tests the grid-wide transforms run through the project on its active object: flip, maximize,
 * mirror, offset, quarter and half turns, and inside-out. It also tests MirrorFocusPlane, which
 * picks the mirror plane, and OffsetChoices, which decides what the offset dialog offers. Each
 * test builds a small grid whose coordinates are easy to trace, runs one command and compares the
 * vertices against hand-computed positions. The final tests check two things. First, every
 * transform keeps the selection and lock flags and updates other objects sharing the same
 * primitive. Second, every transform does nothing when no single object is active.
 */
#include "GridEditTestUtil.h"

#include "edit/uScGridTransform.h"

#include <functional>

namespace {

class GridTransform : public TGridEditTest {
protected:
    // Two rows of three points, distinct on every axis.
    static TADbl3D TwoByThree()
    {
        return {{{0.1, 0.2, 0.3}, {0.4, 0.5, 0.6}, {0.7, 0.8, 0.9}},
            {{0.15, 0.25, 0.35}, {0.45, 0.55, 0.65}, {0.75, 0.85, 0.95}}};
    }
    // The row count is asserted first so that a wrong size stops the check before indexing. Each
    // vertex is then compared within 1e-12 under its own trace.
    static void ExpectGrid(const TADbl3D& actual, const TADbl3D& expected)
    {
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t r = 0; r < actual.size(); ++r)
            for (std::size_t c = 0; c < actual[r].size(); ++c) {
                SCOPED_TRACE(testing::Message() << "vertex (" << r << ", " << c << ")");
                EXPECT_TRUE(Near3(actual[r][c], expected[r][c], 1e-12));
            }
    }
};

// A horizontal flip reverses the columns. A vertical flip also swaps the rows, so (0, 0) takes the
// old (1, 2). For each plane, the vertical flip negates exactly the two axes that the horizontal
// flip leaves alone. Example: with kPlaneYZ, horizontal negates only y, while vertical negates x
// and z.
TEST_F(GridTransform, FlipReversesAndNegatesByThePlane)
{
    struct TCase {
        TGridSide Side;
        int Plane;
        TDbl3D Vertex00; // new vertex (0, 0)
    };
    // Horizontal: (0, 0) takes (0, 2) with the plane's normal axis negated.
    // Vertical: (0, 0) takes (1, 2) with the two other axes negated.
    const TCase cases[] = {
        {TGridSide::Horizontal, kPlaneXY, {-0.7, 0.8, 0.9}},
        {TGridSide::Horizontal, kPlaneYZ, {0.7, -0.8, 0.9}},
        {TGridSide::Horizontal, kPlaneZX, {0.7, 0.8, -0.9}},
        {TGridSide::Vertical, kPlaneXY, {0.75, -0.85, -0.95}},
        {TGridSide::Vertical, kPlaneYZ, {-0.75, 0.85, -0.95}},
        {TGridSide::Vertical, kPlaneZX, {-0.75, -0.85, 0.95}},
    };
    // The counter gives every case an object with a name of its own.
    int n = 0;
    for (const TCase& t : cases) {
        SCOPED_TRACE(
            testing::Message() << "side " << static_cast<int>(t.Side) << " plane " << t.Plane);
        TScObject& obj = Object("f" + std::to_string(n++), stPlane, TwoByThree());
        ASSERT_TRUE(FlipGrid(FProject, t.Side, t.Plane));
        EXPECT_TRUE(Near3(obj.Prim().Grid[0][0], t.Vertex00, 1e-12));
    }

    // The full check: each row is read backwards and only x changes sign.
    TScObject& h = Object("h", stPlane, TwoByThree());
    FlipGrid(FProject, TGridSide::Horizontal, kPlaneXY);
    ExpectGrid(h.Prim().Grid,
        {{{-0.7, 0.8, 0.9}, {-0.4, 0.5, 0.6}, {-0.1, 0.2, 0.3}},
            {{-0.75, 0.85, 0.95}, {-0.45, 0.55, 0.65}, {-0.15, 0.25, 0.35}}});
    TScObject& v = Object("v", stPlane, TwoByThree());
    FlipGrid(FProject, TGridSide::Vertical, kPlaneYZ);
    ExpectGrid(v.Prim().Grid,
        {{{-0.75, 0.85, -0.95}, {-0.45, 0.55, -0.65}, {-0.15, 0.25, -0.35}},
            {{-0.7, 0.8, -0.9}, {-0.4, 0.5, -0.6}, {-0.1, 0.2, -0.3}}});
}

// kPlaneNone and the out-of-range plane 3 are both refused before anything changes.
TEST_F(GridTransform, FlipClampsTheNegatedMaximumAndACancelChangesNothing)
{
    TScObject& obj = Object("c", stPlane, XGrid({{1.0, 0.5}, {0.25, -0.5}}));
    const TADbl3D before = obj.Prim().Grid;
    EXPECT_FALSE(FlipGrid(FProject, TGridSide::Horizontal, kPlaneNone));
    EXPECT_FALSE(FlipGrid(FProject, TGridSide::Vertical, 3));
    EXPECT_TRUE(SameGrid(obj.Prim().Grid, before));

    // The horizontal flip moves old (0, 0), with x = 1.0, to (0, 1). Negated to -1.0, it falls
    // below kSculptMin and is clamped. Old (0, 1), with x = 0.5, simply becomes -0.5.
    ASSERT_TRUE(FlipGrid(FProject, TGridSide::Horizontal, kPlaneXY));
    EXPECT_DOUBLE_EQ(obj.Prim().Grid[0][1][0], kSculptMin); // 1.0 negated, then clamped
    EXPECT_DOUBLE_EQ(obj.Prim().Grid[0][0][0], -0.5);
}

// Each axis is stretched linearly from its own minimum and maximum onto kSculptMin up to the top
// value. An axis with no spread goes to 0. With symmetry the top is 127/128 instead of kSculptMax.
TEST_F(GridTransform, MaximizeStretchesEachAxisOverTheRange)
{
    // X spans -0.5 .. 0.5, Y is constant, Z spans 0 .. 0.75.
    const TADbl3D grid{{{-0.5, 0.3, 0.0}, {0.5, 0.3, 0.25}}, {{0.0, 0.3, 0.5}, {0.5, 0.3, 0.75}}};
    struct TCase {
        bool Symmetry;
        double Top;
    };
    for (const TCase& t : {TCase{false, kSculptMax}, TCase{true, 127.0 / 128.0}}) {
        SCOPED_TRACE(t.Symmetry ? "with symmetry" : "without symmetry");
        TScObject& obj = Object(t.Symmetry ? "s" : "n", stPlane, grid);
        ASSERT_TRUE(MaximizeGrid(FProject, t.Symmetry));
        const TADbl3D& g = obj.Prim().Grid;
        EXPECT_DOUBLE_EQ(g[0][0][0], kSculptMin);
        EXPECT_DOUBLE_EQ(g[0][1][0], t.Top);
        // x = 0 lies halfway between -0.5 and 0.5, so it maps to the midpoint of the range.
        EXPECT_DOUBLE_EQ(g[1][0][0], (kSculptMin + t.Top) / 2);
        for (const auto& row : g)
            for (const TDbl3D& p : row)
                EXPECT_EQ(p[1], 0.0); // all Y equal: 0
        EXPECT_DOUBLE_EQ(g[0][0][2], kSculptMin);
        EXPECT_DOUBLE_EQ(g[1][1][2], t.Top);
        // z = 0.25 is a third of the way from 0 to 0.75, so it lands a third of the way up the
        // range.
        EXPECT_NEAR(g[0][1][2], kSculptMin + (t.Top - kSculptMin) / 3, 1e-15);
    }
}

// Only the middle row's spread on each axis decides the plane. The axis with the least spread
// names the plane across it: flat in X gives YZ, in Y gives ZX, in Z gives XY. When X and Y tie at
// 0.2, ZX is picked. When all three are flat, XY is picked.
TEST_F(GridTransform, MirrorFocusesThePlaneTheMiddleRowLiesFlattestIn)
{
    struct TCase {
        const char* Name;
        std::vector<TDbl3D> Middle;
        int Plane;
    };
    const TCase cases[] = {
        {"flat in X", {{0.2, 0.0, 0.0}, {0.2, 0.5, 0.1}, {0.2, 0.9, 0.5}}, kPlaneYZ},
        {"flat in Y", {{0.0, 0.3, 0.0}, {0.5, 0.3, 0.4}, {0.9, 0.3, 0.8}}, kPlaneZX},
        {"flat in Z", {{0.0, 0.0, 0.7}, {0.5, 0.4, 0.7}, {0.9, 0.8, 0.7}}, kPlaneXY},
        {"X and Y tie below Z", {{0.0, 0.0, 0.0}, {0.1, 0.1, 0.5}, {0.2, 0.2, 0.9}}, kPlaneZX},
        {"all flat", {{0.1, 0.1, 0.1}, {0.1, 0.1, 0.1}, {0.1, 0.1, 0.1}}, kPlaneXY},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Name);
        // Rows 0 and 2 vary on every axis; only row 1, the middle, counts.
        const std::vector<TDbl3D> other{{-0.9, 0.9, -0.9}, {0.9, -0.9, 0.9}, {0.0, 0.5, -0.5}};
        // The primitive is built directly, with the busy rows 0 and 2 around the tested middle
        // row. If those rows were counted they would change the answer.
        const TScPrim prim("m", {other, t.Middle, other}, stPlane);
        EXPECT_EQ(MirrorFocusPlane(prim), t.Plane);
    }
}

// Row 0 becomes row 2 reflected through row 1 along the one axis outside the plane. Example for
// kPlaneXY: z becomes 2 * 0.3 - 0.7 = -0.1, while x and y are copied from row 2. kPlaneNone still
// returns true but moves nothing.
TEST_F(GridTransform, MirrorReflectsTheLowerRowsThroughTheMiddleRow)
{
    // The plane's button names the plane of symmetry; the axis across it changes.
    struct TCase {
        int Plane;
        TDbl3D Row0;
    };
    const TCase cases[] = {
        {kPlaneXY, {0.3, 0.5, -0.1}}, {kPlaneYZ, {-0.1, 0.5, 0.7}}, {kPlaneZX, {0.3, -0.1, 0.7}},
        {kPlaneNone, {0.9, 0.9, 0.9}}, // nothing mirrored
    };
    int n = 0;
    for (const TCase& t : cases) {
        SCOPED_TRACE(testing::Message() << "plane " << t.Plane);
        TScObject& obj = Object("m" + std::to_string(n++), stPlane,
            {{{0.9, 0.9, 0.9}}, {{0.1, 0.2, 0.3}}, {{0.3, 0.5, 0.7}}});
        ASSERT_TRUE(MirrorGrid(FProject, t.Plane));
        EXPECT_TRUE(Near3(obj.Prim().Grid[0][0], t.Row0, 1e-12));
        EXPECT_TRUE(Near3(obj.Prim().Grid[1][0], {0.1, 0.2, 0.3}));
        EXPECT_TRUE(Near3(obj.Prim().Grid[2][0], {0.3, 0.5, 0.7}));
    }

    // 33 rows: rows 0 .. 15 come from rows 32 .. 17, row 16 and the upper half stay.
    const TADbl3D grid = DistinctGrid(3, 33);
    TScObject& obj = Object("33", stPlane, grid);
    ASSERT_TRUE(MirrorGrid(FProject, kPlaneXY));
    const TADbl3D& g = obj.Prim().Grid;
    for (int r = 0; r < 33; ++r)
        for (int c = 0; c < 3; ++c) {
            SCOPED_TRACE(testing::Message() << "vertex (" << r << ", " << c << ")");
            if (r >= 16) {
                EXPECT_EQ(g[Ix(r)][Ix(c)], grid[Ix(r)][Ix(c)]);
                continue;
            }
            const TDbl3D& src = grid[Ix(32 - r)][Ix(c)];
            EXPECT_TRUE(
                Near3(g[Ix(r)][Ix(c)], {src[0], src[1], 2 * grid[16][Ix(c)][2] - src[2]}, 1e-12));
        }
}

// Only distinct vertices take part in the cycle, and seam copies then follow their originals. On
// the 33-wide sphere, 32 distinct columns with X = 1 send old column 31 to column 0 and also to
// its copy, column 32. On the plane all 33 columns count, so X = -16 fills column c from old
// column (c + 16) mod 33, for example 17 from 0. On the cylinder, 20 mod 8 = 4, so column 0 and
// its copy, column 8, take old column 4.
TEST_F(GridTransform, OffsetShiftsTheDistinctVerticesCyclically)
{
    struct TCase {
        const char* Name;
        TStitchType Type;
        int W, H, X, Y;
        // new vertex (r, c) = old vertex (r0, c0)
        std::vector<std::array<int, 4>> Moves;
    };
    const TCase cases[] = {
        {"sphere X = 1 over 32 distinct columns", stSphere, 33, 5, 1, 0,
            {{2, 0, 2, 31}, {2, 1, 2, 0}, {2, 31, 2, 30}, {2, 32, 2, 31}, {1, 5, 1, 4}}},
        {"plane X = -16 over all 33 columns", stPlane, 33, 3, -16, 0,
            {{0, 0, 0, 16}, {0, 16, 0, 32}, {0, 17, 0, 0}, {2, 32, 2, 15}}},
        {"torus Y = 1 over 4 distinct rows", stTorus, 5, 5, 0, 1,
            {{0, 1, 3, 1}, {1, 1, 0, 1}, {3, 2, 2, 2}, {4, 1, 3, 1}}},
        {"plane X and Y both negative", stPlane, 4, 3, -1, -2,
            {{0, 0, 2, 1}, {2, 3, 1, 0}, {1, 2, 0, 3}}},
        {"cylinder X = 20 wraps more than once", stCylinder, 9, 3, 20, 0,
            {{1, 4, 1, 0}, {1, 0, 1, 4}, {1, 8, 1, 4}}},
    };
    int n = 0;
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Name);
        TScObject& obj = Object("o" + std::to_string(n++), t.Type, DistinctGrid(t.W, t.H));
        const TADbl3D before = obj.Prim().Grid; // conformed
        ASSERT_TRUE(OffsetGrid(FProject, t.X, t.Y));
        // Each move lists the new row and column first, then the old row and column they are
        // copied from.
        for (const auto& [r, c, r0, c0] : t.Moves) {
            SCOPED_TRACE(testing::Message() << "vertex (" << r << ", " << c << ")");
            EXPECT_EQ(obj.Prim().Grid[Ix(r)][Ix(c)], before[Ix(r0)][Ix(c0)]);
        }
    }
}

// In every case here ShiftX and Rotate180 are offered. ShiftY is withheld for sphere and cylinder.
// Rotate90 is offered only for a square torus or plane.
TEST_F(GridTransform, OffsetDialogChoicesByStitchingAndShape)
{
    struct TCase {
        TStitchType Type;
        int W, H;
        bool ShiftY, Rotate90;
    };
    const TCase cases[] = {
        {stSphere, 33, 33, false, false},
        {stCylinder, 33, 33, false, false},
        {stTorus, 33, 33, true, true},
        {stPlane, 33, 33, true, true},
        {stTorus, 65, 17, true, false},
        {stPlane, 17, 65, true, false},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(testing::Message() << StitchTypeUpperName(t.Type) << " " << t.W << "x" << t.H);
        const TOffsetChoices c = OffsetChoices(t.Type, t.W, t.H);
        EXPECT_TRUE(c.ShiftX);
        EXPECT_TRUE(c.Rotate180);
        EXPECT_EQ(c.ShiftY, t.ShiftY);
        EXPECT_EQ(c.Rotate90, t.Rotate90);
    }
}

// The first flag pair asks for a quarter turn: new (r, c) takes old (2 - c, r), so new row 0 is
// old column 0 read upwards. The second pair asks for a half turn, which reverses both rows and
// columns.
TEST_F(GridTransform, TurnsInIndexSpace)
{
    TScObject& q = Object("q", stPlane, XGrid({{0.0, 0.1, 0.2}, {0.3, 0.4, 0.5}, {0.6, 0.7, 0.8}}));
    ASSERT_TRUE(RotateGrid(FProject, false, true));
    ExpectGrid(q.Prim().Grid, XGrid({{0.6, 0.3, 0.0}, {0.7, 0.4, 0.1}, {0.8, 0.5, 0.2}}));

    TScObject& h = Object("h", stPlane, XGrid({{0.0, 0.1, 0.2}, {0.3, 0.4, 0.5}}));
    ASSERT_TRUE(RotateGrid(FProject, true, false));
    ExpectGrid(h.Prim().Grid, XGrid({{0.5, 0.4, 0.3}, {0.2, 0.1, 0.0}}));

    // A quarter turn of a grid that is not square is refused.
    TScObject& w = Object("w", stPlane, DistinctGrid(4, 3));
    const TADbl3D before = w.Prim().Grid;
    EXPECT_FALSE(RotateGrid(FProject, false, true));
    EXPECT_TRUE(SameGrid(w.Prim().Grid, before));

    // A torus keeps its seams: the turned seam row and column are copies again.
    TScObject& t = Object("t", stTorus, DistinctGrid(5, 5));
    ASSERT_TRUE(RotateGrid(FProject, false, true));
    const TADbl3D& g = t.Prim().Grid;
    // After the turn, row 4 and column 4 must again equal row 0 and column 0.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(g[4][Ix(i)], g[0][Ix(i)]);
        EXPECT_EQ(g[Ix(i)][4], g[Ix(i)][0]);
    }
}

// Each row is reversed in place. On an odd width the middle vertex stays, and on an even width
// every vertex moves.
TEST_F(GridTransform, InsideOutReversesEveryRow)
{
    TScObject& odd = Object("o", stPlane, XGrid({{0.1, 0.2, 0.3}, {0.4, 0.5, 0.6}}));
    ASSERT_TRUE(InsideOutGrid(FProject));
    ExpectGrid(odd.Prim().Grid, XGrid({{0.3, 0.2, 0.1}, {0.6, 0.5, 0.4}}));
    TScObject& even = Object("e", stPlane, XGrid({{0.1, 0.2, 0.3, 0.4}}));
    ASSERT_TRUE(InsideOutGrid(FProject));
    ExpectGrid(even.Prim().Grid, XGrid({{0.4, 0.3, 0.2, 0.1}}));
}

// Each operation runs on a 5 x 5 plane while a second object shares its primitive, offset by 3 in
// x. Afterwards the selection of (0, 0) and (1, 3) and the lock on (4, 2) must still hold. The
// sharer's world points must also have changed and must match the grid through world x = position
// + (grid - kSculptMin) / kSculptSpan - 0.5.
TEST_F(GridTransform, EveryTransformKeepsTheFlagsAndRecomputesEverySharer)
{
    using TOp = std::function<bool(TScObjects&)>;
    const std::pair<const char*, TOp> ops[] = {
        {"flip", [](TScObjects& p) { return FlipGrid(p, TGridSide::Horizontal, kPlaneYZ); }},
        {"maximize", [](TScObjects& p) { return MaximizeGrid(p, false); }},
        {"mirror", [](TScObjects& p) { return MirrorGrid(p, kPlaneXY); }},
        {"offset", [](TScObjects& p) { return OffsetGrid(p, 2, 1); }},
        {"rotate", [](TScObjects& p) { return RotateGrid(p, false, true); }},
        {"inside out", [](TScObjects& p) { return InsideOutGrid(p); }},
    };
    int n = 0;
    for (const auto& [name, op] : ops) {
        SCOPED_TRACE(name);
        TScObject& obj = Object("k" + std::to_string(n++), stPlane, DistinctGrid(5, 5));
        // n has already been incremented here, so the sharer's number runs one ahead of the
        // object's, but each name is still unique.
        TScObject& sharer = Add("s" + std::to_string(n), obj.Prim());
        sharer.Position = {3.0, 0.0, 0.0};
        // The sharer is recomputed before the snapshot, so the change seen afterwards comes from
        // the transform alone.
        sharer.Recompute();
        SelectOnly(obj, true);
        Select(obj, {{0, 0}, {1, 3}});
        obj.PointLocked[4][2] = true;
        const TADbl3D world = sharer.WorldPoints;

        ASSERT_TRUE(op(FProject));
        EXPECT_EQ(obj.SelPointCount, 2);
        EXPECT_TRUE(obj.PointSelected[0][0]);
        EXPECT_TRUE(obj.PointSelected[1][3]);
        EXPECT_TRUE(obj.PointLocked[4][2]);
        EXPECT_FALSE(SameGrid(sharer.WorldPoints, world));
        EXPECT_NEAR(sharer.WorldPoints[2][2][0] - 3.0,
            (obj.Prim().Grid[2][2][0] - kSculptMin) / kSculptSpan - 0.5, 1e-12);
    }
}

// With two objects selected there is no single active object, so every transform must return false
// and leave the grid alone.
TEST_F(GridTransform, NothingHappensWithoutAnActiveObject)
{
    TScObject& a = Object("a", stPlane, DistinctGrid(3, 3));
    TScObject& b = Add("b", Prim("b", stPlane, DistinctGrid(3, 3)));
    a.Selected = b.Selected = true;
    // UpdateSelection is called because the Selected flags were set directly and the project's
    // selection state has to be recomputed from them.
    FProject.UpdateSelection();
    const TADbl3D before = a.Prim().Grid;
    EXPECT_FALSE(FlipGrid(FProject, TGridSide::Horizontal, kPlaneXY));
    EXPECT_FALSE(MaximizeGrid(FProject, true));
    EXPECT_FALSE(MirrorGrid(FProject, kPlaneXY));
    EXPECT_FALSE(OffsetGrid(FProject, 1, 1));
    EXPECT_FALSE(RotateGrid(FProject, true, false));
    EXPECT_FALSE(InsideOutGrid(FProject));
    EXPECT_TRUE(SameGrid(a.Prim().Grid, before));
}

} // namespace
