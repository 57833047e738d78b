/*
 * Tests RunLockSelect and LockSelectEnabled. In point editing, the lock and select commands change
 * vertex flags. In the Tsuchi tab with the surface flag set, they act only on the vertices marked
 * in SurfacePoints; in the Bitmap tab, or without that flag, they act on every vertex. Outside
 * point editing they act on the objects' Locked and Selected flags. The returned target tells
 * which kind of flag was acted on, or that nothing was.
 */
#include "GridEditTestUtil.h"

#include "edit/uScLockSelect.h"

namespace {

using TCmd = TLockSelectCommand;

class LockSelect : public TGridEditTest {
protected:
    // A sphere of 9 x 9 vertices in control-point mode: seen from side 0, part of
    // it faces the viewer and part faces away.
    TScObject& Sphere()
    {
        // The checks at the end make sure some vertices face the viewer and some do not, so every
        // range test can tell the two apart.
        TScObject& obj = Add("ball", SpherePrim("ball", "8x8"));
        SelectOnly(obj, true);
        int front = 0, back = 0;
        for (const auto& row : obj.SurfacePoints)
            for (bool s : row)
                (s ? front : back) += 1;
        EXPECT_GT(front, 0);
        EXPECT_GT(back, 0);
        return obj;
    }
    // Counts grid cells, so a pole's 9 copies count 9 times, unlike SelPointCount.
    static int Count(const TAT3B& flags)
    {
        int n = 0;
        for (const auto& row : flags)
            for (bool f : row)
                n += f ? 1 : 0;
        return n;
    }
    static void Fill(TAT3B& flags, bool value)
    {
        for (auto& row : flags)
            std::fill(row.begin(), row.end(), value);
    }
    // The sphere's distinct vertices: one per pole, 8 per inner row.
    static constexpr int kDistinct = 1 + 7 * 8 + 1;
};

TEST_F(LockSelect, SelectAllTakesTheSurfaceInTheTsuchiTabAndEverythingInTheBitmapTab)
{
    TScObject& obj = Sphere();
    struct TCase {
        bool BitmapTab, TsuchiSurface, OnlySurface;
    };
    // The three cases are: Tsuchi tab with the surface flag, which selects the surface only;
    // Tsuchi tab without the flag, which selects everything; and Bitmap tab, which ignores the
    // flag and selects everything.
    for (const TCase& t :
        {TCase{false, true, true}, TCase{false, false, false}, TCase{true, true, false}}) {
        SCOPED_TRACE(
            testing::Message() << "bitmap " << t.BitmapTab << " surface " << t.TsuchiSurface);
        obj.SelectAllPoints(false);
        EXPECT_EQ(RunLockSelect(FProject, TCmd::SelectAll, t.BitmapTab, t.TsuchiSurface),
            TLockSelectTarget::Points);
        if (t.OnlySurface) {
            EXPECT_EQ(obj.PointSelected, obj.SurfacePoints);
            EXPECT_LT(obj.SelPointCount, kDistinct);
        } else {
            EXPECT_EQ(Count(obj.PointSelected), 81);
            EXPECT_EQ(obj.SelPointCount, kDistinct); // each pole once
        }
        // The selection frame follows the selected vertices.
        EXPECT_LT(FProject.FrameCorners[0][0], FProject.FrameCorners[3][0]);
    }
}

// Starting from a full selection, the reverse and none commands in the surface range change only
// the surface vertices, so exactly the hidden ones stay selected. The Bitmap-tab run at the end
// clears everything.
TEST_F(LockSelect, ReverseAndNoneStayInTheirRange)
{
    TScObject& obj = Sphere();
    obj.SelectAllPoints(true);
    RunLockSelect(FProject, TCmd::ReverseSelection, false, true);
    for (std::size_t r = 0; r < 9; ++r)
        for (std::size_t c = 0; c < 9; ++c)
            EXPECT_EQ(obj.PointSelected[r][c], !obj.SurfacePoints[r][c]) << r << ", " << c;

    obj.SelectAllPoints(true);
    RunLockSelect(FProject, TCmd::SelectNone, false, true);
    for (std::size_t r = 0; r < 9; ++r)
        for (std::size_t c = 0; c < 9; ++c)
            EXPECT_EQ(obj.PointSelected[r][c], !obj.SurfacePoints[r][c]) << r << ", " << c;

    RunLockSelect(FProject, TCmd::SelectNone, true, true);
    EXPECT_EQ(Count(obj.PointSelected), 0);
    EXPECT_EQ(obj.SelPointCount, 0);
}

TEST_F(LockSelect, LockCommandsTouchOnlyLocksInTheirRange)
{
    TScObject& obj = Sphere();
    struct TCase {
        const char* Name;
        TCmd Command;
        bool BitmapTab;
        bool SelectAllFirst; // else nothing selected
        bool LockedBefore;
        // After: locked on the viewer's side, locked on the hidden side.
        bool Front, Back;
    };
    // Front and Back give the expected lock on facing and hidden vertices. Example: unlocking all
    // in the surface range clears the front but leaves the back locked. Lock and Unlock change
    // nothing while no vertex is selected.
    const TCase cases[] = {
        {"lock, surface", TCmd::Lock, false, true, false, true, false},
        {"lock, bitmap", TCmd::Lock, true, true, false, true, true},
        {"lock without a selected vertex", TCmd::Lock, true, false, false, false, false},
        {"unlock, surface", TCmd::Unlock, false, true, true, false, true},
        {"unlock without a selected vertex", TCmd::Unlock, true, false, true, true, true},
        {"unlock all, surface", TCmd::UnlockAll, false, false, true, false, true},
        {"unlock all, bitmap", TCmd::UnlockAll, true, false, true, false, false},
        {"reverse, surface", TCmd::ReverseLocks, false, false, false, true, false},
        {"reverse, bitmap", TCmd::ReverseLocks, true, false, true, false, false},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Name);
        obj.SelectAllPoints(t.SelectAllFirst);
        const TAT3B selection = obj.PointSelected;
        Fill(obj.PointLocked, t.LockedBefore);
        EXPECT_EQ(RunLockSelect(FProject, t.Command, t.BitmapTab, true), TLockSelectTarget::Points);
        for (std::size_t r = 0; r < 9; ++r)
            for (std::size_t c = 0; c < 9; ++c)
                ASSERT_EQ(obj.PointLocked[r][c], obj.SurfacePoints[r][c] ? t.Front : t.Back)
                    << r << ", " << c;
        // No lock command may change the selection.
        EXPECT_EQ(obj.PointSelected, selection);
    }
}

// a is the only selected object, outside point editing, while b starts locked.
TEST_F(LockSelect, OutsidePointModeTheObjectsAreLockedAndSelected)
{
    TScObject& a = Add("a", PlanePrim("a", 3, 3));
    TScObject& b = Add("b", PlanePrim("b", 3, 3));
    TScObject& c = Add("c", PlanePrim("c", 3, 3));
    SelectOnly(a, false);
    b.Locked = true;

    EXPECT_EQ(RunLockSelect(FProject, TCmd::Lock, false, true), TLockSelectTarget::Objects);
    EXPECT_TRUE(a.Locked && b.Locked && !c.Locked);
    // Reverse (also the layer menu's "Lock") inverts every object, selected or not.
    RunLockSelect(FProject, TCmd::ReverseLocks, false, true);
    EXPECT_TRUE(!a.Locked && !b.Locked && c.Locked);
    RunLockSelect(FProject, TCmd::UnlockAll, false, true);
    EXPECT_TRUE(!a.Locked && !b.Locked && !c.Locked);

    // All three objects become selected, but with more than one selected there is no active
    // object.
    RunLockSelect(FProject, TCmd::SelectAll, false, true);
    EXPECT_EQ(FProject.SelCount, 3);
    EXPECT_EQ(FProject.Active, nullptr);
    RunLockSelect(FProject, TCmd::ReverseSelection, false, true);
    EXPECT_EQ(FProject.SelCount, 0);
    // The vertex flags were never touched.
    for (TScObject* obj : {&a, &b, &c}) {
        EXPECT_EQ(Count(obj->PointSelected), 0);
        EXPECT_EQ(Count(obj->PointLocked), 0);
    }
    // In the Bitmap tab, without an Active object, nothing happens.
    EXPECT_EQ(RunLockSelect(FProject, TCmd::SelectAll, true, true), TLockSelectTarget::Nothing);
    EXPECT_EQ(FProject.SelCount, 0);
}

// Lock and Unlock need a selected object and, in point editing, at least one selected vertex. The
// other five commands are enabled in every case here.
TEST_F(LockSelect, LockAndUnlockNeedSomethingToActOn)
{
    TScObject& a = Add("a", PlanePrim("a", 3, 3));
    struct TCase {
        const char* Name;
        bool Selected, PointEdit;
        int SelectedVertices;
        bool Enabled;
    };
    const TCase cases[] = {
        {"no object selected", false, false, 0, false},
        {"an object selected", true, false, 0, true},
        {"point mode, no vertex", true, true, 0, false},
        {"point mode, one vertex", true, true, 1, true},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Name);
        a.Selected = t.Selected;
        a.PointEdit = t.PointEdit;
        FProject.UpdateSelection();
        Select(a, t.SelectedVertices ? TCells{{1, 1}} : TCells{});
        for (TCmd cmd : {TCmd::Lock, TCmd::Unlock})
            EXPECT_EQ(LockSelectEnabled(FProject, cmd), t.Enabled);
        for (TCmd cmd : {TCmd::UnlockAll, TCmd::ReverseLocks, TCmd::SelectAll, TCmd::SelectNone,
                 TCmd::ReverseSelection})
            EXPECT_TRUE(LockSelectEnabled(FProject, cmd));
    }
}

} // namespace
