/*
 * Keeps CurrentSide and the "Tsuchi Mode" setting in step; a number outside 0 .. 5 is clamped to
 * the nearest side, e.g. 9 to 5 (above).
 */
#include "project/uViewSides.h"

#include "core/uSettings.h"

#include <algorithm>

TViewSide CurrentSide = ViewSideOf(TViewSideId::Front);

TViewSideId ViewSideFromSetting(int tsuchiMode)
{
    return static_cast<TViewSideId>(std::clamp(tsuchiMode, 0, kViewSideCount - 1));
}

void SelectSide(TViewSideId side)
{
    Settings.TsuchiMode = static_cast<int>(side);
    CurrentSide = ViewSideOf(side);
}

void SelectSide(int side)
{
    SelectSide(ViewSideFromSetting(side));
}
