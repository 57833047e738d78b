// The grid-edit commands of the Edit menu and the view's context menu (smoothing,
// flip, maximize, mirror, offset, inside out, equal spacing, lock and selection,
// and the layer menu's "Lock"): their enable rules, as functions of the window
// state, and their registration (RegisterGridEditActions, uMainActions.h).
#pragma once

class TScDocument;

// Flip, Maximize, Mirror, Offset, Inside Out: in the TSUCHI tab while control-point
// editing is on, in the Bitmap tab whenever there is an active object.
bool GridCommandsOffered(const TScDocument& doc);
// The four smoothing commands: where the grid commands are offered, with a
// selected vertex.
bool SmoothOffered(const TScDocument& doc);
// Equal Intervals and Equal Distance: in the Bitmap tab or in control-point
// editing, while the active object's selection is a block.
bool EqualizeOffered(const TScDocument& doc);
