#include "project/uScUndo.h"

void CopyProject(TScObjects& source, TScObjects& target)
{
    target.CopyFrom(source);
}

TScUndo::TScUndo(TScObjects& live) : FLive(&live)
{
    for (TSlot& slot : FSlots) {
        slot.Prims = std::make_unique<TScPrims>();
        slot.Objects = std::make_unique<TScObjects>(*slot.Prims, false);
    }
}

bool TScUndo::Copy(TScObjects& source, TScObjects& target)
{
    if (!FUndoEnabled)
        return false;
    try {
        CopyProject(source, target);
        return true;
    } catch (...) {
        FUndoEnabled = false;
        return false;
    }
}

void TScUndo::RecordUndo()
{
    const int i = static_cast<int>(Wrap(FUndoPos + 1));
    FUndoPos = i;
    FUndoEnd = i;
    TSlot& slot = FSlots[Wrap(i)];
    FSlotValid[Wrap(i)] = false;
    if (Copy(*FLive, *slot.Objects))
        FSlotValid[Wrap(i)] = true;
}

bool TScUndo::CanUndo() const
{
    const int p = static_cast<int>(Wrap(FUndoPos - 1));
    return FUndoEnabled && p != FUndoEnd && FSlotValid[Wrap(p)];
}

bool TScUndo::CanRedo() const
{
    return FUndoEnabled && FUndoPos != FUndoEnd && FSlotValid[Wrap(FUndoPos + 1)];
}

void TScUndo::Restore(int slot)
{
    FUndoPos = slot;
    Copy(*FSlots[Wrap(slot)].Objects, *FLive);
    FLive->ViewChanged();
    FLive->UpdateTextures();
}

void TScUndo::Undo()
{
    if (CanUndo())
        Restore(static_cast<int>(Wrap(FUndoPos - 1)));
}

void TScUndo::Redo()
{
    if (CanRedo())
        Restore(static_cast<int>(Wrap(FUndoPos + 1)));
}
