/*
 * Carries out the lock and selection commands on either the Active object's vertex flags or the
 * project's objects. RunLockSelect picks the target from the tab and the control-point mode. On
 * vertices it calls one of the helpers here, which all walk PointLocked or PointSelected through
 * ForEachInRange; on objects it calls the matching project method. Selection changes are followed
 * by UpdatePointSelection on the object and UpdateFrame(true) on the project, while lock changes
 * refresh neither.
 */
#include "edit/uScLockSelect.h"

#include "project/uScObjectList.h"

#include <cstddef>

namespace {

// Calls f(flag, row, col) for every vertex of obj in the range. The flags are
// std::vector<bool> proxies, so f takes them by value.
template <class F>
void ForEachInRange(TScObject& obj, TAT3B& flags, bool surfaceOnly, F f)
{
    // The row count comes from the flag grid; with surfaceOnly, SurfacePoints must have at least
    // the same shape.
    for (std::size_t r = 0; r < flags.size(); ++r) {
        auto& row = flags[r];
        for (std::size_t c = 0; c < row.size(); ++c)
            if (!surfaceOnly || obj.SurfacePoints[r][c])
                f(row[c], r, c);
    }
}

} // namespace

void LockPoints(TScObject& obj, bool value, bool surfaceOnly)
{
    ForEachInRange(
        obj, obj.PointLocked, surfaceOnly, [&obj, value](auto flag, std::size_t r, std::size_t c) {
            // A vertex's lock follows value only where it is selected; unselected vertices keep
            // their locks.
            if (obj.PointSelected[r][c])
                flag = value;
        });
}

void SetAllPointLocks(TScObject& obj, bool value, bool surfaceOnly)
{
    ForEachInRange(obj, obj.PointLocked, surfaceOnly,
        [value](auto flag, std::size_t, std::size_t) { flag = value; });
}

void ReversePointLocks(TScObject& obj, bool surfaceOnly)
{
    ForEachInRange(obj, obj.PointLocked, surfaceOnly,
        [](auto flag, std::size_t, std::size_t) { flag = !flag; });
}

void SetAllPointSelection(TScObject& obj, bool value, bool surfaceOnly)
{
    ForEachInRange(obj, obj.PointSelected, surfaceOnly,
        [value](auto flag, std::size_t, std::size_t) { flag = value; });
    // Run once, after every flag of the walk is written.
    obj.UpdatePointSelection();
}

void ReversePointSelection(TScObject& obj, bool surfaceOnly)
{
    ForEachInRange(obj, obj.PointSelected, surfaceOnly,
        [](auto flag, std::size_t, std::size_t) { flag = !flag; });
    obj.UpdatePointSelection();
}

bool LockSelectEnabled(const TScObjects& project, TLockSelectCommand command)
{
    if (command != TLockSelectCommand::Lock && command != TLockSelectCommand::Unlock)
        return true;
    // In control-point mode only Active's selected vertex count matters, so with no Active object
    // Lock and Unlock are disabled.
    if (project.PointEditMode)
        return project.Active != nullptr && project.Active->SelPointCount > 0;
    return project.SelCount > 0;
}

TLockSelectTarget RunLockSelect(
    TScObjects& project, TLockSelectCommand command, bool bitmapTab, bool tsuchiSurface)
{
    // The Bitmap tab always works on vertices, even outside control-point mode.
    const bool onPoints = bitmapTab || project.PointEditMode;
    if (onPoints) {
        TScObject* obj = project.Active;
        if (obj == nullptr)
            return TLockSelectTarget::Nothing;
        // The surface range applies only on the TSUCHI tab: on the Bitmap tab with the setting on,
        // surfaceOnly is still false.
        const bool surfaceOnly = !bitmapTab && tsuchiSurface;
        switch (command) {
        case TLockSelectCommand::Lock:
        case TLockSelectCommand::Unlock:
            LockPoints(*obj, command == TLockSelectCommand::Lock, surfaceOnly);
            break;
        case TLockSelectCommand::UnlockAll:
            SetAllPointLocks(*obj, false, surfaceOnly);
            break;
        case TLockSelectCommand::ReverseLocks:
            ReversePointLocks(*obj, surfaceOnly);
            break;
        case TLockSelectCommand::SelectAll:
        case TLockSelectCommand::SelectNone:
            SetAllPointSelection(*obj, command == TLockSelectCommand::SelectAll, surfaceOnly);
            project.UpdateFrame(true);
            break;
        case TLockSelectCommand::ReverseSelection:
            ReversePointSelection(*obj, surfaceOnly);
            project.UpdateFrame(true);
            break;
        }
        // Points is returned for every command, including those that touch only locks.
        return TLockSelectTarget::Points;
    }
    // On objects the project's own methods do the work; only the selection commands refresh the
    // frame.
    switch (command) {
    case TLockSelectCommand::Lock:
    case TLockSelectCommand::Unlock:
        project.LockSelectedObjects(command == TLockSelectCommand::Lock);
        break;
    case TLockSelectCommand::UnlockAll:
        project.LockAllObjects(false);
        break;
    case TLockSelectCommand::ReverseLocks:
        project.ReverseObjectLocks();
        break;
    case TLockSelectCommand::SelectAll:
    case TLockSelectCommand::SelectNone:
        project.SelectAllObjects(command == TLockSelectCommand::SelectAll);
        project.UpdateFrame(true);
        break;
    case TLockSelectCommand::ReverseSelection:
        project.ReverseObjectSelection();
        project.UpdateFrame(true);
        break;
    }
    return TLockSelectTarget::Objects;
}
