// "Copy" and "Paste" of the Bitmap tab through the system clipboard, their enable
// rules, and the Bitmap tool's registration with the window (RegisterBitmapActions,
// uMainActions.h): the tab's handler, the tool panel's buttons and "Magnet".
#pragma once

#include <QString>

class TScDocument;
class TScObject;
class TScObjects;

// The clipboard's name of the block format: the registered format's name, in the
// form the platform's clipboard gives it (other programs read it by that name).
QString BitmapClipMimeType();
bool HasBlockOnClipboard();
// Puts obj's selection block on the clipboard; false (the clipboard untouched)
// when no vertex is selected.
bool CopyBlockToClipboard(const TScObject& obj);
// The clipboard's block onto project's active object; false, changing nothing,
// when there is no sound block for it (see PasteBlock).
bool PasteBlockFromClipboard(TScObjects& project);

// EditCopy: an active object in the Bitmap tab.
bool EditCopyEnabled(const TScDocument& doc);
// EditPaste: a selected object in the Bitmap tab and a block on the clipboard.
bool EditPasteEnabled(const TScDocument& doc);
