// Locking and selecting whole objects or the Active object's vertices: the seven
// lock and selection commands, dispatched by the tab and the control-point mode
// they are given in, and the vertex-level operations they run.
#pragma once

class TScObject;
class TScObjects;

// Vertex-level operations. surfaceOnly restricts them to the vertices of cells that
// face the viewer (SurfacePoints): the "surface" range while "TSUCHI Surface" is on.
// Locks never change the selection and selection never changes the locks; the
// selection operations end with UpdatePointSelection.
void LockPoints(TScObject& obj, bool value, bool surfaceOnly); // selected vertices only
void SetAllPointLocks(TScObject& obj, bool value, bool surfaceOnly);
void ReversePointLocks(TScObject& obj, bool surfaceOnly);
void SetAllPointSelection(TScObject& obj, bool value, bool surfaceOnly);
void ReversePointSelection(TScObject& obj, bool surfaceOnly);

enum class TLockSelectCommand {
    Lock,
    Unlock,
    UnlockAll,
    ReverseLocks, // also the layer list's pop-up "Lock"
    SelectAll,
    SelectNone,
    ReverseSelection,
};

// What a command changed, which decides what the window refreshes.
enum class TLockSelectTarget { Nothing, Objects, Points };

// Lock and Unlock need something to act on: selected objects outside control-point
// mode, selected vertices of Active in it. The other commands are always enabled.
bool LockSelectEnabled(const TScObjects& project, TLockSelectCommand command);

// Runs command as the tab asks: the Bitmap tab acts on all of Active's vertices
// (nothing without Active); the TSUCHI tab on Active's vertices in the surface range
// in control-point mode, else on the objects. tsuchiSurface is the
// "TSUCHI Surface" setting. After a selection change the selection frame is updated.
TLockSelectTarget RunLockSelect(
    TScObjects& project, TLockSelectCommand command, bool bitmapTab, bool tsuchiSurface);
