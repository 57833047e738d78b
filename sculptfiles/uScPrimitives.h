// Generated starting shapes: a sphere, torus, plane or cylinder grid made from a
// size name such as "32x32" (face counts, columns first).
#pragma once

#include "core/uDbl3D.h"
#include "core/uScPrim.h"

#include <string>

// Face counts accepted from a name; a part outside this range (or not a whole
// number) counts as kPrimitiveDefaultFaces.
inline constexpr int kPrimitiveMinFaces = 1;
inline constexpr int kPrimitiveMaxFaces = 256;
inline constexpr int kPrimitiveDefaultFaces = 32;

// Fills grid with the shape of stitchType at the size the name gives ("WxH";
// anything else gives 32 x 32 faces). stAutoDetect becomes stSphere; a value that
// is no stitching type leaves the grid at zeros. The seams are not applied yet:
// the prim does that when it is created.
void MakePrimitive(const std::string& name, TStitchType& stitchType, TADbl3D& grid);
