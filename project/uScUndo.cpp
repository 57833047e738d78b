#include "project/uScUndo.h"

#include "core/uScReport.h"

#include <exception>
#include <string>
#include <unordered_set>

namespace {

// Estimates of the heap a piece holds (the allocator's own overhead left out).
std::size_t StringBytes(const std::string& s)
{
    // Short strings live inside the string object.
    return s.capacity() > 15 ? s.capacity() + 1 : 0;
}

std::size_t BitBytes(const std::vector<bool>& bits)
{
    return (bits.capacity() + 7) / 8;
}

std::size_t GridBytes(const TADbl3D& grid)
{
    std::size_t bytes = sizeof(TADbl3D) + grid.capacity() * sizeof(std::vector<TDbl3D>);
    for (const auto& row : grid)
        bytes += row.capacity() * sizeof(TDbl3D);
    return bytes;
}

std::size_t BitGridBytes(const TAT3B& bits)
{
    std::size_t bytes = sizeof(TAT3B) + bits.capacity() * sizeof(std::vector<bool>);
    for (const auto& row : bits)
        bytes += BitBytes(row);
    return bytes;
}

std::size_t StateBytes(const TScObjectState& s)
{
    return sizeof(TScObjectState) + StringBytes(s.Name) + StringBytes(s.Texture.TextureFile) +
        StringBytes(s.Texture.CacheFile) + BitBytes(s.ColLines) + BitBytes(s.RowLines);
}

// Adds to bytes what step holds beyond the pieces in seen, and puts its pieces in
// seen. The step's own lists are always counted.
std::size_t CountStep(const TUndoStep& step, std::unordered_set<const void*>& seen)
{
    std::size_t bytes =
        step.Prims.capacity() * sizeof(TUndoPrim) + step.Objects.capacity() * sizeof(TUndoObject);
    auto piece = [&seen, &bytes](const void* p, std::size_t size) {
        if (p && seen.insert(p).second)
            bytes += size;
    };
    for (const TUndoPrim& prim : step.Prims) {
        bytes += StringBytes(prim.FileName);
        piece(prim.Grid.get(), prim.Grid ? GridBytes(*prim.Grid) : 0);
    }
    for (const TUndoObject& obj : step.Objects) {
        const TScObjectState* s = obj.State.get();
        if (!s || !seen.insert(s).second)
            continue;
        bytes += StateBytes(*s);
        piece(s->PointSelected.get(), s->PointSelected ? BitGridBytes(*s->PointSelected) : 0);
        piece(s->PointLocked.get(), s->PointLocked ? BitGridBytes(*s->PointLocked) : 0);
    }
    return bytes;
}

} // namespace

void CopyProject(TScObjects& source, TScObjects& target, TScObjects::TCopyMode mode)
{
    target.CopyFrom(source, mode);
}

TScUndo::TScUndo(TScObjects& live) : FLive(&live)
{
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

TUndoStep TScUndo::MakeStep(TShared& next) const
{
    const TScObjects& live = *FLive;
    const TScPrims& prims = live.Prims();
    TUndoStep step;
    std::unordered_map<const TScPrim*, int> index;
    step.Prims.reserve(static_cast<std::size_t>(prims.Count()));
    auto addPrim = [&](const TScPrim& prim) {
        TUndoPrim entry;
        entry.FileName = prim.FileName;
        entry.StitchType = prim.StitchType;
        entry.Version = prim.Version();
        // A version names one grid, so the grid of a version seen at the step before
        // is this one: only a grid changed since is copied.
        if (const auto it = FShared.Grids.find(entry.Version); it != FShared.Grids.end())
            entry.Grid = it->second;
        else
            entry.Grid = std::make_shared<const TADbl3D>(prim.Grid);
        next.Grids.emplace(entry.Version, entry.Grid);
        index.emplace(&prim, static_cast<int>(step.Prims.size()));
        step.Prims.push_back(std::move(entry));
    };
    for (int i = 0; i < prims.Count(); ++i)
        addPrim(prims[i]);
    step.Objects.reserve(static_cast<std::size_t>(live.Count()));
    for (int i = 0; i < live.Count(); ++i) {
        const TScObject& obj = live[i];
        auto at = index.find(&obj.Prim());
        if (at == index.end()) {
            // An object on a prim of another cache: its prim comes along on its own.
            addPrim(obj.Prim());
            at = index.find(&obj.Prim());
        }
        TUndoObject entry;
        entry.Prim = at->second;
        // The state this object had at the step before, if it existed then. The
        // address alone could name another object since freed; the comparison by
        // content makes that harmless.
        const auto was = FShared.States.find(&obj);
        const TScObjectState* previous = was == FShared.States.end() ? nullptr : was->second.get();
        if (previous && obj.SameState(*previous))
            entry.State = was->second;
        else
            entry.State = std::make_shared<const TScObjectState>(obj.SavedState(previous));
        next.States.emplace(&obj, entry.State);
        step.Objects.push_back(std::move(entry));
    }
    return step;
}

void TScUndo::RestoreStep(const TUndoStep& step, TShared& next)
{
    TScPrims fresh;
    std::vector<TScPrim*> stepPrims;
    stepPrims.reserve(step.Prims.size());
    for (const TUndoPrim& p : step.Prims) {
        TScPrim& prim = fresh.AddGrid(p.FileName, p.StitchType, *p.Grid);
        // The rebuilt prim is the one the step saw: the next step shares its grid.
        prim.SetVersion(p.Version);
        stepPrims.push_back(&prim);
        next.Grids.emplace(p.Version, p.Grid);
    }
    std::vector<std::unique_ptr<TScObject>> items;
    items.reserve(step.Objects.size());
    for (const TUndoObject& o : step.Objects) {
        items.push_back(std::make_unique<TScObject>(*o.State, FLive->WithImages(),
            TScPrimHold::Take(fresh, *stepPrims[static_cast<std::size_t>(o.Prim)])));
        next.States.emplace(items.back().get(), o.State);
    }
    FLive->SwapInProject(fresh, items);
}

void TScUndo::RecordUndo()
{
    const int i = static_cast<int>(Wrap(FUndoPos + 1));
    // After an undo, the steps up to the old newest one were the redo steps. They
    // are gone: left valid, undoing far enough round the ring would walk into them.
    if (FUndoPos != FUndoEnd)
        for (int s = i + 1; Wrap(s) != Wrap(FUndoEnd + 1); ++s) {
            FSlotValid[Wrap(s)] = false;
            FSteps[Wrap(s)] = TUndoStep{};
        }
    FUndoPos = i;
    FUndoEnd = i;
    FSlotValid[Wrap(i)] = false;
    if (!FUndoEnabled) {
        FSteps[Wrap(i)] = TUndoStep{};
        return;
    }
    try {
        TShared next;
        TUndoStep step = MakeStep(next);
        FSteps[Wrap(i)] = std::move(step);
        FShared = std::move(next);
        FSlotValid[Wrap(i)] = true;
    } catch (const std::exception& e) {
        FSteps[Wrap(i)] = TUndoStep{};
        SwitchOff(e.what());
    } catch (...) {
        FSteps[Wrap(i)] = TUndoStep{};
        SwitchOff("");
    }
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
    if (!FUndoEnabled)
        return false;
    // A failed restore leaves the live project as it was, on the step it showed.
    try {
        TShared next;
        RestoreStep(FSteps[Wrap(slot)], next);
        FShared = std::move(next);
    } catch (const std::exception& e) {
        SwitchOff(e.what());
        return false;
    } catch (...) {
        SwitchOff("");
        return false;
    }
    FUndoPos = slot;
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

std::size_t TScUndo::StepBytes(int slot) const
{
    std::unordered_set<const void*> seen;
    if (FSlotValid[Wrap(slot - 1)])
        CountStep(FSteps[Wrap(slot - 1)], seen);
    return CountStep(FSteps[Wrap(slot)], seen);
}

std::size_t TScUndo::HeldBytes() const
{
    std::unordered_set<const void*> seen;
    std::size_t bytes = 0;
    for (std::size_t s = 0; s < FSteps.size(); ++s)
        if (FSlotValid[s])
            bytes += CountStep(FSteps[s], seen);
    return bytes;
}
