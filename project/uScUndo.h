// Whole-project undo: a ring of 32 steps of the project (prims and objects),
// recorded after every change; undo and redo rebuild the live project from a
// neighbouring step. A step keeps only what is not derived (each prim's grid, name
// and stitching, each object's saved state), and shares every grid and object state
// that did not change since the step before it, so a step costs what changed.
#pragma once

#include "project/uScObjectList.h"
#include "sculptfiles/uScPrims.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

inline constexpr int kUndoSlotCount = 32;

// target.CopyFrom(source, mode): target's objects and prims become copies of source's.
void CopyProject(TScObjects& source, TScObjects& target,
    TScObjects::TCopyMode mode = TScObjects::TCopyMode::Swap);

// One prim of a step. The grid is immutable and shared by every step that saw
// the prim at Version.
struct TUndoPrim {
    std::string FileName;
    TStitchType StitchType = stSphere;
    std::uint64_t Version = 0;
    std::shared_ptr<const TADbl3D> Grid;
};

// One object of a step: its saved state (shared while it does not change) and the
// index of its prim in the step's prims.
struct TUndoObject {
    std::shared_ptr<const TScObjectState> State;
    int Prim = 0;
};

// One step: the prims of the project's cache in order (then the prims of other
// caches that objects hold) and the objects in list order.
struct TUndoStep {
    std::vector<TUndoPrim> Prims;
    std::vector<TUndoObject> Objects;
};

class TScUndo {
public:
    // The history of live (which must outlive it), with all 32 slots empty.
    explicit TScUndo(TScObjects& live);
    TScUndo(const TScUndo&) = delete;
    TScUndo& operator=(const TScUndo&) = delete;

    // Stores the live project as the newest step; the steps after the current one
    // (the redo steps) are dropped for good.
    void RecordUndo();
    // Restore the previous or next step into the live project, recompute it for the
    // current side and redraw its texture images. Nothing when not possible.
    void Undo();
    void Redo();
    // Restores the current step into the live project, undoing whatever was done
    // to it since; false when there is no valid step or the restore failed.
    bool RestoreCurrent();
    bool CanUndo() const;
    bool CanRedo() const;

    // False for good once recording or restoring a step failed. The failure is
    // reported once; a restore that fails leaves the live project as it was.
    bool UndoEnabled() const { return FUndoEnabled; }
    int UndoPos() const { return FUndoPos; }
    int UndoEnd() const { return FUndoEnd; }
    bool SlotValid(int slot) const { return FSlotValid[Wrap(slot)]; }
    // The step in slot; empty while the slot was never filled.
    const TUndoStep& Step(int slot) const { return FSteps[Wrap(slot)]; }
    // The bytes the step in slot holds that the step before it (when valid) does not
    // share: what recording it cost.
    std::size_t StepBytes(int slot) const;
    // The bytes all valid steps hold, each shared piece counted once.
    std::size_t HeldBytes() const;

private:
    static std::size_t Wrap(int slot)
    {
        return static_cast<std::size_t>(
            ((slot % kUndoSlotCount) + kUndoSlotCount) % kUndoSlotCount);
    }
    // What the live project was at the last step recorded or restored: the pieces a
    // new step can share, by prim version and by live object.
    struct TShared {
        std::unordered_map<std::uint64_t, std::shared_ptr<const TADbl3D>> Grids;
        std::unordered_map<const TScObject*, std::shared_ptr<const TScObjectState>> States;
    };
    TUndoStep MakeStep(TShared& shared) const;
    void RestoreStep(const TUndoStep& step, TShared& shared);
    void SwitchOff(const char* reason) noexcept;
    bool Restore(int slot);

    TScObjects* FLive;
    std::array<TUndoStep, kUndoSlotCount> FSteps;
    std::array<bool, kUndoSlotCount> FSlotValid{};
    TShared FShared;
    int FUndoPos = kUndoSlotCount - 1;
    int FUndoEnd = kUndoSlotCount - 1;
    bool FUndoEnabled = true;
};
