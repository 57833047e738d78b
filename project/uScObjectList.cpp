#include "project/uScObjectList.h"

#include "core/uParallel.h"
#include "core/uScError.h"
#include "core/uScReport.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace {

// Whether target's prims can be refilled in place from source's: the same number
// of prims with the same grid sizes, position by position.
bool SameShapes(const TScPrims& source, const TScPrims& target)
{
    if (source.Count() != target.Count())
        return false;
    for (int i = 0; i < source.Count(); ++i) {
        const TScPrim& s = source[i];
        const TScPrim& t = target[i];
        if (s.Width != t.Width || s.Height != t.Height || s.Grid.size() != t.Grid.size())
            return false;
        for (std::size_t r = 0; r < s.Grid.size(); ++r)
            if (s.Grid[r].size() != t.Grid[r].size())
                return false;
    }
    return true;
}

// Recomputes the objects, on several threads when there is enough work: objects
// share nothing they write, and a prim shared by many objects is only read.
void RecomputeEach(
    const std::vector<TScObject*>& objects, const std::vector<TDbl3D>* unitGrid = nullptr)
{
    long long points = 0;
    for (const TScObject* obj : objects)
        points += static_cast<long long>(obj->Width()) * obj->Height();
    // Starting a thread costs about as much as recomputing a few thousand points.
    const int count = static_cast<int>(objects.size());
    RunBands(std::min(count, WorkerCount(points, 1LL << 15)), count,
        [&](int, int band) { objects[static_cast<std::size_t>(band)]->Recompute(unitGrid); });
}

// The objects of items for which take(object) holds, in list order.
template <class TTake>
std::vector<TScObject*> ObjectsWhere(
    const std::vector<std::unique_ptr<TScObject>>& items, const TTake& take)
{
    std::vector<TScObject*> objects;
    objects.reserve(items.size());
    for (const auto& obj : items)
        if (take(*obj))
            objects.push_back(obj.get());
    return objects;
}

} // namespace

TScObjects::TScObjects(TScPrims& prims, bool withImages) : FPrims(&prims), FWithImages(withImages)
{
}

TScObjects::~TScObjects()
{
    // Last to first, as the layer list was built; each object gives its hold back.
    while (!FItems.empty())
        FItems.pop_back();
}

TScObject* TScObjects::AddObject(const std::string& name, const std::string& primFile,
    TScPrim* prim, TStitchType stitchType, int maxObjects, TScReadResult* read)
{
    if (maxObjects > 0 && Count() >= maxObjects) {
        Reporter().Beep();
        return nullptr;
    }
    // The hold is taken before anything else can fail, so that a failure below
    // gives it back with the unwinding.
    TScPrimHold hold = prim ? TScPrimHold::Take(*FPrims, *prim)
                            : TScPrimHold::Acquire(*FPrims, primFile, stitchType, read);
    auto obj = std::make_unique<TScObject>(
        name.empty() ? NewObjectName() : name, FWithImages, std::move(hold));
    FItems.push_back(std::move(obj));
    return FItems.back().get();
}

TScObject& TScObjects::AddObjectCopy(const TScObject& source, TScPrim& prim)
{
    FItems.push_back(
        std::make_unique<TScObject>(source, FWithImages, TScPrimHold::Take(*FPrims, prim)));
    return *FItems.back();
}

void TScObjects::CopyFrom(TScObjects& source, TCopyMode mode)
{
    if (&source == this)
        return;
    if (FPrims == &source.Prims())
        throw TScError("A project cannot be copied into another project on its prim cache.");
    CheckOwnHolds();
    if (mode == TCopyMode::Swap)
        SwapInCopy(source);
    else
        RefillFrom(source);
}

void TScObjects::CheckOwnHolds() const
{
    // Replacing frees or overwrites every prim of the cache: a hold from anywhere
    // but this collection's objects would be left on a changed or freed prim.
    const TScPrims& target = *FPrims;
    std::unordered_map<const TScPrim*, int> ownHolds;
    for (const auto& obj : FItems)
        ++ownHolds[&obj->Prim()];
    for (int i = 0; i < target.Count(); ++i) {
        const auto it = ownHolds.find(&target[i]);
        if (target[i].RefCount > (it == ownHolds.end() ? 0 : it->second))
            throw TScError("The sculpt prim \"" + target[i].FileName + "\" is still in use.");
    }
}

void TScObjects::SwapInProject(TScPrims& fresh, std::vector<std::unique_ptr<TScObject>>& items)
{
    CheckOwnHolds();
    std::vector<TScPrim*> itemPrims;
    itemPrims.reserve(items.size());
    for (const auto& obj : items)
        itemPrims.push_back(&obj->Prim());
    RecomputeEach(ObjectsWhere(items, [](const TScObject&) { return true; }));
    CommitSwap(fresh, items, itemPrims);
    UpdateFrame(true);
}

void TScObjects::SwapInCopy(TScObjects& source)
{
    TScPrims fresh;
    TScPrimTbl table;
    source.Prims().Snapshot(fresh, table);
    // Only the copied objects hold the copies; their holds count themselves.
    for (int i = 0; i < fresh.Count(); ++i)
        fresh[i].RefCount = 0;
    const std::size_t count = static_cast<std::size_t>(source.Count());
    std::vector<std::unique_ptr<TScObject>> items;
    std::vector<TScPrim*> itemPrims;
    items.reserve(count);
    itemPrims.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const TScObject& src = *source.FItems[i];
        TScPrim* copy = FindCopy(table, &src.Prim());
        if (!copy) {
            // An object on a prim of another cache: its prim comes along on its own.
            copy = &fresh.AddCopy(src.Prim());
            copy->RefCount = 0;
        }
        items.push_back(
            std::make_unique<TScObject>(src, FWithImages, TScPrimHold::Take(fresh, *copy)));
        itemPrims.push_back(copy);
    }
    CommitSwap(fresh, items, itemPrims);
    // The old objects, holding nothing now, go with items and their prims with fresh.
}

void TScObjects::CommitSwap(TScPrims& fresh, std::vector<std::unique_ptr<TScObject>>& items,
    const std::vector<TScPrim*>& itemPrims) noexcept
{
    TScPrims& target = *FPrims;
    const std::size_t count = items.size();
    // Nothing allocates here. The holds move with the prims from one cache to
    // the other: detached first, so that no count goes through a cache that no longer
    // has the prim, then taken again on the cache that now has it.
    for (auto& obj : items)
        obj->FPrim.Detach();
    for (auto& obj : FItems)
        obj->FPrim.Detach();
    target.Swap(fresh);
    for (std::size_t i = 0; i < count; ++i)
        items[i]->FPrim = TScPrimHold::Take(target, *itemPrims[i]);
    FItems.swap(items);
    UpdateSelection();
}

void TScObjects::RefillFrom(TScObjects& source)
{
    TScPrims& target = *FPrims;
    TScPrims& from = source.Prims();
    try {
        for (auto& obj : FItems)
            obj->FPrim.Detach();
        TScPrimTbl table;
        if (SameShapes(from, target)) {
            // Same sizes as last time (the usual undo step): copy over the old
            // grids instead of freeing and allocating every row again.
            table.reserve(static_cast<std::size_t>(from.Count()));
            for (int i = 0; i < from.Count(); ++i) {
                TScPrim& t = target[i];
                const TScPrim& f = from[i];
                t.FileName = f.FileName;
                t.StitchType = f.StitchType;
                t.Grid = f.Grid;
                t.Touch();
                table.push_back({&from[i], &t});
            }
        } else {
            from.Snapshot(target, table);
        }
        // Only the copied objects hold the copies; their holds count themselves.
        for (int i = 0; i < target.Count(); ++i)
            target[i].RefCount = 0;

        const std::size_t count = static_cast<std::size_t>(source.Count());
        for (std::size_t i = 0; i < count; ++i) {
            const TScObject& src = *source.FItems[i];
            TScPrim* copy = FindCopy(table, &src.Prim());
            if (!copy) {
                // An object on a prim of another cache: its prim comes along on its own.
                copy = &target.AddCopy(src.Prim());
                copy->RefCount = 0;
            }
            TScPrimHold hold = TScPrimHold::Take(target, *copy);
            if (i < FItems.size() && FItems[i]->FWidth == src.FWidth &&
                FItems[i]->FHeight == src.FHeight) {
                FItems[i]->FPrim = std::move(hold);
                FItems[i]->CopyStateFrom(src);
            } else {
                auto obj = std::make_unique<TScObject>(src, FWithImages, std::move(hold));
                if (i < FItems.size())
                    FItems[i] = std::move(obj);
                else
                    FItems.push_back(std::move(obj));
            }
        }
        // Objects beyond the source's count hold nothing any more.
        FItems.resize(count);
        UpdateSelection();
    } catch (...) {
        // Objects whose holds were given back must not outlive the failure.
        FItems.clear();
        UpdateSelection();
        throw;
    }
}

void TScObjects::DeleteObject(int index)
{
    if (index < 0 || index >= Count())
        return;
    FItems.erase(FItems.begin() + index);
    UpdateSelection();
}

void TScObjects::ClearObjects()
{
    while (!FItems.empty())
        FItems.pop_back();
    UpdateSelection();
    // Objects of other collections may still hold prims of this cache; those stay.
    PurgePrims();
}

void TScObjects::PurgePrims()
{
    DropUnheldPrims(*FPrims);
}

std::string TScObjects::NewObjectName() const
{
    std::unordered_set<std::string> names;
    for (const auto& obj : FItems)
        names.insert(obj->Name);
    for (int n = 1;; ++n) {
        std::string candidate = "Object" + std::to_string(n);
        if (!names.count(candidate))
            return candidate;
    }
}

int TScObjects::IndexOf(const TScObject* obj) const
{
    for (int i = 0; i < Count(); ++i)
        if (FItems[static_cast<std::size_t>(i)].get() == obj)
            return i;
    return -1;
}

void TScObjects::UpdateSelection()
{
    PointEditMode = false;
    SelCount = 0;
    ActiveIndex = -1;
    Active = nullptr;
    for (int i = 0; i < Count(); ++i) {
        TScObject& obj = (*this)[i];
        if (!obj.Selected)
            continue;
        Active = &obj;
        ++SelCount;
        ActiveIndex = i;
        if (obj.PointEdit)
            PointEditMode = true;
    }
    if (SelCount != 1) {
        Active = nullptr;
        PointEditMode = false;
        ActiveIndex = -1;
    }
}

void TScObjects::SelectAllObjects(bool flag)
{
    for (auto& obj : FItems)
        obj->Selected = flag;
    UpdateSelection();
}

void TScObjects::ReverseObjectSelection()
{
    for (auto& obj : FItems)
        obj->Selected = !obj->Selected;
    UpdateSelection();
}

TScObject* TScObjects::TogglePointEdit(int index)
{
    if (index < 0 || index >= Count())
        return nullptr;
    TScObject& target = (*this)[index];
    if (target.PointEdit) {
        target.PointEdit = false;
    } else {
        for (auto& obj : FItems)
            obj->PointEdit = false;
        target.PointEdit = true;
    }
    return &target;
}

void TScObjects::LockSelectedObjects(bool flag)
{
    for (auto& obj : FItems)
        if (obj->Selected)
            obj->Locked = flag;
}

void TScObjects::LockAllObjects(bool flag)
{
    for (auto& obj : FItems)
        obj->Locked = flag;
}

void TScObjects::ReverseObjectLocks()
{
    for (auto& obj : FItems)
        obj->Locked = !obj->Locked;
}

void TScObjects::ReverseVisibility()
{
    for (auto& obj : FItems)
        obj->Visible = !obj->Visible;
}

void TScObjects::PrimChanged()
{
    if (!Active)
        return;
    // Sharing is by the prim itself: two prims may carry one file name after both
    // were saved into one folder, and only the edited one has changed.
    const TScPrim* prim = &Active->Prim();
    const std::vector<TScObject*> sharers =
        ObjectsWhere(FItems, [prim](const TScObject& obj) { return &obj.Prim() == prim; });
    // What the sharers' placements have in common is computed once.
    if (sharers.size() > 1)
        TScObject::UnitGrid(prim->Grid, FUnitGrid);
    RecomputeEach(sharers, sharers.size() > 1 ? &FUnitGrid : nullptr);
    UpdateFrame(false);
}

void TScObjects::ViewChanged()
{
    for (auto& obj : FItems)
        obj->ProjectToView();
    UpdateFrame(true);
}

void TScObjects::RecomputeAll()
{
    RecomputeEach(ObjectsWhere(FItems, [](const TScObject&) { return true; }));
    UpdateFrame(true);
}

void TScObjects::RecomputeSelected()
{
    RecomputeEach(
        ObjectsWhere(FItems, [](const TScObject& obj) { return obj.Selected && !obj.Locked; }));
    UpdateFrame(true);
}

void TScObjects::UpdateTextures()
{
    UpdateTextureImages(ObjectsWhere(FItems, [](const TScObject&) { return true; }));
}

void TScObjects::UpdateFrame(bool withCentre)
{
    // Without a selection the frame stays the empty one (min above max). With one,
    // the bounds are those of the selected points: any fixed start would leave a
    // selection lying wholly beyond it outside its own frame.
    constexpr double inf = std::numeric_limits<double>::infinity();
    TDbl2D mn{inf, inf};
    TDbl2D mx{-inf, -inf};
    bool any = false;
    auto widen = [&mn, &mx, &any](const TDbl2D& p) {
        mn = {std::min(mn[0], p[0]), std::min(mn[1], p[1])};
        mx = {std::max(mx[0], p[0]), std::max(mx[1], p[1])};
        any = true;
    };
    if (PointEditMode && Active) {
        const TScObject& a = *Active;
        for (std::size_t r = 0; r < a.PointSelected.size(); ++r) {
            const auto& selected = a.PointSelected[r];
            const auto& points = a.ScreenPoints[r];
            for (std::size_t c = 0; c < selected.size(); ++c)
                if (selected[c])
                    widen(points[c]);
        }
    } else {
        for (const auto& obj : FItems)
            if (obj->Selected)
                for (const TDbl2D& p : obj->ScreenBox)
                    widen(p);
    }
    if (!any) {
        mn = {10.0, 10.0};
        mx = {-10.0, -10.0};
    }
    FrameCorners = {{{mn[0], mn[1]}, {mx[0], mn[1]}, {mn[0], mx[1]}, {mx[0], mx[1]}}};
    if (withCentre)
        FrameCentre = {(mn[0] + mx[0]) / 2.0, (mn[1] + mx[1]) / 2.0};
}

void TScObjects::RescaleShared(const TDbl3D& maxCorner, const TDbl3D& minCorner)
{
    if (!Active)
        return;
    const TScPrim* prim = &Active->Prim();
    for (auto& obj : FItems)
        if (&obj->Prim() == prim)
            obj->RescaleToRange(maxCorner, minCorner);
}

void TScObjects::Bounds3D(TDbl3D& max, TDbl3D& min) const
{
    for (const auto& obj : FItems)
        obj->ExtendBounds(max, min);
}
