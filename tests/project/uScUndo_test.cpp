/*
 * Tests TScUndo, a ring of project snapshots over a live project, together with replacements for
 * operator new and delete that can fail one chosen allocation. Changes are recorded with
 * RecordUndo and restored with Undo, Redo and RestoreCurrent. The tests check objects, grids, prim
 * sharing and reference counts after each move, and how far the ring reaches. They also check that
 * a new change drops redo steps and that steps share unchanged grids and object states. Failure
 * tests hold a prim from outside or fail each allocation in turn, and expect undo switched off
 * with one message and the live project unchanged. Deep copies made with CopyProject give the
 * expected project for each step.
 */
#include "ProjectTestUtil.h"

#include "sculptfiles/uScFileName.h"

#include <QImage>
#include <QTemporaryDir>

#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

// Memory exhaustion on demand. The program's operator new and delete are replaced
// by these; while a TFailingAllocation lives, the allocation with its number
// (counted from 0, on this thread only) throws std::bad_alloc as an exhausted heap
// would, and every other allocation goes to malloc.
namespace {

// tFailAt -1 means nothing fails. tAllocations counts allocations made on this thread since the
// current TFailingAllocation was created.
thread_local long tFailAt = -1;
thread_local long tAllocations = 0;

void* Allocate(std::size_t size)
{
    // The count is compared before it is increased, so failAt 0 fails the first allocation. Only
    // that one fails, and later allocations go through.
    if (tFailAt >= 0 && tAllocations++ == tFailAt)
        throw std::bad_alloc();
    // Asking malloc for at least 1 byte makes a zero-size new still return a usable pointer. A
    // real null from malloc becomes bad_alloc.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// The nothrow forms of new must report failure with null instead of throwing, so they catch what
// Allocate throws.
void* AllocateOrNull(std::size_t size) noexcept
{
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}

// The constructor arms the failure and restarts the count. The destructor disarms it even when
// bad_alloc leaves the scope.
class TFailingAllocation {
public:
    explicit TFailingAllocation(long failAt)
    {
        tFailAt = failAt;
        tAllocations = 0;
    }
    ~TFailingAllocation() { tFailAt = -1; }
    TFailingAllocation(const TFailingAllocation&) = delete;
    TFailingAllocation& operator=(const TFailingAllocation&) = delete;
};

} // namespace

// Every form of new goes through Allocate, so allocations made by the library and the code under
// test are counted too.
void* operator new(std::size_t size)
{
    return Allocate(size);
}
void* operator new[](std::size_t size)
{
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return AllocateOrNull(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return AllocateOrNull(size);
}
// Every form of delete hands memory back to free, matching the malloc in Allocate.
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

namespace {

// What a failed restore must leave untouched in a live project: its objects (by
// address) with their names, places and prims, and its cache's prims with their
// names, grids and counts.
struct TLiveState {
    // Objects and prims are recorded by address as well as by value, so a restore that rebuilt
    // them elsewhere counts as a change even if the values match.
    std::vector<const TScObject*> Objects;
    std::vector<std::string> Names;
    std::vector<TDbl3D> Positions;
    std::vector<const TScPrim*> ObjectPrims;
    std::vector<const TScPrim*> Prims;
    std::vector<std::string> PrimNames;
    std::vector<int> RefCounts;
    std::vector<TADbl3D> Grids;
    bool operator==(const TLiveState&) const = default;
};

// Captures the objects in project order and the prims in cache order, together with each prim's
// reference count and a copy of its grid.
TLiveState LiveState(const TScObjects& project)
{
    TLiveState state;
    for (int i = 0; i < project.Count(); ++i) {
        state.Objects.push_back(&project[i]);
        state.Names.push_back(project[i].Name);
        state.Positions.push_back(project[i].Position);
        state.ObjectPrims.push_back(&project[i].Prim());
    }
    const TScPrims& prims = project.Prims();
    for (int i = 0; i < prims.Count(); ++i) {
        state.Prims.push_back(&prims[i]);
        state.PrimNames.push_back(prims[i].FileName);
        state.RefCounts.push_back(prims[i].RefCount);
        state.Grids.push_back(prims[i].Grid);
    }
    return state;
}

class ScUndo : public TProjectTest {
protected:
    TScObject& AddOn(TScPrim& prim, const std::string& name = "")
    {
        // Objects get an empty file name and plane stitching on the given prim.
        TScObject* obj = FProject.AddObject(name, "", &prim, stPlane);
        EXPECT_NE(obj, nullptr);
        return *obj;
    }
    // The x coordinate of an object's position, which most ring tests use as the step marker.
    double X(int index = 0) const { return FProject[index].Position[0]; }

    TScPrims FPrims;
    TScObjects FProject{FPrims, true};
    TScUndo FUndo{FProject}; // declared last: goes first
};

// Before anything is recorded, UndoPos and UndoEnd are both 31. The first RecordUndo moves to (31
// + 1) % 32 = 0. That baseline alone gives neither undo nor redo.
TEST_F(ScUndo, NothingToUndoAtStart)
{
    EXPECT_FALSE(FUndo.CanUndo());
    EXPECT_FALSE(FUndo.CanRedo());
    EXPECT_TRUE(FUndo.UndoEnabled());
    EXPECT_EQ(FUndo.UndoPos(), 31);
    EXPECT_EQ(FUndo.UndoEnd(), 31);
    FUndo.RecordUndo(); // the baseline alone gives no undo either
    EXPECT_FALSE(FUndo.CanUndo());
    EXPECT_FALSE(FUndo.CanRedo());
    EXPECT_EQ(FUndo.UndoPos(), 0);
}

TEST_F(ScUndo, UndoAndRedoOneChange)
{
    TScPrim& prim = LoadedPrim(FPrims, "p.tga", stPlane, TestGrid(5, 5));
    AddOn(prim, "a");
    FUndo.RecordUndo();
    FProject[0].Position = {2, 0, 0};
    AddOn(prim, "b");
    FUndo.RecordUndo();
    ASSERT_TRUE(FUndo.CanUndo());
    // Undo goes back to the baseline: one object at x = 0. Redo brings back the second object and
    // the move.
    FUndo.Undo();
    EXPECT_EQ(FProject.Count(), 1);
    EXPECT_EQ(X(), 0.0);
    EXPECT_TRUE(FUndo.CanRedo());
    EXPECT_FALSE(FUndo.CanUndo());
    FUndo.Redo();
    ASSERT_EQ(FProject.Count(), 2);
    EXPECT_EQ(X(), 2.0);
    EXPECT_EQ(FProject[1].Name, "b");
    EXPECT_FALSE(FUndo.CanRedo());
    EXPECT_TRUE(FUndo.CanUndo());
}

TEST_F(ScUndo, RestoreCurrentTakesBackWhatWasDoneSinceTheStep)
{
    // With no step recorded yet, RestoreCurrent has nothing to restore and returns false.
    EXPECT_FALSE(FUndo.RestoreCurrent()); // no step recorded yet
    TScPrim& prim = LoadedPrim(FPrims, "p.tga", stPlane, TestGrid(4, 4));
    AddOn(prim, "a");
    FUndo.RecordUndo();
    // Half a command: one object moved, another added, a grid point changed.
    FProject[0].Position = {3, 0, 0};
    AddOn(prim, "b");
    prim.Grid[1][1] = {0.5, 0.5, 0.5};
    // RestoreCurrent discards the object added, the move and the grid point set since the last
    // RecordUndo, and stays on that step.
    ASSERT_TRUE(FUndo.RestoreCurrent());
    ASSERT_EQ(FProject.Count(), 1);
    EXPECT_EQ(X(), 0.0);
    EXPECT_EQ(FProject[0].Prim().Grid, TestGrid(4, 4));
    // Still on the same step: nothing to redo, and the step is kept.
    EXPECT_FALSE(FUndo.CanRedo());
    EXPECT_EQ(FUndo.UndoPos(), 0);
}

// The ring has 32 slots. The baseline plus 40 recordings make 41 steps, so only the last 32
// remain, holding x = 9 to 40. That allows 31 undos, which end at x = 9.
TEST_F(ScUndo, RingHolds31Steps)
{
    TScPrim& prim = LoadedPrim(FPrims, "p.tga", stPlane, TestGrid(3, 3));
    AddOn(prim);
    FUndo.RecordUndo(); // baseline, x = 0
    for (int i = 1; i <= 40; ++i) {
        FProject[0].Position = {static_cast<double>(i), 0, 0};
        FUndo.RecordUndo();
    }
    int undos = 0;
    while (FUndo.CanUndo()) {
        FUndo.Undo();
        ++undos;
        ASSERT_LE(undos, 40);
    }
    EXPECT_EQ(undos, 31);
    EXPECT_EQ(X(), 9.0);
    FUndo.Undo(); // the 32nd does nothing
    EXPECT_EQ(X(), 9.0);
    int redos = 0;
    while (FUndo.CanRedo()) {
        FUndo.Redo();
        ++redos;
        ASSERT_LE(redos, 40);
    }
    EXPECT_EQ(redos, 31);
    EXPECT_EQ(X(), 40.0);
}

// After three recordings and two undos, x is 1. Recording x = 7 then drops the steps for 2 and 3,
// so Redo has nothing to restore and x stays 7.
TEST_F(ScUndo, NewChangeAfterUndoDiscardsRedo)
{
    TScPrim& prim = LoadedPrim(FPrims, "p.tga", stPlane, TestGrid(3, 3));
    AddOn(prim);
    FUndo.RecordUndo();
    for (int i = 1; i <= 3; ++i) {
        FProject[0].Position = {static_cast<double>(i), 0, 0};
        FUndo.RecordUndo();
    }
    FUndo.Undo();
    FUndo.Undo();
    EXPECT_EQ(X(), 1.0);
    EXPECT_TRUE(FUndo.CanRedo());
    FProject[0].Position = {7, 0, 0};
    FUndo.RecordUndo();
    EXPECT_FALSE(FUndo.CanRedo());
    FUndo.Redo();
    EXPECT_EQ(X(), 7.0);
    FUndo.Undo();
    EXPECT_EQ(X(), 1.0);
}

// After 41 recordings the slots hold x = 9 to 40. Three undos reach 37, and recording 100 reuses
// the slot that held 38. The slots for 39 and 40 now sit just before the slot for 9 in the ring.
// Undoing from 100 must visit 37 down to 9 (29 steps) without wrapping into them, and redo must
// come back through 10 to 37 and then 100.
TEST_F(ScUndo, RedoStepsDroppedByANewChangeNeverComeBack)
{
    // The ring has wrapped, so the slots of the dropped redo steps lie just before
    // the oldest undo step: undoing all the way must stop short of them.
    TScPrim& prim = LoadedPrim(FPrims, "p.tga", stPlane, TestGrid(3, 3));
    AddOn(prim);
    FUndo.RecordUndo(); // baseline, x = 0
    for (int i = 1; i <= 40; ++i) {
        FProject[0].Position = {static_cast<double>(i), 0, 0};
        FUndo.RecordUndo();
    }
    for (int i = 0; i < 3; ++i)
        FUndo.Undo();
    ASSERT_EQ(X(), 37.0);
    FProject[0].Position = {100, 0, 0};
    FUndo.RecordUndo();

    std::vector<double> seen;
    while (FUndo.CanUndo()) {
        FUndo.Undo();
        seen.push_back(X());
        ASSERT_LE(seen.size(), 40u);
    }
    FUndo.Undo();
    EXPECT_EQ(X(), 9.0);
    std::vector<double> expected;
    for (int x = 37; x >= 9; --x)
        expected.push_back(x);
    EXPECT_EQ(seen, expected);

    seen.clear();
    while (FUndo.CanRedo()) {
        FUndo.Redo();
        seen.push_back(X());
        ASSERT_LE(seen.size(), 40u);
    }
    expected.clear();
    for (int x = 10; x <= 37; ++x)
        expected.push_back(x);
    expected.push_back(100);
    EXPECT_EQ(seen, expected);
}

// Every kind of object state is set, so the undo below can show each is restored. That includes
// flags, point selection with its derived SelRow, SelCol and count, point locks, scale, rotation,
// texture settings and row lines.
TEST_F(ScUndo, StepsKeepObjectStateAndGrids)
{
    TScPrim& prim = LoadedPrim(FPrims, "p.tga", stSphere, TestGrid(9, 9));
    TScObject& a = AddOn(prim, "a");
    a.Archived = false;
    a.Locked = true;
    a.Visible = false;
    a.PointEdit = true;
    a.Selected = true;
    a.PointSelected[3][4] = true;
    a.UpdatePointSelection();
    a.PointLocked[5][5] = true;
    a.SetScale({2, 3, 4});
    a.SetRotation(QuatFromEulerDeg({10, 20, 30}));
    a.Texture.TextureFile = "/nowhere/t.png";
    a.Texture.OffsetU = 0.5;
    a.Texture.RepeatV = 3;
    a.Texture.FlipX = true;
    a.RowLines[2] = false;
    a.Recompute();
    const TADbl3D grid = prim.Grid;
    const TADbl3D world = a.WorldPoints;
    FUndo.RecordUndo();

    // Reset, the rename and the grid change are one recorded step, undone as a whole.
    FProject[0].Reset();
    FProject[0].Archived = true;
    FProject[0].Name = "changed";
    prim.Grid[4][4] = {1, 1, 1};
    prim.Conform(); // as every grid edit ends
    FUndo.RecordUndo();
    FUndo.Undo();

    ASSERT_EQ(FProject.Count(), 1);
    const TScObject& r = FProject[0];
    EXPECT_EQ(r.Name, "a");
    EXPECT_FALSE(r.Archived);
    EXPECT_TRUE(r.Locked);
    EXPECT_FALSE(r.Visible);
    EXPECT_TRUE(r.PointEdit);
    EXPECT_TRUE(r.Selected);
    EXPECT_TRUE(r.PointSelected[3][4]);
    EXPECT_EQ(r.SelPointCount, 1);
    EXPECT_EQ(r.SelRow, 3);
    EXPECT_EQ(r.SelCol, 4);
    EXPECT_TRUE(r.PointLocked[5][5]);
    EXPECT_EQ(r.Scale, (TDbl3D{2, 3, 4}));
    EXPECT_EQ(r.Rotation, QuatFromEulerDeg({10, 20, 30}));
    // The inverse rotation is restored too, as the conjugate of the rotation.
    EXPECT_EQ(r.InvRotation, QuatConjugate(r.Rotation));
    EXPECT_EQ(r.Texture.TextureFile, "/nowhere/t.png");
    EXPECT_EQ(r.Texture.OffsetU, 0.5);
    EXPECT_EQ(r.Texture.RepeatV, 3.0);
    EXPECT_TRUE(r.Texture.FlipX);
    EXPECT_FALSE(r.RowLines[2]);
    EXPECT_EQ(r.WorldPoints, world);
    EXPECT_EQ(r.Prim().Grid, grid);
    EXPECT_EQ(r.Prim().FileName, "p.tga");
    EXPECT_EQ(r.Prim().StitchType, stSphere);
    // The restored project is reprojected and its selection is current.
    EXPECT_EQ(r.ScreenPoints[1][1], ProjectPoint(r.WorldPoints[1][1]));
    EXPECT_EQ(FProject.Active, &FProject[0]);
    EXPECT_TRUE(FProject.PointEditMode);

    FUndo.Redo();
    EXPECT_TRUE(FProject[0].Archived);
    EXPECT_EQ(FProject[0].Name, "changed");
    EXPECT_EQ(FProject[0].Prim().Grid[4][4], (TDbl3D{1, 1, 1}));
}

// Five undo and redo rounds must keep the two objects on one prim and leave each reference count
// equal to its number of objects.
TEST_F(ScUndo, SharedPrimsStaySharedAndCountedExactly)
{
    TScPrim& shared = LoadedPrim(FPrims, "s.tga", stPlane, TestGrid(5, 5));
    TScPrim& other = LoadedPrim(FPrims, "o.tga", stPlane, TestGrid(3, 3));
    AddOn(shared);
    AddOn(shared);
    AddOn(other);
    FUndo.RecordUndo();
    FProject[2].Position = {1, 1, 1};
    FUndo.RecordUndo();
    for (int round = 0; round < 5; ++round) {
        FUndo.Undo();
        FUndo.Redo();
    }
    ASSERT_EQ(FProject.Count(), 3);
    EXPECT_EQ(&FProject[0].Prim(), &FProject[1].Prim());
    EXPECT_NE(&FProject[0].Prim(), &FProject[2].Prim());
    EXPECT_EQ(FPrims.Count(), 2);
    EXPECT_EQ(FProject[0].Prim().RefCount, 2);
    EXPECT_EQ(FProject[2].Prim().RefCount, 1);
    // Steps keep their own grids, and the sharing by prim index.
    const TUndoStep& step = FUndo.Step(FUndo.UndoPos());
    ASSERT_EQ(step.Objects.size(), 3u);
    ASSERT_EQ(step.Prims.size(), 2u);
    // A step's grid is its own buffer, not the live prim's grid.
    EXPECT_NE(step.Prims[0].Grid.get(), &FProject[0].Prim().Grid);
    EXPECT_EQ(step.Objects[0].Prim, step.Objects[1].Prim);
    EXPECT_NE(step.Objects[0].Prim, step.Objects[2].Prim);
    // Deleting a live object after an undo frees nothing a step uses.
    FProject.DeleteObject(0);
    FProject.DeleteObject(0);
    EXPECT_EQ(FPrims.Count(), 1);
    EXPECT_EQ(step.Prims[0].Grid->size(), 5u);
}

TEST_F(ScUndo, SnapshotsHaveNoImagesAndRestoredObjectsDo)
{
    // Steps keep no texture image, so an undone object must get a new one. For this 9 x 5 grid the
    // test expects a 256 x 128 image.
    TScPrim& prim = LoadedPrim(FPrims, "p.tga", stPlane, TestGrid(9, 5));
    AddOn(prim);
    FUndo.RecordUndo();
    FProject[0].Position = {1, 0, 0};
    FUndo.RecordUndo();
    FUndo.Undo();
    ASSERT_TRUE(FProject[0].Texture.Image.has_value());
    EXPECT_EQ(FProject[0].Texture.Image->size(), QSize(256, 128));
    EXPECT_EQ(FProject[0].Texture.Image->pixel(0, 16), 0xFFFF0000u);
}

// After Undo the object has no texture file and shows the grid image. Redo must load the file
// again and show its colour.
TEST_F(ScUndo, RedoShowsTheTextureNotTheGrid)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CreateTempFolder();
    QImage tex(8, 8, QImage::Format_ARGB32);
    tex.fill(0xFF00FF00);
    const QString file = dir.filePath("green.png");
    ASSERT_TRUE(tex.save(file));

    TScPrim& prim = LoadedPrim(FPrims, "p.tga", stPlane, TestGrid(9, 9));
    AddOn(prim);
    FUndo.RecordUndo();
    FProject[0].Texture.TextureFile = file.toStdString();
    FProject[0].UpdateTextureImage();
    FUndo.RecordUndo();
    FUndo.Undo();
    // Pixel (100, 100) is read after Undo to show the grid image, and again after Redo to show the
    // texture's colour.
    EXPECT_EQ(FProject[0].Texture.Image->pixel(100, 100), 0xFFFFFFFFu); // grid image
    FUndo.Redo();
    EXPECT_EQ(FProject[0].Texture.Image->pixel(100, 100), 0xFF00FF00u);
    FUndo.Undo(); // the undo slots hold no image; the files stay in the temporary folder
    FProject.ClearObjects();
    RemoveTempFolder();
}

// Lowering MaxObjects below the count in a step must not stop undo restoring all four objects, and
// must not beep.
TEST_F(ScUndo, LoweredMaxObjectsDoesNotBreakUndo)
{
    TRecordingReporter reporter;
    TScPrim& prim = LoadedPrim(FPrims, "p.tga", stPlane, TestGrid(3, 3));
    for (int i = 0; i < 4; ++i)
        AddOn(prim);
    FUndo.RecordUndo();
    FProject.DeleteObject(0);
    FUndo.RecordUndo();
    Settings.MaxObjects = 2;
    FUndo.Undo();
    EXPECT_EQ(FProject.Count(), 4);
    EXPECT_TRUE(FUndo.UndoEnabled());
    EXPECT_EQ(reporter.Beeps, 0);
}

TEST_F(ScUndo, AFailedCopySwitchesUndoOffWithoutFreeingHeldPrims)
{
    TScPrim& prim = LoadedPrim(FPrims, "p.tga", stPlane, TestGrid(3, 3));
    AddOn(prim);
    FUndo.RecordUndo();
    FProject[0].Position = {1, 0, 0};
    FUndo.RecordUndo();
    {
        // A hold from outside the project (an editing command keeping the prim)
        // must not be left on a freed prim by the restore.
        TRecordingReporter reporter;
        // The outside hold raises the prim's count to 2. The restore would free this prim, so it
        // refuses, switches undo off and names the prim in its one message.
        TScPrimHold outside = TScPrimHold::Take(FPrims, prim);
        FUndo.Undo();
        EXPECT_EQ(reporter.Messages,
            std::vector<std::string>{"Undo and redo are switched off: a step of the project "
                                     "could not be copied.\nThe sculpt prim \"p.tga\" is "
                                     "still in use."});
        EXPECT_FALSE(FUndo.UndoEnabled());
        EXPECT_FALSE(FUndo.CanUndo());
        EXPECT_FALSE(FUndo.CanRedo());
        // The refused restore left the live project as it was.
        ASSERT_EQ(FProject.Count(), 1);
        EXPECT_EQ(X(), 1.0);
        EXPECT_EQ(&FProject[0].Prim(), &prim);
        EXPECT_EQ(prim.RefCount, 2);
        ASSERT_EQ(FPrims.Count(), 1);
        EXPECT_EQ(&FPrims[0], &prim);
        EXPECT_EQ(prim.Grid.size(), 3u);
    }
    // With undo off, RecordUndo still moves the position by one around the 32-slot ring, but the
    // slot it reaches holds no valid step.
    const int pos = FUndo.UndoPos();
    FUndo.RecordUndo(); // still advances, stores nothing
    EXPECT_EQ(FUndo.UndoPos(), (pos + 1) % 32);
    EXPECT_FALSE(FUndo.SlotValid(FUndo.UndoPos()));
    EXPECT_FALSE(FUndo.CanUndo());
}

// Each case runs again with allocation 0, 1, 2 and so on failing. Each run rebuilds the project,
// so the same allocation numbers fall at the same points. The loop ends at the first run where
// undo stays on, meaning the failure came after the copy or not at all.
TEST_F(ScUndo, RunningOutOfMemoryKeepsTheLiveProjectAndSwitchesUndoOff)
{
    struct TCase {
        const char* Name;
        bool NewShapes; // the undone step adds an object on a prim of another size
        bool Record;    // the failure comes in recording instead of in an undo
    };
    const TCase cases[] = {
        {"undo of a move", false, false},
        {"undo of an added object", true, false},
        {"recording", true, true},
    };
    for (const TCase& test : cases) {
        // Each allocation fails in turn, until the undo or record gets through.
        int failures = 0;
        for (long failAt = 0;; ++failAt) {
            SCOPED_TRACE(std::string(test.Name) + ", failing allocation " + std::to_string(failAt));
            // Bounds the search so that a copy which never gets through cannot loop forever.
            ASSERT_LT(failAt, 100000);
            TRecordingReporter reporter;
            TScPrims prims;
            TScObjects project(prims, true);
            TScUndo undo(project);
            TScPrim& shared = LoadedPrim(prims, "s.tga", stPlane, TestGrid(5, 5));
            project.AddObject("a", "", &shared, stPlane);
            project.AddObject("b", "", &shared, stPlane);
            undo.RecordUndo();
            if (test.NewShapes) {
                TScPrim& other = LoadedPrim(prims, "o.tga", stTorus, TestGrid(3, 4));
                project.AddObject("c", "", &other, stTorus);
            }
            project[0].Position = {1, 2, 3};
            shared.Grid[1][1] = {0.5, 0.5, 0.5};
            shared.Conform();
            undo.RecordUndo();
            const TLiveState before = LiveState(project);

            bool escaped = false;
            {
                TFailingAllocation failing(failAt);
                try {
                    if (test.Record)
                        undo.RecordUndo();
                    else
                        undo.Undo();
                } catch (const std::bad_alloc&) {
                    escaped = true; // allowed only after the copy: redrawing the textures
                }
            }
            if (undo.UndoEnabled()) {
                EXPECT_TRUE(reporter.Messages.empty());
                if (!test.Record) {
                    ASSERT_EQ(project.Count(), 2);
                    EXPECT_EQ(project[0].Position, (TDbl3D{0, 0, 0}));
                    EXPECT_EQ(project[0].Prim().Grid, TestGrid(5, 5));
                    EXPECT_EQ(prims.Count(), 1);
                }
                break;
            }
            ++failures;
            // When undo is switched off, no exception may escape, the live project must match what
            // it was before, and one message must be reported.
            EXPECT_FALSE(escaped);
            EXPECT_TRUE(LiveState(project) == before);
            EXPECT_EQ(reporter.Messages,
                std::vector<std::string>{"Undo and redo are switched off: a step of the "
                                         "project could not be copied.\nstd::bad_alloc"});
            EXPECT_FALSE(undo.CanUndo());
            EXPECT_FALSE(undo.CanRedo());
            if (test.Record) {
                EXPECT_FALSE(undo.SlotValid(undo.UndoPos()));
            }
        }
        // More than ten failing runs shows the copy makes many allocations and that each of those
        // failure points was tested.
        EXPECT_GT(failures, 10) << test.Name;
    }
}

TEST_F(ScUndo, StepsOfDifferentShapes)
{
    // Steps with other prim and object counts and sizes: slots and the live project
    // are refilled in place where the sizes match and rebuilt where they do not.
    TScPrim& big = LoadedPrim(FPrims, "big.tga", stSphere, TestGrid(9, 9));
    AddOn(big, "a");
    FUndo.RecordUndo(); // A: a on big
    TScPrim& small = LoadedPrim(FPrims, "small.tga", stTorus, TestGrid(3, 5));
    AddOn(small, "b");
    AddOn(big, "c");
    FUndo.RecordUndo(); // B: a, c on big; b on small
    FProject.DeleteObject(0);
    FProject.DeleteObject(1);
    FProject.PurgePrims();
    ASSERT_EQ(FPrims.Count(), 1);
    FUndo.RecordUndo(); // C: b on small

    struct TStep {
        std::vector<std::string> Names;
        std::vector<int> Widths;
        int Prims;
    };
    // Expected shapes of steps A, B and C: object names, each object's grid width, and the number
    // of prims.
    const TStep a{{"a"}, {9}, 1}, b{{"a", "b", "c"}, {9, 3, 9}, 2}, c{{"b"}, {3}, 1};
    auto check = [this](const TStep& step) {
        ASSERT_EQ(FProject.Count(), static_cast<int>(step.Names.size()));
        for (int i = 0; i < FProject.Count(); ++i) {
            EXPECT_EQ(FProject[i].Name, step.Names[static_cast<std::size_t>(i)]);
            EXPECT_EQ(FProject[i].Width(), step.Widths[static_cast<std::size_t>(i)]);
            EXPECT_EQ(FProject[i].Prim().Width, FProject[i].Width());
            EXPECT_EQ(
                FProject[i].WorldPoints[0].size(), static_cast<std::size_t>(FProject[i].Width()));
        }
        EXPECT_EQ(FPrims.Count(), step.Prims);
        // The sum of all reference counts must equal the object count, so no hold is lost or
        // doubled when a restore rebuilds prims.
        int holds = 0;
        for (int i = 0; i < FPrims.Count(); ++i)
            holds += FPrims[i].RefCount;
        EXPECT_EQ(holds, FProject.Count());
    };
    // Starting at C, the moves go undo to B and A, redo to B and C, then undo to B and A again.
    // Each move crosses a change in prim or object count.
    const std::pair<bool, const TStep*> moves[] = {// (undo, else redo), expected step
        {true, &b}, {true, &a}, {false, &b}, {false, &c}, {true, &b}, {true, &a}};
    for (auto [undo, step] : moves) {
        if (undo)
            FUndo.Undo();
        else
            FUndo.Redo();
        check(*step);
    }
    EXPECT_TRUE(FUndo.UndoEnabled());
}

TEST_F(ScUndo, CopyProjectCopiesAllPrimsInOrder)
{
    // The unused prim has no object on it, yet CopyProject keeps it in the same position in the
    // cache order with a count of 0.
    LoadedPrim(FPrims, "unused", stTorus, TestGrid(3, 3));
    TScPrim& used = LoadedPrim(FPrims, "used.tga", stPlane, TestGrid(4, 4));
    AddOn(used, "x");
    TScPrims prims;
    TScObjects copy(prims, false);
    CopyProject(FProject, copy);
    ASSERT_EQ(prims.Count(), 2);
    EXPECT_EQ(prims[0].FileName, "unused");
    EXPECT_EQ(prims[0].RefCount, 0);
    EXPECT_EQ(prims[1].RefCount, 1);
    ASSERT_EQ(copy.Count(), 1);
    EXPECT_EQ(&copy[0].Prim(), &prims[1]);
    EXPECT_EQ(copy[0].Name, "x");
    // Copying again replaces, and counts stay exact.
    CopyProject(FProject, copy);
    EXPECT_EQ(prims.Count(), 2);
    EXPECT_EQ(prims[1].RefCount, 1);
    EXPECT_EQ(copy.Count(), 1);
}

// A deep copy of a project as the old whole-copy steps kept it, with its 2D data
// projected for the current side: what an undo or redo must give back exactly.
struct TDeepCopy {
    // ViewChanged fills the 2D data for the side shown now, so the copy can be compared with a
    // live project after a restore.
    explicit TDeepCopy(TScObjects& live)
    {
        CopyProject(live, Objects);
        Objects.ViewChanged();
    }
    TScPrims Prims;
    TScObjects Objects{Prims, false};
};

// Gives an object's prim as an index into its own cache, or -1 if not found. This lets sharing be
// compared between two different caches.
int PrimIndex(const TScObjects& project, const TScObject& obj)
{
    for (int i = 0; i < project.Prims().Count(); ++i)
        if (&project.Prims()[i] == &obj.Prim())
            return i;
    return -1;
}

// Compares prims and objects in order, including derived world, box, screen and surface data,
// which must match exactly after a restore recomputes them.
void ExpectSameProject(const TScObjects& live, const TScObjects& copy)
{
    ASSERT_EQ(live.Prims().Count(), copy.Prims().Count());
    for (int i = 0; i < live.Prims().Count(); ++i) {
        SCOPED_TRACE("prim " + std::to_string(i));
        const TScPrim& a = live.Prims()[i];
        const TScPrim& b = copy.Prims()[i];
        EXPECT_EQ(a.FileName, b.FileName);
        EXPECT_EQ(a.StitchType, b.StitchType);
        EXPECT_EQ(a.RefCount, b.RefCount);
        EXPECT_EQ(a.Width, b.Width);
        EXPECT_EQ(a.Height, b.Height);
        EXPECT_EQ(a.Grid, b.Grid);
    }
    ASSERT_EQ(live.Count(), copy.Count());
    for (int i = 0; i < live.Count(); ++i) {
        SCOPED_TRACE("object " + std::to_string(i));
        const TScObject& a = live[i];
        const TScObject& b = copy[i];
        EXPECT_EQ(PrimIndex(live, a), PrimIndex(copy, b));
        EXPECT_EQ(a.Name, b.Name);
        EXPECT_EQ(std::vector<bool>({a.Visible, a.Locked, a.PointEdit, a.Selected, a.Archived}),
            std::vector<bool>({b.Visible, b.Locked, b.PointEdit, b.Selected, b.Archived}));
        EXPECT_EQ(std::vector<int>({a.SelCol, a.SelRow, a.SelPointCount}),
            std::vector<int>({b.SelCol, b.SelRow, b.SelPointCount}));
        EXPECT_EQ(a.Position, b.Position);
        EXPECT_EQ(a.Scale, b.Scale);
        EXPECT_EQ(a.Rotation, b.Rotation);
        EXPECT_EQ(a.InvRotation, b.InvRotation);
        EXPECT_EQ(a.Texture.TextureFile, b.Texture.TextureFile);
        EXPECT_EQ(a.Texture.OffsetV, b.Texture.OffsetV);
        EXPECT_EQ(a.Texture.RepeatU, b.Texture.RepeatU);
        EXPECT_EQ(a.Texture.FlipY, b.Texture.FlipY);
        EXPECT_EQ(a.PointSelected, b.PointSelected);
        EXPECT_EQ(a.PointLocked, b.PointLocked);
        EXPECT_EQ(a.RowLines, b.RowLines);
        EXPECT_EQ(a.ColLines, b.ColLines);
        // The derived data, recomputed by the restore, to the bit.
        EXPECT_EQ(a.WorldPoints, b.WorldPoints);
        EXPECT_EQ(a.BoxCorners, b.BoxCorners);
        EXPECT_EQ(a.ScreenPoints, b.ScreenPoints);
        EXPECT_EQ(a.ScreenBox, b.ScreenBox);
        EXPECT_EQ(a.SurfacePoints, b.SurfacePoints);
    }
    EXPECT_EQ(live.ActiveIndex, copy.ActiveIndex);
    EXPECT_EQ(live.PointEditMode, copy.PointEditMode);
}

class ScUndoSharing : public ScUndo {
protected:
    // count objects, each on its own side x side sphere prim, turned apart.
    void AddObjects(int count, int side)
    {
        // Each prim has its own file name, so the cache keeps them apart and every object has its
        // own grid.
        for (int i = 0; i < count; ++i) {
            TScPrim& prim = LoadedPrim(
                FPrims, "p" + std::to_string(i) + ".tga", stSphere, TestGrid(side, side));
            TScObject& obj = AddOn(prim);
            obj.Position = {0.3 * i, -0.2 * i, 0.1};
            obj.SetRotation(QuatFromEulerDeg({7.0 * i, 11.0 * i, 13.0 * i}));
            // A point selection and a point lock give each object state arrays that later steps
            // can share or copy.
            obj.PointSelected[1][2] = true;
            obj.PointLocked[2][1] = true;
            obj.Recompute();
        }
    }
    // Moves every object without touching any grid, so a step recorded after it changes only
    // object states.
    void Nudge()
    {
        for (int i = 0; i < FProject.Count(); ++i) {
            FProject[i].Position[0] += 0.01;
            FProject[i].Recompute();
        }
    }
    // An edit of every point of object index's grid, ended as the grid edits end.
    void EditGrid(int index)
    {
        FProject.SelectAllObjects(false);
        FProject[index].Selected = true;
        FProject.UpdateSelection();
        // Halving z of every point changes this prim's grid only. Conform and PrimChanged then
        // follow, as at the end of a grid edit in the editor.
        for (auto& row : FProject[index].Prim().Grid)
            for (TDbl3D& p : row)
                p[2] *= 0.5;
        FProject[index].Prim().Conform();
        FProject.PrimChanged();
    }
    // Memory for one prim's grid: rows times columns times sizeof(TDbl3D).
    std::size_t GridBytes(int prim) const
    {
        return FPrims[prim].Grid.size() * FPrims[prim].Grid[0].size() * sizeof(TDbl3D);
    }
};

TEST_F(ScUndoSharing, ANudgeSharesEveryGridAndCostsOnlyTheMovedStates)
{
    constexpr int kCount = 4;
    AddObjects(kCount, 17);
    FUndo.RecordUndo();
    const int base = FUndo.UndoPos();
    Nudge();
    FUndo.RecordUndo();
    const TUndoStep& was = FUndo.Step(base);
    const TUndoStep& now = FUndo.Step(FUndo.UndoPos());
    ASSERT_EQ(now.Prims.size(), static_cast<std::size_t>(kCount));
    ASSERT_EQ(now.Objects.size(), static_cast<std::size_t>(kCount));
    for (int i = 0; i < kCount; ++i) {
        SCOPED_TRACE(i);
        const auto k = static_cast<std::size_t>(i);
        // The nudge changed no grid, so both steps point to the same grid buffers.
        EXPECT_EQ(now.Prims[k].Grid.get(), was.Prims[k].Grid.get());
        // A new state for the moved object, whose unchanged arrays are shared.
        EXPECT_NE(now.Objects[k].State.get(), was.Objects[k].State.get());
        EXPECT_EQ(now.Objects[k].State->Position, FProject[i].Position);
        EXPECT_EQ(now.Objects[k].State->PointSelected, was.Objects[k].State->PointSelected);
        EXPECT_EQ(now.Objects[k].State->PointLocked, was.Objects[k].State->PointLocked);
    }
    // The baseline holds the grids; the nudge holds less than one of them.
    EXPECT_GT(FUndo.StepBytes(base), kCount * GridBytes(0));
    EXPECT_LT(FUndo.StepBytes(FUndo.UndoPos()), GridBytes(0));
    EXPECT_LT(FUndo.StepBytes(FUndo.UndoPos()), kCount * (sizeof(TScObjectState) + 256));

    // A step recorded without any change shares everything.
    FUndo.RecordUndo();
    const TUndoStep& same = FUndo.Step(FUndo.UndoPos());
    for (std::size_t k = 0; k < kCount; ++k)
        EXPECT_EQ(same.Objects[k].State.get(), now.Objects[k].State.get());

    // The full ring of nudges holds the grids once.
    for (int i = 0; i < 40; ++i) {
        Nudge();
        FUndo.RecordUndo();
    }
    // After 40 more nudges, the ring must still hold each grid no more than about twice, plus one
    // state per object in each slot.
    EXPECT_LT(FUndo.HeldBytes(),
        kCount * GridBytes(0) * 2 + kUndoSlotCount * kCount * (sizeof(TScObjectState) + 256));
}

TEST_F(ScUndoSharing, AGridEditCopiesOnlyThatGrid)
{
    constexpr int kCount = 4;
    AddObjects(kCount, 17);
    FUndo.RecordUndo();
    const int base = FUndo.UndoPos();
    EditGrid(2);
    FUndo.RecordUndo();
    const TUndoStep& was = FUndo.Step(base);
    const TUndoStep& now = FUndo.Step(FUndo.UndoPos());
    for (std::size_t k = 0; k < kCount; ++k) {
        SCOPED_TRACE(k);
        // Only grid 2 gets a new buffer. The other grids, and the states of the objects on them,
        // stay shared with the baseline.
        EXPECT_EQ(now.Prims[k].Grid.get() == was.Prims[k].Grid.get(), k != 2);
        if (k != 2) {
            EXPECT_EQ(now.Objects[k].State.get(), was.Objects[k].State.get());
        }
    }
    EXPECT_EQ(*now.Prims[2].Grid, FPrims[2].Grid);
    EXPECT_GE(FUndo.StepBytes(FUndo.UndoPos()), GridBytes(2));
    // The step costs about one grid, with no more than 4096 bytes on top.
    EXPECT_LT(FUndo.StepBytes(FUndo.UndoPos()), GridBytes(2) + 4096);

    // Undone, the prim is the one the baseline saw: a step recorded now shares its
    // grid again, and an edit after the undo gives a new one.
    FUndo.Undo();
    FUndo.RecordUndo();
    EXPECT_EQ(FUndo.Step(FUndo.UndoPos()).Prims[2].Grid.get(), was.Prims[2].Grid.get());
    EditGrid(2);
    FUndo.RecordUndo();
    EXPECT_NE(FUndo.Step(FUndo.UndoPos()).Prims[2].Grid.get(), was.Prims[2].Grid.get());
    EXPECT_EQ(FUndo.Step(FUndo.UndoPos()).Prims[1].Grid.get(), was.Prims[1].Grid.get());
}

TEST_F(ScUndoSharing, UndoAndRedoGiveBackEachStepExactly)
{
    // Every kind of change a step must keep, one per step, with a copy of the
    // whole project taken at each.
    AddObjects(3, 9);
    TScPrim& shared = LoadedPrim(FPrims, "shared.tga", stTorus, TestGrid(7, 5));
    AddOn(shared, "s1");
    AddOn(shared, "s2").Position = {0.5, 0.5, 0.5};
    FProject[4].Recompute();
    // Seven changes, recorded one step each: a move, a grid edit, a point edit on the shared prim,
    // plain field changes, a deletion, an addition on an existing prim and a change of point-edit
    // selection.
    const std::vector<std::function<void()>> changes = {
        [this] { Nudge(); },
        [this] { EditGrid(1); },
        [this] {
            // A grid edit of a shared prim recomputes both sharers from one unit grid.
            FProject.SelectAllObjects(false);
            FProject[3].Selected = true;
            FProject[3].PointSelected[2][3] = true;
            FProject[3].UpdatePointSelection();
            FProject.UpdateSelection();
            FProject[3].ScreenPoints[2][3][0] += 0.125;
            FProject[3].SetPointFromScreen(2, 3);
            FProject[3].Prim().Conform();
            FProject.PrimChanged();
        },
        [this] {
            FProject[0].Name = "renamed";
            FProject[0].Locked = true;
            FProject[0].Texture.RepeatU = 2.5;
            FProject[0].RowLines[1] = false;
        },
        [this] { FProject.DeleteObject(1); },
        [this] {
            TScObject& obj = AddOn(FPrims[0], "again");
            obj.SetScale({0.5, 2, 1});
            obj.Recompute();
        },
        [this] {
            FProject[2].PointEdit = true;
            FProject.SelectAllObjects(false);
            FProject[2].Selected = true;
            FProject.UpdateSelection();
        },
    };
    // Each deep copy is taken right after its step is recorded, so copies[i] is the exact project
    // that step i must restore.
    std::vector<std::unique_ptr<TDeepCopy>> copies;
    FUndo.RecordUndo();
    copies.push_back(std::make_unique<TDeepCopy>(FProject));
    for (const auto& change : changes) {
        change();
        FUndo.RecordUndo();
        copies.push_back(std::make_unique<TDeepCopy>(FProject));
    }
    // Both sides are tested because a restore projects screen data for the side shown at that
    // time.
    for (int side = 0; side < 2; ++side) {
        // The restore projects for the side shown then.
        SelectSide(side);
        // The loop counts i from copies.size() - 2 down to 0, one step per undo. The copy is
        // projected again for the current side before comparison.
        for (std::size_t i = copies.size() - 1; i-- > 0;) {
            SCOPED_TRACE("undo to step " + std::to_string(i));
            ASSERT_TRUE(FUndo.CanUndo());
            FUndo.Undo();
            copies[i]->Objects.ViewChanged();
            ExpectSameProject(FProject, copies[i]->Objects);
        }
        for (std::size_t i = 1; i < copies.size(); ++i) {
            SCOPED_TRACE("redo to step " + std::to_string(i));
            ASSERT_TRUE(FUndo.CanRedo());
            FUndo.Redo();
            copies[i]->Objects.ViewChanged();
            ExpectSameProject(FProject, copies[i]->Objects);
        }
    }
    // The prim shared by two objects is one prim after the restores.
    ASSERT_EQ(FProject.Count(), 5);
    EXPECT_EQ(&FProject[2].Prim(), &FProject[3].Prim());
    EXPECT_EQ(FProject[2].Prim().RefCount, 2);
}

} // namespace
