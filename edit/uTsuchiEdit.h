// Mouse and keyboard editing in the TSUCHI view: the selection frame's hit test,
// the drag state machine that previews a move, scale, turn or distortion on the 2D
// points and commits it to whole objects or to the active object's control points,
// the rubber-band picking, the arrow keys, Align and Magnet, and the relocation of
// the in-between vertices after point edits.
#pragma once

#include "core/uDbl3D.h"
#include "edit/uTsuchiCursors.h"
#include "edit/uTsuchiDragMode.h"
#include "edit/uTsuchiView.h"

#include <array>
#include <cstdint>
#include <vector>

class TScObject;
class TScObjects;

// Modifier keys held at a mouse or key event, as the window saw them. Space is
// passed as a modifier because holding it turns any press into panning.
enum TShiftFlag : unsigned {
    ssShift = 1u,
    ssAlt = 2u,
    ssCtrl = 4u,
    ssSpace = 8u,
};
using TShiftState = unsigned;

enum class TMouseButton { Left, Right, Middle };

// Align flags: bit 0 makes the vertical coordinates equal (a horizontal line),
// bit 1 the horizontal ones (a vertical line); both gather onto the centre.
inline constexpr int kAlignH = 1;
inline constexpr int kAlignV = 2;
inline constexpr int kAlignMagnet = 3;

// "Relocation to LOD", stored as "Rearrange Type": where a point edit puts the
// in-between vertices of the cells whose corners moved.
enum class TRelocation : std::int32_t {
    None = 0,   // they stay
    Linear = 1, // "by Linear": evenly between the cell's corners
    Parent = 2, // "by Parent": onto the cell's first corner of their row or column
};

// The stored "Rearrange Type"; a number outside 0 .. 2 relocates nothing.
TRelocation RelocationFromSetting(int rearrangeType);

// The drag backup: the selection frame and the 2D points at the start of a drag.
struct TScBK {
    // FrameCorners 0 .. 3 and FrameCentre.
    std::array<TDbl2D, 5> Frame{};
    // Point mode: the active object's ScreenPoints row by row. Object mode: for each
    // selected, unlocked object its ScreenPoints row by row, then its 8 ScreenBox corners.
    std::vector<TDbl2D> Points;
    // Object mode: the list indices of those objects, in the order of Points.
    std::vector<int> Objects;
};

// The plane map of a drag: out = A + M (p - A) + T, or, for the corner
// distortion, the bilinear map that carries the corner A + (W, H) to A + D and
// keeps A and the two corners next to it.
struct TDragMap {
    std::array<double, 4> M{1.0, 0.0, 0.0, 1.0}; // row-major 2 x 2
    TDbl2D A{0.0, 0.0};
    TDbl2D T{0.0, 0.0};
    bool Bilinear = false;
    TDbl2D D{0.0, 0.0}; // bilinear: target of the dragged corner, relative to A
    double W = 1.0;     // bilinear: dragged corner relative to A
    double H = 1.0;
    double Angle = 0.0; // the turn of a rotation drag, radians; 0 otherwise

    TDbl2D Apply(const TDbl2D& p) const;
};

// The map of a handle drag (a scaling, the rotation or a distortion) from the
// backup frame, the start point a and the current point q (view units). With shift
// a rotation snaps to steps of a full turn / "Grid Radian". Other modes give the
// identity.
TDragMap MakeDragMap(TDragMode mode, const std::array<TDbl2D, 5>& frame, const TDbl2D& a,
    const TDbl2D& q, bool shift);

// The hit code after the modifiers: Shift+Ctrl turns the scaling corners into the
// distorting ones; otherwise Alt gives kHitNone; otherwise Ctrl turns the scaling
// corners and sides into the centred ones.
TDragMode ApplyHitModifiers(TDragMode code, TShiftState shift);

// The TSUCHI tab's state as the main window holds it: the view, the drag state and
// the backup. The window forwards the left button's events in pixels of View's
// image, redraws when a handler asks, and shows Cursor.
class TTsuchiEdit {
public:
    TTsuchiView View;
    TDragMode DragMode = TDragMode::Idle;
    int X0 = 0; // drag start pixel
    int Y0 = 0;
    int X1 = 0; // last pixel of the drag (rubber band, panning)
    int Y1 = 0;
    TScBK BK;
    TDragMap DragMap;
    TTsuchiCursor Cursor = TTsuchiCursor::Arrow;

    // Hit code of pixel (x, y) with the modifiers applied; kHitNone when nothing is
    // selected (in point mode: no vertex is selected).
    TDragMode HitFrame(const TScObjects& project, TShiftState shift, int x, int y) const;

    // No button down: sets and returns the cursor for the spot (only between drags).
    TTsuchiCursor MouseHover(const TScObjects& project, int x, int y, TShiftState shift);
    // The visible object drawn under pixel (x, y): inside the cells it shows as its
    // silhouette (those facing the viewer), or inside its box when it shows none;
    // of several, the one nearest the viewer at that spot. -1 for none.
    int ObjectAt(const TScObjects& project, int x, int y) const;
    // Starts a drag: panning with Space, a handle drag on a hit, else a rubber band
    // (drawn into View's image at once). Only the left button acts.
    void MouseDown(TScObjects& project, TMouseButton button, int x, int y, TShiftState shift);
    // Updates the preview; true when the view must be redrawn (DrawTsuchiFast). The
    // rubber band is drawn into View's image directly and asks for no redraw.
    bool MouseMove(TScObjects& project, int x, int y, TShiftState shift);
    // Ends the drag and commits it; true when objects or their selection changed
    // (the window then refreshes the layer list and the object panel).
    bool MouseUp(TScObjects& project, TMouseButton button, int x, int y, TShiftState shift);

    // An arrow key, dx and dy each -1, 0 or +1. True when something was moved.
    bool ArrowMove(TScObjects& project, int dx, int dy, TShiftState shift);
    // Align (flags kAlignH, kAlignV) and Magnet (kAlignMagnet) of the selected
    // vertices of the active object, or of the selected objects. True when done.
    bool AlignPoints(TScObjects& project, int flags);
    bool AlignObjects(TScObjects& project, int flags);

    void TakeBackup(const TScObjects& project);
    // Moves the in-between vertices of the cells whose corners moved since the
    // backup, by the "Edit Level" and "Rearrange Type" settings; locked vertices stay.
    void RelocateInBetween(TScObject& obj) const;

    // Rubber-band selection between two pixels; Shift adds to the selection.
    void PickPointsInRect(TScObjects& project, int x0, int y0, int x1, int y1, bool shift);
    void PickObjectsInRect(TScObjects& project, int x0, int y0, int x1, int y1, bool shift);
    // A click in object mode: the object under it alone (with shift: that object
    // toggled); on empty space the selection is cleared (with shift: kept).
    void PickObjectAt(TScObjects& project, int x, int y, bool shift);

private:
    void Preview(TScObjects& project, TDragMode mode, int x, int y, TShiftState shift);
    void CommitPoints(TScObjects& project);
    void MoveObjects(TScObjects& project, const TDbl2D& d, bool snap);
    void ObjectFromBox(TScObject& obj, bool snap) const;
};
