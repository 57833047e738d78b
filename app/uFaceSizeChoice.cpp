/*
 * Offers face counts for a sculpt map's two sides and lowers one side when the map would be too
 * large.
 */
#include "app/uFaceSizeChoice.h"

#include <QComboBox>

QStringList FaceSideChoices()
{
    return {"4", "8", "16", "32", "64", "128", "256"};
}

void KeepWithinMapFaces(const QComboBox* chosen, QComboBox* other, bool takeEmpty)
{
    const int side = chosen->currentText().toInt();
    if (side <= 0)
        return;
    const bool empty = other->currentIndex() < 0;
    // For example, with chosen at 64 and other at 32 the map would hold 2048 faces, so other
    // becomes 1024 / 64 = 16.
    if ((takeEmpty && empty) || side * other->currentText().toInt() > kSculptMapFaces)
        other->setCurrentText(QString::number(kSculptMapFaces / side));
}
