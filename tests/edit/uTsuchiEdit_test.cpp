/*
 * Drives the Tsuchi 2D editor through the TsuchiEdit fixture, a 400 x 400 view at 256 pixels per
 * unit. A press uses HitFrame to pick a DragMode from the pointer and the Shift, Ctrl, Alt and
 * Space keys. MouseMove previews by changing the project's FrameCorners and the objects' ScreenBox
 * or ScreenPoints; MouseUp commits to an object's scale, position and rotation or to its prim's
 * grid. The tests also cover the drag-map formulas, rubber-band and click selection, panning,
 * arrow keys, relocation after a point drag, and aligning. FProject and Settings persist across
 * loop cases, so loops delete the objects they add before the next case.
 */
#include "TsuchiTestUtil.h"

#include <cmath>
#include <numbers>

namespace {

// Radians per degree, for the rotation cases.
constexpr double kDeg = std::numbers::pi / 180.0;

// 400 x 400 pixels at 256 pixels per unit: a 1 x 1 object at the origin covers
// pixels 72 .. 328 on both axes and its centre is pixel (200, 200).
class TsuchiEdit : public TTsuchiTest {
protected:
    void SetUp() override
    {
        TTsuchiTest::SetUp();
        FEdit.View.ViewZoom = 256.0;
        FEdit.View.SetSize(400, 400);
    }
    // Builds a size x size plane prim under the object's name and adds one object on it.
    TScObject& PlaneObject(const std::string& name, int size = 5)
    {
        return Add(name, PlanePrim(name, size, size));
    }
    // Rotates p about the origin by angle radians. View y grows downward on screen (pixel y = 200
    // + 256·y), so a positive angle turns clockwise as seen.
    static TDbl2D Rotate(const TDbl2D& p, double angle)
    {
        return {std::cos(angle) * p[0] - std::sin(angle) * p[1],
            std::sin(angle) * p[0] + std::cos(angle) * p[1]};
    }
};

// ---------------------------------------------------------------------------
// Hit test

TEST_F(TsuchiEdit, HitFrameCodesAndModifiers)
{
    using enum TDragMode;
    TScObject& obj = PlaneObject("a");
    SelectOnly(obj, false);
    struct TCase {
        int X, Y;
        TShiftState Shift;
        TDragMode Code;
    };
    // The frame runs from pixel 72 to 328. Corners, side midpoints and the centre answer within 3
    // pixels on each axis: (75, 69) hits and (76, 72) does not. Up to 9 pixels outside is still
    // Move, 10 to 18 pixels out is the Rotate ring, and from 19 on there is nothing. Ctrl turns
    // scale handles into their centred forms. Ctrl+Shift turns corners into distortion but leaves
    // sides as plain scaling. Alt without Ctrl+Shift gives kHitNone.
    const TCase cases[] = {
        {72, 72, 0, ScaleTopLeft},
        {72, 328, 0, ScaleBottomLeft},
        {328, 72, 0, ScaleTopRight},
        {328, 328, 0, ScaleBottomRight},
        {75, 69, 0, ScaleTopLeft}, // within the pointer size
        {76, 72, 0, Move},         // just beyond it, inside the frame
        {200, 72, 0, ScaleTop},
        {200, 328, 0, ScaleBottom},
        {72, 200, 0, ScaleLeft},
        {328, 200, 0, ScaleRight},
        {200, 200, 0, Centre},
        {203, 197, 0, Centre},
        {150, 150, 0, Move},
        {63, 150, 0, Move},   // 9 pixels outside: still a move
        {62, 150, 0, Rotate}, // the ring up to 18 pixels out turns
        {54, 150, 0, Rotate},
        {53, 150, 0, kHitNone},
        {200, 340, 0, Rotate},
        {200, 347, 0, kHitNone},
        {5, 5, 0, kHitNone},
        {72, 72, ssCtrl, CentredTopLeft},
        {72, 328, ssCtrl, CentredBottomLeft},
        {328, 72, ssCtrl, CentredTopRight},
        {328, 328, ssCtrl, CentredBottomRight},
        {200, 72, ssCtrl, CentredTop},
        {328, 200, ssCtrl, CentredRight},
        {200, 200, ssCtrl, Centre},
        {150, 150, ssCtrl, Move},
        {60, 150, ssCtrl, Rotate},
        {328, 328, ssShift | ssCtrl, DistortBottomRight},
        {72, 328, ssShift | ssCtrl, DistortBottomLeft},
        {200, 72, ssShift | ssCtrl, ScaleTop},
        {72, 72, ssShift | ssCtrl | ssAlt, DistortTopLeft},
        {72, 72, ssAlt, kHitNone},
        {150, 150, ssAlt, kHitNone},
        {200, 200, ssAlt | ssCtrl, kHitNone},
        {72, 72, ssShift, ScaleTopLeft},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.X << "," << c.Y << " shift " << c.Shift);
        EXPECT_EQ(FEdit.HitFrame(FProject, c.Shift, c.X, c.Y), c.Code);
    }
    // With nothing selected there is no frame to hit, even at pixels that were its centre and
    // corner.
    FProject.SelectAllObjects(false);
    EXPECT_EQ(FEdit.HitFrame(FProject, 0, 200, 200), kHitNone);
    EXPECT_EQ(FEdit.HitFrame(FProject, 0, 72, 72), kHitNone);
}

TEST_F(TsuchiEdit, FlatFramesOfferOnlyTheirHandles)
{
    using enum TDragMode;
    TScObject& obj = PlaneObject("a");
    // With true the object is edited by vertices, and the frame bounds the selected vertices.
    SelectOnly(obj, true);
    // Two vertices of one row: a frame without height, from pixel (136, 264) to (264, 264).
    SelectPoints(obj, {{1, 1}, {1, 3}});
    struct TCase {
        int X, Y;
        TDragMode Code;
    };
    // Vertex (r, c) of the 5 x 5 plane sits at view (-0.5 + c/4, 0.5 - r/4), so (1, 1) is pixel
    // (136, 264) and (1, 3) is (264, 264). The flat frame keeps its end handles and centre; along
    // the line, Move reaches 9 pixels off and Rotate covers 10 to 18.
    const TCase row[] = {{136, 264, ScaleLeft}, {264, 264, ScaleRight}, {200, 264, Centre},
        {168, 264, Move}, {168, 273, Move}, {168, 274, Rotate}, {168, 282, Rotate},
        {168, 283, kHitNone}};
    for (const TCase& c : row) {
        SCOPED_TRACE(testing::Message() << "row " << c.X << "," << c.Y);
        EXPECT_EQ(FEdit.HitFrame(FProject, 0, c.X, c.Y), c.Code);
    }
    // On a flat frame the ends are sides, so Ctrl+Shift still scales and Ctrl alone gives the
    // centred side.
    EXPECT_EQ(FEdit.HitFrame(FProject, ssShift | ssCtrl, 136, 264), ScaleLeft);
    EXPECT_EQ(FEdit.HitFrame(FProject, ssCtrl, 136, 264), CentredLeft);
    // Two vertices of one column: no width.
    SelectPoints(obj, {{1, 1}, {3, 1}});
    // Row 3 lies above row 1 on screen (pixel 136 against 264), so (1, 1) is the bottom handle.
    // (140, 150) is 4 pixels from the line and gives Move; (150, 150) is 14 pixels away and gives
    // Rotate.
    const TCase column[] = {{136, 264, ScaleBottom}, {136, 136, ScaleTop}, {136, 200, Centre},
        {140, 150, Move}, {150, 150, Rotate}};
    for (const TCase& c : column) {
        SCOPED_TRACE(testing::Message() << "column " << c.X << "," << c.Y);
        EXPECT_EQ(FEdit.HitFrame(FProject, 0, c.X, c.Y), c.Code);
    }
    // One vertex: only a move, on the vertex itself.
    SelectPoints(obj, {{1, 1}});
    // A single vertex has no frame size. Only the 3-pixel square around it moves, and there is no
    // rotate ring: (136, 280), 16 pixels away, gives nothing.
    const TCase single[] = {
        {136, 264, Move}, {139, 261, Move}, {140, 264, kHitNone}, {136, 280, kHitNone}};
    for (const TCase& c : single) {
        SCOPED_TRACE(testing::Message() << "single " << c.X << "," << c.Y);
        EXPECT_EQ(FEdit.HitFrame(FProject, 0, c.X, c.Y), c.Code);
    }
    // No vertex: every press is a rubber band, also at the stale frame centre.
    SelectPoints(obj, {});
    EXPECT_EQ(FEdit.HitFrame(FProject, 0, 200, 200), kHitNone);
    FEdit.MouseDown(FProject, TMouseButton::Left, 200, 200, 0);
    EXPECT_EQ(FEdit.DragMode, RubberBand);
}

TEST_F(TsuchiEdit, HoverCursors)
{
    TScObject& obj = PlaneObject("a");
    SelectOnly(obj, false);
    // Hover returns the cursors HoverCursor maps from the hit codes: move, ring, top-right corner,
    // and the Ctrl and Ctrl+Shift forms of the bottom-right corner.
    EXPECT_EQ(FEdit.MouseHover(FProject, 150, 150, 0), TTsuchiCursor::SizeAll);
    EXPECT_EQ(FEdit.MouseHover(FProject, 60, 150, 0), TTsuchiCursor::RoTurn);
    EXPECT_EQ(FEdit.MouseHover(FProject, 328, 72, 0), TTsuchiCursor::SizeNESW);
    EXPECT_EQ(FEdit.MouseHover(FProject, 328, 328, ssCtrl), TTsuchiCursor::BtNWSE);
    EXPECT_EQ(FEdit.MouseHover(FProject, 328, 328, ssCtrl | ssShift), TTsuchiCursor::RoNWSE);
    EXPECT_EQ(FEdit.MouseHover(FProject, 200, 200, 0), TTsuchiCursor::Arrow);
    EXPECT_EQ(FEdit.MouseHover(FProject, 5, 5, 0), TTsuchiCursor::Arrow);
    // Space overrides the hit test with the open hand; pressing with Space starts a pan, and the
    // cursor becomes the closed hand.
    EXPECT_EQ(FEdit.MouseHover(FProject, 150, 150, ssSpace), TTsuchiCursor::Hand1);
    FEdit.MouseDown(FProject, TMouseButton::Left, 150, 150, ssSpace);
    EXPECT_EQ(FEdit.Cursor, TTsuchiCursor::Hand2);
    // During a drag the cursor stays.
    EXPECT_EQ(FEdit.MouseHover(FProject, 60, 150, 0), TTsuchiCursor::Hand2);
}

// ---------------------------------------------------------------------------
// Drag maps

TEST_F(TsuchiEdit, HandleDragsMoveTheFrame)
{
    using enum TDragMode;
    TScObject& obj = PlaneObject("a");
    struct TCase {
        const char* Name;
        QPoint From, To;
        TShiftState Shift;
        TDragMode Mode;
        TDbl2D C0, C3;
    };
    // Pixels become view units by dividing by 256: the move of (64, -32) pixels is (0.25, -0.125),
    // taking C0 from (-0.5, -0.5) to (-0.25, -0.625). Side handles ignore the other axis, so side
    // 5 drops the x of 230. Centred handles mirror the change about the frame centre. With Shift,
    // the corner that would land at (0.703, 0.391) ends at (0.75, 0.5), and the small move snaps
    // back to no offset.
    const TCase cases[] = {
        {"move", {150, 150}, {214, 118}, 0, Move, {-0.25, -0.625}, {0.75, 0.375}},
        {"corner 4 doubles the width", {328, 328}, {584, 328}, 0, ScaleBottomRight, {-0.5, -0.5},
            {1.5, 0.5}},
        {"corner 1", {72, 72}, {8, 72}, 0, ScaleTopLeft, {-0.75, -0.5}, {0.5, 0.5}},
        {"corner 2", {72, 328}, {40, 392}, 0, ScaleBottomLeft, {-0.625, -0.5}, {0.5, 0.75}},
        {"corner 3", {328, 72}, {264, 136}, 0, ScaleTopRight, {-0.5, -0.25}, {0.25, 0.5}},
        {"side 5", {200, 72}, {230, 8}, 0, ScaleTop, {-0.5, -0.75}, {0.5, 0.5}},
        {"side 6", {200, 328}, {200, 392}, 0, ScaleBottom, {-0.5, -0.5}, {0.5, 0.75}},
        {"side 7", {72, 200}, {136, 200}, 0, ScaleLeft, {-0.25, -0.5}, {0.5, 0.5}},
        {"side 8", {328, 200}, {360, 100}, 0, ScaleRight, {-0.5, -0.5}, {0.625, 0.5}},
        {"ctrl corner 104", {328, 328}, {392, 392}, ssCtrl, CentredBottomRight, {-0.75, -0.75},
            {0.75, 0.75}},
        {"ctrl corner 101", {72, 72}, {104, 136}, ssCtrl, CentredTopLeft, {-0.375, -0.25},
            {0.375, 0.25}},
        {"ctrl side 108", {328, 200}, {392, 200}, ssCtrl, CentredRight, {-0.75, -0.5}, {0.75, 0.5}},
        {"ctrl side 107", {72, 200}, {40, 200}, ssCtrl, CentredLeft, {-0.625, -0.5}, {0.625, 0.5}},
        {"ctrl side 105", {200, 72}, {200, 136}, ssCtrl, CentredTop, {-0.5, -0.25}, {0.5, 0.25}},
        {"ctrl side 106", {200, 328}, {200, 360}, ssCtrl, CentredBottom, {-0.5, -0.625},
            {0.5, 0.625}},
        {"shift snaps", {150, 150}, {170, 140}, ssShift, Move, {-0.5, -0.5}, {0.5, 0.5}},
        {"shift snaps the corner", {328, 328}, {380, 300}, ssShift, ScaleBottomRight, {-0.5, -0.5},
            {0.75, 0.5}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SelectOnly(obj, false);
        FEdit.MouseDown(FProject, TMouseButton::Left, c.From.x(), c.From.y(), c.Shift);
        // ASSERT ends the case if the press found another handle, since the expected corners
        // assume this mode.
        ASSERT_EQ(FEdit.DragMode, c.Mode);
        EXPECT_TRUE(FEdit.MouseMove(FProject, c.To.x(), c.To.y(), c.Shift));
        const auto& fc = FProject.FrameCorners;
        EXPECT_NEAR2(fc[0], c.C0, 1e-12);
        EXPECT_NEAR2(fc[3], c.C3, 1e-12);
        // Corners 1 and 2 mix C0 and C3, so every mode here keeps the frame an axis-aligned
        // rectangle.
        EXPECT_NEAR2(fc[1], (TDbl2D{c.C3[0], c.C0[1]}), 1e-12);
        EXPECT_NEAR2(fc[2], (TDbl2D{c.C0[0], c.C3[1]}), 1e-12);
        // The object's box follows the frame in the preview; the object does not yet.
        // Box corner 1 (low X, high Z) shows at the frame's low corner, 6 at its high one.
        EXPECT_NEAR2(obj.ScreenBox[1], c.C0, 1e-12);
        EXPECT_NEAR2(obj.ScreenBox[6], c.C3, 1e-12);
        EXPECT_EQ(obj.Position, (TDbl3D{0.0, 0.0, 0.0}));
        // Abandon the drag; the next case starts from the unchanged object.
        FEdit.DragMode = Idle;
        obj.Recompute();
    }
}

TEST_F(TsuchiEdit, DragMapFormulas)
{
    // Corners 0..3 are (low x, low y), (high x, low y), (low x, high y) and (high x, high y);
    // entry 4 is the centre (1, 0).
    const std::array<TDbl2D, 5> frame{
        {{-1.0, -2.0}, {3.0, -2.0}, {-1.0, 2.0}, {3.0, 2.0}, {1.0, 0.0}}};
    // Corner distortion: the dragged corner goes to q, the other three stay.
    struct TCase {
        TDragMode Mode;
        int Corner;
    };
    const TCase corners[] = {{TDragMode::DistortTopLeft, 0}, {TDragMode::DistortBottomLeft, 2},
        {TDragMode::DistortTopRight, 1}, {TDragMode::DistortBottomRight, 3}};
    const TDbl2D q{5.0, 7.0};
    for (const TCase& c : corners) {
        SCOPED_TRACE(static_cast<int>(c.Mode));
        const TDragMap map = MakeDragMap(c.Mode, frame, frame[Ix(c.Corner)], q, false);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR2(map.Apply(frame[Ix(k)]), k == c.Corner ? q : frame[Ix(k)], 1e-12);
        // Bilinear: the frame centre goes to the mean of the four new corners.
        TDbl2D mean{0.0, 0.0};
        // For corner 0 moved to q: ((5 + 3 - 1 + 3)/4, (7 - 2 + 2 + 2)/4) = (2.5, 2.25).
        for (int k = 0; k < 4; ++k) {
            const TDbl2D p = k == c.Corner ? q : frame[Ix(k)];
            mean = {mean[0] + p[0] / 4.0, mean[1] + p[1] / 4.0};
        }
        EXPECT_NEAR2(map.Apply({1.0, 0.0}), mean, 1e-12);
    }
    // Scaling by a corner: the handle follows the cursor, the opposite corner stays.
    struct TScaleCase {
        TDragMode Mode;
        int Handle;
        int Opposite;
    };
    const TScaleCase scalings[] = {{TDragMode::ScaleTopLeft, 0, 3},
        {TDragMode::ScaleBottomLeft, 2, 1}, {TDragMode::ScaleTopRight, 1, 2},
        {TDragMode::ScaleBottomRight, 3, 0}};
    for (const TScaleCase& c : scalings) {
        SCOPED_TRACE(static_cast<int>(c.Mode));
        const TDragMap map = MakeDragMap(c.Mode, frame, frame[Ix(c.Handle)], q, false);
        EXPECT_NEAR2(map.Apply(frame[Ix(c.Handle)]), q, 1e-12);
        EXPECT_NEAR2(map.Apply(frame[Ix(c.Opposite)]), frame[Ix(c.Opposite)], 1e-12);
    }
    // Rotation about the frame centre by the angle between start and current point.
    const TDragMap turn = MakeDragMap(TDragMode::Rotate, frame, {3.0, 0.0}, {1.0, 2.0}, false);
    EXPECT_NEAR(turn.Angle, std::numbers::pi / 2.0, 1e-12);
    EXPECT_NEAR2(turn.Apply({3.0, 0.0}), (TDbl2D{1.0, 2.0}), 1e-12);
    EXPECT_NEAR2(turn.Apply({1.0, 0.0}), (TDbl2D{1.0, 0.0}), 1e-12);
    // A turn across the negative x axis is told the short way round.
    const TDragMap across = MakeDragMap(TDragMode::Rotate, frame, {0.0, -0.1}, {0.0, 0.1}, false);
    EXPECT_NEAR(across.Angle, -2.0 * std::atan2(0.1, 1.0), 1e-12);
}

// ---------------------------------------------------------------------------
// Commits in object mode

TEST_F(TsuchiEdit, ObjectHandleCommits)
{
    struct TCase {
        const char* Name;
        QPoint From, To;
        TShiftState Shift;
        TDbl3D Scale, Position;
    };
    // Side 0: view x is world X, view y is -Z; Y (the depth) keeps scale and place.
    const TCase cases[] = {
        {"corner 4 doubles the width", {328, 328}, {584, 328}, 0, {2.0, 1.0, 1.0}, {0.5, 0.0, 0.0}},
        {"ctrl side scales both ways", {328, 200}, {392, 200}, ssCtrl, {1.5, 1.0, 1.0},
            {0.0, 0.0, 0.0}},
        {"side 5", {200, 72}, {200, 8}, 0, {1.0, 1.0, 1.25}, {0.0, 0.0, 0.125}},
        {"ctrl corner", {72, 72}, {104, 136}, ssCtrl, {0.75, 1.0, 0.5}, {0.0, 0.0, 0.0}},
        {"move", {150, 150}, {214, 118}, 0, {1.0, 1.0, 1.0}, {0.25, 0.0, 0.125}},
        {"move snapped", {150, 150}, {214, 100}, ssShift, {1.0, 1.0, 1.0}, {0.25, 0.0, 0.25}},
    };
    // Corner 4 dragged 256 pixels right puts the frame at x -0.5 .. 1.5, giving scale X 2 and
    // position X 0.5, the box centre. Side 5 dragged 64 pixels up raises the top by 0.25, giving
    // height 1.25 and Z 0.125. The snapped move would leave corner 0 at (-0.25, -0.695); it snaps
    // to -0.75, a Z shift of 0.25.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TScObject& obj = PlaneObject(c.Name);
        TScObject& other = PlaneObject(std::string(c.Name) + " other");
        SelectOnly(obj, false);
        EXPECT_TRUE(Drag(c.From, c.To, c.Shift));
        // After the release no drag is left in progress.
        EXPECT_EQ(FEdit.DragMode, TDragMode::Idle);
        EXPECT_TRUE(Near3(obj.Scale, c.Scale, 1e-12));
        EXPECT_TRUE(Near3(obj.Position, c.Position, 1e-12));
        EXPECT_EQ(other.Position, (TDbl3D{0.0, 0.0, 0.0})); // not selected
        // The frame is the new box; the preview's box is what Recompute gives.
        const TDbl2D lo{c.Position[0] - c.Scale[0] / 2.0, -c.Position[2] - c.Scale[2] / 2.0};
        const TDbl2D hi{c.Position[0] + c.Scale[0] / 2.0, -c.Position[2] + c.Scale[2] / 2.0};
        EXPECT_NEAR2(FProject.FrameCorners[0], lo, 1e-12);
        EXPECT_NEAR2(FProject.FrameCorners[3], hi, 1e-12);
        FProject.DeleteObject(FProject.IndexOf(&other));
        FProject.DeleteObject(FProject.IndexOf(&obj));
    }
}

TEST_F(TsuchiEdit, LockedObjectsDoNotMove)
{
    TScObject& a = PlaneObject("a");
    TScObject& b = PlaneObject("b");
    // Y is the depth on side 0, so only b's x range -0.3 .. 0.7 widens the frame, to pixel 379.
    b.Position = {0.2, 0.3, 0.0};
    b.Recompute();
    a.Selected = b.Selected = true;
    b.Locked = true;
    FProject.UpdateSelection();
    FProject.UpdateFrame(true);
    // The frame spans both boxes: pixels 72 .. 379 by 72 .. 328.
    EXPECT_TRUE(Drag({150, 150}, {182, 150}));
    // 32 pixels is 0.125 units: a moves, while the locked b stays even though it shaped the frame.
    EXPECT_TRUE(Near3(a.Position, {0.125, 0.0, 0.0}, 1e-12));
    EXPECT_TRUE(Near3(b.Position, {0.2, 0.3, 0.0}, 1e-12));
    // The bottom-right corner of the shared frame scales only a; b keeps unit scale.
    EXPECT_TRUE(Drag({379, 328}, {420, 350}));
    EXPECT_TRUE(Near3(b.Scale, {1.0, 1.0, 1.0}, 1e-12));
    EXPECT_GT(a.Scale[0], 1.0);
}

TEST_F(TsuchiEdit, RotationSnapsTheAngleNotThePositions)
{
    struct TCase {
        TShiftState Shift;
        int GridRadian;
        double Expected; // degrees
    };
    const double raw = std::atan2(-127.0, 54.0) / kDeg + 90.0; // about 23.04
    // With Shift the angle snaps to multiples of 360/GridRadian degrees: about 23.04 becomes 20
    // for 36, 45 for 8, 22.5 for 16 and 23 for 360.
    const TCase cases[] = {{0, 36, raw}, {ssShift, 36, 20.0}, {ssShift, 8, 45.0},
        {ssShift, 16, 22.5}, {ssShift, 360, 23.0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Shift << " " << c.GridRadian);
        Settings.GridRadian = c.GridRadian;
        // A snap step for positions is set, yet the object must end at the origin with unit scale.
        Settings.GridWidth = 0.25;
        TScObject& obj = PlaneObject("a" + std::to_string(c.GridRadian) + std::to_string(c.Shift));
        SelectOnly(obj, false);
        // The unrotated box, taken before the press, is the reference that the preview and the
        // commit are compared with.
        const std::array<TDbl2D, 8> box = obj.ScreenBox;
        // Start in the ring straight above the centre; the cursor ends about 23
        // degrees further clockwise.
        FEdit.MouseDown(FProject, TMouseButton::Left, 200, 62, c.Shift);
        ASSERT_EQ(FEdit.DragMode, TDragMode::Rotate);
        FEdit.MouseMove(FProject, 254, 73, c.Shift);
        const double angle = c.Expected * kDeg;
        EXPECT_NEAR(FEdit.DragMap.Angle, angle, 1e-12);
        // The frame centre is at the origin, so corner 0 simply rotates about it.
        EXPECT_NEAR2(FProject.FrameCorners[0], Rotate({-0.5, -0.5}, angle), 1e-12);
        for (std::size_t k = 0; k < 8; ++k)
            EXPECT_NEAR2(obj.ScreenBox[k], Rotate(box[k], angle), 1e-12);
        // The commit turns the object about the depth axis so that its recomputed
        // box is the one the preview showed.
        EXPECT_TRUE(FEdit.MouseUp(FProject, TMouseButton::Left, 254, 73, c.Shift));
        for (std::size_t k = 0; k < 8; ++k)
            EXPECT_NEAR2(obj.ScreenBox[k], Rotate(box[k], angle), 1e-9);
        EXPECT_TRUE(Near3(obj.Scale, {1.0, 1.0, 1.0}, 1e-9));
        EXPECT_TRUE(Near3(obj.Position, {0.0, 0.0, 0.0}, 1e-12));
        FProject.DeleteObject(FProject.IndexOf(&obj));
    }
}

TEST_F(TsuchiEdit, RotationOnOtherSidesMatchesThePreview)
{
    // For every view side, an object with a compound rotation and an offset position must show,
    // after the commit, the box that the preview turned about the frame centre.
    for (int side = 0; side < kViewSideCount; ++side) {
        SCOPED_TRACE(side);
        SelectSide(side);
        TScObject& obj = PlaneObject("s" + std::to_string(side));
        obj.SetRotation(QuatFromEulerDeg({10.0, 20.0, 30.0}));
        obj.Position = {0.1, 0.2, 0.3};
        obj.Recompute();
        SelectOnly(obj, false);
        const QPoint centre = Pixel(FProject.FrameCentre);
        const TDbl2D c = FProject.FrameCentre;
        // 12 pixels above the frame's top edge: the rotation ring.
        const int ring = Pixel(FProject.FrameCorners[0]).y() - 12;
        FEdit.MouseDown(FProject, TMouseButton::Left, centre.x(), ring, 0);
        ASSERT_EQ(FEdit.DragMode, TDragMode::Rotate);
        const std::array<TDbl2D, 8> box = obj.ScreenBox;
        // MouseUp without a MouseMove still takes its own point as the current one and commits the
        // turn.
        EXPECT_TRUE(FEdit.MouseUp(FProject, TMouseButton::Left, centre.x() + 100, ring + 20, 0));
        const double angle = FEdit.DragMap.Angle;
        EXPECT_GT(std::abs(angle), 0.1);
        for (std::size_t k = 0; k < 8; ++k) {
            // Rotates about c by shifting to it, turning and shifting back.
            const TDbl2D p = Rotate({box[k][0] - c[0], box[k][1] - c[1]}, angle);
            EXPECT_NEAR2(obj.ScreenBox[k], (TDbl2D{p[0] + c[0], p[1] + c[1]}), 1e-9);
        }
        FProject.DeleteObject(FProject.IndexOf(&obj));
    }
}

TEST_F(TsuchiEdit, CentreHandleReleaseChangesNothing)
{
    TScObject& obj = PlaneObject("a");
    SelectOnly(obj, false);
    FEdit.MouseDown(FProject, TMouseButton::Left, 200, 200, 0);
    ASSERT_EQ(FEdit.DragMode, TDragMode::Centre);
    // MouseMove reports a change but MouseUp does not. Scale and position stay, while the centre
    // follows the release point (250, 230), that is (50, 30)/256 from the origin.
    EXPECT_TRUE(FEdit.MouseMove(FProject, 240, 220, 0));
    EXPECT_FALSE(FEdit.MouseUp(FProject, TMouseButton::Left, 250, 230, 0));
    EXPECT_EQ(obj.Position, (TDbl3D{0.0, 0.0, 0.0}));
    EXPECT_EQ(obj.Scale, (TDbl3D{1.0, 1.0, 1.0}));
    EXPECT_NEAR2(FProject.FrameCentre, (TDbl2D{50.0 / 256.0, 30.0 / 256.0}), 1e-12);
    EXPECT_NEAR2(FProject.FrameCorners[0], (TDbl2D{-0.5, -0.5}), 1e-12);
    // The hit test now finds the centre at its new pixel and plain Move at the old one.
    EXPECT_EQ(FEdit.HitFrame(FProject, 0, 250, 230), TDragMode::Centre);
    EXPECT_EQ(FEdit.HitFrame(FProject, 0, 200, 200), TDragMode::Move);

    // In point mode the grid stays as it was.
    SelectOnly(obj, true);
    SelectPoints(obj, {{1, 1}, {3, 3}});
    const TADbl3D grid = obj.Prim().Grid;
    // A drag starting at (200, 200) between the selected vertices reports no change and leaves the
    // grid equal.
    EXPECT_FALSE(Drag({200, 200}, {230, 180}));
    EXPECT_EQ(obj.Prim().Grid, grid);
}

// ---------------------------------------------------------------------------
// Commits in point mode

TEST_F(TsuchiEdit, PointMoveWritesTheSharedGrid)
{
    // Both objects use one prim, so writing the grid through obj also moves the twin's vertices.
    TScPrim& prim = PlanePrim("shared", 5, 5);
    TScObject& obj = Add("a", prim);
    TScObject& twin = Add("b", prim);
    twin.Position = {0.0, 0.0, 2.0};
    twin.Recompute();
    SelectOnly(obj, true);
    SelectPoints(obj, {{1, 1}, {2, 2}});
    // The locked vertex is selected but must keep its value.
    obj.PointLocked[2][2] = true;
    const TDbl3D before22 = prim.Grid[2][2];
    // d = (0.125, -0.0625) view units: world X + 0.125, Z + 0.0625.
    EXPECT_TRUE(Drag({150, 250}, {182, 234}));
    // (1, 1) started at (-0.25, 0.25) and moved by (0.125, -0.0625).
    EXPECT_NEAR2(obj.ScreenPoints[1][1], (TDbl2D{-0.125, 0.1875}), 1e-12);
    EXPECT_EQ(prim.Grid[2][2], before22);
    // The twin shares the prim and shows the same change 2 units higher.
    EXPECT_NEAR2(twin.ScreenPoints[1][1], (TDbl2D{-0.125, 0.1875 - 2.0}), 1e-12);
    EXPECT_TRUE(
        Near3(twin.WorldPoints[1][1], {-0.125, obj.WorldPoints[1][1][1], 2.0 - 0.1875}, 1e-12));
    // The frame follows the committed points.
    EXPECT_NEAR2(FProject.FrameCorners[0], (TDbl2D{-0.125, 0.0}), 1e-12);
}

TEST_F(TsuchiEdit, PointCornerDragDoublesTheWidth)
{
    TScObject& obj = PlaneObject("a");
    SelectOnly(obj, true);
    // All 25 vertices are selected; UpdateFrame(true) builds the frame around them, pixels
    // 72..328.
    obj.SelectAllPoints(true);
    FProject.UpdateFrame(true);
    // 256 pixels is 1 unit, so the right edge goes from 0.5 to 1.5 and the width doubles.
    EXPECT_TRUE(Drag({328, 328}, {584, 328}));
    // The grid left the sculpt range and was fitted back; the object's scale took
    // the stretch, so the points stand where the drag put them.
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) {
            SCOPED_TRACE(testing::Message() << r << "," << c);
            EXPECT_NEAR2(
                obj.ScreenPoints[Ix(r)][Ix(c)], (TDbl2D{-0.5 + c / 2.0, 0.5 - r / 4.0}), 1e-9);
        }
    EXPECT_NEAR(obj.Scale[0], 2.0, 1e-9);
    EXPECT_NEAR2(FProject.FrameCorners[3], (TDbl2D{1.5, 0.5}), 1e-9);
}

TEST_F(TsuchiEdit, ShiftSnapsMovedPointsAndFrame)
{
    Settings.GridWidth = 0.1;
    TScObject& obj = PlaneObject("a");
    SelectOnly(obj, true);
    // (1, 1) and (1, 2) sit at view (-0.25, 0.25) and (0, 0.25) and form a flat frame; (150, 264)
    // lies on it, so the press gives Move.
    SelectPoints(obj, {{1, 1}, {1, 2}});
    // (1, 1) is at view (-0.25, 0.25), pixel (136, 264); the move is (13, 7) pixels.
    FEdit.MouseDown(FProject, TMouseButton::Left, 150, 264, 0);
    ASSERT_EQ(FEdit.DragMode, TDragMode::Move);
    FEdit.MouseMove(FProject, 163, 271, 0);
    EXPECT_NEAR2(obj.ScreenPoints[1][1], (TDbl2D{-0.25 + 13.0 / 256.0, 0.25 + 7.0 / 256.0}), 1e-12);
    // At the same pointer with Shift, each vertex snaps on its own to the 0.1 grid: (-0.199,
    // 0.277) goes to (-0.2, 0.3) and (0.051, 0.277) to (0.1, 0.3), so their offsets differ.
    FEdit.MouseMove(FProject, 163, 271, ssShift);
    EXPECT_NEAR2(obj.ScreenPoints[1][1], (TDbl2D{-0.2, 0.3}), 1e-12);
    EXPECT_NEAR2(obj.ScreenPoints[1][2], (TDbl2D{0.1, 0.3}), 1e-12);
    EXPECT_NEAR2(FProject.FrameCorners[0], (TDbl2D{-0.2, 0.3}), 1e-12);
    EXPECT_NEAR2(FProject.FrameCorners[3], (TDbl2D{0.1, 0.3}), 1e-12);
    EXPECT_NEAR2(FProject.FrameCentre, (TDbl2D{-0.1, 0.3}), 1e-12);  // -0.125 + 0.0508
    EXPECT_NEAR2(obj.ScreenPoints[2][2], (TDbl2D{0.0, 0.0}), 1e-12); // not selected
    // The release keeps the snapped positions.
    EXPECT_TRUE(FEdit.MouseUp(FProject, TMouseButton::Left, 163, 271, ssShift));
    EXPECT_NEAR2(obj.ScreenPoints[1][1], (TDbl2D{-0.2, 0.3}), 1e-10);
    EXPECT_NEAR2(obj.ScreenPoints[1][2], (TDbl2D{0.1, 0.3}), 1e-10);
}

// ---------------------------------------------------------------------------
// Rubber band, panning

TEST_F(TsuchiEdit, NothingSelectedOrAltStartsARubberBand)
{
    TScObject& obj = PlaneObject("a");
    // Renders the view first, so the band has an image to be drawn on.
    FEdit.View.DrawTsuchi(FProject, 400, 400);
    FEdit.MouseDown(FProject, TMouseButton::Left, 200, 200, 0);
    EXPECT_EQ(FEdit.DragMode, TDragMode::RubberBand);
    const QImage band = FEdit.View.Image().copy();
    // During a band MouseMove returns false, yet it redraws the image and tracks the moving corner
    // in X1 and Y1.
    EXPECT_FALSE(FEdit.MouseMove(FProject, 240, 230, 0));
    EXPECT_NE(FEdit.View.Image(), band);
    EXPECT_EQ(FEdit.X1, 240);
    EXPECT_EQ(FEdit.Y1, 230);
    // The band encloses nothing whole: nothing gets selected, the list changed.
    EXPECT_TRUE(FEdit.MouseUp(FProject, TMouseButton::Left, 240, 230, 0));
    EXPECT_EQ(FProject.SelCount, 0);

    SelectOnly(obj, false);
    // Alt on a corner of the selected object still starts a band, as HitFrame gives kHitNone with
    // Alt.
    FEdit.MouseDown(FProject, TMouseButton::Left, 72, 72, ssAlt);
    EXPECT_EQ(FEdit.DragMode, TDragMode::RubberBand);
    // A band around the whole box selects the object again.
    EXPECT_TRUE(FEdit.MouseUp(FProject, TMouseButton::Left, 340, 340, ssAlt));
    EXPECT_TRUE(obj.Selected);
    EXPECT_EQ(FProject.Active, &obj);
}

TEST_F(TsuchiEdit, ClickOnEmptySpaceDeselectsVisibleObjects)
{
    TScObject& a = PlaneObject("a");
    TScObject& b = PlaneObject("b");
    TScObject& hidden = PlaneObject("hidden");
    hidden.Visible = false;
    // The hidden object is selected too, so SelCount counts all three.
    a.Selected = b.Selected = hidden.Selected = true;
    FProject.UpdateSelection();
    FProject.UpdateFrame(true);
    // With Shift the visible objects outside the band keep their selection, and
    // so does the hidden one.
    EXPECT_TRUE(Drag({5, 395}, {5, 395}, ssShift));
    EXPECT_TRUE(a.Selected);
    EXPECT_TRUE(hidden.Selected);
    EXPECT_EQ(FProject.SelCount, 3);
    // A plain click clears the selection first; no visible object is enclosed.
    EXPECT_TRUE(Drag({5, 395}, {5, 395}));
    EXPECT_FALSE(a.Selected);
    EXPECT_FALSE(b.Selected);
    EXPECT_FALSE(hidden.Selected);
    EXPECT_EQ(FProject.SelCount, 0);
    // A band around everything picks the visible objects only.
    EXPECT_TRUE(Drag({5, 395}, {395, 5}));
    EXPECT_TRUE(a.Selected);
    EXPECT_TRUE(b.Selected);
    EXPECT_FALSE(hidden.Selected);
}

TEST_F(TsuchiEdit, ClickSelectsTheObjectUnderItNearestTheViewer)
{
    TScObject& a = PlaneObject("a"); // pixels 72 .. 328
    TScObject& b = PlaneObject("b");
    // b half a unit to the right (pixels 200 .. 456) and nearer the viewer.
    const TDbl3D toViewer = ViewDirection();
    b.Position = {0.5 + 0.5 * toViewer[0], 0.5 * toViewer[1], 0.5 * toViewer[2]};
    b.Recompute();
    FEdit.View.SetSize(600, 400);
    FEdit.View.ViewScrollX = 100; // the origin at pixel 200 again
    struct TCase {
        const char* Name;
        QPoint At;
        TShiftState Shift;
        bool A, B;
    };
    const TCase cases[] = {
        {"on a alone", {100, 200}, 0, true, false},
        {"where both are: the nearer", {260, 200}, 0, false, true},
        {"shift adds the one under it", {100, 200}, ssShift, true, true},
        {"inside the frame, unmoved: that object alone", {420, 200}, 0, false, true},
        {"shift adds it again", {100, 200}, ssShift, true, true},
        {"shift again takes it off", {100, 200}, ssShift, false, true},
        {"shift on empty space keeps the selection", {590, 390}, ssShift, false, true},
        {"empty space deselects", {590, 390}, 0, false, false},
    };
    // The cases run in order on one selection, each starting from the previous result. At (260,
    // 200) both boxes overlap and b, the nearer, wins. At (420, 200) only b lies, and it is inside
    // the current frame; a click without movement there selects it alone.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_TRUE(Drag(c.At, c.At, c.Shift));
        EXPECT_EQ(a.Selected, c.A);
        EXPECT_EQ(b.Selected, c.B);
        // SelCount must match the two flags, so no other object is counted.
        EXPECT_EQ(FProject.SelCount, int(c.A) + int(c.B));
    }
    // A hidden object is never picked.
    b.Visible = false;
    // ObjectAt returns a project index: 0 for a, added first, and -1 where no visible object lies.
    EXPECT_EQ(FEdit.ObjectAt(FProject, 260, 200), 0);
    EXPECT_EQ(FEdit.ObjectAt(FProject, 420, 200), -1);
}

TEST_F(TsuchiEdit, ObjectRubberBandWithShiftAdds)
{
    TScObject& a = PlaneObject("a");
    TScObject& b = PlaneObject("b");
    b.Position = {1.5, 0.0, 0.0};
    b.Recompute(); // pixels 456 .. 712
    FEdit.View.SetSize(800, 400);
    FEdit.View.ViewScrollX = 200; // the origin at pixel 200 again
    // A band must enclose a box whole: (60, 60)-(340, 340) covers a's 72..328 and none of b.
    EXPECT_TRUE(Drag({60, 60}, {340, 340}));
    EXPECT_TRUE(a.Selected);
    EXPECT_FALSE(b.Selected);
    // Shift adds b to the selection.
    EXPECT_TRUE(Drag({450, 40}, {720, 340}, ssShift));
    EXPECT_TRUE(a.Selected);
    EXPECT_TRUE(b.Selected);
    EXPECT_EQ(FProject.SelCount, 2);
    // Without Shift the band replaces the selection.
    EXPECT_TRUE(Drag({450, 40}, {720, 340}));
    EXPECT_FALSE(a.Selected);
    EXPECT_TRUE(b.Selected);
}

TEST_F(TsuchiEdit, PointRubberBandReachesTheLastRowAndColumn)
{
    TScObject& obj = PlaneObject("a");
    SelectOnly(obj, true);
    // Lists the selected (row, col) pairs in row-major order, the order of the TList literals.
    auto selected = [&obj]() {
        std::vector<std::pair<int, int>> out;
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 5; ++c)
                if (obj.PointSelected[Ix(r)][Ix(c)])
                    out.emplace_back(r, c);
        return out;
    };
    using TList = std::vector<std::pair<int, int>>;
    // Column 4 is at pixel x 328, row 4 at pixel y 72.
    EXPECT_FALSE(Drag({300, 40}, {340, 360}));
    EXPECT_EQ(selected(), (TList{{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}}));
    EXPECT_EQ(obj.SelPointCount, 5);
    // y 60..80 holds only row 4. x 40..200 reaches column 2 at exactly 200, so the edges count,
    // and the new band replaces the column.
    EXPECT_FALSE(Drag({40, 60}, {200, 80}));
    EXPECT_EQ(selected(), (TList{{4, 0}, {4, 1}, {4, 2}}));
    // Shift adds (1, 1) at pixel (136, 264).
    EXPECT_FALSE(Drag({120, 250}, {150, 280}, ssShift));
    EXPECT_EQ(selected(), (TList{{1, 1}, {4, 0}, {4, 1}, {4, 2}}));
    // A click (Alt: inside the frame) picks what lies within the pointer size.
    EXPECT_FALSE(Drag({139, 261}, {139, 261}, ssAlt));
    EXPECT_EQ(selected(), (TList{{1, 1}}));
    EXPECT_FALSE(Drag({140, 264}, {140, 264}, ssAlt));
    EXPECT_EQ(obj.SelPointCount, 0);
    // Vertices on hidden rows are not picked.
    obj.RowLines[1] = false;
    EXPECT_FALSE(Drag({60, 60}, {340, 340}));
    EXPECT_EQ(obj.SelPointCount, 20);
    EXPECT_FALSE(obj.PointSelected[1][3]);
}

TEST_F(TsuchiEdit, SpaceDragPans)
{
    TScObject& obj = PlaneObject("a");
    SelectOnly(obj, false);
    FEdit.MouseDown(FProject, TMouseButton::Left, 150, 150, ssSpace);
    EXPECT_EQ(FEdit.DragMode, TDragMode::Pan);
    // Scrolling goes against the pointer: a move of (+30, -10) pixels gives scroll (-30, 10).
    EXPECT_TRUE(FEdit.MouseMove(FProject, 180, 140, ssSpace));
    EXPECT_EQ(FEdit.View.ViewScrollX, -30);
    EXPECT_EQ(FEdit.View.ViewScrollY, 10);
    // The release applies its own point as well: (50, 0) from the press gives (-50, 0). A pan
    // returns false and leaves the object in place.
    EXPECT_FALSE(FEdit.MouseUp(FProject, TMouseButton::Left, 200, 150, ssSpace));
    EXPECT_EQ(FEdit.View.ViewScrollX, -50);
    EXPECT_EQ(FEdit.View.ViewScrollY, 0);
    EXPECT_EQ(obj.Position, (TDbl3D{0.0, 0.0, 0.0}));
    EXPECT_EQ(FEdit.DragMode, TDragMode::Idle);
}

TEST_F(TsuchiEdit, OtherButtonsDoNothing)
{
    TScObject& obj = PlaneObject("a");
    SelectOnly(obj, false);
    // Only the left button starts a drag.
    FEdit.MouseDown(FProject, TMouseButton::Right, 150, 150, 0);
    EXPECT_EQ(FEdit.DragMode, TDragMode::Idle);
    EXPECT_FALSE(FEdit.MouseMove(FProject, 200, 200, 0));
    // A left release with no drag in progress reports no change.
    EXPECT_FALSE(FEdit.MouseUp(FProject, TMouseButton::Left, 200, 200, 0));
    EXPECT_EQ(obj.Position, (TDbl3D{0.0, 0.0, 0.0}));
}

// ---------------------------------------------------------------------------
// Arrow keys

TEST_F(TsuchiEdit, ArrowKeys)
{
    Settings.GridWidth = 0.2;
    struct TCase {
        const char* Name;
        int Dx, Dy;
        TShiftState Shift;
        TDbl2D Point;  // where the vertex at (-0.25, 0.25) goes
        TDbl2D Object; // where the object at the origin goes
    };
    const TCase cases[] = {
        {"right", 1, 0, 0, {-0.05, 0.25}, {0.2, 0.0}},
        {"up", 0, -1, 0, {-0.25, 0.05}, {0.0, -0.2}},
        {"right with shift", 1, 0, ssShift, {0.6, 0.2}, {0.8, 0.0}},
        {"up with shift", 0, -1, ssShift, {-0.2, -0.6}, {0.0, -0.8}},
        {"down with ctrl", 0, 1, ssCtrl, {-0.25, 0.25 + 1.0 / 256.0}, {0.0, 1.0 / 256.0}},
        {"left with ctrl", -1, 0, ssCtrl, {-0.25 - 1.0 / 256.0, 0.25}, {-1.0 / 256.0, 0.0}},
        {"shift beats ctrl", 1, 0, ssShift | ssCtrl, {0.6, 0.2}, {0.8, 0.0}},
    };
    // With GridWidth 0.2 a plain arrow steps one grid width without snapping: -0.25 + 0.2 = -0.05.
    // Shift steps four widths and snaps: -0.25 + 0.8 = 0.55 becomes 0.6, and y 0.25 becomes 0.2.
    // Ctrl steps one pixel, 1/256 unit. Object offsets reach the world as (x, 0, -y).
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TScObject& obj = PlaneObject(std::string(c.Name) + " p");
        SelectOnly(obj, true);
        SelectPoints(obj, {{1, 1}});
        EXPECT_TRUE(FEdit.ArrowMove(FProject, c.Dx, c.Dy, c.Shift));
        EXPECT_NEAR2(obj.ScreenPoints[1][1], c.Point, 1e-10);
        // An unselected vertex stays where it was.
        EXPECT_NEAR2(obj.ScreenPoints[2][2], (TDbl2D{0.0, 0.0}), 1e-10);
        // The frame of one vertex is that vertex.
        EXPECT_NEAR2(FProject.FrameCorners[0], c.Point, 1e-10);

        TScObject& whole = PlaneObject(std::string(c.Name) + " o");
        TScObject& locked = PlaneObject(std::string(c.Name) + " l");
        SelectOnly(whole, false);
        // The locked object is also selected; the arrow step must skip it.
        locked.Selected = locked.Locked = true;
        FProject.UpdateSelection();
        EXPECT_TRUE(FEdit.ArrowMove(FProject, c.Dx, c.Dy, c.Shift));
        EXPECT_TRUE(Near3(whole.Position, {c.Object[0], 0.0, -c.Object[1]}, 1e-12));
        EXPECT_EQ(locked.Position, (TDbl3D{0.0, 0.0, 0.0}));
        for (TScObject* o : {&obj, &whole, &locked})
            FProject.DeleteObject(FProject.IndexOf(o));
    }
    // After the deletions nothing is selected, so ArrowMove returns false.
    EXPECT_EQ(FProject.SelCount, 0);
    EXPECT_FALSE(FEdit.ArrowMove(FProject, 1, 0, 0));

    // Only locked objects selected: nothing moves, the frame and its centre stay.
    TScObject& locked = PlaneObject("locked");
    SelectOnly(locked, false);
    locked.Locked = true;
    const auto corners = FProject.FrameCorners;
    const TDbl2D centre = FProject.FrameCentre;
    // With only locked objects selected there is nothing to move: ArrowMove returns false and the
    // frame is untouched.
    EXPECT_FALSE(FEdit.ArrowMove(FProject, 1, 0, 0));
    EXPECT_EQ(FProject.FrameCorners, corners);
    EXPECT_EQ(FProject.FrameCentre, centre);
    EXPECT_EQ(locked.Position, (TDbl3D{0.0, 0.0, 0.0}));
}

// ---------------------------------------------------------------------------
// Relocation of the in-between vertices

TEST(Relocation, StoredNumbers)
{
    // Stored 1 and 2 name Linear and Parent; 0, 3 and -1 all read as None.
    const std::pair<int, TRelocation> cases[] = {{0, TRelocation::None}, {1, TRelocation::Linear},
        {2, TRelocation::Parent}, {3, TRelocation::None}, {-1, TRelocation::None}};
    for (const auto& [stored, type] : cases) {
        SCOPED_TRACE(stored);
        EXPECT_EQ(RelocationFromSetting(stored), type);
        // Only the non-None types must equal their stored number.
        if (type != TRelocation::None) {
            EXPECT_EQ(static_cast<int>(type), stored);
        }
    }
}

TEST_F(TsuchiEdit, RelocationAfterAPointDrag)
{
    // 33 x 33 at 1024 pixels per unit: vertex (r, c) at pixel (88 + 32c, 1112 - 32r).
    FEdit.View.ViewZoom = 1024.0;
    FEdit.View.SetSize(1200, 1200);
    struct TCase {
        const char* Name;
        int Level;
        int Type;
    };
    const TCase cases[] = {
        {"far, by linear", 4, 1},
        {"middle, by linear", 2, 1},
        {"near", 1, 1},
        {"far, none", 4, 0},
        {"far, by parent", 4, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Settings.EditLevel = c.Level;
        Settings.RearrangeType = c.Type;
        TScObject& obj = PlaneObject(c.Name, 33);
        TADbl3D& grid = obj.Prim().Grid;
        SelectOnly(obj, true);
        // (4, 4) is pixel (216, 984); the drag moves it 16 pixels right and 8 up, that is 1/64 and
        // 1/128 unit.
        SelectPoints(obj, {{4, 4}});
        // Both locked vertices lie within the reach and must keep their values under every type.
        obj.PointLocked[3][3] = true;
        obj.PointLocked[5][6] = true;
        const TADbl3D before = grid;
        EXPECT_TRUE(Drag({216, 984}, {232, 976}));
        const TDbl3D moved = grid[4][4];
        const TDbl3D delta = SubDbl3D(moved, before[4][4]);
        // A move of over 0.01 keeps moved vertices apart from unmoved ones at the 1e-12 tolerance.
        ASSERT_GT(LengthDbl3D(delta), 0.01);
        auto expectAt = [&](int r, int c2, const TDbl3D& v) {
            SCOPED_TRACE(testing::Message() << r << "," << c2);
            EXPECT_TRUE(Near3(grid[Ix(r)][Ix(c2)], v, 1e-12));
        };
        // With Parent, each vertex near the moved corner copies the vertex at its row and column
        // rounded down to a multiple of 4: (6, 8) takes (4, 8) and (2, 2) takes (0, 0). (9, 9) and
        // (12, 2) lie farther out and keep their values.
        if (c.Type == 2) {
            // Every in-between vertex copies its parent corner.
            expectAt(5, 4, moved);
            expectAt(6, 4, moved);
            expectAt(4, 6, moved);
            expectAt(6, 6, moved);
            expectAt(6, 8, before[4][8]);
            expectAt(2, 2, before[0][0]);
            expectAt(2, 4, before[0][4]);
            expectAt(3, 3, before[3][3]); // locked
            expectAt(5, 6, before[5][6]); // locked
            expectAt(9, 9, before[9][9]);
            expectAt(12, 2, before[12][2]);
            FProject.DeleteObject(FProject.IndexOf(&obj));
            continue;
        }
        // By linear: bilinear shares of the corner's move; the plane was bilinear already.
        const int reach = c.Type == 1 && c.Level > 1 ? c.Level : 1;
        for (int r = 0; r < 33; ++r)
            for (int col = 0; col < 33; ++col) {
                double w = 0.0;
                if (std::abs(r - 4) < reach && std::abs(col - 4) < reach)
                    w = (1.0 - std::abs(r - 4) / double(reach)) *
                        (1.0 - std::abs(col - 4) / double(reach));
                if (obj.PointLocked[Ix(r)][Ix(col)])
                    w = 0.0;
                expectAt(r, col, AddDbl3D(before[Ix(r)][Ix(col)], ScaleDbl3D(delta, w)));
            }
        FProject.DeleteObject(FProject.IndexOf(&obj));
    }
}

// ---------------------------------------------------------------------------
// Align and Magnet

TEST_F(TsuchiEdit, AlignCountsASpherePoleOnce)
{
    // The sphere has 5 columns, column 4 being the seam.
    TScObject& obj = Add("s", SpherePrim("sphere", "4x4"));
    ASSERT_EQ(obj.Width(), 5);
    SelectOnly(obj, true);
    // Any vertex of row 0 selects the whole pole row; with (2, 1) two distinct vertices.
    SelectPoints(obj, {{0, 1}, {2, 1}});
    // The whole pole row counts as one vertex.
    ASSERT_EQ(obj.SelPointCount, 2);
    const TDbl2D pole = obj.ScreenPoints[0][0];
    const TDbl2D other = obj.ScreenPoints[2][1];
    const TDbl2D mean{(pole[0] + other[0]) / 2.0, (pole[1] + other[1]) / 2.0};
    ASSERT_GT(std::abs(pole[1] - other[1]), 0.1);
    const double depth = obj.WorldPoints[2][1][1];
    // kAlignMagnet moves both to the mean of the pole and (2, 1) in view x and y, and every pole
    // vertex follows.
    EXPECT_TRUE(FEdit.AlignPoints(FProject, kAlignMagnet));
    EXPECT_NEAR2(obj.ScreenPoints[2][1], mean, 1e-9);
    for (int c = 0; c < 5; ++c)
        EXPECT_NEAR2(obj.ScreenPoints[0][Ix(c)], mean, 1e-9);
    EXPECT_NEAR(obj.WorldPoints[2][1][1], depth, 1e-9); // the depth stays

    // Bit 0 only: one height, each keeps its x.
    SelectPoints(obj, {{1, 1}, {3, 2}});
    const TDbl2D a = obj.ScreenPoints[1][1];
    const TDbl2D b = obj.ScreenPoints[3][2];
    EXPECT_TRUE(FEdit.AlignPoints(FProject, kAlignH));
    EXPECT_NEAR2(obj.ScreenPoints[1][1], (TDbl2D{a[0], (a[1] + b[1]) / 2.0}), 1e-9);
    EXPECT_NEAR2(obj.ScreenPoints[3][2], (TDbl2D{b[0], (a[1] + b[1]) / 2.0}), 1e-9);

    // One vertex is nothing to align.
    SelectPoints(obj, {{1, 1}});
    EXPECT_FALSE(FEdit.AlignPoints(FProject, kAlignMagnet));
}

TEST_F(TsuchiEdit, AlignPointsLeavesLockedVertices)
{
    TScObject& obj = PlaneObject("a");
    SelectOnly(obj, true);
    SelectPoints(obj, {{1, 1}, {3, 3}, {1, 3}});
    obj.PointLocked[3][3] = true;
    // Mean of (-0.25, 0.25), (0.25, -0.25), (0.25, 0.25): the locked one counts.
    EXPECT_TRUE(FEdit.AlignPoints(FProject, kAlignV));
    // kAlignV sets each x to 0.25/3 and keeps each y.
    EXPECT_NEAR2(obj.ScreenPoints[1][1], (TDbl2D{0.25 / 3.0, 0.25}), 1e-9);
    EXPECT_NEAR2(obj.ScreenPoints[1][3], (TDbl2D{0.25 / 3.0, 0.25}), 1e-9);
    EXPECT_NEAR2(obj.ScreenPoints[3][3], (TDbl2D{0.25, -0.25}), 1e-12);
}

TEST_F(TsuchiEdit, AlignObjectsCountsLockedOnesAndKeepsThem)
{
    struct TCase {
        int Flags;
        TDbl3D A, B;
    };
    // Side 0: view (x, y) = (X, -Z). Views: A (-1, -0.5), B (1, 0.5), C (0.5, -1);
    // mean (1/6, -1/3).
    const TCase cases[] = {
        {kAlignMagnet, {1.0 / 6.0, 0.2, 1.0 / 3.0}, {1.0 / 6.0, -0.3, 1.0 / 3.0}},
        {kAlignV, {1.0 / 6.0, 0.2, 0.5}, {1.0 / 6.0, -0.3, -0.5}},
        {kAlignH, {-1.0, 0.2, 1.0 / 3.0}, {1.0, -0.3, 1.0 / 3.0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Flags);
        TScObject& a = PlaneObject("a" + std::to_string(c.Flags));
        TScObject& b = PlaneObject("b" + std::to_string(c.Flags));
        TScObject& locked = PlaneObject("c" + std::to_string(c.Flags));
        a.Position = {-1.0, 0.2, 0.5};
        b.Position = {1.0, -0.3, -0.5};
        locked.Position = {0.5, 0.4, 1.0};
        for (TScObject* o : {&a, &b, &locked}) {
            o->Recompute();
            o->Selected = true;
        }
        locked.Locked = true;
        FProject.UpdateSelection();
        // For kAlignMagnet both free objects go to the mean (1/6, -1/3), that is X 1/6 and Z 1/3;
        // kAlignV sets only X and kAlignH only Z. Y, the depth, keeps its value.
        EXPECT_TRUE(FEdit.AlignObjects(FProject, c.Flags));
        EXPECT_TRUE(Near3(a.Position, c.A, 1e-12));
        EXPECT_TRUE(Near3(b.Position, c.B, 1e-12));
        // A tolerance of 0 requires the locked position to be exactly unchanged.
        EXPECT_TRUE(Near3(locked.Position, {0.5, 0.4, 1.0}, 0.0));
        EXPECT_NEAR2(a.ScreenBox[6], (TDbl2D{c.A[0] + 0.5, -c.A[2] + 0.5}), 1e-12); // recomputed
        for (TScObject* o : {&a, &b, &locked})
            FProject.DeleteObject(FProject.IndexOf(o));
    }
    TScObject& single = PlaneObject("single");
    SelectOnly(single, false);
    // A single selected object has nothing to align with.
    EXPECT_FALSE(FEdit.AlignObjects(FProject, kAlignMagnet));
}

} // namespace
