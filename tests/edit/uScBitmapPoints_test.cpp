/*
 * Tests the Bitmap tab's point edits on the active object's grid. StepPoints adds an offset to
 * each selected, unlocked point and clamps it, and SetPoints writes one value to those points.
 * MagnetGrid moves them to the mean of the selected points, locked ones included. Flags are
 * written as pictures, top row first, or with SelectPoints, and grid points are read back through
 * P.
 */
#include "uScBitmapTestUtil.h"

namespace {

class BitmapPoints : public TBitmapTest {
protected:
    // A 4 x 3 plane whose points all lie at (0, 0, 0), so edits read plainly.
    TScObject& FlatPlane(const std::string& name)
    {
        TADbl3D grid;
        NewGrid(grid, 4, 3);
        TScObject& obj = Add(name, Prim(name, stPlane, grid));
        SelectOnly(obj, false);
        return obj;
    }
    // Returns grid point (r, c) of the object's prim; grid row 0 is the bottom row of the pictures
    // given to SetPicture.
    static const TDbl3D& P(const TScObject& obj, int r, int c)
    {
        return obj.Prim().Grid[Ix(r)][Ix(c)];
    }
};

TEST_F(BitmapPoints, StepMovesSelectedUnlockedPointsAndClamps)
{
    TScObject& obj = FlatPlane("p");
    // Point (0, 0) starts half a channel value below 1, so a step of one value would take it to 1
    // + 0.5 / 128 and the clamp holds it at 1.
    obj.Prim().Grid[0][0] = {0.0, 0.0, 1.0 - 0.5 / 128.0};
    // In grid terms, (1, 1), (1, 2), (0, 0) and (0, 1) are selected, and (1, 2) is locked.
    SetPicture(obj.PointSelected, {"....", ".##.", "##.."});
    SetPicture(obj.PointLocked, {"....", "..#.", "...."});
    obj.UpdatePointSelection();
    // "Step:" 1 on the Z up button: one channel value.
    ASSERT_TRUE(StepPoints(FProject, {0.0, 0.0, 1.0 / 128.0}));
    struct TCase {
        int R, C;
        TDbl3D Expected;
    };
    const TCase cases[] = {
        {1, 1, {0.0, 0.0, 1.0 / 128.0}}, // selected
        {1, 2, {0.0, 0.0, 0.0}},         // selected but locked
        {0, 1, {0.0, 0.0, 1.0 / 128.0}},
        {0, 0, {0.0, 0.0, 1.0}}, // past the top of the range: clamped
        {2, 1, {0.0, 0.0, 0.0}}, // not selected
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.R << ", " << c.C);
        EXPECT_TRUE(Near3(P(obj, c.R, c.C), c.Expected));
    }
    // A fractional step along X is added unrounded to (1, 1), which keeps the Z it gained above,
    // so steps accumulate.
    ASSERT_TRUE(StepPoints(FProject, {-2.5 / 128.0, 0.0, 0.0}));
    EXPECT_TRUE(Near3(P(obj, 1, 1), {-2.5 / 128.0, 0.0, 1.0 / 128.0}));
}

TEST_F(BitmapPoints, UpdateSetsChannelValues)
{
    struct TCase {
        double X, Y, Z; // the X, Y, Z edits, channel values
        TDbl3D Expected;
    };
    // (v - 127) / 128 maps 255 to 1, 0 to -127 / 128 and 191.5 to 64.5 / 128, all inside the clamp
    // range, so the point must equal them.
    const TCase cases[] = {
        {255.0, 0.0, 127.0, {1.0, -127.0 / 128.0, 0.0}},
        {0.0, 255.0, 191.5, {-127.0 / 128.0, 1.0, 64.5 / 128.0}},
    };
    TScObject& obj = FlatPlane("p");
    // Only (2, 0) is selected and unlocked, so only it may change; (0, 3) is selected but locked.
    SetPicture(obj.PointSelected, {"#...", "....", "...#"});
    SetPicture(obj.PointLocked, {"....", "....", "...#"});
    obj.UpdatePointSelection();
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.X << ", " << c.Y << ", " << c.Z);
        // The panel's conversion of the edits, as ByteToCoord but unrounded.
        auto coord = [](double v) { return (v - 127.0) / 128.0; };
        ASSERT_TRUE(SetPoints(FProject, {coord(c.X), coord(c.Y), coord(c.Z)}));
        EXPECT_TRUE(Near3(P(obj, 2, 0), c.Expected, 1e-12));
        EXPECT_TRUE(Near3(P(obj, 0, 3), {0.0, 0.0, 0.0}));
        EXPECT_TRUE(Near3(P(obj, 1, 1), {0.0, 0.0, 0.0}));
    }
}

TEST_F(BitmapPoints, EditsReachEveryObjectOnThePrim)
{
    TScObject& a = FlatPlane("p");
    // b is a second object on a's prim, placed 3 units along X and left unselected while a's point
    // is edited.
    TScObject& b = Add("b", *FPrims.FindByName("p"));
    b.Position = {3.0, 0.0, 0.0};
    b.Recompute();
    SelectOnly(a, false);
    SelectPoints(a, {{1, 1}});
    // b's world point follows the edit without the test calling Recompute on b again.
    ASSERT_TRUE(SetPoints(FProject, {1.0, 1.0, 1.0}));
    // Scale 1: sculpt (1, 1, 1) is the object's corner (0.5, 0.5, 0.5).
    EXPECT_TRUE(Near3(b.WorldPoints[1][1], {3.5, 0.5, 0.5}));
    EXPECT_TRUE(Near3(a.WorldPoints[1][1], {0.5, 0.5, 0.5}));
}

TEST_F(BitmapPoints, WithoutActiveNothingHappens)
{
    TScObject& obj = FlatPlane("p");
    SelectPoints(obj, {{0, 0}, {1, 1}});
    // The point flags stay set, but clearing Selected and updating the project leaves no active
    // object.
    obj.Selected = false;
    FProject.UpdateSelection();
    EXPECT_FALSE(StepPoints(FProject, {0.1, 0.1, 0.1}));
    EXPECT_FALSE(SetPoints(FProject, {0.1, 0.1, 0.1}));
    EXPECT_FALSE(MagnetGrid(FProject));
    EXPECT_TRUE(Near3(P(obj, 0, 0), {0.0, 0.0, 0.0}));
}

TEST_F(BitmapPoints, MagnetCountsSeamVerticesOnce)
{
    // Two distinct vertices are selected in each case, one of them on a seam (a
    // whole pole row, or both ends of a row); the mean is their midpoint.
    struct TCase {
        const char* Name;
        TStitchType Type;
        std::pair<int, int> Seam; // selecting it selects all its copies
        std::pair<int, int> Other;
    };
    const TCase cases[] = {
        {"sphere pole", stSphere, {0, 2}, {2, 1}},
        {"sphere last pole", stSphere, {4, 0}, {2, 2}},
        {"torus corner", stTorus, {0, 0}, {2, 1}},
        {"torus last row", stTorus, {4, 2}, {1, 1}},
        {"cylinder seam column", stCylinder, {2, 4}, {1, 2}},
        {"plane edge (no seam)", stPlane, {2, 4}, {1, 2}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string name = std::string("g") + c.Name;
        // 5 x 5 points with distinct values; conformed to the type's seams.
        TADbl3D grid;
        NewGrid(grid, 5, 5);
        for (int r = 0; r < 5; ++r)
            for (int c2 = 0; c2 < 5; ++c2)
                grid[Ix(r)][Ix(c2)] = {0.1 * r, -0.1 * c2, 0.05 * (r + c2)};
        TScPrim& prim = Prim(name, c.Type, grid);
        prim.Conform();
        TScObject& obj = Add(name, prim);
        SelectOnly(obj, false);
        SelectPoints(obj, {c.Seam, c.Other});
        // The count is two even though a seam selects several flags: a sphere pole, for one, flags
        // its whole row of five yet counts once.
        ASSERT_EQ(obj.SelPointCount, 2);
        const TDbl3D a = P(obj, c.Seam.first, c.Seam.second);
        const TDbl3D b = P(obj, c.Other.first, c.Other.second);
        const TDbl3D mean{(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
        ASSERT_TRUE(MagnetGrid(FProject));
        for (int r = 0; r < 5; ++r)
            for (int c2 = 0; c2 < 5; ++c2)
                if (obj.PointSelected[Ix(r)][Ix(c2)]) {
                    SCOPED_TRACE(testing::Message() << r << ", " << c2);
                    EXPECT_TRUE(Near3(P(obj, r, c2), mean, 1e-12));
                }
    }
}

TEST_F(BitmapPoints, MagnetKeepsLockedPointsAndNeedsTwo)
{
    TScObject& obj = FlatPlane("p");
    obj.Prim().Grid[0][0] = {0.3, 0.0, 0.0};
    obj.Prim().Grid[1][1] = {0.0, 0.6, 0.0};
    obj.Prim().Grid[2][2] = {0.0, 0.0, 0.9};
    SelectPoints(obj, {{0, 0}});
    // One selected point is not enough: MagnetGrid returns false and the point keeps its value.
    EXPECT_FALSE(MagnetGrid(FProject));
    EXPECT_TRUE(Near3(P(obj, 0, 0), {0.3, 0.0, 0.0}));

    // With (2, 2) locked, the mean of the three is (0.3 / 3, 0.6 / 3, 0.9 / 3) = (0.1, 0.2, 0.3),
    // so the locked point still counts.
    obj.PointLocked[2][2] = true;
    SelectPoints(obj, {{0, 0}, {1, 1}, {2, 2}});
    ASSERT_TRUE(MagnetGrid(FProject));
    EXPECT_TRUE(Near3(P(obj, 0, 0), {0.1, 0.2, 0.3}, 1e-12));
    EXPECT_TRUE(Near3(P(obj, 1, 1), {0.1, 0.2, 0.3}, 1e-12));
    EXPECT_TRUE(Near3(P(obj, 2, 2), {0.0, 0.0, 0.9})); // locked: counted, not moved
}

} // namespace
