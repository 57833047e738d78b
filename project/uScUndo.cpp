#include "project/uScUndo.h"

#include "core/uScReport.h"

#include <exception>
#include <string>

void CopyProject(TScObjects& source, TScObjects& target, TScObjects::TCopyMode mode)
{
    target.CopyFrom(source, mode);
}

TScUndo::TScUndo(TScObjects& live) : FLive(&live)
{
    for (TSlot& slot : FSlots) {
        slot.Prims = std::make_unique<TScPrims>();
        slot.Objects = std::make_unique<TScObjects>(*slot.Prims, false);
    }
}

bool TScUndo::Copy(TScObjects& source, TScObjects& target, TScObjects::TCopyMode mode)
{
    if (!FUndoEnabled)
        return false;
    try {
        CopyProject(source, target, mode);
        return true;
    } catch (const std::exception& e) {
        SwitchOff(e.what());
    } catch (...) {
        SwitchOff("");
    }
    return false;
}

void TScUndo::SwitchOff(const char* reason) noexcept
{
    FUndoEnabled = false;
    // The memory may have run out, so building the message can fail as well; undo
    // is off either way.
    try {
        std::string text =
            "Undo and redo are switched off: a step of the project could not be copied.";
        if (reason && *reason)
            text += std::string("\n") + reason;
        Reporter().ShowMessage(text);
    } catch (...) {
    }
}

void TScUndo::RecordUndo()
{
    const int i = static_cast<int>(Wrap(FUndoPos + 1));
    // After an undo, the steps up to the old newest one were the redo steps. They
    // are gone: left valid, undoing far enough round the ring would walk into them.
    if (FUndoPos != FUndoEnd)
        for (int s = i + 1; Wrap(s) != Wrap(FUndoEnd + 1); ++s)
            FSlotValid[Wrap(s)] = false;
    FUndoPos = i;
    FUndoEnd = i;
    TSlot& slot = FSlots[Wrap(i)];
    FSlotValid[Wrap(i)] = false;
    // A slot is refilled in place, which is faster than a copy beside it; after a
    // failure the slot is invalid, so what is left in it does not matter.
    if (Copy(*FLive, *slot.Objects, TScObjects::TCopyMode::Refill))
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

bool TScUndo::Restore(int slot)
{
    // A failed copy leaves the live project as it was, on the step it showed.
    if (!Copy(*FSlots[Wrap(slot)].Objects, *FLive, TScObjects::TCopyMode::Swap))
        return false;
    FUndoPos = slot;
    FLive->ViewChanged();
    FLive->UpdateTextures();
    return true;
}

bool TScUndo::RestoreCurrent()
{
    return FUndoEnabled && FSlotValid[Wrap(FUndoPos)] && Restore(FUndoPos);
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
