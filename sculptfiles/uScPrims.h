// The prim cache: the list that owns the sculpt prims, shares them by file name among
// the objects made from the same file and counts their holds; and the two file
// operations of a single prim (saving it into a folder, its project-file element).
#pragma once

#include "core/uDbl3D.h"
#include "core/uScPrim.h"
#include "core/uScResult.h"

#include <memory>
#include <string>
#include <vector>

// One entry of the table that maps the prims of a list to their copies in another
// list (undo snapshots). Neither pointer owns its prim.
struct TScPrimPair {
    TScPrim* Source = nullptr;
    TScPrim* Copy = nullptr;
};
using TScPrimTbl = std::vector<TScPrimPair>;

// The Copy paired with source in table, or nullptr.
TScPrim* FindCopy(const TScPrimTbl& table, const TScPrim* source);

// An ordered list that owns its prims. Prims keep their address for as long as they
// are in the list, so objects hold them by pointer.
//
// RefCount counts the holds of scene objects: Acquire creates a prim with 1 or adds 1
// to the prim it shares, Release takes 1 away and frees the prim when the count comes
// to exactly 0. AddLoaded creates prims with 0 and AddCopy copies the count, so the
// holders of such prims must add their holds themselves (or leave them to Clear).
class TScPrims {
public:
    TScPrims() = default;
    ~TScPrims();
    TScPrims(const TScPrims&) = delete;
    TScPrims& operator=(const TScPrims&) = delete;

    // The prim for fileName: an existing prim with exactly this name when the name has
    // an extension (its RefCount + 1), else a new prim (RefCount 1) read with
    // LoadSculptFile. Names that are no readable file kind become generated shapes
    // under UniqueName(fileName). Errors of the reader propagate; nothing is added then.
    // With read, the reader's result goes there (a shared prim reads nothing: Read).
    TScPrim& Acquire(
        const std::string& fileName, TStitchType stitchType, TScReadResult* read = nullptr);
    // Adds a prim read from a project file (RefCount 0), unless the name has an
    // extension and a prim of that name is already in the list.
    void AddLoaded(const std::string& fileName, TStitchType stitchType, const TADbl3D& grid);
    // Appends a copy of prim (name, stitching type, grid and RefCount).
    TScPrim& AddCopy(const TScPrim& prim);
    // Appends a new prim on an exact copy of grid (RefCount 0; grid must be
    // rectangular and is not conformed), even when a prim has its name: for
    // rebuilding a cache as it was.
    TScPrim& AddGrid(const std::string& fileName, TStitchType stitchType, const TADbl3D& grid);
    // Takes one hold off the prim named fileName; at 0 it is removed and freed.
    // Unknown names are ignored.
    void Release(const std::string& fileName);
    // Frees and removes every prim.
    void Clear();

    // base (or "noname" when empty) + "_" + the smallest n >= 1 that no prim is named.
    std::string UniqueName(const std::string& base) const;
    // Index of the first prim named exactly fileName (case-sensitive), or -1.
    int IndexOfName(const std::string& fileName) const;
    TScPrim* FindByName(const std::string& fileName) const;

    // SaveToFolder(prim, folder, ".tga", overwrite, tgaSize) for every prim in list order.
    void SaveAll(const std::string& folder, bool overwrite, int tgaSize);
    // Clears target, fills it with copies of this list's prims in order and table with
    // one {Source, Copy} pair per prim. A list snapshotted into itself stays as it is
    // and the table pairs every prim with itself.
    void Snapshot(TScPrims& target, TScPrimTbl& table);
    // Exchanges the prims of the two lists. Prims keep their addresses, but holds
    // taken on one list now name the other: the caller moves them.
    void Swap(TScPrims& other) noexcept { Items.swap(other.Items); }

    int Count() const { return static_cast<int>(Items.size()); }
    TScPrim& operator[](int index) const { return *Items[static_cast<std::size_t>(index)]; }

private:
    TScPrim& Append(std::unique_ptr<TScPrim> prim);

    std::vector<std::unique_ptr<TScPrim>> Items;
};

// Saves the prim's grid as folder + its base name + ext (ext empty: the extension of
// FileName, else ".xml"), unless that file already holds the same grid. A differing
// existing file is not overwritten unless overwrite ("File OverWrite") is on: the grid goes to the
// next free numbered name, which is reported in the save warnings. Images are
// written with tgaSize ("Tga Size", see WriteSculptImage). FileName becomes the
// bare name (no folder) of the file that holds the grid. The result lists the
// file written, or says why it could not be (FileName is then unchanged).
TScWriteResult SaveToFolder(
    TScPrim& prim, const std::string& folder, const std::string& ext, bool overwrite, int tgaSize);

// The prim's sculpted_prim element for the project file, lines ended by CR LF; empty
// when the grid has no rows.
std::string GetXmlText(const TScPrim& prim);
