#include "project/uScPrimHold.h"

#include "core/uScError.h"

#include <utility>

namespace {

// TScPrims releases by name, which reaches the first prim of that name. Two prims
// can carry one name (both saved into one folder as the same file), so a prim that
// is about to be freed and is not the first of its name gets a name of its own.
void ReleaseOne(TScPrims& cache, TScPrim& prim)
{
    if (prim.RefCount > 1) {
        --prim.RefCount;
        return;
    }
    const int index = cache.IndexOfName(prim.FileName);
    if (index < 0 || &cache[index] != &prim)
        prim.FileName = cache.UniqueName(prim.FileName);
    prim.RefCount = 1;
    cache.Release(prim.FileName);
}

} // namespace

bool CacheOwns(const TScPrims& cache, const TScPrim* prim)
{
    if (!prim)
        return false;
    for (int i = 0; i < cache.Count(); ++i)
        if (&cache[i] == prim)
            return true;
    return false;
}

void DropUnheldPrims(TScPrims& cache)
{
    for (int i = cache.Count() - 1; i >= 0; --i)
        if (cache[i].RefCount <= 0)
            ReleaseOne(cache, cache[i]);
}

TScPrimHold::TScPrimHold(TScPrimHold&& other) noexcept
    : FCache(std::exchange(other.FCache, nullptr)), FPrim(std::exchange(other.FPrim, nullptr))
{
}

TScPrimHold& TScPrimHold::operator=(TScPrimHold&& other) noexcept
{
    if (this != &other) {
        Reset();
        FCache = std::exchange(other.FCache, nullptr);
        FPrim = std::exchange(other.FPrim, nullptr);
    }
    return *this;
}

TScPrimHold TScPrimHold::Take(TScPrims& cache, TScPrim& prim)
{
    if (!CacheOwns(cache, &prim))
        throw TScError("The sculpt prim \"" + prim.FileName + "\" is not in this prim cache.");
    // A count below zero can only come from outside tampering; holds start from 0.
    if (prim.RefCount < 0)
        prim.RefCount = 0;
    ++prim.RefCount;
    return TScPrimHold(cache, prim);
}

TScPrimHold TScPrimHold::Acquire(
    TScPrims& cache, const std::string& fileName, TStitchType stitchType, TScReadResult* read)
{
    TScPrim& prim = cache.Acquire(fileName, stitchType, read);
    return TScPrimHold(cache, prim);
}

void TScPrimHold::Reset() noexcept
{
    TScPrims* cache = std::exchange(FCache, nullptr);
    TScPrim* prim = std::exchange(FPrim, nullptr);
    // A cache that was cleared while objects still held its prims has freed them
    // already; the address check keeps this hold from touching freed memory.
    if (!cache || !CacheOwns(*cache, prim))
        return;
    try {
        ReleaseOne(*cache, *prim);
    } catch (...) {
        // Only the renaming allocates; a prim that cannot be released now stays in
        // the cache with no hold and goes with the next purge or clear.
        if (prim->RefCount > 0)
            --prim->RefCount;
    }
}

void TScPrimHold::Detach() noexcept
{
    TScPrims* cache = std::exchange(FCache, nullptr);
    TScPrim* prim = std::exchange(FPrim, nullptr);
    if (cache && CacheOwns(*cache, prim) && prim->RefCount > 0)
        --prim->RefCount;
}
