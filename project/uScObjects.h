// Objects and project: the scene object, the project collection with its
// selection, whole-project undo and the view sides. The editor's document and
// the command-line tool each own their prim cache, project and undo history.
#pragma once

#include "project/uScObject.h"
#include "project/uScObjectList.h"
#include "project/uScPrimHold.h"
#include "project/uScUndo.h"
#include "project/uViewSides.h"
#include "sculptfiles/uScPrims.h"
