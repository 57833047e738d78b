// One object's hold on a prim of a prim cache. The hold is counted in the prim's
// RefCount for as long as it lives and is given back to the cache that owns the
// prim when it ends, so a prim can only be freed once nothing holds it any more.
#pragma once

#include "core/uScPrim.h"
#include "sculptfiles/uScPrims.h"

#include <string>

class TScPrimHold {
public:
    TScPrimHold() = default;
    ~TScPrimHold() { Reset(); }
    TScPrimHold(const TScPrimHold&) = delete;
    TScPrimHold& operator=(const TScPrimHold&) = delete;
    TScPrimHold(TScPrimHold&& other) noexcept;
    TScPrimHold& operator=(TScPrimHold&& other) noexcept;

    // A new hold on prim, which must be a prim of cache (RefCount + 1): for prims
    // that reach an object directly (project reader, undo restore).
    static TScPrimHold Take(TScPrims& cache, TScPrim& prim);
    // cache.Acquire(fileName, stitchType, read); the count Acquire added becomes this hold.
    static TScPrimHold Acquire(TScPrims& cache, const std::string& fileName, TStitchType stitchType,
        TScReadResult* read = nullptr);

    // Gives the hold back (RefCount - 1; the cache frees the prim at 0) and holds nothing.
    void Reset() noexcept;
    // Gives the hold back but leaves the prim in the cache even at 0, for a caller
    // that refills the cache's prims in place and then takes new holds.
    void Detach() noexcept;

    TScPrim* Get() const { return FPrim; }
    TScPrims* Cache() const { return FCache; }
    explicit operator bool() const { return FPrim != nullptr; }

private:
    TScPrimHold(TScPrims& cache, TScPrim& prim) : FCache(&cache), FPrim(&prim) { }

    TScPrims* FCache = nullptr;
    TScPrim* FPrim = nullptr;
};

// True when prim is one of the prims cache owns (compared by address, so a prim
// that is no longer there is never dereferenced).
bool CacheOwns(const TScPrims& cache, const TScPrim* prim);
// Frees and removes every prim of cache that nothing holds (RefCount 0 or less).
void DropUnheldPrims(TScPrims& cache);
