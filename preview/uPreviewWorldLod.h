// The preview's world level-of-detail view: an object's mesh as the world's viewer
// builds it from the sculpt map the object would be saved as.
#pragma once

#include "preview/uPreviewScene.h"
#include "sculptfiles/uScWorldLod.h"

#include <string>

// Fills mesh's vertices and triangles from the grid the viewer samples at lod
// from prim's grid written at pixelsPerFace pixels a face ("Tga Size" / 32).
// Texture coordinates follow the viewer's points (column / (columns - 1), row /
// (rows - 1)). An empty grid gives an empty mesh. The caller bumps the version.
void BuildWorldLodMesh(const TScPrim& prim, TWorldLod lod, int pixelsPerFace, TPreviewMesh& mesh);

// "7 × 7 of 33 × 33": the points the level takes across and down, of the prim's
// grid points across and down; "" for an empty grid.
std::string WorldLodGridText(const TScPrim& prim, TWorldLod lod, int pixelsPerFace);
