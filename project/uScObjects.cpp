#include "project/uScObjects.h"

#include "project/uTextureCache.h"

#include <memory>
#include <stdexcept>

namespace {

std::unique_ptr<TScPrims> gPrims;
std::unique_ptr<TScObjects> gMainProject;
std::unique_ptr<TScUndo> gUndo;

} // namespace

void CreateGlobalPrims()
{
    if (!gPrims)
        gPrims = std::make_unique<TScPrims>();
}

void CreateMainProject()
{
    if (gMainProject)
        return;
    CreateGlobalPrims();
    gMainProject = std::make_unique<TScObjects>(*gPrims, true);
    gUndo = std::make_unique<TScUndo>(*gMainProject);
}

void DestroyMainProject()
{
    gUndo.reset();
    gMainProject.reset();
    // Nothing can restore a picture any more; they go while the program's
    // libraries still stand rather than at exit.
    ForgetTextureCaches();
}

void DestroyGlobalPrims()
{
    // The project's objects hold prims of the cache; they go first.
    DestroyMainProject();
    gPrims.reset();
}

bool MainProjectExists()
{
    return gMainProject != nullptr;
}

TScPrims& GlobalPrims()
{
    if (!gPrims)
        throw std::logic_error("The prim cache is not created.");
    return *gPrims;
}

TScObjects& MainProject()
{
    if (!gMainProject)
        throw std::logic_error("MainProject is not created.");
    return *gMainProject;
}

TScUndo& UndoHistory()
{
    if (!gUndo)
        throw std::logic_error("The undo history is not created.");
    return *gUndo;
}

void RecordUndo()
{
    UndoHistory().RecordUndo();
}

void Undo()
{
    UndoHistory().Undo();
}

void Redo()
{
    UndoHistory().Redo();
}

bool CanUndo()
{
    return gUndo && gUndo->CanUndo();
}

bool CanRedo()
{
    return gUndo && gUndo->CanRedo();
}
