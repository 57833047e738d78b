// The sculpt prim: one vertex grid with its stitching type and file name, and the
// sculpt-range and seam invariants every edit restores through Conform.
#pragma once

#include "core/uDbl3D.h"

#include <cstdint>
#include <string>

// Stitching type of a sculpt surface. stAutoDetect is only a request to readers;
// it is never stored in a prim.
enum TStitchType : std::uint8_t {
    stSphere = 0,
    stTorus = 1,
    stPlane = 2,
    stCylinder = 3,
    stAutoDetect = 4,
};

inline constexpr double kSculptMin = -127.0 / 128.0; // -0.9921875
inline constexpr double kSculptMax = 1.0;
inline constexpr double kSculptSpan = 255.0 / 128.0; // 1.9921875

const char* StitchTypeUpperName(TStitchType t); // "SPHERE", ...
const char* StitchTypeMixedName(TStitchType t); // "Sphere", ...

class TScPrim {
public:
    TScPrim(std::string fileName, const TADbl3D& grid, TStitchType stitchType);
    virtual ~TScPrim() = default;
    TScPrim(const TScPrim&) = delete;
    TScPrim& operator=(const TScPrim&) = delete;

    void ClampToRange();
    bool FitToRange(TDbl3D& maxCorner, TDbl3D& minCorner);
    void ApplyStitching();
    void Conform();
    bool Normalize(TDbl3D& maxCorner, TDbl3D& minCorner);

    // Names the grid's content: a number no other grid of the process had, taken
    // anew whenever the grid may have changed. Every grid edit ends with Conform
    // (or Normalize), which takes one; a writer that leaves conforming to its
    // caller calls Touch. Undo steps share the grid of a version they have seen.
    std::uint64_t Version() const { return FVersion; }
    void Touch();
    // For a restored prim whose grid is the one recorded under version.
    void SetVersion(std::uint64_t version) { FVersion = version; }

    std::int32_t RefCount = 0;
    std::string FileName;
    TStitchType StitchType = stSphere;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    TADbl3D Grid;

private:
    std::uint64_t FVersion = 0;
};
