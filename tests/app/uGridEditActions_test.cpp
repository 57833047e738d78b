// The grid-edit commands driven through the window's actions: where each is
// enabled, that it changes the active object's grid as its operation does (with
// the dialogs answered and the settings it reads), that it records one undo step,
// and that undo brings the grid back.
#include "tests/app/uMainFrmFixture.h"

#include "app/uGridEditActions.h"
#include "app/uMirrorDlg.h"
#include "app/uOffsetDlg.h"
#include "edit/uScEqualize.h"
#include "edit/uScGridTransform.h"
#include "edit/uScSmooth.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>

namespace {

using TCells = std::vector<std::pair<int, int>>;

// Fixture for the grid-edit tests. It starts the window with one sculpt map and selects vertices,
// each as an undo step of its own. It computes the grid an operation should give on a copy outside
// the window, and counts undo steps between two readings of the history's position.
class GridEditActions : public MainFrmTest {
protected:
    // One sphere sculpt map (33 x 33 vertices), selected, with control-point editing
    // as asked.
    TMainFrm& StartWithObject(bool pointEdit)
    {
        TMainFrm& frm = Start({WriteSculptMap("ball.tga")});
        // Both flags are written straight to the model, so nothing tells the window until the
        // refresh below.
        Obj().Selected = true;
        Obj().PointEdit = pointEdit;
        frm.Doc().RefreshAll(); // the layer rows show the model's selection
        // Recorded as an undo step of its own, so undoing a command comes back here.
        MarkStep();
        // Lets queued work run, so the step just marked is recorded before a test reads the undo
        // position; the command test sees ChangePending true before this wait and one step after
        // it.
        WaitIdle();
        return frm;
    }
    // Every helper and check acts on the project's first object, the only one StartWithObject
    // loads.
    TScObject& Obj() const { return Project()[0]; }
    // Exactly cells selected (all vertices when empty), as an undo step of its own.
    void SelectVertices(const TCells& cells)
    {
        // With cells listed this clears every vertex first, so only the listed ones end up
        // selected; with none listed it selects all of them.
        Obj().SelectAllPoints(cells.empty());
        for (const auto& [r, c] : cells)
            Obj().PointSelected[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = true;
        // PointSelected was written directly, so the object's derived selection state is
        // recomputed from it; SelPointCount, read later, depends on this.
        Obj().UpdatePointSelection();
        MarkStep();
        WaitIdle();
    }
    // Rows r1 .. r2 of the columns listed.
    static TCells Block(int r1, int r2, std::initializer_list<int> cols)
    {
        // Row-major: Block(2, 3, {2, 3, 4}) gives (2,2), (2,3), (2,4), (3,2), (3,3), (3,4).
        TCells cells;
        for (int r = r1; r <= r2; ++r)
            for (int c : cols)
                cells.emplace_back(r, c);
        return cells;
    }
    void SetTab(int tab)
    {
        Frm->Tabs()->setCurrentIndex(tab);
        // Fails at once if switching the tab bar did not switch the document's tab, since the
        // enabling rules differ by tab.
        ASSERT_EQ(Frm->Doc().Tab(), tab);
    }
    // The active object's grid after op ran on a copy of it with the same flags.
    TADbl3D Expected(const std::function<void(TScObjects&)>& op) const
    {
        // A project of its own, apart from the window, so running op here leaves the window's grid
        // and undo history untouched.
        TScPrims prims;
        TScObjects copy(prims, false);
        // The copy starts from the same grid and stitch type as the window's object.
        prims.AddLoaded("copy", Obj().Prim().StitchType, Obj().Prim().Grid);
        TScObject* obj =
            copy.AddObject("", "copy", prims.FindByName("copy"), Obj().Prim().StitchType);
        // Same selected and locked vertices, so the operation acts on exactly the cells the
        // command will see.
        obj->PointSelected = Obj().PointSelected;
        obj->PointLocked = Obj().PointLocked;
        obj->UpdatePointSelection();
        // Selected and in point mode, so operations on the selected object in point mode find this
        // one.
        obj->Selected = true;
        obj->PointEdit = true;
        copy.UpdateSelection();
        op(copy);
        return obj->Prim().Grid;
    }
    // Distance between two undo positions counted modulo 32; adding 64 keeps the left side
    // non-negative, so before 30 and now 0 gives (0 - 30 + 64) % 32 = 2.
    int UndoSteps(int before) const { return (Frm->Doc().History().UndoPos() - before + 64) % 32; }
};

TEST_F(GridEditActions, EnablingFollowsTheTabTheModeAndTheSelection)
{
    // Two maps, so the last case can select both objects.
    TMainFrm& frm = Start({WriteSculptMap("a.tga"), WriteSculptMap("b.tga")});
    struct TCase {
        const char* Name;
        int Tab;
        bool SelectB; // a is selected in every case but the first
        bool PointEdit;
        TCells Vertices;
        // The expected enabled state of each action group in this case.
        bool Transform, Smooth, Equalize, Lock;
    };
    const TCase cases[] = {
        {"nothing selected", kTabTsuchi, false, false, {}, false, false, false, false},
        {"object mode", kTabTsuchi, false, false, {}, false, false, false, true},
        {"point mode, no vertex", kTabTsuchi, false, true, {}, true, false, false, false},
        {"point mode, a block", kTabTsuchi, false, true, Block(2, 3, {2, 3, 4}), true, true, true,
            true},
        {"point mode, no block", kTabTsuchi, false, true, {{2, 2}, {2, 5}}, true, true, false,
            true},
        {"bitmap tab, one vertex", kTabBitmap, false, false, {{3, 3}}, true, true, true, true},
        {"bitmap tab, two objects", kTabBitmap, true, false, {}, false, false, false, true},
    };
    // Commands that reshape the whole grid; one flag decides all of them in each case.
    const char* transforms[] = {"EditFlipH", "EditFlipV", "EditMaximize", "EditMirrorH",
        "EditMirrorV", "EditOffset", "EditInsideOut"};
    const char* smoothing[] = {
        "EditSmoothGauss", "EditSmoothAvg", "EditSmoothAvgH", "EditSmoothAvgV"};
    // These must be enabled in every case, even with nothing selected.
    const char* always[] = {"EditLockUnlockAll", "EditLockReverse", "Pop2Lock", "EditSelectAll",
        "EditSelectNone", "EditSelectReverse"};
    bool first = true;
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Name);
        SetTab(t.Tab);
        // Object a is unselected only in the first case, which shows that nothing is offered
        // without a selection.
        Project()[0].Selected = !first;
        Project()[1].Selected = t.SelectB;
        Project()[0].PointEdit = t.PointEdit;
        frm.Doc().RefreshAll();
        first = false;
        // Clears a's vertices before the case lists its own, so nothing carries over from the
        // previous case.
        Frm->Doc().Project()[0].SelectAllPoints(false);
        for (const auto& [r, c] : t.Vertices)
            Project()[0].PointSelected[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] =
                true;
        Project()[0].UpdatePointSelection();
        // The model was changed behind the window's back, so enabling is read only after this
        // notification.
        frm.Doc().NotifyState();
        for (const char* a : transforms)
            EXPECT_EQ(Act(a)->isEnabled(), t.Transform) << a;
        for (const char* a : smoothing)
            EXPECT_EQ(Act(a)->isEnabled(), t.Smooth) << a;
        EXPECT_EQ(Act("EditEQInterval")->isEnabled(), t.Equalize);
        EXPECT_EQ(Act("EditEQDistance")->isEnabled(), t.Equalize);
        EXPECT_EQ(Act("EditLockLock")->isEnabled(), t.Lock);
        EXPECT_EQ(Act("EditLockUnlock")->isEnabled(), t.Lock);
        for (const char* a : always)
            EXPECT_TRUE(Act(a)->isEnabled()) << a;
    }
}

TEST_F(GridEditActions, CaptionsShortcutsAndMenus)
{
    TMainFrm& frm = StartWithObject(true);
    struct TCase {
        const char* Name;
        const char* Caption;
        const char* Shortcut;
    };
    const TCase cases[] = {
        {"EditSmoothGauss", "Gauss Smooth", "Ctrl+F"},
        {"EditSmoothAvg", "Moving Average", "Ctrl+Shift+F"},
        {"EditSmoothAvgH", "Horizontal Moving Average", ""},
        {"EditSmoothAvgV", "Vertical Moving Average", ""},
        {"EditFlipH", "Flip Horizontal ...", ""},
        {"EditFlipV", "Flip Vertical ...", ""},
        {"EditMaximize", "Maximize", ""},
        {"EditMirrorH", "Mirror Horizontal ...", ""},
        {"EditMirrorV", "Mirror Vertical ...", ""},
        {"EditOffset", "Offset ...", ""},
        {"EditInsideOut", "Inside Out", ""},
        {"EditEQInterval", "Equal Intervals", "Ctrl+D"},
        {"EditEQDistance", "Equal Distance", "Ctrl+Shift+D"},
        {"EditLockLock", "Lock", "Ctrl+L"},
        {"EditLockUnlock", "Unlock", "Ctrl+Shift+L"},
        {"EditLockUnlockAll", "Unlock All", ""},
        {"EditLockReverse", "Reverse", ""},
        {"Pop2Lock", "Lock", ""},
        {"EditSelectAll", "Select All", "Ctrl+A"},
        {"EditSelectNone", "None", "Ctrl+N"},
        {"EditSelectReverse", "Reverse", ""},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Name);
        QAction* a = Act(t.Name);
        ASSERT_NE(a, nullptr);
        // Strips the mnemonic markers, so a caption compares the same wherever its accelerator
        // letter sits.
        EXPECT_EQ(a->text().remove('&'), t.Caption);
        // An empty expected shortcut means the action has none.
        EXPECT_EQ(a->shortcut().toString(), t.Shortcut);
    }
    // The Edit menu, the view's context menu and the layer menu show them.
    auto contains = [](QMenu* menu, const char* name, auto& self) -> bool {
        for (QAction* a : menu->actions())
            if (a->objectName() == name || (a->menu() && self(a->menu(), name, self)))
                return true;
        return false;
    };
    QMenu* edit = frm.MainMenu()->findChild<QMenu*>("ActEdit");
    ASSERT_NE(edit, nullptr);
    for (const TCase& t : cases) {
        // Pop2Lock shares the caption "Lock" but belongs to the layer menu, which is checked
        // below.
        if (std::string(t.Name) != "Pop2Lock") {
            EXPECT_TRUE(contains(edit, t.Name, contains)) << t.Name;
        }
    }
    QMenu* view = frm.Actions().BuildPopup(TPopup::View, &frm);
    // A sample of four actions, each from a different group, stands for the view's context menu.
    for (const char* name : {"EditLockLock", "EditSelectAll", "EditEQInterval", "EditSmoothAvgV"})
        EXPECT_TRUE(contains(view, name, contains)) << name;
    EXPECT_TRUE(contains(frm.Actions().BuildPopup(TPopup::Layer, &frm), "Pop2Lock", contains));
}

// One command run through its action: the grid becomes what the operation makes of
// it, one undo step is recorded, and undo brings the grid back.
struct TCommandCase {
    const char* Name;
    // Object name of the action to trigger.
    const char* Action;
    int Tab;
    TCells Vertices;                    // empty: every vertex
    std::function<void()> AnswerDialog; // armed before the action runs
    // The same edit, applied by Expected to a copy of the grid to give the result the action must
    // match.
    std::function<void(TScObjects&)> Operation;
};

TEST_F(GridEditActions, EachCommandEditsTheGridAndRecordsOneUndoStep)
{
    // Matches the 0.75 each smoothing operation below passes, so the action must read its radius
    // from the settings.
    Settings.GaussRadius = 0.75;
    // Matches MaximizeGrid(p, true) in the maximize case.
    Settings.MaximizeWithSymmetry = true;
    // Builds a dialog answer: check which plane the mirror dialog offers first, then click the
    // wanted plane.
    auto clickPlane = [](int expectedFocus, int plane) {
        return [expectedFocus, plane] {
            WhenModal<TMirrorDlg>([expectedFocus, plane](TMirrorDlg* d) {
                EXPECT_EQ(d->DefaultPlane(), expectedFocus);
                d->Button(plane)->click();
            });
        };
    };
    // Set inside the mirror case's dialog and checked after the loop.
    int mirrorFocus = -1;
    const std::vector<TCommandCase> cases = {
        {"gauss smoothing", "EditSmoothGauss", kTabTsuchi, {}, {},
            [](TScObjects& p) { SmoothActive(p, skGauss, 0.75); }},
        {"moving average", "EditSmoothAvg", kTabBitmap, Block(2, 5, {1, 2, 3, 4, 5, 6}), {},
            [](TScObjects& p) { SmoothActive(p, skAverage, 0.75); }},
        {"horizontal average", "EditSmoothAvgH", kTabTsuchi, {}, {},
            [](TScObjects& p) { SmoothActive(p, skHorizontal, 0.75); }},
        {"vertical average", "EditSmoothAvgV", kTabBitmap, {}, {},
            [](TScObjects& p) { SmoothActive(p, skVertical, 0.75); }},
        {"flip horizontal", "EditFlipH", kTabTsuchi, {}, clickPlane(kPlaneXY, kPlaneZX),
            [](TScObjects& p) { FlipGrid(p, TGridSide::Horizontal, kPlaneZX); }},
        {"flip vertical", "EditFlipV", kTabBitmap, {}, clickPlane(kPlaneYZ, kPlaneXY),
            [](TScObjects& p) { FlipGrid(p, TGridSide::Vertical, kPlaneXY); }},
        {"maximize", "EditMaximize", kTabTsuchi, {}, {},
            [](TScObjects& p) { MaximizeGrid(p, true); }},
        {"mirror", "EditMirrorV", kTabTsuchi, {},
            [&mirrorFocus] {
                WhenModal<TMirrorDlg>([&mirrorFocus](TMirrorDlg* d) {
                    EXPECT_EQ(d->windowTitle(), "Mirror Vertical");
                    mirrorFocus = d->DefaultPlane();
                    d->Button(kPlaneYZ)->click();
                });
            },
            [](TScObjects& p) { MirrorGrid(p, kPlaneYZ); }},
        {"offset", "EditOffset", kTabBitmap, {},
            [] {
                WhenModal<TOffsetDlg>([](TOffsetDlg* d) {
                    // Offset of -2 by combo text, matching OffsetGrid(p, -2, 0).
                    d->ComboBox1->setCurrentText("-2");
                    d->OkButton->click();
                });
            },
            [](TScObjects& p) { OffsetGrid(p, -2, 0); }},
        {"half turn", "EditOffset", kTabTsuchi, {},
            [] {
                WhenModal<TOffsetDlg>([](TOffsetDlg* d) {
                    // Ticking this box is the half-turn answer, matching RotateGrid(p, true,
                    // false).
                    d->CheckBox1->click();
                    d->OkButton->click();
                });
            },
            [](TScObjects& p) { RotateGrid(p, true, false); }},
        {"inside out", "EditInsideOut", kTabTsuchi, {}, {},
            [](TScObjects& p) { InsideOutGrid(p); }},
        // Across the seam: 32 distinct columns.
        {"equal intervals", "EditEQInterval", kTabTsuchi, Block(2, 5, {30, 31, 0, 1}), {},
            [](TScObjects& p) { EqualIntervalsActive(p); }},
        {"equal distance", "EditEQDistance", kTabBitmap, Block(1, 6, {3, 4, 5}), {},
            [](TScObjects& p) { EqualDistanceActive(p); }},
    };
    StartWithObject(true);
    for (const TCommandCase& t : cases) {
        SCOPED_TRACE(t.Name);
        SetTab(t.Tab);
        // The selection is its own undo step, so undoing the command comes back to it rather than
        // to the previous case.
        SelectVertices(t.Vertices);
        ASSERT_TRUE(Act(t.Action)->isEnabled());
        const TADbl3D before = Obj().Prim().Grid;
        const TADbl3D expected = Expected(t.Operation);
        // Guards against a case whose operation leaves this grid as it is, which would prove
        // nothing.
        ASSERT_FALSE(SameGrid(expected, before)); // the case shows something
        const int pos = Frm->Doc().History().UndoPos();

        // Armed before the trigger, because the action opens its dialog modally and does not
        // return until it closes.
        if (t.AnswerDialog)
            t.AnswerDialog();
        Act(t.Action)->trigger();
        EXPECT_TRUE(SameGrid(Obj().Prim().Grid, expected));
        // The change is pending now and recorded as a step only once the window is idle.
        EXPECT_TRUE(Frm->Doc().ChangePending());
        WaitIdle();
        EXPECT_EQ(UndoSteps(pos), 1);

        Act("EditUndo")->trigger();
        EXPECT_TRUE(SameGrid(Obj().Prim().Grid, before));
        // Settles the undo before the next case reads its own starting position.
        WaitIdle();
    }
    // Every case was undone, so the grid now equals the one the mirror dialog saw, and the plane
    // it offered can be checked against it here.
    EXPECT_EQ(mirrorFocus, MirrorFocusPlane(Obj().Prim()));
}

TEST_F(GridEditActions, ClosedDialogsAndCommandsWithoutEffectRecordNothing)
{
    StartWithObject(true);
    // Every vertex selected, so every command below is enabled.
    SelectVertices({});
    const TADbl3D before = Obj().Prim().Grid;
    const int pos = Frm->Doc().History().UndoPos();
    struct TCase {
        const char* Action;
        std::function<void()> Answer;
    };
    // Two dialogs closed unanswered and an offset confirmed with its values untouched; none may
    // change the grid.
    const TCase cases[] = {
        {"EditFlipH", [] { WhenModal<TMirrorDlg>([](TMirrorDlg* d) { d->close(); }); }},
        {"EditMirrorH", [] { WhenModal<TMirrorDlg>([](TMirrorDlg* d) { d->close(); }); }},
        {"EditOffset", [] { WhenModal<TOffsetDlg>([](TOffsetDlg* d) { d->OkButton->click(); }); }},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Action);
        t.Answer();
        Act(t.Action)->trigger();
        EXPECT_FALSE(Frm->Doc().ChangePending());
        EXPECT_TRUE(SameGrid(Obj().Prim().Grid, before));
    }
    WaitIdle();
    // Covers all three commands at once: not one step was recorded.
    EXPECT_EQ(UndoSteps(pos), 0);
    // One selected vertex: smoothing stays offered but has nothing to average.
    SelectVertices({{3, 3}});
    // Read after the selection step, so only the smoothing could add a step.
    const int afterSelection = Frm->Doc().History().UndoPos();
    ASSERT_TRUE(Act("EditSmoothGauss")->isEnabled());
    // Ctrl+F is the shortcut of EditSmoothGauss, so this drives it through the keyboard.
    QTest::keyClick(Frm.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_FALSE(Frm->Doc().ChangePending());
    WaitIdle();
    EXPECT_EQ(UndoSteps(afterSelection), 0);
}

TEST_F(GridEditActions, LockAndSelectActOnVerticesOrObjectsByTabAndMode)
{
    TMainFrm& frm = StartWithObject(true);
    // With this on, Select All in point mode in the TSUCHI tab takes only the surface points.
    Settings.TsuchiSurface = true;
    auto count = [](const TAT3B& flags) {
        int n = 0;
        for (const auto& row : flags)
            for (bool f : row)
                n += f;
        return n;
    };
    const int all = Obj().Width() * Obj().Height();
    // The surface must be a strict subset of the vertices, or Select All could not be told apart
    // from it.
    const int surface = count(Obj().SurfacePoints);
    ASSERT_GT(surface, 0);
    ASSERT_LT(surface, all);

    // Point mode in the TSUCHI tab: the viewer's side only (Ctrl+A).
    int pos = Frm->Doc().History().UndoPos();
    QTest::keyClick(&frm, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Obj().PointSelected, Obj().SurfacePoints);
    WaitIdle();
    EXPECT_EQ(UndoSteps(pos), 1);
    // Lock them (Ctrl+L), then undo the lock.
    pos = Frm->Doc().History().UndoPos();
    QTest::keyClick(&frm, Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(Obj().PointLocked, Obj().SurfacePoints);
    WaitIdle();
    EXPECT_EQ(UndoSteps(pos), 1);
    // Undoing the lock keeps the selection made before it.
    Act("EditUndo")->trigger();
    EXPECT_EQ(count(Obj().PointLocked), 0);
    EXPECT_EQ(Obj().PointSelected, Obj().SurfacePoints);
    WaitIdle();

    // The Bitmap tab: every vertex, each pole counted once.
    SetTab(kTabBitmap);
    Act("EditSelectAll")->trigger();
    EXPECT_EQ(count(Obj().PointSelected), all);
    // Each pole row counts once and each inner row's seam column once: for 33 x 33, 1 + 31 * 32 +
    // 1 = 994, though 1089 flags are set.
    EXPECT_EQ(Obj().SelPointCount, 1 + (Obj().Height() - 2) * (Obj().Width() - 1) + 1);
    Act("EditSelectReverse")->trigger();
    EXPECT_EQ(Obj().SelPointCount, 0);
    WaitIdle();

    // Object mode: the layer menu's "Lock" inverts every object's lock.
    SetTab(kTabTsuchi);
    // Back to object mode, written to the model, so the window is refreshed and notified as in the
    // enabling test.
    Obj().PointEdit = false;
    frm.Doc().RefreshAll();
    frm.Doc().NotifyState();
    pos = Frm->Doc().History().UndoPos();
    Act("Pop2Lock")->trigger();
    EXPECT_TRUE(Obj().Locked);
    WaitIdle();
    EXPECT_EQ(UndoSteps(pos), 1);
    Act("EditSelectNone")->trigger();
    EXPECT_EQ(Project().SelCount, 0);
    // With no object selected, locking is disabled, as in the first enabling case.
    EXPECT_FALSE(Act("EditLockLock")->isEnabled());
    WaitIdle();
}

} // namespace
