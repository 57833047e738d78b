// The mesh formats that are not left to assimp as they come. PLY files are read
// by a reader of our own: the PLY reader of assimp 5.2 loops for ever on a header
// cut before its end and on a list count larger than its file, and reads past its
// buffer on a garbled header; this one checks every count against the bytes
// that are left before it takes it. OFF headers are checked before assimp
// allocates what they announce.
#pragma once

#include "sculptfiles/uScMeshImport.h"

#include <cstddef>
#include <string>
#include <string_view>

// True when bytes begin as a PLY file does: "ply" (any letter case) and a line end.
bool IsPlyData(std::string_view bytes);

// Why a PLY header (head, the file's beginning) cannot be read or announces more
// than a file of fileSize bytes holds, or more faces than maxTriangles; empty
// when it does not.
std::string PlyHeaderProblem(std::string_view head, std::size_t fileSize, std::size_t maxTriangles);
// The same for an OFF header; empty as well for a file that is no OFF file.
std::string OffHeaderProblem(std::string_view head, std::size_t fileSize, std::size_t maxTriangles);

// Reads a PLY file (ASCII or binary, either byte order): the vertex element's x,
// y, z and texture coordinates (s and t, u and v, or texture_u and texture_v) and
// the face element's vertex_indices (or vertex_index) lists, each polygon cut
// into a fan of triangles. part gets the vertices and triangles as the file has
// them (coordinates are not checked here). Raises TScError with the reason for a
// header it cannot read, data that ends early, an index of a vertex the file
// does not have, and more than maxTriangles triangles.
void ReadPlyData(std::string_view bytes, std::size_t maxTriangles, TScMeshPart& part);
