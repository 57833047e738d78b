// Mesh files of other 3D tools (every format the assimp library reads: OBJ, COLLADA,
// glTF, STL, FBX, 3DS, ...; PLY through a reader of our own, see uScMeshFormats.h)
// read into triangle meshes for baking into sculpt grids: one part per mesh of the
// file's node tree, with the node transforms applied, in the file's own axes and
// units.
#pragma once

#include "core/uDbl3D.h"
#include "core/uScResult.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One mesh of the file as placed by its node: positions already transformed,
// triangles indexing them.
struct TScMeshPart {
    // The node's name, else the mesh's, else the file's base name ("Mesh" for data
    // in memory), numbered when several parts have none; never empty.
    std::string Name;
    std::vector<TDbl3D> Positions;
    // Empty, or the first texture coordinate set, one per position (u, v).
    std::vector<TDbl2D> TexCoords;
    std::vector<std::array<std::int32_t, 3>> Triangles;
};

// What a read may take on. The defaults keep a file that a desktop cannot bake in
// seconds from being read at all; tests lower them.
struct TScMeshLimits {
    std::size_t MaxFileSize = std::size_t(256) << 20;
    // Triangles of all parts together (a part placed by two nodes counts twice).
    std::size_t MaxTriangles = 2'000'000;
    std::size_t MaxParts = 4096;
};

// Coordinates farther from the origin than this are taken for a broken file: a
// metre-based world has nothing near that size, and beyond it the differences
// of float coordinates no longer resolve the ray caster's steps.
inline constexpr double kMaxMeshCoordinate = 1e9;

// Reads fileName into parts (replaced). A file the reader refuses gives the
// reader's reason (assimp's own words for the formats assimp reads); so do a file
// larger than the limits, one whose header announces more elements than the file
// can hold (PLY, OFF: refused before anything is allocated for them), and one
// without a single usable triangle. Triangles with a coordinate that is not a
// finite number (or beyond kMaxMeshCoordinate) are left out, as are texture
// coordinates that are not finite numbers, each with a warning of the result;
// parts left without triangles are dropped. Point and line primitives are
// ignored. Raises nothing but std::bad_alloc; parts is empty when the result
// says the file was not read.
TScReadResult ReadMeshFile(
    const std::string& fileName, std::vector<TScMeshPart>& parts, const TScMeshLimits& limits = {});
// The same on file contents in memory; formatHint is the file's extension without
// its dot ("obj", "ply"). Files that name other files (an OBJ's materials, a glTF's
// buffers) can only refer to them when read from their path.
TScReadResult ReadMeshData(std::string_view bytes, const std::string& formatHint,
    std::vector<TScMeshPart>& parts, const TScMeshLimits& limits = {});

// All parts as one: positions and texture coordinates appended in part order (a
// part without texture coordinates makes the merged part have none).
TScMeshPart MergeMeshParts(const std::vector<TScMeshPart>& parts, const std::string& name);

// True when the assimp library has a reader for the file name's extension.
bool IsMeshFileName(const std::string& fileName);
// The extensions the assimp library reads, as a file-dialog pattern "*.3ds *.dae ...".
std::string MeshFilePatterns();

// Why a PLY or OFF file's header cannot be read (PLY) or announces more than the
// file can hold, or more triangles than maxTriangles; empty when it does not, or
// for a file of another format. These formats' readers allocate what the header
// announces before reading it. head is the file's beginning (its header, when it
// has one), fileSize its whole size.
std::string MeshHeaderProblem(
    std::string_view head, std::size_t fileSize, std::size_t maxTriangles);
