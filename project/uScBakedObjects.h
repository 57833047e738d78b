// Baked meshes as objects of a project: each bake's grid becomes a prim of the
// project's cache and an object placed where the mesh stood.
#pragma once

#include "project/uScObjectList.h"
#include "sculptfiles/uScMeshBake.h"

#include <string>

// Adds baked's grid as a new prim and an object on it at baked's position, with
// baked's size as the object's size (each side clamped to the sizes an object
// may have, kMinObjectScale .. kMaxObjectScale; see BakedSizeFits). The prim is
// named primName, or, when the cache holds that name, primName's base with the
// first free "_N" before its extension; the object is named name with control
// characters replaced by "_" (an empty name becomes NewObjectName()). Returns the
// recomputed object, or nullptr at the "Max Objects" limit maxObjects (0: none),
// when nothing is added.
TScObject* AddBakedObject(TScObjects& project, const std::string& name, const std::string& primName,
    const TScBakeResult& baked, int maxObjects = 0);

// False when an object cannot take the size: a side longer than kMaxObjectScale,
// or one shorter than kMinObjectScale but not flat (a flat side lies in the middle
// of its grid's range, where any thickness keeps it flat).
bool BakedSizeFits(const TDbl3D& size);
