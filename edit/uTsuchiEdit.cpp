/*
 * Turns mouse and key input in the TSUCHI view into edits of the selection, either whole objects
 * or, in point mode, the vertices of the active object. A press runs HitFrame on the selection
 * frame and fixes DragMode, and TakeBackup snapshots the frame, the screen points and the screen
 * boxes into BK. Each move then rebuilds DragMap from BK and the pointer, and Preview writes the
 * mapped copies into the project's screen coordinates. The release commits those screen
 * coordinates back into the model through CommitPoints, MoveObjects or ObjectFromBox, and then
 * rebuilds the frame. Preview and the commits read BK, so TakeBackup must come before them; X0/Y0
 * hold the press pixel and X1/Y1 the last pixel.
 */
#include "edit/uTsuchiEdit.h"

#include "core/uIndex.h"
#include "core/uScPrim.h"
#include "core/uSettings.h"
#include "edit/uScDistinctVertices.h"
#include "project/uScObjectList.h"
#include "project/uViewSides.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <utility>

namespace {

// Two points, or a point and its backup, count as the same within this distance.
constexpr double kSameEps = 1e-5;

TDbl2D Add2(const TDbl2D& a, const TDbl2D& b)
{
    return {a[0] + b[0], a[1] + b[1]};
}

// A view rectangle, lo <= hi on both axes.
struct TViewRect {
    TDbl2D Lo;
    TDbl2D Hi;

    bool Contains(const TDbl2D& p) const
    {
        return p[0] >= Lo[0] && p[0] <= Hi[0] && p[1] >= Lo[1] && p[1] <= Hi[1];
    }
};

// Both pixel corners go through FromScreen and are then sorted per axis, so the rectangle keeps Lo
// <= Hi however the screen axes map onto view axes.
TViewRect RectFromPixels(const TTsuchiView& view, int l, int t, int r, int b)
{
    const TDbl2D a = view.FromScreen(l, t);
    const TDbl2D c = view.FromScreen(r, b);
    return {
        {std::min(a[0], c[0]), std::min(a[1], c[1])}, {std::max(a[0], c[0]), std::max(a[1], c[1])}};
}

// Inclusive overlap of r with the box from lo to hi (empty when lo > hi).
bool Overlaps(const TViewRect& r, const TDbl2D& lo, const TDbl2D& hi)
{
    return r.Lo[0] <= hi[0] && r.Hi[0] >= lo[0] && r.Lo[1] <= hi[1] && r.Hi[1] >= lo[1];
}

TDbl2D Mid(const TDbl2D& a, const TDbl2D& b)
{
    return {(a[0] + b[0]) / 2.0, (a[1] + b[1]) / 2.0};
}

// A scale factor whose frame side has no length leaves that axis alone; the hit
// test never offers such a handle, this only keeps a stray call finite.
double Ratio(double num, double den)
{
    return den != 0.0 ? num / den : 1.0;
}

int Code(TDragMode mode)
{
    return static_cast<int>(mode);
}

// Compares the enum's underlying numbers inclusively, so each range test depends on the numbering
// declared in TDragMode.
bool InRange(TDragMode mode, TDragMode first, TDragMode last)
{
    return Code(mode) >= Code(first) && Code(mode) <= Code(last);
}

bool IsScaleCorner(TDragMode mode)
{
    // Codes 1 .. 4 only. The sides 5 .. 8 are left out, so the Shift+Ctrl distort family exists
    // for corners alone.
    return InRange(mode, TDragMode::ScaleTopLeft, TDragMode::ScaleBottomRight);
}

bool IsScale(TDragMode mode)
{
    // Codes 1 .. 8. Move (0), Rotate (9) and Centre (10) lie outside this range.
    return InRange(mode, TDragMode::ScaleTopLeft, TDragMode::ScaleRight);
}

bool IsCentred(TDragMode mode)
{
    return InRange(mode, TDragMode::CentredTopLeft, TDragMode::CentredRight);
}

bool IsDistort(TDragMode mode)
{
    return InRange(mode, TDragMode::DistortTopLeft, TDragMode::DistortBottomRight);
}

bool IsHandleMode(TDragMode mode)
{
    // Every mode that Preview sends through MakeDragMap. Move and Centre are handled apart from
    // it.
    return IsScale(mode) || mode == TDragMode::Rotate || IsCentred(mode) || IsDistort(mode);
}

// The same handle in the Ctrl (+100) or Shift+Ctrl (+200) family.
TDragMode InFamily(TDragMode mode, int offset)
{
    // Example: ScaleTopRight (3) with offset 200 gives DistortTopRight (203). Callers only pass
    // codes whose shifted number is a declared member.
    return static_cast<TDragMode>(Code(mode) + offset);
}

bool InPointMode(const TScObjects& project)
{
    // Every point-mode path dereferences Active after this test, so both conditions are needed.
    return project.PointEditMode && project.Active != nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Drag map

TDbl2D TDragMap::Apply(const TDbl2D& p) const
{
    // u and v are offsets from the anchor A. The bilinear branch keeps A and the two corners
    // adjacent to it fixed, and moves the corner at A + (W, H) to A + D. Check: u = W, v = H gives
    // uv = 1 and the result A + D, while u = W, v = 0 gives (A0 + W, A1), which is unchanged.
    const double u = p[0] - A[0];
    const double v = p[1] - A[1];
    if (Bilinear) {
        // A zero width or height would divide by zero, so the point stays where it is.
        if (W == 0.0 || H == 0.0)
            return p;
        const double uv = u * v / (W * H);
        return {A[0] + u * (1.0 - v / H) + uv * D[0], A[1] + v * (1.0 - u / W) + uv * D[1]};
    }
    // Affine case: M is applied about A, and then T is added. Preview's Move map only sets T, so
    // its other fields keep their defaults.
    return {A[0] + M[0] * u + M[1] * v + T[0], A[1] + M[2] * u + M[3] * v + T[1]};
}

// frame[0] and frame[3] are opposite corners, low x / low y and high x / high y, and frame[4] is
// the centre. a is the press point and q the current point, both in view coordinates. The scale
// and distort branches read only q, so the dragged side or corner lands on the pointer itself, not
// on the press point plus the motion. Any mode outside these four branches returns the default
// map.
TDragMap MakeDragMap(TDragMode mode, const std::array<TDbl2D, 5>& frame, const TDbl2D& a,
    const TDbl2D& q, bool shift)
{
    TDragMap map;
    const double x0 = frame[0][0];
    const double y0 = frame[0][1];
    const double x3 = frame[3][0];
    const double y3 = frame[3][1];
    const double qx = q[0];
    const double qy = q[1];
    double sx = 1.0;
    double sy = 1.0;
    // Captures sx and sy by reference, so it stores the factors set just before each call as the
    // diagonal of M, about the anchor that stays.
    auto scale = [&map, &sx, &sy](double ax, double ay) {
        map.M = {sx, 0.0, 0.0, sy};
        map.A = {ax, ay};
    };
    if (IsScale(mode)) {
        // Each factor is the new extent over the old one, measured from the side that stays.
        // Example: x0 = 0, x3 = 10, and ScaleRight dragged to qx = 15 gives right = 1.5, so x = 10
        // maps to 15. ScaleLeft dragged to qx = -5 gives left = 1.5 about x3, so 0 maps to -5.
        const double left = Ratio(x3 - qx, x3 - x0); // handle on the low-x side
        const double right = Ratio(qx - x0, x3 - x0);
        const double top = Ratio(y3 - qy, y3 - y0);
        const double bottom = Ratio(qy - y0, y3 - y0);
        switch (mode) {
        case TDragMode::ScaleTopLeft:
            sx = left, sy = top;
            scale(x3, y3);
            break;
        case TDragMode::ScaleBottomLeft:
            sx = left, sy = bottom;
            scale(x3, y0);
            break;
        case TDragMode::ScaleTopRight:
            sx = right, sy = top;
            scale(x0, y3);
            break;
        case TDragMode::ScaleBottomRight:
            sx = right, sy = bottom;
            scale(x0, y0);
            break;
        case TDragMode::ScaleTop:
            sy = top;
            scale(x0, y3);
            break;
        case TDragMode::ScaleBottom:
            sy = bottom;
            scale(x0, y0);
            break;
        case TDragMode::ScaleLeft:
            sx = left;
            scale(x3, y0);
            break;
        default: // ScaleRight
            sx = right;
            scale(x0, y0);
            break;
        }
    } else if (IsCentred(mode)) {
        // The frame's middle stays. Each factor compares the pointer's offset from the middle with
        // the half-extent on the handle's side. Example: x0 = 0, x3 = 10, CentredRight at qx = 8
        // gives l = 3 / 5 = 0.6, so the frame then spans 2 .. 8.
        const double mx = (x0 + x3) / 2.0;
        const double my = (y0 + y3) / 2.0;
        const double l = Ratio(qx - mx, x3 - mx);
        const double lm = Ratio(mx - qx, mx - x0);
        const double t = Ratio(qy - my, y3 - my);
        const double tm = Ratio(my - qy, my - y0);
        // In the order of the handles, CentredTopLeft first.
        static constexpr int kX[8] = {1, 1, 2, 2, 0, 0, 1, 2}; // 0: 1, 1: Lm, 2: L
        static constexpr int kY[8] = {1, 2, 1, 2, 1, 2, 0, 0}; // 0: 1, 1: Tm, 2: T
        // i runs 0 .. 7 because IsCentred has already bounded the mode. It indexes both tables.
        const int i = Code(mode) - Code(TDragMode::CentredTopLeft);
        sx = kX[i] == 0 ? 1.0 : kX[i] == 1 ? lm : l;
        sy = kY[i] == 0 ? 1.0 : kY[i] == 1 ? tm : t;
        scale(mx, my);
    } else if (mode == TDragMode::Rotate) {
        const TDbl2D& c = frame[4];
        // The turn is the angle swept about the frame centre from the press point to the current
        // point.
        double phi = SegmentAngle(qx, qy, c[0], c[1]) - SegmentAngle(a[0], a[1], c[0], c[1]);
        // The same turn, told in (-pi, pi].
        if (phi > std::numbers::pi)
            phi -= 2.0 * std::numbers::pi;
        else if (phi <= -std::numbers::pi)
            phi += 2.0 * std::numbers::pi;
        if (shift) {
            // Shift snaps the angle to whole steps of 2 pi / GridRadian, and the max keeps the
            // step finite for a setting below 1. Example: GridRadian 24 gives a 15 degree step,
            // and a 17 degree turn snaps to 15.
            const double step = 2.0 * std::numbers::pi / std::max(1, Settings.GridRadian);
            phi = static_cast<double>(RoundHalfEven(phi / step)) * step;
        }
        const double cs = std::cos(phi);
        const double sn = std::sin(phi);
        // A standard rotation about the centre. Angle is kept apart because ObjectFromBox later
        // turns each object's 3D rotation by it.
        map.M = {cs, -sn, sn, cs};
        map.A = c;
        map.Angle = phi;
    } else if (IsDistort(mode)) {
        // The frame corner of each handle, DistortTopLeft first, and the one
        // opposite it (0 <-> 3, 1 <-> 2).
        static constexpr int kCorner[4] = {0, 2, 1, 3};
        // kCorner turns the handle index 0 .. 3 into a frame corner: TopLeft 0, BottomLeft 2,
        // TopRight 1, BottomRight 3. The anchor 3 - k is the diagonal opposite.
        const int k = kCorner[Code(mode) - Code(TDragMode::DistortTopLeft)];
        const TDbl2D& corner = frame[Idx(k)];
        const TDbl2D& anchor = frame[Idx(3 - k)];
        map.Bilinear = true;
        map.A = anchor;
        // W and H are signed, so Apply's bilinear form works whichever corner is the anchor. D is
        // where the dragged corner must end up, relative to the anchor.
        map.W = corner[0] - anchor[0];
        map.H = corner[1] - anchor[1];
        map.D = {qx - anchor[0], qy - anchor[1]};
    }
    return map;
}

// Order matters. Shift+Ctrl is tested first, so it also wins over Alt and over the Ctrl-only rule.
// Example: ScaleLeft (7) with Ctrl gives CentredLeft (107), but with Shift+Ctrl it stays 7, since
// a side has no distort family. Alt gives kHitNone, which makes a press over the frame start a
// rubber band.
TDragMode ApplyHitModifiers(TDragMode code, TShiftState shift)
{
    if ((shift & ssShift) && (shift & ssCtrl))
        return IsScaleCorner(code) ? InFamily(code, 200) : code;
    if (shift & ssAlt)
        return kHitNone;
    if (shift & ssCtrl)
        return IsScale(code) ? InFamily(code, 100) : code;
    return code;
}

// ---------------------------------------------------------------------------
// Hit test and cursor

TDragMode TTsuchiEdit::HitFrame(const TScObjects& project, TShiftState shift, int x, int y) const
{
    // With nothing selected there is no frame, so every press falls through to panning or a rubber
    // band.
    if (project.SelCount == 0)
        return kHitNone;
    // In point mode the frame of no selected vertex is inverted; its centre would
    // still catch presses at the origin, which then could not start a rubber band.
    if (project.PointEditMode && (project.Active == nullptr || project.Active->SelPointCount == 0))
        return kHitNone;
    // rect(k) is the view-space square of k pixels on each side of the pointer. p sizes the
    // handles, 3p the Move zone and 6p the rotation ring.
    const int p = Settings.PointerSize;
    auto rect = [this, x, y](int k) { return RectFromPixels(View, x - k, y - k, x + k, y + k); };
    const auto& fc = project.FrameCorners;
    const TDbl2D& c0 = fc[0];
    const TDbl2D& c1 = fc[1];
    const TDbl2D& c2 = fc[2];
    const TDbl2D& c3 = fc[3];
    // flatW and flatH mark a frame collapsed to no width or no height, for example vertices on one
    // vertical line. On such a frame only the handles that can still scale are offered.
    const bool flatW = std::abs(c0[0] - c3[0]) <= kSameEps;
    const bool flatH = std::abs(c0[1] - c3[1]) <= kSameEps;
    const TViewRect handle = rect(p);

    TDragMode code = kHitNone;
    // Tests run from the top down, in order of priority: the centre handle, unless the frame is a
    // single point; then nothing beyond 6p; then a point frame, which can only be moved; then the
    // corners, then the side midpoints. Last, the area within 3p of the frame moves and the ring
    // out to 6p rotates. Example: p = 4 gives a Move zone of 12 pixels and a ring out to 24.
    if (!(flatW && flatH) && handle.Contains(project.FrameCentre)) {
        code = TDragMode::Centre;
    } else if (!Overlaps(rect(6 * p), c0, c3)) {
        code = kHitNone;
    } else if (flatW && flatH) {
        code = handle.Contains(c0) ? TDragMode::Move : kHitNone;
    } else {
        const bool neither = !flatW && !flatH;
        if (neither && handle.Contains(c3))
            code = TDragMode::ScaleBottomRight;
        else if (neither && handle.Contains(c0))
            code = TDragMode::ScaleTopLeft;
        else if (neither && handle.Contains(c1))
            code = TDragMode::ScaleTopRight;
        else if (neither && handle.Contains(c2))
            code = TDragMode::ScaleBottomLeft;
        else if ((flatW || neither) && handle.Contains(Mid(c0, c1)))
            code = TDragMode::ScaleTop;
        else if ((flatW || neither) && handle.Contains(Mid(c2, c3)))
            code = TDragMode::ScaleBottom;
        else if ((flatH || neither) && handle.Contains(Mid(c0, c2)))
            code = TDragMode::ScaleLeft;
        else if ((flatH || neither) && handle.Contains(Mid(c1, c3)))
            code = TDragMode::ScaleRight;
        else
            code = Overlaps(rect(3 * p), c0, c3) ? TDragMode::Move : TDragMode::Rotate;
    }
    // The modifiers are applied to whatever region was hit, so Move and Centre pass Shift and Ctrl
    // through unchanged, and Alt still cancels them.
    return ApplyHitModifiers(code, shift);
}

TTsuchiCursor TTsuchiEdit::MouseHover(const TScObjects& project, int x, int y, TShiftState shift)
{
    // While a drag runs, the cursor chosen at the press stays. The Space key's open hand takes
    // priority over the frame's cursor.
    if (DragMode != TDragMode::Idle)
        return Cursor;
    Cursor = (shift & ssSpace) ? TTsuchiCursor::Hand1 : HoverCursor(HitFrame(project, shift, x, y));
    return Cursor;
}

// ---------------------------------------------------------------------------
// Backup and relocation

TRelocation RelocationFromSetting(int rearrangeType)
{
    // 1 is linear, 2 is parent, and any other value, including unknown ones, means no relocation.
    switch (rearrangeType) {
    case 1:
        return TRelocation::Linear;
    case 2:
        return TRelocation::Parent;
    default:
        return TRelocation::None;
    }
}

// Layout of BK.Points: in point mode, the active object's w * h screen points row by row.
// Otherwise, for each selected unlocked object in index order, its w * h screen points followed by
// its 8 screen box points, with the object's index recorded in BK.Objects. Preview walks both
// lists in that same order.
void TTsuchiEdit::TakeBackup(const TScObjects& project)
{
    for (int i = 0; i < 4; ++i)
        BK.Frame[Idx(i)] = project.FrameCorners[Idx(i)];
    BK.Frame[4] = project.FrameCentre;
    BK.Points.clear();
    BK.Objects.clear();
    auto append = [this](const TScObject& obj) {
        for (const auto& row : obj.ScreenPoints)
            BK.Points.insert(BK.Points.end(), row.begin(), row.end());
    };
    if (InPointMode(project)) {
        append(*project.Active);
        return;
    }
    for (int i = 0; i < project.Count(); ++i) {
        const TScObject& obj = project[i];
        if (!obj.Selected || obj.Locked)
            continue;
        BK.Objects.push_back(i);
        append(obj);
        BK.Points.insert(BK.Points.end(), obj.ScreenBox.begin(), obj.ScreenBox.end());
    }
}

void TTsuchiEdit::RelocateInBetween(TScObject& obj) const
{
    // Only edit levels 2 and 4 relocate. The level is the vertex spacing of one cell, so for each
    // cell whose corners moved, the vertices in between are refilled.
    const int level = Settings.EditLevel;
    const TRelocation type = RelocationFromSetting(Settings.RearrangeType);
    if ((level != 2 && level != 4) || type == TRelocation::None)
        return;
    const int w = obj.Width();
    const int h = obj.Height();
    TADbl3D& grid = obj.Prim().Grid;
    // The backup must have the point-mode layout, and the grid must be h rows of w. Any mismatch
    // leaves the grid unchanged.
    if (BK.Points.size() != Idx(w) * Idx(h) || grid.size() != Idx(h) ||
        (h > 0 && grid[0].size() != Idx(w)))
        return;
    // A corner counts as moved when its screen point differs from the backup by more than
    // kSameEps. For that reason this must run after the screen points change and before the backup
    // is taken again.
    auto moved = [this, &obj, w](int r, int c) {
        const TDbl2D& now = obj.ScreenPoints[Idx(r)][Idx(c)];
        const TDbl2D& was = BK.Points[Idx(r) * Idx(w) + Idx(c)];
        return std::abs(now[0] - was[0]) > kSameEps || std::abs(now[1] - was[1]) > kSameEps;
    };
    auto at = [&grid](int r, int c) -> TDbl3D& { return grid[Idx(r)][Idx(c)]; };
    // Locked vertices are never overwritten, even though their neighbours in the cell are.
    auto set = [&obj, &at](int r, int c, const TDbl3D& v) {
        if (!obj.PointLocked[Idx(r)][Idx(c)])
            at(r, c) = v;
    };
    // ((L - t) a + t b) / L, the linear share t / L of the way from a to b.
    auto lerp = [level](const TDbl3D& a, const TDbl3D& b, int t) {
        TDbl3D v;
        for (std::size_t i = 0; i < 3; ++i)
            v[i] = ((level - t) * a[i] + t * b[i]) / level;
        return v;
    };
    const bool linear = type == TRelocation::Linear;
    // (h - 1) / level whole cells fit. Example: h = 9, level 4 gives cells over rows 0 .. 4 and 4
    // .. 8. Rows and columns past the last whole cell are left alone.
    for (int k = 0; k < (h - 1) / level; ++k) {
        const int r0 = k * level;
        const int r1 = r0 + level;
        for (int m = 0; m < (w - 1) / level; ++m) {
            const int c0 = m * level;
            const int c1 = c0 + level;
            if (!moved(r0, c0) && !moved(r0, c1) && !moved(r1, c0) && !moved(r1, c1))
                continue;
            // Each step reads what the steps before it wrote: first the cell's two
            // column edges, then every row across the cell.
            for (int t = 1; t < level; ++t) {
                set(r0 + t, c0, linear ? lerp(at(r0, c0), at(r1, c0), t) : at(r0, c0));
                set(r0 + t, c1, linear ? lerp(at(r0, c1), at(r1, c1), t) : at(r0, c1));
            }
            // r runs from r0 to r1 inclusive, so the cell's top and bottom edges are filled in the
            // same pass as its interior.
            for (int r = r0; r <= r1; ++r)
                for (int t = 1; t < level; ++t)
                    set(r, c0 + t, linear ? lerp(at(r, c0), at(r, c1), t) : at(r, c0));
        }
    }
}

// ---------------------------------------------------------------------------
// Mouse

void TTsuchiEdit::MouseDown(
    TScObjects& project, TMouseButton button, int x, int y, TShiftState shift)
{
    // Every other button is ignored here and in MouseUp.
    if (button != TMouseButton::Left)
        return;
    X0 = X1 = x;
    Y0 = Y1 = y;
    // The map is reset so that a click or a Centre drag carries no leftover Angle into
    // ObjectFromBox.
    DragMap = TDragMap();
    // Space starts a pan before any hit test, so it works over the frame too. No backup is taken
    // because panning moves no data.
    if (shift & ssSpace) {
        DragMode = TDragMode::Pan;
        Cursor = TTsuchiCursor::Hand2;
        return;
    }
    const TDragMode hit = HitFrame(project, shift, x, y);
    if (hit != kHitNone) {
        DragMode = hit;
        TakeBackup(project);
        return;
    }
    DragMode = TDragMode::RubberBand;
    // The band starts with no size. XorRubberBand draws it by XOR, so MouseMove erases it by
    // drawing the same rectangle again.
    View.XorRubberBand(X0, Y0, X1, Y1);
}

void TTsuchiEdit::Preview(TScObjects& project, TDragMode mode, int x, int y, TShiftState shift)
{
    // Each call maps from BK, never from the previous preview, so repeated moves do not accumulate
    // error.
    const bool withShift = (shift & ssShift) != 0;
    if (mode == TDragMode::Move) {
        DragMap = TDragMap();
        // Move needs only the pointer's offset in view units, taken as a translation.
        DragMap.T = View.ScreenDelta(QPoint(X0, Y0), QPoint(x, y));
    } else {
        DragMap =
            MakeDragMap(mode, BK.Frame, View.FromScreen(X0, Y0), View.FromScreen(x, y), withShift);
    }
    // With Shift each mapped point snaps to the grid. Rotation is the exception because Shift
    // there snaps the angle instead.
    const bool snap = withShift && mode != TDragMode::Rotate;
    const TDragMap& map = DragMap;
    auto xf = [&map, snap](const TDbl2D& p) {
        const TDbl2D out = map.Apply(p);
        return snap ? SnapToGrid(out) : out;
    };
    for (int i = 0; i < 4; ++i)
        project.FrameCorners[Idx(i)] = xf(BK.Frame[Idx(i)]);
    project.FrameCentre = xf(BK.Frame[4]);

    if (InPointMode(project)) {
        TScObject& obj = *project.Active;
        const int w = obj.Width();
        const int h = obj.Height();
        // A backup with the wrong size means the active object's size no longer matches, so
        // nothing is previewed.
        if (BK.Points.size() != Idx(w) * Idx(h))
            return;
        for (int r = 0; r < h; ++r) {
            const auto& sel = obj.PointSelected[Idx(r)];
            const auto& lock = obj.PointLocked[Idx(r)];
            auto& pts = obj.ScreenPoints[Idx(r)];
            // bk points at row r of the backup. Only selected, unlocked vertices follow the map.
            const TDbl2D* bk = BK.Points.data() + Idx(r) * Idx(w);
            for (int c = 0; c < w; ++c)
                if (sel[Idx(c)] && !lock[Idx(c)])
                    pts[Idx(c)] = xf(bk[c]);
        }
        return;
    }
    std::size_t offset = 0;
    // offset advances by each object's n + 8 entries, matching TakeBackup. An index out of range
    // or a backup that is too short ends the walk, leaving the later objects as they are.
    for (int index : BK.Objects) {
        if (index < 0 || index >= project.Count())
            return;
        TScObject& obj = project[index];
        const std::size_t n = Idx(obj.Width()) * Idx(obj.Height());
        if (offset + n + 8 > BK.Points.size())
            return;
        const TDbl2D* bk = BK.Points.data() + offset;
        for (auto& row : obj.ScreenPoints)
            for (TDbl2D& pt : row)
                pt = xf(*bk++);
        for (TDbl2D& pt : obj.ScreenBox)
            pt = xf(*bk++);
        offset += n + 8;
    }
}

bool TTsuchiEdit::MouseMove(TScObjects& project, int x, int y, TShiftState shift)
{
    // Returns true where the frame, the points or the scroll changed. The rubber band paints
    // itself by XOR and returns false.
    switch (DragMode) {
    case TDragMode::Idle:
        return false;
    case TDragMode::RubberBand:
        View.XorRubberBand(X0, Y0, X1, Y1);
        X1 = x;
        Y1 = y;
        View.XorRubberBand(X0, Y0, X1, Y1);
        return false;
    case TDragMode::Pan:
        // The view scrolls by the last pixel minus the current one, so the content follows the
        // pointer. X1 and Y1 then track the last position.
        View.ScrollBy(X1 - x, Y1 - y);
        X1 = x;
        Y1 = y;
        return true;
    case TDragMode::Centre:
        // Only the frame centre moves, measured from its backup. The objects and their screen
        // points stay unchanged.
        project.FrameCentre = Add2(BK.Frame[4], View.ScreenDelta(QPoint(X0, Y0), QPoint(x, y)));
        return true;
    default:
        // Guards against any other mode. Only Move and the handle modes have a preview.
        if (DragMode != TDragMode::Move && !IsHandleMode(DragMode))
            return false;
        Preview(project, DragMode, x, y, shift);
        return true;
    }
}

// Requires a non-null Active, which every caller makes sure of. SetPointFromScreen writes the
// model points first, then RelocateInBetween refills the cells from them, and last Normalize
// reports whether the shared bounds must be rescaled.
void TTsuchiEdit::CommitPoints(TScObjects& project)
{
    TScObject& obj = *project.Active;
    const int w = obj.Width();
    const int h = obj.Height();
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            if (obj.PointSelected[Idx(r)][Idx(c)] && !obj.PointLocked[Idx(r)][Idx(c)])
                obj.SetPointFromScreen(r, c);
    RelocateInBetween(obj);
    TDbl3D maxCorner;
    TDbl3D minCorner;
    if (obj.Prim().Normalize(maxCorner, minCorner))
        project.RescaleShared(maxCorner, minCorner);
    project.PrimChanged();
}

// Each selected unlocked object's position is projected to the view, shifted by d, snapped if
// asked, and unprojected back into Position, then recomputed.
void TTsuchiEdit::MoveObjects(TScObjects& project, const TDbl2D& d, bool snap)
{
    for (int i = 0; i < project.Count(); ++i) {
        TScObject& obj = project[i];
        if (!obj.Selected || obj.Locked)
            continue;
        TDbl2D v = Add2(ProjectPoint(obj.Position), d);
        if (snap)
            v = SnapToGrid(v);
        UnprojectPoint(v, obj.Position);
        obj.Recompute();
    }
}

void TTsuchiEdit::ObjectFromBox(TScObject& obj, bool snap) const
{
    // The current 3D corners are passed to UnprojectPoint as the points it writes into, one for
    // each transformed screen box corner.
    std::array<TDbl3D, 8> corners = obj.BoxCorners;
    for (std::size_t k = 0; k < 8; ++k)
        UnprojectPoint(snap ? SnapToGrid(obj.ScreenBox[k]) : obj.ScreenBox[k], corners[k]);
    TDbl3D position{0.0, 0.0, 0.0};
    for (const TDbl3D& p : corners)
        IncDbl3D(position, p);
    // The new position is the mean of the eight corners.
    obj.Position = ScaleDbl3D(position, 1.0 / 8.0);
    // Corner k lies on the high side of local axis X, Y, Z when bit 2, 1, 0 is set.
    TDbl3D scale;
    for (int axis = 0; axis < 3; ++axis) {
        const unsigned bit = 4u >> axis;
        TDbl3D high{0.0, 0.0, 0.0};
        TDbl3D low{0.0, 0.0, 0.0};
        for (unsigned k = 0; k < 8; ++k)
            IncDbl3D((k & bit) ? high : low, corners[k]);
        // Four high corners minus four low corners gives four edge vectors along the axis, so
        // length / 4 is their mean length. Example: a unit cube gives 4 / 4 = 1 on each axis.
        scale[Idx(axis)] = LengthDbl3D(SubDbl3D(high, low)) / 4.0;
    }
    obj.SetScale(scale);
    // Only a rotation drag sets Angle. The turn is about the view's depth axis, signed by the
    // current side, and is composed before the object's existing rotation.
    if (DragMap.Angle != 0.0) {
        TDbl3D axis{0.0, 0.0, 0.0};
        axis[Idx(CurrentSide.AxisDepth)] = -CurrentSide.SignDepth;
        obj.SetRotation(QuatMultiply(QuatFromAxisAngle(axis, DragMap.Angle), obj.Rotation));
    }
    obj.Recompute();
}

bool TTsuchiEdit::MouseUp(TScObjects& project, TMouseButton button, int x, int y, TShiftState shift)
{
    if (button != TMouseButton::Left)
        return false;
    const TDragMode mode = DragMode;
    // DragMode is cleared before any early return, so every release ends the drag.
    DragMode = TDragMode::Idle;
    const bool withShift = (shift & ssShift) != 0;
    switch (mode) {
    case TDragMode::Idle:
        return false;
    case TDragMode::RubberBand:
        // The redraw that follows every release wipes the band.
        if (InPointMode(project)) {
            // Point picking returns false, while object picking returns true.
            PickPointsInRect(project, X0, Y0, x, y, withShift);
            return false;
        }
        // A band with no size is treated as a single click, which picks the topmost object.
        if (x == X0 && y == Y0)
            PickObjectAt(project, x, y, withShift);
        else
            PickObjectsInRect(project, X0, Y0, x, y, withShift);
        return true;
    case TDragMode::Pan:
        View.ScrollBy(X1 - x, Y1 - y);
        X1 = x;
        Y1 = y;
        return false;
    case TDragMode::Centre:
        project.FrameCentre = Add2(BK.Frame[4], View.ScreenDelta(QPoint(X0, Y0), QPoint(x, y)));
        return false;
    default:
        break;
    }
    // The remaining modes are Move and the handle modes. Anything else has nothing to commit.
    if (mode != TDragMode::Move && !IsHandleMode(mode))
        return false;
    // A click inside the frame that did not move picks like a click elsewhere.
    if (mode == TDragMode::Move && x == X0 && y == Y0 && !InPointMode(project)) {
        PickObjectAt(project, x, y, withShift);
        return true;
    }

    // The release pixel gives the final map, also when the last move was dropped.
    Preview(project, mode, x, y, shift);
    // Point mode commits the moved vertices. Object mode either moves positions by the preview's
    // translation or rebuilds each object from its mapped box.
    if (InPointMode(project)) {
        CommitPoints(project);
    } else if (mode == TDragMode::Move) {
        MoveObjects(project, DragMap.T, withShift);
    } else {
        const bool snap = withShift && mode != TDragMode::Rotate;
        // Only the objects the preview moved: the selected, unlocked ones.
        for (int index : BK.Objects)
            if (index >= 0 && index < project.Count() && project[index].Selected &&
                !project[index].Locked)
                ObjectFromBox(project[index], snap);
    }
    // The frame is rebuilt from the committed result, which replaces the preview's mapped frame.
    project.UpdateFrame(false);
    return true;
}

// ---------------------------------------------------------------------------
// Picking

void TTsuchiEdit::PickPointsInRect(TScObjects& project, int x0, int y0, int x1, int y1, bool shift)
{
    if (!InPointMode(project))
        return;
    TScObject& obj = *project.Active;
    // The band grows by the pointer size on every side, so a click with no size still picks
    // vertices within p pixels.
    const int p = Settings.PointerSize;
    const TViewRect rect = RectFromPixels(View, std::min(x0, x1) - p, std::min(y0, y1) - p,
        std::max(x0, x1) + p, std::max(y0, y1) + p);
    // Without Shift the old selection is cleared first. With Shift the band only adds; it never
    // deselects.
    if (!shift)
        obj.SelectAllPoints(false);
    const bool surfaceOnly = Settings.TsuchiSurface;
    for (int r = 0; r < obj.Height(); ++r) {
        // Only vertices whose row flag in RowLines and column flag in ColLines are both set can be
        // picked. The TsuchiSurface setting further limits picking to vertices flagged in
        // SurfacePoints.
        if (!obj.RowLines[Idx(r)])
            continue;
        for (int c = 0; c < obj.Width(); ++c)
            if (obj.ColLines[Idx(c)] && rect.Contains(obj.ScreenPoints[Idx(r)][Idx(c)]) &&
                (!surfaceOnly || obj.SurfacePoints[Idx(r)][Idx(c)]))
                obj.PointSelected[Idx(r)][Idx(c)] = true;
    }
    obj.UpdatePointSelection();
    project.UpdateFrame(true);
}

namespace {

// Twice the signed area of triangle a b c.
double Cross2(const TDbl2D& a, const TDbl2D& b, const TDbl2D& c)
{
    // Positive when c lies to the left of a -> b, negative when it lies to the right, and zero
    // when the three are collinear.
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

// p inside triangle a b c or on its edges, whichever way it winds.
bool InTriangle(const TDbl2D& p, const TDbl2D& a, const TDbl2D& b, const TDbl2D& c)
{
    const double d1 = Cross2(a, b, p);
    const double d2 = Cross2(b, c, p);
    const double d3 = Cross2(c, a, p);
    // The point is outside only when the signs are strictly mixed, so zeros on an edge count as
    // inside for either winding.
    const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
    const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}

} // namespace

// Returns the index of the hit object nearest the viewer, or -1. Depth is the dot product with
// ViewDirection, and a larger value wins. On equal depth the lower index is kept. Objects smaller
// than 2 by 2 have no cells and are skipped.
int TTsuchiEdit::ObjectAt(const TScObjects& project, int x, int y) const
{
    const TDbl2D p = View.FromScreen(x, y);
    const TDbl3D toViewer = ViewDirection();
    int best = -1;
    double bestDepth = -std::numeric_limits<double>::infinity();
    for (int i = 0; i < project.Count(); ++i) {
        const TScObject& obj = project[i];
        if (!obj.Visible || obj.Width() < 2 || obj.Height() < 2)
            continue;
        bool hit = false;
        bool drawsCells = false;
        double depth = -std::numeric_limits<double>::infinity();
        const auto& screen = obj.ScreenPoints;
        const auto& surface = obj.SurfacePoints;
        // The cells the silhouette fills: those with a corner on the front surface.
        for (int r = 0; r + 1 < obj.Height(); ++r)
            for (int c = 0; c + 1 < obj.Width(); ++c) {
                if (!surface[Idx(r)][Idx(c)] && !surface[Idx(r)][Idx(c + 1)] &&
                    !surface[Idx(r + 1)][Idx(c)] && !surface[Idx(r + 1)][Idx(c + 1)])
                    continue;
                drawsCells = true;
                const TDbl2D& a = screen[Idx(r)][Idx(c)];
                const TDbl2D& b = screen[Idx(r)][Idx(c + 1)];
                const TDbl2D& d = screen[Idx(r + 1)][Idx(c + 1)];
                const TDbl2D& e = screen[Idx(r + 1)][Idx(c)];
                // Each cell is split along its a-d diagonal into two triangles.
                if (!InTriangle(p, a, b, d) && !InTriangle(p, a, d, e))
                    continue;
                hit = true;
                // The object's depth is the largest of the corner depths over all hit cells.
                for (const auto& [rr, cc] :
                    {std::pair{r, c}, {r, c + 1}, {r + 1, c}, {r + 1, c + 1}})
                    depth = std::max(depth, DotDbl3D(obj.WorldPoints[Idx(rr)][Idx(cc)], toViewer));
            }
        // An object with no front-surface cell falls back to the bounds of its screen box, and to
        // the depth of its position.
        if (!drawsCells) {
            double minX = obj.ScreenBox[0][0], maxX = minX, minY = obj.ScreenBox[0][1], maxY = minY;
            for (const TDbl2D& q : obj.ScreenBox) {
                minX = std::min(minX, q[0]);
                maxX = std::max(maxX, q[0]);
                minY = std::min(minY, q[1]);
                maxY = std::max(maxY, q[1]);
            }
            hit = p[0] >= minX && p[0] <= maxX && p[1] >= minY && p[1] <= maxY;
            depth = DotDbl3D(obj.Position, toViewer);
        }
        if (hit && depth > bestDepth) {
            best = i;
            bestDepth = depth;
        }
    }
    return best;
}

void TTsuchiEdit::PickObjectAt(TScObjects& project, int x, int y, bool shift)
{
    const int hit = ObjectAt(project, x, y);
    // Shift toggles the hit object. A plain click selects only the hit object. A plain click on
    // nothing clears the selection, and a Shift click on nothing changes nothing.
    if (hit >= 0 && shift) {
        project[hit].Selected = !project[hit].Selected;
    } else if (hit >= 0) {
        project.SelectAllObjects(false);
        project[hit].Selected = true;
    } else if (!shift) {
        project.SelectAllObjects(false);
    }
    project.UpdateSelection();
    project.UpdateFrame(true);
}

void TTsuchiEdit::PickObjectsInRect(TScObjects& project, int x0, int y0, int x1, int y1, bool shift)
{
    const TViewRect rect = RectFromPixels(View, x0, y0, x1, y1);
    if (!shift)
        project.SelectAllObjects(false);
    for (int i = 0; i < project.Count(); ++i) {
        TScObject& obj = project[i];
        if (!obj.Visible)
            continue;
        // An object is picked only when all eight of its box corners lie inside the band.
        const bool inside = std::all_of(obj.ScreenBox.begin(), obj.ScreenBox.end(),
            [&rect](const TDbl2D& p) { return rect.Contains(p); });
        // Shift adds: an object outside the band keeps its selection.
        obj.Selected = inside || (shift && obj.Selected);
    }
    project.UpdateSelection();
    project.UpdateFrame(true);
}

// ---------------------------------------------------------------------------
// Keys, Align and Magnet

bool TTsuchiEdit::ArrowMove(TScObjects& project, int dx, int dy, TShiftState shift)
{
    const bool pointMode = InPointMode(project);
    // Returns false when there is nothing selected to move.
    if (pointMode ? project.Active->SelPointCount < 1 : project.SelCount < 1)
        return false;
    // Locked objects stay, and so does the frame (and its centre handle) around them.
    if (!pointMode) {
        bool movable = false;
        for (int i = 0; i < project.Count() && !movable; ++i)
            movable = project[i].Selected && !project[i].Locked;
        if (!movable)
            return false;
    }
    const bool withShift = (shift & ssShift) != 0;
    // Shift moves by four grid widths and snaps. Ctrl moves by one screen pixel turned into view
    // units. No modifier moves by one grid width. Example: GridWidth 0.5 with Shift and dx = 1
    // moves 2.0.
    const double g = Settings.GridWidth;
    TDbl2D d;
    if (withShift)
        d = {dx * 4.0 * g, dy * 4.0 * g};
    else if (shift & ssCtrl)
        d = View.ScreenDelta(QPoint(0, 0), QPoint(dx, dy));
    else
        d = {dx * g, dy * g};

    // The backup is taken fresh for each key press. The point branch reads it with the point-mode
    // layout r * w + c.
    TakeBackup(project);
    auto xf = [&d, withShift](const TDbl2D& p) {
        const TDbl2D out = Add2(p, d);
        return withShift ? SnapToGrid(out) : out;
    };
    for (int i = 0; i < 4; ++i)
        project.FrameCorners[Idx(i)] = xf(BK.Frame[Idx(i)]);
    project.FrameCentre = xf(BK.Frame[4]);
    if (pointMode) {
        TScObject& obj = *project.Active;
        const int w = obj.Width();
        for (int r = 0; r < obj.Height(); ++r)
            for (int c = 0; c < w; ++c)
                if (obj.PointSelected[Idx(r)][Idx(c)] && !obj.PointLocked[Idx(r)][Idx(c)])
                    obj.ScreenPoints[Idx(r)][Idx(c)] = xf(BK.Points[Idx(r) * Idx(w) + Idx(c)]);
        // Committing at once lets RelocateInBetween compare the moved points with the backup just
        // taken.
        CommitPoints(project);
    } else {
        MoveObjects(project, d, withShift);
    }
    project.UpdateFrame(false);
    return true;
}

bool TTsuchiEdit::AlignPoints(TScObjects& project, int flags)
{
    if (!InPointMode(project) || project.Active->SelPointCount <= 1)
        return false;
    TScObject& obj = *project.Active;
    // The backup is taken so that RelocateInBetween can tell which vertices the alignment moved.
    TakeBackup(project);
    TDbl2D sum{0.0, 0.0};
    int count = 0;
    // The mean is taken over the vertices ForEachDistinctVertex visits, including locked ones.
    // Locked vertices still count toward the mean but are not moved.
    ForEachDistinctVertex(obj, [&obj, &sum, &count](int r, int c) {
        if (!obj.PointSelected[Idx(r)][Idx(c)])
            return;
        const TDbl2D& p = obj.ScreenPoints[Idx(r)][Idx(c)];
        sum[0] += p[0];
        sum[1] += p[1];
        ++count;
    });
    if (count == 0)
        return false;
    const TDbl2D mean{sum[0] / count, sum[1] / count};
    for (int r = 0; r < obj.Height(); ++r)
        for (int c = 0; c < obj.Width(); ++c) {
            if (!obj.PointSelected[Idx(r)][Idx(c)] || obj.PointLocked[Idx(r)][Idx(c)])
                continue;
            TDbl2D& p = obj.ScreenPoints[Idx(r)][Idx(c)];
            // kAlignV sets every x to the mean x, giving a vertical line. kAlignH sets every y to
            // the mean y.
            if (flags & kAlignV)
                p[0] = mean[0];
            if (flags & kAlignH)
                p[1] = mean[1];
            obj.SetPointFromScreen(r, c);
        }
    RelocateInBetween(obj);
    // A turned object can carry an aligned vertex out of the sculpt range.
    obj.Prim().Conform();
    project.PrimChanged();
    return true;
}

bool TTsuchiEdit::AlignObjects(TScObjects& project, int flags)
{
    if (project.SelCount <= 1)
        return false;
    // The mean counts every selected object, locked ones too, but only unlocked objects move.
    // Example: selected positions at x 0, 3 and 6, with the one at 6 locked, gives a mean of 3,
    // and the 6 stays.
    TDbl2D sum{0.0, 0.0};
    for (int i = 0; i < project.Count(); ++i)
        if (project[i].Selected) {
            const TDbl2D p = ProjectPoint(project[i].Position);
            sum[0] += p[0];
            sum[1] += p[1];
        }
    const TDbl2D mean{sum[0] / project.SelCount, sum[1] / project.SelCount};
    for (int i = 0; i < project.Count(); ++i) {
        TScObject& obj = project[i];
        if (!obj.Selected || obj.Locked)
            continue;
        TDbl2D p = ProjectPoint(obj.Position);
        if (flags & kAlignV)
            p[0] = mean[0];
        if (flags & kAlignH)
            p[1] = mean[1];
        UnprojectPoint(p, obj.Position);
    }
    // Only the positions were written above, so the selected objects are recomputed once at the
    // end.
    project.RecomputeSelected();
    return true;
}
