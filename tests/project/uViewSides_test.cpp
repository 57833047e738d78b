/*
 * Checks the table of view sides. Selecting a side stores its number in Settings.TsuchiMode and
 * sets CurrentSide. ProjectPoint and UnprojectPoint then map between model X Y Z and view
 * coordinates. Stored numbers outside 0 to 5 clamp to the nearest side, both when read back and
 * when selected.
 */
#include "ProjectTestUtil.h"

#include "project/uViewSides.h"

namespace {

class ViewSideTest : public TProjectTest { };

TEST_F(ViewSideTest, ProjectPointOnEverySide)
{
    using enum TViewSideId;
    struct TCase {
        TViewSideId Side;
        int Stored; // its "Tsuchi Mode" number
        TDbl2D Expected;
    };
    // For the point (1, 2, 3), side 0 puts X across and the negated Z down: (1, -3). Sides 1 and 4
    // put Y across, and 3 negates X. Sides 2 and 5 put Y down, with 5 negating it.
    const TCase cases[] = {{Front, 0, {1, -3}}, {Right, 1, {2, -3}}, {Below, 2, {1, 2}},
        {Back, 3, {-1, -3}}, {Left, 4, {-2, -3}}, {Above, 5, {1, -2}}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Stored);
        SelectSide(c.Side);
        EXPECT_EQ(Settings.TsuchiMode, c.Stored);
        EXPECT_EQ(ViewSideFromSetting(c.Stored), c.Side);
        const TDbl2D p = ProjectPoint(TDbl3D{1.0, 2.0, 3.0});
        EXPECT_DOUBLE_EQ(p[0], c.Expected[0]);
        EXPECT_DOUBLE_EQ(p[1], c.Expected[1]);
    }
}

TEST_F(ViewSideTest, ScreenAxesOfTheSides)
{
    // Side 0 shows X to the right and Z upward (view Y grows downward).
    SelectSide(0);
    EXPECT_GT(ProjectPoint(TDbl3D{1, 0, 0})[0], 0.0);
    EXPECT_LT(ProjectPoint(TDbl3D{0, 0, 1})[1], 0.0);
    SelectSide(3);
    EXPECT_LT(ProjectPoint(TDbl3D{1, 0, 0})[0], 0.0);
    SelectSide(5);
    EXPECT_LT(ProjectPoint(TDbl3D{0, 1, 0})[1], 0.0);
    SelectSide(2);
    EXPECT_GT(ProjectPoint(TDbl3D{0, 1, 0})[1], 0.0);
}

TEST_F(ViewSideTest, UnprojectRoundTripKeepsDepth)
{
    for (int side = 0; side < kViewSideCount; ++side) {
        SCOPED_TRACE(side);
        const TViewSide& s = ViewSides[static_cast<std::size_t>(side)];
        const TDbl3D v{0.25, -0.5, 0.75};
        TDbl3D w{9.0, 9.0, 9.0};
        // UnprojectPoint writes only the two screen axes of w, so the 9.0 left on the depth axis
        // shows that depth is kept for the caller.
        UnprojectPoint(s, ProjectPoint(s, v), w);
        EXPECT_DOUBLE_EQ(w[s.AxisX], v[s.AxisX]);
        EXPECT_DOUBLE_EQ(w[s.AxisY], v[s.AxisY]);
        EXPECT_DOUBLE_EQ(w[s.AxisDepth], 9.0);
        // The three axes of a side are a permutation of X, Y, Z.
        EXPECT_EQ(s.AxisX + s.AxisY + s.AxisDepth, 3);
        EXPECT_NE(s.AxisX, s.AxisY);
    }
}

TEST_F(ViewSideTest, UnprojectOnSide1ChangesYAndZ)
{
    SelectSide(1);
    TDbl3D v{5.0, 5.0, 5.0};
    // On side 1, view x becomes Y and the negated view y becomes Z, matching (2, -3) above, while
    // X keeps its 5.
    UnprojectPoint({0.5, 0.25}, v);
    EXPECT_DOUBLE_EQ(v[0], 5.0);
    EXPECT_DOUBLE_EQ(v[1], 0.5);
    EXPECT_DOUBLE_EQ(v[2], -0.25);
}

TEST_F(ViewSideTest, FrontSurfaceRule)
{
    SelectSide(0);
    EXPECT_TRUE(FacesViewer(TDbl3D{0.0, -1.0, 0.0}));
    // A normal at right angles to the view direction counts as not facing.
    EXPECT_FALSE(FacesViewer(TDbl3D{1.0, 0.0, 0.0})); // edge-on is not in front
    SelectSide(3);
    EXPECT_FALSE(FacesViewer(TDbl3D{0.0, -1.0, 0.0}));
    EXPECT_TRUE(FacesViewer(TDbl3D{0.0, 1.0, 0.0}));
}

TEST_F(ViewSideTest, StoredNumbersOutOfRangeTakeTheNearestSide)
{
    // The extreme int values clamp to sides 0 and 5 like their near neighbours.
    const std::pair<int, TViewSideId> cases[] = {{-1, TViewSideId::Front},
        {-2147483647 - 1, TViewSideId::Front}, {6, TViewSideId::Above},
        {2147483647, TViewSideId::Above}};
    for (const auto& [stored, side] : cases) {
        SCOPED_TRACE(stored);
        EXPECT_EQ(ViewSideFromSetting(stored), side);
    }
}

TEST_F(ViewSideTest, SelectSideOutOfRangeTakesNearestSide)
{
    SelectSide(9);
    EXPECT_EQ(Settings.TsuchiMode, 5);
    // Clamping also sets CurrentSide, compared here by its fields with ViewSides[5].
    EXPECT_EQ(CurrentSide.AxisDepth, ViewSides[5].AxisDepth);
    EXPECT_EQ(CurrentSide.SignY, ViewSides[5].SignY);
    SelectSide(-2);
    EXPECT_EQ(Settings.TsuchiMode, 0);
    EXPECT_EQ(CurrentSide.SignDepth, ViewSides[0].SignDepth);
}

} // namespace
