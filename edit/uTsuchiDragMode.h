// What a press in the TSUCHI view starts: the hit codes of the selection frame and
// the drags that belong to no handle. Kept apart from the editing unit because the
// cursor table reads it too.
#pragma once

#include <cstdint>

// The numbers are the frame's hit codes: the handles 0 .. 10, the same handles
// with Ctrl (scaling about the middle) at their number + 100, the corners with
// Shift+Ctrl (free distortion) at their number + 200. Corners and sides are named
// as they show on the screen (view Y grows downward).
enum class TDragMode : std::int32_t {
    Pan = -3,
    RubberBand = -2,
    Idle = -1, // no drag; also HitFrame's "no handle, no frame" (kHitNone)
    Move = 0,
    // Scaling by a corner or a side; the opposite corner or side stays.
    ScaleTopLeft = 1,
    ScaleBottomLeft = 2,
    ScaleTopRight = 3,
    ScaleBottomRight = 4,
    ScaleTop = 5,
    ScaleBottom = 6,
    ScaleLeft = 7,
    ScaleRight = 8,
    Rotate = 9,  // the ring around the frame
    Centre = 10, // the frame centre, which only moves itself
    // Scaling about the frame's middle.
    CentredTopLeft = 101,
    CentredBottomLeft = 102,
    CentredTopRight = 103,
    CentredBottomRight = 104,
    CentredTop = 105,
    CentredBottom = 106,
    CentredLeft = 107,
    CentredRight = 108,
    // Free distortion by a corner; the other three stay.
    DistortTopLeft = 201,
    DistortBottomLeft = 202,
    DistortTopRight = 203,
    DistortBottomRight = 204,
};

inline constexpr TDragMode kHitNone = TDragMode::Idle;
