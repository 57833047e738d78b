// The window's dialog commands: "Add Object", "Setup ...", "About...", the layer
// menu's "Property" and the Collada option asked before an export. Each opens its
// dialog (created once per window and reused, so it keeps its state), and on OK
// applies the answer through the document's command path.
#pragma once

#include "core/uSettings.h"

class TMainFrm;

// What confirming the Setup dialog does: chosen becomes the settings, which are
// saved (with the window's maximised state now) and applied to the scroll bars and
// the spin edits' steps. A store that cannot be written is reported.
void ApplySetup(TMainFrm& frm, const TSettings& chosen);
