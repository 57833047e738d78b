// The mouse cursors of the TSUCHI view: which cursor each hit code shows, and the
// pictures of the program's own eleven cursors, drawn here as images with a hot
// spot so that the application can turn them into screen cursors at start-up.
#pragma once

#include "edit/uTsuchiDragMode.h"

#include <QImage>
#include <QPoint>

#include <vector>

enum class TTsuchiCursor {
    Arrow,    // the system's arrow
    SizeAll,  // the system's four-way move cursor
    SizeNWSE, // the system's sizing cursors
    SizeNESW,
    SizeNS,
    SizeWE,
    // The program's own cursors, in the order of their screen cursor numbers 1 .. 11.
    RoTurn, // "ROTURN": rotation
    RoNWSE, // "RONWSE": free distortion by a corner, \ diagonal
    RoNESW, // "RONESW": the same, / diagonal
    Hand1,  // "HAND1": open hand, ready to pan
    Hand2,  // "HAND2": closed hand, panning
    RoNS,   // "RONS": loaded but never shown
    RoEW,   // "ROEW": loaded but never shown
    BtNWSE, // "BTNWSE": scaling about the centre, \ diagonal
    BtNESW, // "BTNESW": the same, / diagonal
    BtNS,   // "BTNS": the same, vertical
    BtEW,   // "BTEW": the same, horizontal
};

inline constexpr int kOwnCursorCount = 11;
inline constexpr int kCursorImageSize = 32;

// True for the eleven cursors the program draws itself.
bool IsOwnCursor(TTsuchiCursor cursor);
// The resource name ("ROTURN", ...), or "" for a system cursor.
const char* CursorResourceName(TTsuchiCursor cursor);
// The screen cursor number 1 .. 11, or 0 for a system cursor.
int CursorScreenIndex(TTsuchiCursor cursor);
// The cursor shown while hovering over a spot with this hit code (HitFrame).
TTsuchiCursor HoverCursor(TDragMode hitCode);

// One drawn cursor: a kCursorImageSize square ARGB picture (black outline, white
// body, transparent elsewhere) drawn for a device pixel ratio (the picture has
// that many device pixels per pixel and that ratio), and the pixel that is the
// pointer's position, in pixels.
struct TCursorImage {
    TTsuchiCursor Cursor = TTsuchiCursor::Arrow;
    const char* Name = "";
    int ScreenIndex = 0;
    QImage Image;
    QPoint HotSpot;
};

// The picture of one of the eleven own cursors at the ratio; a system
// cursor gives a null image.
TCursorImage MakeCursorImage(TTsuchiCursor cursor, double ratio = 1.0);
// All eleven own cursors in the order of their screen cursor numbers.
std::vector<TCursorImage> MakeTsuchiCursors(double ratio = 1.0);
