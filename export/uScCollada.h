// Mesh export: the sculpt mesh builder, the COLLADA text writer, geometries
// gathered from several grids, levels of detail and the box physics shape.
#pragma once

#include "export/uScColladaGeometry.h"
#include "export/uScColladaWriter.h"
#include "export/uScExport.h"
#include "export/uScMeshBuilder.h"
#include "export/uScMeshWeld.h"
#include "export/uScPhysics.h"
