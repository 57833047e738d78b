// The size lists of the dialogs that make sculpt maps (Add Object, Import Mesh):
// the faces along one side, and the rule that keeps two sides within a map.
#pragma once

#include <QStringList>

class QComboBox;

// A sculpt map holds at most 1024 faces.
inline constexpr int kSculptMapFaces = 1024;

// "4", "8", ... "256".
QStringList FaceSideChoices();
// After chosen changed: other is lowered until the two sides hold at most
// kSculptMapFaces faces. With takeEmpty, an other that shows no choice yet takes
// the largest side that fits.
void KeepWithinMapFaces(const QComboBox* chosen, QComboBox* other, bool takeEmpty);
