// The physics shape of an export: one box enclosing every object, written as a
// small COLLADA document with the same ids as the main document.
#pragma once

#include "core/uDbl3D.h"
#include "export/uScColladaWriter.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TVRec {
    bool Used = false;
    TDbl3D Position{};
    std::int32_t Index = 0; // number in the written list
};
struct TNRec {
    bool Used = false;
    TDbl3D Normal{};
    std::int32_t Index = 0;
};
struct TTRec {
    bool Used = false;
    double U = 0.0;
    double V = 0.0;
    std::int32_t Index = 0;
};
struct TFRec {
    bool Used = false;
    std::int32_t V0 = 0, V1 = 0, V2 = 0; // vertex indices
    std::int32_t N0 = 0, N1 = 0, N2 = 0; // normal indices
    std::int32_t T0 = 0, T1 = 0, T2 = 0; // texcoord indices
    TDbl3D FaceNormal{};
};
using TArV = std::vector<TVRec>;
using TArN = std::vector<TNRec>;
using TArT = std::vector<TTRec>;
using TArF = std::vector<TFRec>;

// A small general triangle mesh.
struct TPhysicsMesh {
    TArV Vertices;
    TArN Normals;
    TArT TexCoords;
    TArF Faces;
};

// Bounds start inverted at these corners, so that the first point sets them.
inline constexpr TDbl3D kPhysicsMinStart{20.0, 20.0, 20.0};
inline constexpr TDbl3D kPhysicsMaxStart{-20.0, -20.0, -20.0};
// Lowers minCorner and raises maxCorner per axis by every point of the grid.
void ExtendBounds(const TADbl3D& points, TDbl3D& minCorner, TDbl3D& maxCorner);

// The box's eight vertices, eight (0, 0) texture coordinates and twelve
// outward-facing triangles, all marked used; normals are not made yet.
TPhysicsMesh PhysicsBox(const TDbl3D& minCorner, const TDbl3D& maxCorner);
// Drops triangles with coinciding corners, makes one normal per corner of every
// remaining triangle (all faces at a vertex averaged) and numbers what is used.
void PreparePhysicsMesh(TPhysicsMesh& mesh);
// The whole physics document of a prepared mesh; docId as in the main document.
void WritePhysicsLines(TColladaLines& lines, std::string_view docId, const TPhysicsMesh& mesh,
    std::string_view author, std::string_view time, double scale);
// Builds the box of the given bounds and saves its document to fileName; the ids
// come from baseName (ColladaDocId). Raises TScError when the file cannot be written.
void WritePhysicsDocument(const std::string& baseName, const std::string& fileName,
    const TDbl3D& minCorner, const TDbl3D& maxCorner, std::string_view author, double scale);
