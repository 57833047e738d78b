// Import of PELDRO OBJ files (Wavefront OBJ meshes written by another sculpt tool):
// the sculpt grid is recovered from the texture-coordinate lattice, or, failing that,
// from the vertex count of a sphere mesh with single pole vertices. Read only.
#pragma once

#include "core/uDbl3D.h"
#include "core/uScPrim.h"

#include <string>
#include <string_view>

// Reads fileName into grid. The grid size comes from the "vt" lattice (4 ... 256
// faces per direction, powers of two); stitchType is resolved by the seams when it
// asks for auto detection, and the grid is fitted uniformly into the sculpt range.
// Without a recognisable lattice the file is read by ReadSphereObj. Raises TScError
// when the file cannot be read. Returns false when neither way recovered a grid and
// the "32x32" primitive stands in for it.
bool ReadPeldroObj(const std::string& fileName, TStitchType& stitchType, TADbl3D& grid);

// The fallback reader: the number of "v " lines selects one of the 1024-face sphere
// sizes, and the vertices fill the rows from the bottom pole to the top pole; any
// other count gives the "32x32" primitive (and false). stitchType becomes SPHERE.
bool ReadSphereObj(const std::string& fileName, TStitchType& stitchType, TADbl3D& grid);

// The two readers above on file contents already in memory.
bool ReadPeldroObjData(std::string_view bytes, TStitchType& stitchType, TADbl3D& grid);
bool ReadSphereObjData(std::string_view bytes, TStitchType& stitchType, TADbl3D& grid);
