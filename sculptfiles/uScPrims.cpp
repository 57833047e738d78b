#include "sculptfiles/uScPrims.h"

#include "core/uFileUtil.h"
#include "core/uScError.h"
#include "sculptfiles/uScFileIO.h"
#include "sculptfiles/uScFileName.h"
#include "sculptfiles/uScObjectXml.h"

#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <utility>

namespace {

// Project files may come from Windows, so both separators end a folder.
std::string WithoutFolder(const std::string& path)
{
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The extension with its dot as the name spells it, "" when there is none.
std::string ExtensionOf(const std::string& name)
{
    const std::string bare = WithoutFolder(name);
    const auto dot = bare.find_last_of('.');
    return dot == std::string::npos ? std::string() : bare.substr(dot);
}

// The extension SaveSculptFile really gives a file asked for with ext: image
// requests come out as ".tga" or ".png" in lower case (".bmp" as TGA), everything
// else as object XML. Comparing with and naming after this extension keeps FileName
// on the file that holds the grid; ".obj" (never written) is saved as object XML.
std::string WrittenExtension(const std::string& ext)
{
    const std::string upper = UpperExt("x" + ext);
    if (upper == ".PNG")
        return ".png";
    if (upper == ".TGA" || upper == ".BMP")
        return ".tga";
    return ".xml";
}

bool FileExists(const std::string& path)
{
    return QFileInfo::exists(QString::fromStdString(path));
}

// Whether the file at path already holds grid. A file that cannot be read, or
// names no sculpt file kind, holds nothing we know of and so differs.
bool FileHoldsGrid(const std::string& path, TStitchType stitchType, const TADbl3D& grid)
{
    TADbl3D readGrid;
    try {
        if (!IsSculptFileName(path) || !LoadSculptFile(path, stitchType, readGrid).Read)
            return false;
    } catch (const TScError&) {
        return false;
    }
    return SameGrid(grid, readGrid);
}

} // namespace

TScPrim* FindCopy(const TScPrimTbl& table, const TScPrim* source)
{
    for (const TScPrimPair& pair : table)
        if (pair.Source == source)
            return pair.Copy;
    return nullptr;
}

TScPrims::~TScPrims()
{
    // Last to first, as the prims were made.
    while (!Items.empty())
        Items.pop_back();
}

TScPrim& TScPrims::Append(std::unique_ptr<TScPrim> prim)
{
    Items.push_back(std::move(prim));
    return *Items.back();
}

TScPrim& TScPrims::Acquire(const std::string& fileName, TStitchType stitchType, TScReadResult* read)
{
    if (!ExtensionOf(fileName).empty()) {
        if (TScPrim* shared = FindByName(fileName)) {
            ++shared->RefCount;
            return *shared;
        }
    }
    TADbl3D grid;
    const bool isFile = IsSculptFileName(fileName);
    TScReadResult result = LoadSculptFile(fileName, stitchType, grid);
    if (read)
        *read = std::move(result);
    auto prim =
        std::make_unique<TScPrim>(isFile ? fileName : UniqueName(fileName), grid, stitchType);
    prim->RefCount = 1;
    return Append(std::move(prim));
}

void TScPrims::AddLoaded(const std::string& fileName, TStitchType stitchType, const TADbl3D& grid)
{
    if (!ExtensionOf(fileName).empty() && IndexOfName(fileName) >= 0)
        return;
    Append(std::make_unique<TScPrim>(fileName, grid, stitchType));
}

TScPrim& TScPrims::AddCopy(const TScPrim& prim)
{
    TScPrim& copy = Append(std::make_unique<TScPrim>(prim.FileName, prim.Grid, prim.StitchType));
    copy.RefCount = prim.RefCount;
    return copy;
}

TScPrim& TScPrims::AddGrid(const std::string& fileName, TStitchType stitchType, const TADbl3D& grid)
{
    // Taken as it is, not conformed again: it is the grid of a prim as it was (and
    // conforming it again took a fifth of an undo's time).
    auto prim = std::make_unique<TScPrim>(fileName, TADbl3D{}, stitchType);
    prim->Grid = grid;
    prim->Height = static_cast<std::int32_t>(grid.size());
    prim->Width = grid.empty() ? 0 : static_cast<std::int32_t>(grid[0].size());
    prim->Touch();
    return Append(std::move(prim));
}

void TScPrims::Release(const std::string& fileName)
{
    const int index = IndexOfName(fileName);
    if (index < 0)
        return;
    TScPrim& prim = *Items[static_cast<std::size_t>(index)];
    // Only the step to exactly 0 frees: a prim that came in with 0 holds (project
    // reader) and was released by a holder nobody counted stays until Clear, so a
    // prim shared by uncounted holders is never freed under the others.
    if (--prim.RefCount == 0)
        Items.erase(Items.begin() + index);
}

void TScPrims::Clear()
{
    while (!Items.empty())
        Items.pop_back();
}

std::string TScPrims::UniqueName(const std::string& base) const
{
    const std::string stem = (base.empty() ? std::string("noname") : base) + "_";
    for (long long n = 1;; ++n) {
        std::string name = stem + std::to_string(n);
        if (IndexOfName(name) < 0)
            return name;
    }
}

int TScPrims::IndexOfName(const std::string& fileName) const
{
    const auto it = std::find_if(Items.begin(), Items.end(),
        [&](const std::unique_ptr<TScPrim>& p) { return p->FileName == fileName; });
    return it == Items.end() ? -1 : static_cast<int>(it - Items.begin());
}

TScPrim* TScPrims::FindByName(const std::string& fileName) const
{
    const int index = IndexOfName(fileName);
    return index < 0 ? nullptr : Items[static_cast<std::size_t>(index)].get();
}

void TScPrims::SaveAll(const std::string& folder, bool overwrite, int tgaSize)
{
    for (const auto& prim : Items)
        SaveToFolder(*prim, folder, ".tga", overwrite, tgaSize);
}

void TScPrims::Snapshot(TScPrims& target, TScPrimTbl& table)
{
    table.clear();
    table.reserve(Items.size());
    if (&target == this) {
        // Clearing the target would free the sources; a list is its own copy.
        for (const auto& prim : Items)
            table.push_back({prim.get(), prim.get()});
        return;
    }
    target.Clear();
    for (const auto& prim : Items)
        table.push_back({prim.get(), &target.AddCopy(*prim)});
}

TScWriteResult SaveToFolder(
    TScPrim& prim, const std::string& folder, const std::string& ext, bool overwrite, int tgaSize)
{
    TScWriteResult result;
    std::string dir = folder;
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\')
        dir += '/';
    const std::string name = WithoutFolder(prim.FileName);
    const std::string ownExt = ExtensionOf(name);
    const std::string base = name.substr(0, name.size() - ownExt.size());
    const std::string useExt = WrittenExtension(!ext.empty() ? ext
            : !ownExt.empty()                                ? ownExt
                                                             : ".xml");

    const std::string target = dir + base + useExt;
    const bool exists = FileExists(target);
    if (exists && FileHoldsGrid(target, prim.StitchType, prim.Grid)) {
        prim.FileName = base + useExt;
        return result;
    }
    // AutoRename keeps the name when "File OverWrite" is on or nothing is in the way.
    const std::string newName =
        exists ? WithoutFolder(AutoRename(dir + base, useExt, overwrite)) : base + useExt;
    const std::string path = dir + newName;
    // A failed write names no file, so the prim keeps the name it had rather than
    // one that holds nothing.
    try {
        if (useExt == ".xml")
            WriteObjectXml(path, prim.StitchType, prim.Grid);
        else
            WriteSculptImage(path, prim.Grid, tgaSize);
    } catch (const std::exception& e) {
        result.Error = e.what();
        return result;
    }
    prim.FileName = newName;
    result.Written.push_back(path);
    return result;
}

std::string GetXmlText(const TScPrim& prim)
{
    return SculptedPrimXmlText(WithoutFolder(prim.FileName), prim.StitchType, prim.Grid);
}
