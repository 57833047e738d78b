// The project: an ordered list of scene objects that owns them, the selection that
// editing commands read (selected objects, the single active object, control-point
// editing), the selection frame in the TSUCHI plane, and the change notifications
// that keep the objects' derived geometry in step with their prims.
#pragma once

#include "core/uDbl3D.h"
#include "core/uScPrim.h"
#include "project/uScObject.h"
#include "sculptfiles/uScPrims.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TScObjects {
public:
    // An empty project drawing its prims from prims (not owned, must outlive it).
    TScObjects(TScPrims& prims, bool withImages);
    ~TScObjects();
    TScObjects(const TScObjects&) = delete;
    TScObjects& operator=(const TScObjects&) = delete;

    int Count() const { return static_cast<int>(FItems.size()); }
    TScObject& operator[](int index) const { return *FItems[static_cast<std::size_t>(index)]; }
    TScPrims& Prims() const { return *FPrims; }
    bool WithImages() const { return FWithImages; }

    // Appends a new object on prim (a prim of Prims()), or, without one, on the prim
    // Prims() gives for primFile. An empty name becomes NewObjectName(). With
    // maxObjects objects or more ("Max Objects"; 0: no limit) nothing is added, the
    // reporter beeps and the result is nullptr. The caller refreshes the selection
    // and the frame.
    // With read, the result of reading primFile goes there.
    TScObject* AddObject(const std::string& name, const std::string& primFile, TScPrim* prim,
        TStitchType stitchType, int maxObjects = 0, TScReadResult* read = nullptr);
    // Appends a copy of source's saved state on prim (a prim of Prims() of source's
    // size), without the "Max Objects" limit: for restoring objects that existed.
    TScObject& AddObjectCopy(const TScObject& source, TScPrim& prim);
    // How CopyFrom treats the contents it replaces.
    enum class TCopyMode {
        // The copy is built beside them and swapped in when complete, so a failure
        // leaves this collection and Prims() as they were: for the live project.
        Swap,
        // Objects and prims of the same sizes are refilled in place, which saves
        // allocating every row again; a failure (memory only) leaves the collection
        // empty: for undo slots, which a failed copy makes invalid anyway.
        Refill,
    };
    // Replaces this collection's objects and prims by copies of source's: every prim
    // of source.Prims() and every object with the state an undo step keeps. The
    // copies ignore "Max Objects" (they existed already). Raises TScError, changing
    // nothing, when something besides this collection's objects holds a prim of
    // Prims(); other failures as mode says.
    void CopyFrom(TScObjects& source, TCopyMode mode = TCopyMode::Swap);
    // Replaces this collection's objects by items (which hold prims of fresh) and
    // Prims()'s prims by fresh's, after recomputing the items' derived geometry for
    // the current side; fresh is left with the old prims. Raises TScError when
    // something besides this collection's objects holds a prim of Prims(); any
    // failure changes nothing here.
    void SwapInProject(TScPrims& fresh, std::vector<std::unique_ptr<TScObject>>& items);
    // Frees the object (its prim is freed only when nothing else holds it).
    // The selection is refreshed, so Active never refers to a freed object.
    void DeleteObject(int index);
    // Deletes every object, then drops the prims nobody holds from Prims().
    void ClearObjects();
    // Drops the prims of Prims() that no object holds.
    void PurgePrims();
    // "Object" + the smallest n >= 1 that no object is named.
    std::string NewObjectName() const;
    // The index of obj in the list, or -1.
    int IndexOf(const TScObject* obj) const;

    void UpdateSelection();
    void SelectAllObjects(bool flag);
    void ReverseObjectSelection();
    // Moves the PointEdit flag to the object at index, or takes it off when the object
    // has it. Returns that object. The caller calls UpdateSelection.
    TScObject* TogglePointEdit(int index);
    void LockSelectedObjects(bool flag);
    void LockAllObjects(bool flag);
    void ReverseObjectLocks();
    void ReverseVisibility();

    // After an edit of Active's grid: recompute every object on that prim.
    void PrimChanged();
    // After a change of the view side: reproject every object.
    void ViewChanged();
    void RecomputeAll();
    // Recomputes the selected objects that are not locked.
    void RecomputeSelected();
    void UpdateTextures();
    void UpdateFrame(bool withCentre);
    // RescaleToRange on every object that shares Active's prim.
    void RescaleShared(const TDbl3D& maxCorner, const TDbl3D& minCorner);
    void Bounds3D(TDbl3D& max, TDbl3D& min) const;

    std::int32_t SelCount = 0;
    std::int32_t ActiveIndex = -1;
    TScObject* Active = nullptr;
    // True exactly when one object is selected and it has PointEdit; set only by
    // UpdateSelection. Commands then act on Active's selected vertices.
    bool PointEditMode = false;
    // [0] (MinX, MinY), [1] (MaxX, MinY), [2] (MinX, MaxY), [3] (MaxX, MaxY).
    std::array<TDbl2D, 4> FrameCorners{};
    TDbl2D FrameCentre{0.0, 0.0};

private:
    void CheckOwnHolds() const;
    void SwapInCopy(TScObjects& source);
    // The end of a swap, which cannot fail: items (holding the prims itemPrims of
    // fresh) and fresh's prims replace this collection's objects and prims.
    void CommitSwap(TScPrims& fresh, std::vector<std::unique_ptr<TScObject>>& items,
        const std::vector<TScPrim*>& itemPrims) noexcept;
    void RefillFrom(TScObjects& source);

    TScPrims* FPrims;
    bool FWithImages;
    std::vector<std::unique_ptr<TScObject>> FItems;
    std::vector<TDbl3D> FUnitGrid; // PrimChanged's scratch, kept for the next call
};
