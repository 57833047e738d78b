// Baking a triangle mesh into a sculpt grid: by its texture coordinates, or by
// casting rays at the angles and heights of a primitive shape (shrink-wrap), and
// placing the grid so that the object stands where the mesh stood.
#pragma once

#include "core/uDbl3D.h"
#include "core/uScPrim.h"
#include "sculptfiles/uScMeshImport.h"

#include <memory>
#include <string>

enum class TBakeMethod {
    Auto,         // by UV when the texture coordinates can serve, else by projection
    ByUV,         // grid point (r, c) takes the surface point at (c / (W-1), r / (H-1))
    ByProjection, // each grid point takes the first surface its primitive's ray meets
};

// Face counts a bake takes along each axis (those of the Add Object dialog's lists
// and of object XML; an image map further needs 1024 faces).
inline constexpr int kBakeMinFaces = 4;
inline constexpr int kBakeMaxFaces = 256;

struct TScBakeOptions {
    TStitchType StitchType = stSphere; // stSphere .. stCylinder
    int Columns = 32;                  // faces across
    int Rows = 32;                     // faces down
    TBakeMethod Method = TBakeMethod::Auto;
    double Scale = 1.0; // metres per unit of the mesh file
};

struct TScBakeResult {
    TStitchType StitchType = stSphere;
    // The way taken (never Auto).
    TBakeMethod Method = TBakeMethod::ByProjection;
    // Rows + 1 rows of Columns + 1 points in the sculpt range, seams closed. Each
    // axis maps the mesh's bounding box onto the whole range (an axis along which
    // the mesh is flat onto the middle of the range).
    TADbl3D Grid;
    // The bounding box's centre and extent times Scale: the object's position and
    // size that put the grid where the mesh is. Size is not limited to the sizes
    // an object may have.
    TDbl3D Position{0.0, 0.0, 0.0};
    TDbl3D Size{0.0, 0.0, 0.0};
    // Grid points that took a fallback: by projection, rays that met no surface
    // and took the point of the bounding shape; by UV, points that no triangle
    // holds in texture space and took the nearest point of the nearest one.
    int Misses = 0;
};

// Bakes one mesh part any number of times (a dialog's live preview changes the
// options, not the mesh): the texture-space search grid and the ray caster's
// scene are built on the first bake that needs them and kept. One baker serves
// one thread at a time.
class TScMeshBaker {
public:
    // part must outlive the baker and stay unchanged.
    explicit TScMeshBaker(const TScMeshPart& part);
    ~TScMeshBaker();
    TScMeshBaker(const TScMeshBaker&) = delete;
    TScMeshBaker& operator=(const TScMeshBaker&) = delete;

    // Why the texture coordinates cannot serve a bake by UV ("it has no texture
    // coordinates", "... lie outside 0 .. 1", "... are all equal", "... do not
    // cover the unit square"); empty when they can.
    const std::string& UVProblem() const;
    // What TBakeMethod::Auto takes for this part.
    TBakeMethod DefaultMethod() const;

    // Raises TScError with the reason for options out of range, a part with no
    // surface (no triangle, or every triangle of zero area, or a triangle
    // naming a missing vertex or a coordinate that is no finite number), and a
    // bake by UV that the texture coordinates cannot serve.
    TScBakeResult Bake(const TScBakeOptions& options);

private:
    class TImpl;
    std::unique_ptr<TImpl> FImpl;
};

// One bake of part.
TScBakeResult BakeMeshPart(const TScMeshPart& part, const TScBakeOptions& options);

// "by UV", "by projection" (Auto: "automatic").
const char* BakeMethodName(TBakeMethod method);
