#include "project/uViewSides.h"

#include "core/uSettings.h"

#include <algorithm>

TViewSide CurrentSide = ViewSides[0];

void SelectSide(int side)
{
    side = std::clamp(side, 0, kViewSideCount - 1);
    Settings.TsuchiMode = side;
    CurrentSide = ViewSides[side];
}
