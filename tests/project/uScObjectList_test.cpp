/*
 * Tests TScObjects, the list of placed objects, together with the TScPrims cache that supplies the
 * objects' grids. Each object holds its prim through a counted TScPrimHold: adding an object
 * raises the prim's RefCount, deleting or clearing lowers it, and the cache frees a prim once its
 * last holder goes. SelCount, Active, ActiveIndex and PointEditMode are recomputed by
 * UpdateSelection from each object's Selected and PointEdit flags, so tests that set those flags
 * by hand call it before checking. PrimChanged and RescaleShared act through the Active object's
 * prim. Other tests cover generated names, the object limit, locks, visibility, the screen
 * selection frame, reprojection and bounds.
 */
#include "ProjectTestUtil.h"

#include "sculptfiles/uScObjectXml.h"

#include <QTemporaryDir>

namespace {

class ScObjects : public TProjectTest {
protected:
    // Loads a test grid into the fixture's cache under the given name with no holder, so its
    // RefCount starts at 0.
    TScPrim& NewPrim(const std::string& name, TStitchType type = stPlane, int w = 5, int h = 5)
    {
        return LoadedPrim(FPrims, name, type, TestGrid(w, h));
    }
    TScObject& Add(const std::string& name, TScPrim& prim)
    {
        // Adds an object on a prim that is already loaded. Each add takes one hold, raising the
        // prim's RefCount by one.
        TScObject* obj = FProject.AddObject(name, prim.FileName, &prim, stSphere);
        EXPECT_NE(obj, nullptr);
        return *obj;
    }

    // FPrims is declared before FProject, so the cache outlives the objects that hold its prims
    // when the fixture is destroyed.
    TScPrims FPrims;
    TScObjects FProject{FPrims, false};
};

TEST_F(ScObjects, NewObjectName)
{
    struct TCase {
        std::vector<std::string> Names;
        std::string Expected;
    };
    // NewObjectName returns the lowest ObjectN that no name matches exactly. With Object1 and
    // Object3 taken it fills the gap with Object2; "object1" and "Object01" do not count as taken.
    const TCase cases[] = {
        {{}, "Object1"},
        {{"Object1", "Object3"}, "Object2"},
        {{"Object1", "Object2"}, "Object3"},
        {{"object1", "Object01"}, "Object1"}, // exact, case-sensitive comparison
        {{"Object2"}, "Object1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Expected);
        // Each case gets a fresh cache and project, so names from earlier cases cannot carry over.
        TScPrims prims;
        TScObjects project(prims, false);
        TScPrim& prim = LoadedPrim(prims, "p", stPlane, TestGrid(3, 3));
        for (const std::string& n : c.Names)
            project.AddObject(n, "", &prim, stPlane);
        EXPECT_EQ(project.NewObjectName(), c.Expected);
    }
}

TEST_F(ScObjects, EmptyNamesAreGenerated)
{
    TScPrim& prim = NewPrim("p");
    // Generated names skip names already taken: after Object1 and an explicit Object3, the next
    // two empty names become Object2 and then Object4.
    EXPECT_EQ(Add("", prim).Name, "Object1");
    EXPECT_EQ(Add("Object3", prim).Name, "Object3");
    EXPECT_EQ(Add("", prim).Name, "Object2");
    EXPECT_EQ(Add("", prim).Name, "Object4");
}

TEST_F(ScObjects, MaxObjectsBeepsAndAddsNothing)
{
    TRecordingReporter reporter;
    TScPrim& prim = NewPrim("p");
    Add("a", prim);
    Add("b", prim);
    // The last argument is the limit. With two objects present, both adds are refused with a beep
    // and no message, including the add by file name, which loads no prim.
    EXPECT_EQ(FProject.AddObject("c", "", &prim, stPlane, 2), nullptr);
    EXPECT_EQ(FProject.AddObject("", "never.tga", nullptr, stPlane, 2), nullptr);
    EXPECT_EQ(FProject.Count(), 2);
    EXPECT_EQ(reporter.Beeps, 2);
    EXPECT_TRUE(reporter.Messages.empty());
    EXPECT_EQ(prim.RefCount, 2);  // the refused objects took no hold
    EXPECT_EQ(FPrims.Count(), 1); // and loaded no prim

    // The setting plays no part; 0 is no limit.
    Settings.MaxObjects = 1;
    // Alternating limits of 100 and 0 let all 40 further adds through, on top of the first 2,
    // without a single beep.
    for (int i = 0; i < 40; ++i)
        ASSERT_NE(FProject.AddObject("", "", &prim, stPlane, i % 2 ? 0 : 100), nullptr);
    EXPECT_EQ(FProject.Count(), 42);
    EXPECT_EQ(reporter.Beeps, 2);
}

TEST_F(ScObjects, UpdateSelection)
{
    struct TCase {
        const char* Name;
        std::vector<bool> Selected, PointEdit;
        int SelCount, ActiveIndex;
        bool PointEditMode;
    };
    // Active is set only when exactly one object is selected. PointEditMode also needs that one
    // object to have PointEdit, so the mode stays off when the PointEdit flag sits on an
    // unselected object or when two objects are selected.
    const TCase cases[] = {
        {"none", {false, false, false}, {false, false, false}, 0, -1, false},
        {"one", {false, true, false}, {false, false, false}, 1, 1, false},
        {"one in point edit", {false, true, false}, {false, true, false}, 1, 1, true},
        {"point edit elsewhere", {true, false, false}, {false, true, false}, 1, 0, false},
        {"two with point edit", {true, true, false}, {false, true, false}, 2, -1, false},
        {"all", {true, true, true}, {true, false, false}, 3, -1, false},
    };
    // Three objects share one prim. Each case overwrites every flag, so no row depends on the one
    // before it.
    TScPrim& prim = NewPrim("p");
    for (int i = 0; i < 3; ++i)
        Add("", prim);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        for (int i = 0; i < 3; ++i) {
            FProject[i].Selected = c.Selected[static_cast<std::size_t>(i)];
            FProject[i].PointEdit = c.PointEdit[static_cast<std::size_t>(i)];
        }
        FProject.UpdateSelection();
        EXPECT_EQ(FProject.SelCount, c.SelCount);
        EXPECT_EQ(FProject.ActiveIndex, c.ActiveIndex);
        EXPECT_EQ(FProject.Active, c.ActiveIndex < 0 ? nullptr : &FProject[c.ActiveIndex]);
        EXPECT_EQ(FProject.PointEditMode, c.PointEditMode);
    }
}

TEST_F(ScObjects, SelectAllAndReverse)
{
    TScPrim& prim = NewPrim("p");
    for (int i = 0; i < 3; ++i)
        Add("", prim);
    FProject.SelectAllObjects(true);
    EXPECT_EQ(FProject.SelCount, 3);
    FProject[1].Selected = false;
    // Reversing inverts each object's Selected flag. With only object 1 unselected, it becomes the
    // single selection and therefore Active, which shows that the selection is recounted.
    FProject.ReverseObjectSelection();
    EXPECT_EQ(FProject.SelCount, 1);
    EXPECT_EQ(FProject.Active, &FProject[1]);
    FProject.SelectAllObjects(false);
    EXPECT_EQ(FProject.SelCount, 0);
    EXPECT_EQ(FProject.Active, nullptr);
}

TEST_F(ScObjects, TogglePointEdit)
{
    TScPrim& prim = NewPrim("p");
    for (int i = 0; i < 3; ++i)
        Add("", prim);
    auto flags = [this] {
        return std::vector<bool>{
            FProject[0].PointEdit, FProject[1].PointEdit, FProject[2].PointEdit};
    };
    // TogglePointEdit returns the object it set. At most one object holds PointEdit: toggling
    // another object moves the flag, toggling the holder clears it, and an index out of range
    // returns null.
    EXPECT_EQ(FProject.TogglePointEdit(1), &FProject[1]);
    EXPECT_EQ(flags(), (std::vector<bool>{false, true, false}));
    FProject.TogglePointEdit(2); // moves the flag
    EXPECT_EQ(flags(), (std::vector<bool>{false, false, true}));
    FProject.TogglePointEdit(2); // clears it; no object has it
    EXPECT_EQ(flags(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(FProject.TogglePointEdit(3), nullptr);
    EXPECT_EQ(FProject.TogglePointEdit(-1), nullptr);
    // The mode follows only through UpdateSelection.
    FProject[0].Selected = true;
    FProject.TogglePointEdit(0);
    EXPECT_FALSE(FProject.PointEditMode);
    FProject.UpdateSelection();
    EXPECT_TRUE(FProject.PointEditMode);
}

TEST_F(ScObjects, LocksAndVisibility)
{
    TScPrim& prim = NewPrim("p");
    for (int i = 0; i < 3; ++i)
        Add("", prim);
    FProject[0].Selected = true;
    // Locking acts only on the selected object 0; ReverseObjectLocks then flips every object,
    // selected or not.
    FProject.LockSelectedObjects(true);
    EXPECT_TRUE(FProject[0].Locked);
    EXPECT_FALSE(FProject[1].Locked);
    FProject.ReverseObjectLocks(); // unselected objects too
    EXPECT_FALSE(FProject[0].Locked);
    EXPECT_TRUE(FProject[1].Locked && FProject[2].Locked);
    FProject.LockAllObjects(false);
    EXPECT_FALSE(FProject[0].Locked || FProject[1].Locked || FProject[2].Locked);
    FProject[2].Visible = false;
    // ReverseVisibility flips each object's Visible flag: the hidden object 2 shows and object 0
    // hides.
    FProject.ReverseVisibility();
    EXPECT_FALSE(FProject[0].Visible);
    EXPECT_TRUE(FProject[2].Visible);
}

TEST_F(ScObjects, PrimChangedRecomputesEveryObjectOnThePrim)
{
    TScPrim& shared = NewPrim("shared.tga");
    TScPrim& other = NewPrim("other.tga");
    TScObject& a = Add("a", shared);
    TScObject& b = Add("b", shared);
    TScObject& c = Add("c", other);
    b.Position = {3, 0, 0};
    // b is recomputed after the move so its world points include the (3, 0, 0) offset.
    b.Recompute();
    a.Selected = true;
    // PrimChanged works from the Active object, so a is selected and made Active first.
    FProject.UpdateSelection();
    shared.Grid[2][2] = {0.5, 0.5, 0.5};
    other.Grid[2][2] = {0.5, 0.5, 0.5};
    const TDbl3D cBefore = c.WorldPoints[2][2];
    FProject.PrimChanged();
    // a's point moves to the value its changed grid point now gives, and b's matches it shifted by
    // b's position of (3, 0, 0).
    EXPECT_TRUE(Near3(a.WorldPoints[2][2], {127.0 / 510, 127.0 / 510, 127.0 / 510}, 1e-12));
    EXPECT_TRUE(Near3(b.WorldPoints[2][2], AddDbl3D(a.WorldPoints[2][2], {3, 0, 0}), 1e-12));
    // c sits on another prim whose grid also changed, but that prim is not Active's, so c is not
    // recomputed.
    EXPECT_EQ(c.WorldPoints[2][2], cBefore); // another prim: untouched
}

TEST_F(ScObjects, PrimChangedAndRescaleSharedNeedActive)
{
    TScPrim& prim = NewPrim("p");
    TScObject& a = Add("a", prim);
    prim.Grid[1][1] = {1, 1, 1};
    const TDbl3D before = a.WorldPoints[1][1];
    // With nothing selected there is no Active object, so both calls leave the points and the
    // scale untouched.
    FProject.PrimChanged();
    FProject.RescaleShared({1, 1, 1}, {0, 0, 0});
    EXPECT_EQ(a.WorldPoints[1][1], before);
    EXPECT_EQ(a.Scale, (TDbl3D{1, 1, 1}));
}

TEST_F(ScObjects, RescaleSharedOnlyTouchesObjectsOnActivesPrim)
{
    TScPrim& shared = NewPrim("s.tga");
    TScPrim& other = NewPrim("o.tga");
    TScObject& a = Add("a", shared);
    TScObject& b = Add("b", shared);
    TScObject& c = Add("c", other);
    b.Selected = true;
    FProject.UpdateSelection();
    // b is Active, so both objects on its prim take the new X scale while Y stays at 1; c, on the
    // other prim, keeps (1, 1, 1).
    FProject.RescaleShared({0.5, 1, 1}, {-0.5, kSculptMin, kSculptMin});
    EXPECT_NEAR(a.Scale[0], 1 / kSculptSpan, 1e-12);
    EXPECT_NEAR(b.Scale[0], 1 / kSculptSpan, 1e-12);
    EXPECT_EQ(a.Scale[1], 1.0);
    EXPECT_EQ(c.Scale, (TDbl3D{1, 1, 1}));
}

TEST_F(ScObjects, SelectionFrame)
{
    TScPrim& prim = NewPrim("p", stPlane, 3, 3);
    TScObject& a = Add("a", prim);
    TScObject& b = Add("b", prim);
    b.Position = {2, 0, 1};
    b.Recompute();
    SelectSide(0); // view X right, -Z down

    FProject.UpdateFrame(true); // nothing selected: inverted frame
    // Corner 0 is the minimum and corner 3 the maximum. With nothing selected they stay at (10,
    // 10) and (−10, −10), the minimum above the maximum.
    EXPECT_EQ(FProject.FrameCorners[0], (TDbl2D{10, 10}));
    EXPECT_EQ(FProject.FrameCorners[3], (TDbl2D{-10, -10}));
    EXPECT_EQ(FProject.FrameCentre, (TDbl2D{0, 0}));

    FProject.SelectAllObjects(true);
    FProject.UpdateFrame(false);
    // Each object's box is one unit wide around its position. On screen y = −z, so b at z 1 spans
    // y −1.5 to −0.5; together with a, the frame spans x −0.5 to 2.5 and y −1.5 to 0.5.
    EXPECT_EQ(FProject.FrameCorners[0], (TDbl2D{-0.5, -1.5}));
    EXPECT_EQ(FProject.FrameCorners[1], (TDbl2D{2.5, -1.5}));
    EXPECT_EQ(FProject.FrameCorners[2], (TDbl2D{-0.5, 0.5}));
    EXPECT_EQ(FProject.FrameCorners[3], (TDbl2D{2.5, 0.5}));
    EXPECT_EQ(FProject.FrameCentre, (TDbl2D{0, 0})); // only with the centre asked for
    FProject.UpdateFrame(true);
    // The centre is the midpoint of the frame: ((−0.5 + 2.5) / 2, (−1.5 + 0.5) / 2) = (1, −0.5).
    EXPECT_EQ(FProject.FrameCentre, (TDbl2D{1, -0.5}));

    // In point editing the frame spans the selected vertices of Active.
    b.Selected = false;
    a.PointEdit = true;
    // Once b is unselected, a is the only selected object and has PointEdit, so UpdateSelection
    // enters point editing with a as Active.
    FProject.UpdateSelection();
    ASSERT_TRUE(FProject.PointEditMode);
    a.PointSelected[0][0] = a.PointSelected[1][1] = true;
    FProject.UpdateFrame(true);
    const TDbl2D p0 = a.ScreenPoints[0][0], p1 = a.ScreenPoints[1][1];
    EXPECT_EQ(FProject.FrameCorners[0], (TDbl2D{std::min(p0[0], p1[0]), std::min(p0[1], p1[1])}));
    EXPECT_EQ(FProject.FrameCorners[3], (TDbl2D{std::max(p0[0], p1[0]), std::max(p0[1], p1[1])}));
}

TEST_F(ScObjects, SelectionFrameFarFromTheOriginEnclosesTheSelection)
{
    TScPrim& prim = NewPrim("p", stPlane, 3, 3);
    TScObject& a = Add("a", prim);
    SelectSide(0);
    const TDbl3D places[] = {{40, 0, 0}, {-40, 0, -30}, {12, 0, 25}};
    for (const TDbl3D& place : places) {
        SCOPED_TRACE(place[0]);
        a.Position = place;
        a.Recompute();
        a.Selected = true;
        a.PointEdit = false;
        FProject.UpdateSelection();
        FProject.UpdateFrame(true);
        // The expected frame is the per-axis minimum and maximum of the object's own ScreenBox
        // corners, worked out again at each of the three places.
        TDbl2D mn = a.ScreenBox[0], mx = a.ScreenBox[0];
        for (const TDbl2D& p : a.ScreenBox)
            for (std::size_t i = 0; i < 2; ++i) {
                mn[i] = std::min(mn[i], p[i]);
                mx[i] = std::max(mx[i], p[i]);
            }
        EXPECT_EQ(FProject.FrameCorners[0], mn);
        EXPECT_EQ(FProject.FrameCorners[3], mx);
        EXPECT_EQ(FProject.FrameCentre, (TDbl2D{(mn[0] + mx[0]) / 2, (mn[1] + mx[1]) / 2}));

        // One selected vertex alone makes a frame of no extent at that vertex.
        a.PointEdit = true;
        FProject.UpdateSelection();
        ASSERT_TRUE(FProject.PointEditMode);
        a.PointSelected[2][2] = true;
        FProject.UpdateFrame(true);
        EXPECT_EQ(FProject.FrameCorners[0], a.ScreenPoints[2][2]);
        EXPECT_EQ(FProject.FrameCorners[3], a.ScreenPoints[2][2]);
        // The vertex is unselected so the next place starts with no vertex selected.
        a.PointSelected[2][2] = false;
    }
}

TEST_F(ScObjects, ViewChangedReprojectsEveryObject)
{
    TScPrim& prim = NewPrim("p");
    TScObject& a = Add("a", prim);
    TScObject& b = Add("b", prim);
    b.Position = {1, 2, 3};
    b.Recompute();
    // After the view side is switched, ViewChanged has to reproject every object: each screen
    // point must equal ProjectPoint of its world point on side 1.
    SelectSide(1);
    FProject.ViewChanged();
    for (TScObject* o : {&a, &b})
        for (std::size_t r = 0; r < 5; ++r)
            for (std::size_t c = 0; c < 5; ++c)
                EXPECT_EQ(o->ScreenPoints[r][c], ProjectPoint(ViewSides[1], o->WorldPoints[r][c]));
}

TEST_F(ScObjects, RecomputeAllAndSelected)
{
    TScPrim& prim = NewPrim("p");
    for (int i = 0; i < 3; ++i)
        Add("", prim);
    for (int i = 0; i < 3; ++i)
        FProject[i].Position = {1, 0, 0};
    FProject[0].Selected = true;
    FProject[1].Selected = true;
    FProject[1].Locked = true;
    // RecomputeSelected skips both locked and unselected objects. Their corner 7 keeps the x of
    // 0.5 from their original place, while object 0 moves to 1.5.
    FProject.RecomputeSelected();
    EXPECT_NEAR(FProject[0].BoxCorners[7][0], 1.5, 1e-12);
    EXPECT_NEAR(FProject[1].BoxCorners[7][0], 0.5, 1e-12); // locked
    EXPECT_NEAR(FProject[2].BoxCorners[7][0], 0.5, 1e-12); // not selected
    FProject.RecomputeAll();
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(FProject[i].BoxCorners[7][0], 1.5, 1e-12);
}

TEST_F(ScObjects, Bounds3D)
{
    TScPrim& prim = NewPrim("p");
    prim.Grid[0][0] = {1, 1, 1};
    // Two grid corners are set to 1 and kSculptMin, so each object's points reach ±0.5 around its
    // position; moving b to z −4 makes the lowest z −4.5.
    prim.Grid[4][4] = {kSculptMin, kSculptMin, kSculptMin};
    Add("a", prim);
    TScObject& b = Add("b", prim);
    b.Position = {0, 0, -4};
    b.Recompute();
    TDbl3D mx{-100, -100, -100}, mn{100, 100, 100};
    // Bounds3D only widens mx and mn, so they start beyond any point.
    FProject.Bounds3D(mx, mn);
    EXPECT_TRUE(Near3(mx, {0.5, 0.5, 0.5}));
    EXPECT_TRUE(Near3(mn, {-0.5, -0.5, -4.5}));
}

TEST_F(ScObjects, DeletingTheActiveObjectClearsActive)
{
    TScPrim& prim = NewPrim("p");
    Add("a", prim);
    Add("b", prim).Selected = true;
    FProject.UpdateSelection();
    ASSERT_EQ(FProject.ActiveIndex, 1);
    // Deleting the Active object resets Active to null and ActiveIndex to −1. An index past the
    // end deletes nothing.
    FProject.DeleteObject(1);
    EXPECT_EQ(FProject.Active, nullptr);
    EXPECT_EQ(FProject.ActiveIndex, -1);
    FProject.DeleteObject(5); // out of range: nothing
    EXPECT_EQ(FProject.Count(), 1);
}

// --- Holds on prims -----------------------------------------------------------------

TEST_F(ScObjects, DeletingOneOfTwoObjectsOnAPrimKeepsThePrim)
{
    TScPrim& prim = NewPrim("shared.tga");
    Add("a", prim);
    TScObject& b = Add("b", prim);
    EXPECT_EQ(prim.RefCount, 2);
    // Deleting one of two holders lowers RefCount to 1, and the prim stays in the cache at the
    // same address.
    FProject.DeleteObject(0);
    ASSERT_EQ(FPrims.Count(), 1);
    EXPECT_EQ(&FPrims[0], &prim);
    EXPECT_EQ(prim.RefCount, 1);
    // The survivor still works on its prim (under ASan a freed prim would show here).
    prim.Grid[0][0] = {1, 1, 1};
    b.Recompute();
    EXPECT_TRUE(Near3(b.WorldPoints[0][0], {0.5, 0.5, 0.5}));
    FProject.DeleteObject(0);
    EXPECT_EQ(FPrims.Count(), 0); // freed with its last holder
}

TEST_F(ScObjects, ObjectsMadeFromOneFileShareItsPrim)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string file = dir.filePath("rock.xml").toStdString();
    WriteObjectXml(file, stTorus, TestGrid(9, 5));
    // Both adds name the same file with no prim given. The stitch type is detected from the file.
    TScObject* a = FProject.AddObject("", file, nullptr, stAutoDetect);
    TScObject* b = FProject.AddObject("", file, nullptr, stAutoDetect);
    ASSERT_TRUE(a && b);
    // The second add finds the prim the first one loaded instead of loading the file again, so the
    // two objects share one prim with a RefCount of 2.
    EXPECT_EQ(&a->Prim(), &b->Prim());
    EXPECT_EQ(&a->PrimCache(), &FPrims);
    EXPECT_EQ(a->Prim().StitchType, stTorus);
    EXPECT_EQ(a->Prim().RefCount, 2);
    EXPECT_EQ(a->Width(), 9);
    EXPECT_EQ(a->Height(), 5);
    FProject.DeleteObject(0);
    ASSERT_EQ(FPrims.Count(), 1);
    EXPECT_EQ(FPrims[0].RefCount, 1);
    // After the first holder is deleted, the remaining object can still recompute on the shared
    // prim.
    FProject[0].Recompute();
    FProject.DeleteObject(0);
    EXPECT_EQ(FPrims.Count(), 0);
}

TEST_F(ScObjects, ClearingOneCollectionKeepsPrimsHeldByAnother)
{
    TScPrim& prim = NewPrim("shared.tga");
    // A second collection on the same cache shares it, so holds are counted across both
    // collections.
    TScObjects second(FPrims, false);
    Add("a", prim);
    TScObject* b = second.AddObject("b", "", &prim, stPlane);
    ASSERT_NE(b, nullptr);
    FProject.ClearObjects();
    EXPECT_EQ(FProject.Count(), 0);
    ASSERT_EQ(FPrims.Count(), 1);
    EXPECT_EQ(prim.RefCount, 1);
    b->Recompute();
    second.ClearObjects();
    EXPECT_EQ(FPrims.Count(), 0);
}

TEST_F(ScObjects, ClearObjectsEmptiesTheCache)
{
    TScPrim& p = NewPrim("p.tga");
    NewPrim("unused.tga");
    Add("a", p);
    Add("b", p);
    // ClearObjects empties the whole cache, including a prim that no object ever held.
    FProject.ClearObjects();
    EXPECT_EQ(FProject.Count(), 0);
    EXPECT_EQ(FPrims.Count(), 0);
    EXPECT_EQ(FProject.Active, nullptr);
}

TEST_F(ScObjects, PurgePrimsDropsOnlyUnusedPrims)
{
    TScPrim& used = NewPrim("used.tga");
    NewPrim("unused1.tga");
    NewPrim("unused2");
    Add("a", used);
    // PurgePrims drops the two prims with no holder and keeps the held one in place.
    FProject.PurgePrims();
    ASSERT_EQ(FPrims.Count(), 1);
    EXPECT_EQ(&FPrims[0], &used);
    EXPECT_EQ(used.RefCount, 1);
}

TEST_F(ScObjects, PrimsSharingANameAreReleasedByIdentity)
{
    // Names without extension may repeat in a cache (and two prims saved into one
    // folder can end up with one name): the object on the second must release the
    // second, not the first.
    TScPrim& first = NewPrim("same");
    // A second prim under the same name is added rather than merged with the first, so the cache
    // holds two.
    FPrims.AddLoaded("same", stPlane, TestGrid(5, 5));
    ASSERT_EQ(FPrims.Count(), 2);
    TScPrim& second = FPrims[1];
    TScObject& a = Add("a", first);
    Add("b", second);
    // Deleting b releases the second prim by identity, and the first keeps its single hold.
    FProject.DeleteObject(1);
    ASSERT_EQ(FPrims.Count(), 1);
    EXPECT_EQ(&FPrims[0], &first);
    EXPECT_EQ(first.FileName, "same");
    EXPECT_EQ(first.RefCount, 1);
    a.Recompute();
}

TEST_F(ScObjects, PrimChangedSharesByPrimNotByName)
{
    TScPrim& first = NewPrim("same");
    FPrims.AddLoaded("same", stPlane, TestGrid(5, 5));
    TScPrim& second = FPrims[1];
    TScObject& a = Add("a", first);
    TScObject& b = Add("b", second);
    a.Selected = true;
    FProject.UpdateSelection();
    second.Grid[0][0] = {1, 1, 1};
    const TDbl3D before = b.WorldPoints[0][0];
    // a on the first prim is Active, so RescaleShared and PrimChanged reach only objects on that
    // same prim; b, on a prim with the same name, keeps its points and scale.
    FProject.RescaleShared({0.5, 0.5, 0.5}, {0, 0, 0});
    FProject.PrimChanged();
    EXPECT_EQ(b.WorldPoints[0][0], before);
    EXPECT_EQ(b.Scale, (TDbl3D{1, 1, 1}));
}

TEST(ScPrimHold, CountsItsHold)
{
    TScPrims cache;
    TScPrim& prim = LoadedPrim(cache, "p", stPlane, TestGrid(3, 3));
    {
        // Take adds a hold. A move leaves its source empty without changing the count.
        // Move-assigning into h1 first gives back h1's old hold, so the count falls to 1. Leaving
        // the scope releases the last hold, and the cache then frees the prim.
        TScPrimHold h1 = TScPrimHold::Take(cache, prim);
        EXPECT_EQ(prim.RefCount, 1);
        TScPrimHold h2 = TScPrimHold::Take(cache, prim);
        EXPECT_EQ(prim.RefCount, 2);
        TScPrimHold moved = std::move(h2);
        EXPECT_FALSE(h2);
        EXPECT_EQ(moved.Get(), &prim);
        EXPECT_EQ(prim.RefCount, 2);
        h1 = std::move(moved); // h1's old hold is given back
        EXPECT_EQ(prim.RefCount, 1);
        EXPECT_EQ(cache.Count(), 1);
    }
    EXPECT_EQ(cache.Count(), 0);
}

TEST(ScPrimHold, RefusesAPrimOfAnotherCache)
{
    TScPrims a, b;
    TScPrim& prim = LoadedPrim(a, "p", stPlane, TestGrid(3, 3));
    // Taking a hold from a cache that does not contain the prim throws TScError and leaves
    // RefCount unchanged.
    EXPECT_THROW(TScPrimHold::Take(b, prim), TScError);
    EXPECT_EQ(prim.RefCount, 0);
}

TEST(ScPrimHold, AHoldOutlivingItsClearedCacheTouchesNothing)
{
    TScPrims cache;
    TScPrim& prim = LoadedPrim(cache, "p", stPlane, TestGrid(3, 3));
    TScPrimHold hold = TScPrimHold::Take(cache, prim);
    // Clearing the cache frees the prim while the hold still points at it, and Reset then has to
    // empty the hold without touching the freed prim.
    cache.Clear();
    hold.Reset(); // under ASan: no use of the freed prim
    EXPECT_FALSE(hold);
}

TEST(ScPrimHold, AcquireAdoptsTheCount)
{
    TScPrims cache;
    // Acquire makes a generated shape from a size text and returns a hold that already counts one.
    // Each call makes a new prim, so there are two in the cache, and resetting one hold frees its
    // prim.
    TScPrimHold a = TScPrimHold::Acquire(cache, "32x32", stSphere);
    TScPrimHold b = TScPrimHold::Acquire(cache, "32x32", stSphere);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.Get(), b.Get()); // generated shapes are never shared
    EXPECT_EQ(a.Get()->RefCount, 1);
    EXPECT_EQ(cache.Count(), 2);
    a.Reset();
    EXPECT_EQ(cache.Count(), 1);
}

} // namespace
