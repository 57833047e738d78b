// Whole-project undo: a ring of 32 snapshots of the project (prims and objects),
// recorded after every change; undo and redo copy a neighbouring snapshot back.
#pragma once

#include "project/uScObjectList.h"
#include "sculptfiles/uScPrims.h"

#include <array>
#include <memory>

inline constexpr int kUndoSlotCount = 32;

// target.CopyFrom(source, mode): target's objects and prims become copies of source's.
void CopyProject(TScObjects& source, TScObjects& target,
    TScObjects::TCopyMode mode = TScObjects::TCopyMode::Swap);

class TScUndo {
public:
    // The history of live (which must outlive it), with all 32 slots created empty.
    explicit TScUndo(TScObjects& live);
    TScUndo(const TScUndo&) = delete;
    TScUndo& operator=(const TScUndo&) = delete;

    // Stores the live project as the newest step; the steps after the current one
    // (the redo steps) are dropped for good.
    void RecordUndo();
    // Restore the previous or next step into the live project, reproject it for the
    // current side and redraw its texture images. Nothing when not possible.
    void Undo();
    void Redo();
    // Copies the current step back into the live project, undoing whatever was
    // done to it since; false when there is no valid step or the copy failed.
    bool RestoreCurrent();
    bool CanUndo() const;
    bool CanRedo() const;

    // False for good once copying a step failed. The failure is reported once; a
    // restore that fails leaves the live project as it was.
    bool UndoEnabled() const { return FUndoEnabled; }
    int UndoPos() const { return FUndoPos; }
    int UndoEnd() const { return FUndoEnd; }
    bool SlotValid(int slot) const { return FSlotValid[Wrap(slot)]; }
    const TScObjects& SlotObjects(int slot) const { return *FSlots[Wrap(slot)].Objects; }
    const TScPrims& SlotPrims(int slot) const { return *FSlots[Wrap(slot)].Prims; }

private:
    struct TSlot {
        // Objects are declared after their prims, so they go first.
        std::unique_ptr<TScPrims> Prims;
        std::unique_ptr<TScObjects> Objects;
    };
    static std::size_t Wrap(int slot)
    {
        return static_cast<std::size_t>(
            ((slot % kUndoSlotCount) + kUndoSlotCount) % kUndoSlotCount);
    }
    bool Copy(TScObjects& source, TScObjects& target, TScObjects::TCopyMode mode);
    void SwitchOff(const char* reason) noexcept;
    bool Restore(int slot);

    TScObjects* FLive;
    std::array<TSlot, kUndoSlotCount> FSlots;
    std::array<bool, kUndoSlotCount> FSlotValid{};
    int FUndoPos = kUndoSlotCount - 1;
    int FUndoEnd = kUndoSlotCount - 1;
    bool FUndoEnabled = true;
};
