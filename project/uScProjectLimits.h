// How large a project the project readers accept, and the budget that holds one
// load to it. The limits are derived from the largest project file the writer
// produces at the largest settings the program offers, with room to spare, so
// that every project the program saves opens again; they only stop input no
// project of this program comes near (a small file that asks for huge grids or
// thousands of copies of one, a file many times larger than any project).
#pragma once

#include "core/uScPrim.h"
#include "core/uSettings.h"
#include "sculptfiles/uScObjectXml.h"

#include <cstddef>
#include <string_view>

class TScObjects;

namespace ProjectLimits {

constexpr std::size_t Digits(long long v)
{
    std::size_t n = 1;
    for (; v >= 10; v /= 10)
        ++n;
    return n;
}

constexpr std::size_t Chars(std::string_view s)
{
    return s.size();
}

} // namespace ProjectLimits

// The largest grid any reader accepts and the primitives, object files and maps
// produce (256 faces a side, so 257 points).
inline constexpr long long kMaxGridPoints = static_cast<long long>(kMaxGridSide) * kMaxGridSide;

// A coordinate is written with "%1.8f" and lies in [kSculptMin, kSculptMax] (every
// prim clamps its grid to that range), so it takes a sign, one digit, the point
// and eight decimals.
static_assert(kSculptMin > -10.0 && kSculptMax < 10.0);
inline constexpr std::size_t kMaxCoordChars = 1 + 1 + 1 + 8;
// Columns and rows are written from 0 to kMaxGridSide - 1.
inline constexpr std::size_t kMaxIndexChars = ProjectLimits::Digits(kMaxGridSide - 1);

// The longest vertex line of a prim: <value left="C" top="R">X Y Z</value> CR LF.
inline constexpr std::size_t kMaxValueLineBytes = ProjectLimits::Chars("<value left=\"") +
    kMaxIndexChars + ProjectLimits::Chars("\" top=\"") + kMaxIndexChars +
    ProjectLimits::Chars("\">") + 3 * kMaxCoordChars + 2 + ProjectLimits::Chars("</value>") + 2;
// The longest locked-vertex line of an object: <value left="C" top="R" /> CR LF;
// an object writes one for each locked vertex of its grid.
inline constexpr std::size_t kMaxLockedLineBytes = ProjectLimits::Chars("<value left=\"") +
    kMaxIndexChars + ProjectLimits::Chars("\" top=\"") + kMaxIndexChars +
    ProjectLimits::Chars("\" />") + 2;

// The longest name the writer is given: a path as long as the system opens
// (PATH_MAX). Object names typed in the editor are far shorter.
inline constexpr std::size_t kMaxNameBytes = 4096;
// Escaping turns one byte into at most six ("&quot;").
inline constexpr std::size_t kMaxEscapedNameBytes = 6 * kMaxNameBytes;
// All of a prim element or an object element that is not a vertex line: the
// fixed tags and numbers take a few hundred bytes; the names (an object's own,
// its prim's and its texture's; a prim's file name) take the rest.
inline constexpr std::size_t kMaxElementFrameBytes = 1024 + 3 * kMaxEscapedNameBytes;

// The largest object the writer produces: on its own prim of the largest grid,
// every coordinate with the longest numbers and every vertex locked.
inline constexpr std::size_t kMaxObjectXmlBytes =
    static_cast<std::size_t>(kMaxGridPoints) * (kMaxValueLineBytes + kMaxLockedLineBytes) +
    2 * kMaxElementFrameBytes;
// Byte order mark, XML declaration, root, author and block tags.
inline constexpr std::size_t kProjectXmlFrameBytes = 1024 + kMaxEscapedNameBytes;
// The largest project file the editor writes: "Max Objects" at its largest, every
// object the largest kMaxObjectXmlBytes (about 216 MiB; 147 MiB without locked
// vertices).
inline constexpr std::size_t kMaxWrittenProjectXmlSize =
    kProjectXmlFrameBytes + static_cast<std::size_t>(kMaxObjectsSetting) * kMaxObjectXmlBytes;

// Room beyond the "Max Objects" range: "Max Objects" 0 lifts the limit in the
// editor and oriven-cli keeps every object, so a project may hold more than
// kMaxObjectsSetting objects; the limits take this many times the largest.
inline constexpr int kProjectLimitHeadroom = 4;

// Larger files are refused unread: the parsed tree costs several times the text.
// About 865 MiB.
inline constexpr std::size_t kMaxProjectXmlSize = kProjectLimitHeadroom * kMaxWrittenProjectXmlSize;

// What one prim or object costs a load beyond its grid points: its upkeep, and a
// bound on the number of entries the cache's linear name searches go through.
inline constexpr long long kLoadItemPoints = 1024;
// What one load may allocate, counted in grid points separately for the prims
// (each prim once, however many objects share it) and for the objects (each
// object keeps points of its own for its prim's grid): the largest project at
// "Max Objects", every object on its own prim of the largest grid, with the
// headroom: 128 grids of 257 x 257 with their upkeep (8,585,344), or about 4,000 of
// 33 x 33.
inline constexpr long long kMaxProjectLoadPoints =
    kProjectLimitHeadroom * kMaxObjectsSetting * (kMaxGridPoints + kLoadItemPoints);

// The limits of one project load or save. The defaults are the program's; tests
// and fuzzers pass smaller ones.
struct TProjectLimits {
    // Largest project XML file read, in bytes.
    std::size_t MaxXmlSize = kMaxProjectXmlSize;
    // Largest grid-point total of the prims, and of the objects, of one load.
    long long MaxLoadPoints = kMaxProjectLoadPoints;
};

// Counts the allocations of one load against the limits, so that a small file
// cannot make a reader allocate or search without bound.
class TProjectLoadBudget {
public:
    explicit TProjectLoadBudget(const TProjectLimits& limits = {});
    // A prim of width x height points that the load reads or makes; a prim that
    // several objects share is taken once. Raises TScError beyond the limit.
    void TakePrim(int width, int height);
    // An object on a prim of width x height points. Raises TScError beyond the limit.
    void TakeObject(int width, int height);

private:
    long long FMax;
    long long FPrims = 0;
    long long FObjects = 0;
};

// Raises TScError, saying the project was not saved, when a load under limits
// would refuse project's prims (those of its cache, the unused ones purged) and
// objects. The writers call it first, so that what they write opens again.
void RequireLoadable(const TScObjects& project, const TProjectLimits& limits);

// The end of a writer's error for a file the readers would refuse.
inline constexpr const char* kNotSavedTooLarge = " It was not saved: it could not be opened again.";
