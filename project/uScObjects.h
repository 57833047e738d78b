// Objects and project: the scene object, the project collection with its
// selection, whole-project undo, the view sides, and the program's one prim cache,
// one project (MainProject) and one undo history.
#pragma once

#include "project/uScObject.h"
#include "project/uScObjectList.h"
#include "project/uScPrimHold.h"
#include "project/uScUndo.h"
#include "project/uViewSides.h"
#include "sculptfiles/uScPrims.h"

// Start-up, in this order: CreateGlobalPrims (the prim cache), the temporary
// folder, CreateMainProject (MainProject with images, then the undo history).
// Shutdown in reverse: DestroyMainProject, DestroyGlobalPrims. Each function is
// safe to call twice; destroying the prim cache first destroys MainProject.
void CreateGlobalPrims();
void CreateMainProject();
void DestroyMainProject();
void DestroyGlobalPrims();
bool MainProjectExists();

// The globals above; raise std::logic_error when they are not created.
TScPrims& GlobalPrims();
TScObjects& MainProject();
TScUndo& UndoHistory();

// The undo history of MainProject.
void RecordUndo();
void Undo();
void Redo();
bool CanUndo();
bool CanRedo();
