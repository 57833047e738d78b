// The six sides from which the TSUCHI view looks at the world's axis cube, the
// current side, and the projection between world points and view points. Kept
// beside the scene objects because their 2D projections are made with it.
#pragma once

#include "core/uDbl3D.h"

#include <array>
#include <cstddef>
#include <cstdint>

// One viewing side: the world axes (0 = X, 1 = Y, 2 = Z) shown horizontally and
// vertically and the depth axis, each with its sign. View Y grows downward.
struct TViewSide {
    std::int32_t AxisX = 0;
    std::int32_t AxisY = 2;
    std::int32_t AxisDepth = 1;
    double SignX = 1.0;
    double SignY = -1.0;
    double SignDepth = -1.0;
};

inline constexpr int kViewSideCount = 6;

// Indexed by the "Tsuchi Mode" setting: front, right, below, back, left, above.
inline constexpr std::array<TViewSide, kViewSideCount> ViewSides{{
    {0, 2, 1, +1.0, -1.0, -1.0},
    {1, 2, 0, +1.0, -1.0, +1.0},
    {0, 1, 2, +1.0, +1.0, -1.0},
    {0, 2, 1, -1.0, -1.0, +1.0},
    {1, 2, 0, -1.0, -1.0, -1.0},
    {0, 1, 2, +1.0, -1.0, +1.0},
}};

// The six sides by the viewer's place, numbered as "Tsuchi Mode" stores them and
// ViewSides holds them.
enum class TViewSideId : std::int32_t {
    Front = 0, // viewer on -Y
    Right = 1, // viewer on +X
    Below = 2, // viewer on -Z
    Back = 3,  // viewer on +Y
    Left = 4,  // viewer on -X
    Above = 5, // viewer on +Z
};

// The side a stored "Tsuchi Mode" number names; a number outside 0..5 is taken as
// the nearest valid side.
TViewSideId ViewSideFromSetting(int tsuchiMode);

constexpr const TViewSide& ViewSideOf(TViewSideId side)
{
    return ViewSides[static_cast<std::size_t>(side)];
}

// The side the TSUCHI view shows now; the front until SelectSide is called.
extern TViewSide CurrentSide;

// Stores the side in the "Tsuchi Mode" setting and makes it current.
void SelectSide(TViewSideId side);
// The same for a "Tsuchi Mode" number, taken through ViewSideFromSetting.
void SelectSide(int side);

inline TDbl2D ProjectPoint(const TViewSide& s, const TDbl3D& v)
{
    return {v[s.AxisX] * s.SignX, v[s.AxisY] * s.SignY};
}
// Writes the view point back into the two screen axes of v; depth stays.
inline void UnprojectPoint(const TViewSide& s, const TDbl2D& p, TDbl3D& v)
{
    v[s.AxisX] = p[0] * s.SignX;
    v[s.AxisY] = p[1] * s.SignY;
}
// Unit vector along the depth axis with the side's depth sign.
inline TDbl3D ViewDirection(const TViewSide& s)
{
    TDbl3D d{0.0, 0.0, 0.0};
    d[s.AxisDepth] = s.SignDepth;
    return d;
}
// The front-surface rule: a cell with this world normal faces the viewer.
inline bool FacesViewer(const TViewSide& s, const TDbl3D& normal)
{
    // DotDbl3D(ViewDirection(s), normal) > 0 for a finite normal: the direction's
    // other coordinates are zero and add only zeros.
    return s.SignDepth * normal[static_cast<std::size_t>(s.AxisDepth)] > 0.0;
}

// The same on CurrentSide.
inline TDbl2D ProjectPoint(const TDbl3D& v)
{
    return ProjectPoint(CurrentSide, v);
}
inline void UnprojectPoint(const TDbl2D& p, TDbl3D& v)
{
    UnprojectPoint(CurrentSide, p, v);
}
inline TDbl3D ViewDirection()
{
    return ViewDirection(CurrentSide);
}
inline bool FacesViewer(const TDbl3D& normal)
{
    return FacesViewer(CurrentSide, normal);
}
