/*
 * Registers the grid editing commands of the main window: smoothing, flips, maximize, mirror,
 * offset and rotation, inside out, equalizing, and locking and selecting. Each action pairs an
 * enable predicate, judged from the document's tab, point edit mode and active object, with a
 * handler. The handler asks any dialog first and then makes the change through the document's Run,
 * giving the step's name, the preview update and the change flags.
 */
#include "app/uGridEditActions.h"

#include "app/uMainActions.h"
#include "app/uMainFrm.h"
#include "app/uMirrorDlg.h"
#include "app/uOffsetDlg.h"
#include "app/uScDocument.h"
#include "core/uSettings.h"
#include "edit/uScEqualize.h"
#include "edit/uScGridTransform.h"
#include "edit/uScLockSelect.h"
#include "edit/uScSmooth.h"
#include "preview/uPreviewScene.h"
#include "project/uScObjects.h"

// In the Bitmap tab an active object is enough; in any other tab point edit mode must also be on.
bool GridCommandsOffered(const TScDocument& doc)
{
    const TScObjects& project = doc.Project();
    if (doc.Tab() == kTabBitmap)
        return project.Active != nullptr;
    return project.PointEditMode && project.Active != nullptr;
}

bool SmoothOffered(const TScDocument& doc)
{
    // Active cannot be null here, because GridCommandsOffered has checked it before && evaluates
    // the right side.
    return GridCommandsOffered(doc) && doc.Project().Active->SelPointCount > 0;
}

bool EqualizeOffered(const TScDocument& doc)
{
    const TScObjects& project = doc.Project();
    // The same tab rule as GridCommandsOffered applies, and then CanEqualize decides for the
    // active object.
    if (doc.Tab() != kTabBitmap && !project.PointEditMode)
        return false;
    return project.Active != nullptr && CanEqualize(*project.Active);
}

namespace {

void RegisterSmoothing(TMainActions& actions, TScDocument& doc)
{
    struct TSmoothAction {
        const char* Name;
        const char* Caption;
        QKeySequence Shortcut;
        TSmoothKind Kind;
    };
    const TSmoothAction smoothing[] = {
        {"EditSmoothGauss", "&Gauss Smooth", QKeySequence(Qt::CTRL | Qt::Key_F), skGauss},
        {"EditSmoothAvg", "&Moving Average", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F),
            skAverage},
        {"EditSmoothAvgH", "&Horizontal Moving Average", QKeySequence(), skHorizontal},
        {"EditSmoothAvgV", "&Vertical Moving Average", QKeySequence(), skVertical},
    };
    for (const TSmoothAction& s : smoothing) {
        // kind is copied out because s refers into smoothing, a local array that is gone once this
        // function returns, while the lambdas live on in actions.
        const TSmoothKind kind = s.Kind;
        actions.Add({s.Name, s.Caption, s.Shortcut, [&doc] { return SmoothOffered(doc); },
            [&doc, kind] {
                doc.Run({QStringLiteral("Smooth"),
                    [&doc, kind] {
                        // GaussRadius is read when the command runs, so a radius changed in Setup
                        // applies without registering the action again.
                        return SmoothActive(doc.Project(), kind, Settings.GaussRadius);
                    },
                    TPreviewUpdate::Meshes, chGrid});
            }});
    }
}

void RegisterTransforms(TMainActions& actions, TMainFrm& frm)
{
    TScDocument& doc = frm.Doc();
    TScObjects& project = doc.Project();
    // One enable rule shared by every command registered here.
    const auto offered = [&doc] { return GridCommandsOffered(doc); };

    // The plane dialog comes first; closing it without a choice changes nothing,
    // so nothing is redrawn and no undo step is recorded.
    const auto flip = [&frm, &doc, &project](TGridSide side) {
        const bool h = side == TGridSide::Horizontal;
        // The dialog opens with the XY plane chosen for a horizontal flip and the YZ plane for a
        // vertical one.
        const int plane = ExecuteMirrorDlg(&frm,
            h ? QStringLiteral("Flip Horizontal") : QStringLiteral("Flip Virtical"),
            h ? kPlaneXY : kPlaneYZ);
        doc.Run({QStringLiteral("Flip"),
            [&project, side, plane] { return FlipGrid(project, side, plane); },
            TPreviewUpdate::Meshes, chGrid});
    };
    actions.Add({"EditFlipH", "Flip &Horizontal ...", QKeySequence(), offered,
        [flip] { flip(TGridSide::Horizontal); }});
    actions.Add({"EditFlipV", "Flip &Vertical ...", QKeySequence(), offered,
        [flip] { flip(TGridSide::Vertical); }});

    actions.Add(
        {"EditMaximize", "Ma&ximize", QKeySequence(), offered, [&doc, &project] {
             // MaximizeWithSymmetry is read when the command runs, like the other settings used
             // here.
             doc.Run({QStringLiteral("Maximize"),
                 [&project] { return MaximizeGrid(project, Settings.MaximizeWithSymmetry); },
                 TPreviewUpdate::Meshes, chGrid});
         }});

    const auto mirror = [&frm, &doc, &project](const QString& title) {
        if (project.Active == nullptr)
            return;
        // The dialog's starting plane comes from the active prim.
        const int plane = ExecuteMirrorDlg(&frm, title, MirrorFocusPlane(project.Active->Prim()));
        // kPlaneNone means the dialog was closed without a choice; Run is not called, so there is
        // no undo step and no redraw.
        if (plane == kPlaneNone)
            return;
        doc.Run({QStringLiteral("Mirror"), [&project, plane] { return MirrorGrid(project, plane); },
            TPreviewUpdate::Meshes, chGrid});
    };
    actions.Add({"EditMirrorH", "Mirror &Horizontal ...", QKeySequence(), offered,
        [mirror] { mirror(QStringLiteral("Mirror Horizontal")); }});
    actions.Add({"EditMirrorV", "Mirror &Vertical ...", QKeySequence(), offered,
        [mirror] { mirror(QStringLiteral("Mirror Vertical")); }});

    actions.Add({"EditOffset", "&Offset ...", QKeySequence(), offered, [&frm, &doc, &project] {
                     if (project.Active == nullptr)
                         return;
                     const TScPrim& prim = project.Active->Prim();
                     // The last argument tells the dialog whether the grid is square.
                     const TOffsetChoice c =
                         ExecuteOffsetDlg(&frm, prim.StitchType, prim.Width == prim.Height);
                     // Rotation takes priority: when either rotation is chosen, any X or Y shift
                     // from the same dialog is ignored.
                     if (c.Rotate180 || c.Rotate90)
                         doc.Run({QStringLiteral("Offset"),
                             [&project, c] { return RotateGrid(project, c.Rotate180, c.Rotate90); },
                             TPreviewUpdate::Meshes, chGrid});
                     else if (c.X != 0 || c.Y != 0) // a shift by nothing changes nothing
                         doc.Run({QStringLiteral("Offset"),
                             [&project, c] { return OffsetGrid(project, c.X, c.Y); },
                             TPreviewUpdate::Meshes, chGrid});
                 }});

    actions.Add(
        {"EditInsideOut", "I&nside Out", QKeySequence(), offered, [&doc, &project] {
             doc.Run({QStringLiteral("Inside Out"), [&project] { return InsideOutGrid(project); },
                 TPreviewUpdate::Meshes, chGrid});
         }});
}

void RegisterEqualize(TMainActions& actions, TScDocument& doc)
{
    const auto offered = [&doc] { return EqualizeOffered(doc); };
    // command is a plain function pointer, so the Run step captures it by value.
    const auto run = [&doc](bool (*command)(TScObjects&)) {
        TScObjects& project = doc.Project();
        // In the Tsuchi tab, equalizing needs point edit mode, and a backup is taken before the
        // change.
        if (doc.Tab() == kTabTsuchi) {
            if (!project.PointEditMode)
                return;
            doc.Tsuchi.TakeBackup(project);
        }
        doc.Run({QStringLiteral("Equalize"), [&project, command] { return command(project); },
            TPreviewUpdate::Meshes, chGrid});
    };
    actions.Add({"EditEQInterval", "&Equal Intervals", QKeySequence(Qt::CTRL | Qt::Key_D), offered,
        [run] { run(EqualIntervalsActive); }});
    actions.Add(
        {"EditEQDistance", "Equal &Distance", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D),
            offered, [run] { run(EqualDistanceActive); }});
}

void RegisterLockSelect(TMainActions& actions, TScDocument& doc)
{
    using TCmd = TLockSelectCommand;
    const auto run = [&doc](TCmd command) {
        TScObjects& project = doc.Project();
        const bool bitmap = doc.Tab() == kTabBitmap;
        // Lock commands change state that is kept in a project file; the others change only the
        // selection.
        const bool lock = command == TCmd::Lock || command == TCmd::Unlock ||
            command == TCmd::UnlockAll || command == TCmd::ReverseLocks;
        // Objects: the layer list and the preview's object states. Vertices: the
        // view and the preview's vertex markers, and in the Bitmap tab the tool's
        // values of the selected vertex. Locks are kept in a project file, the
        // selection is not.
        TPreviewUpdate preview = TPreviewUpdate::Textures;
        // In the Bitmap tab every command gives Textures. Outside it, object mode gives Selection,
        // while in point edit mode a vertex selection gives Active and a vertex lock keeps
        // Textures.
        if (!bitmap && !project.PointEditMode)
            preview = TPreviewUpdate::Selection;
        else if (!bitmap && !lock)
            preview = TPreviewUpdate::Active;
        // Locks are undone as a Step and also flag object changes; selections use ViewStep and
        // flag only the selection.
        doc.Run({lock ? QStringLiteral("Lock") : QStringLiteral("Select"),
            [&project, command, bitmap] {
                // The step counts as a change unless RunLockSelect reports that nothing was
                // targeted.
                return RunLockSelect(project, command, bitmap, Settings.TsuchiSurface) !=
                    TLockSelectTarget::Nothing;
            },
            preview, lock ? chObject | chSelection : chSelection,
            lock ? TUndoKind::Step : TUndoKind::ViewStep});
    };
    const auto enabled = [&doc](TCmd command) {
        // Builds a separate predicate for each command, capturing the command by value.
        return [&doc, command] { return LockSelectEnabled(doc.Project(), command); };
    };
    struct TLockAction {
        const char* Name;
        const char* Caption;
        QKeySequence Shortcut;
        TCmd Command;
    };
    const TLockAction lockSelect[] = {
        {"EditLockLock", "&Lock", QKeySequence(Qt::CTRL | Qt::Key_L), TCmd::Lock},
        {"EditLockUnlock", "&Unlock", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L), TCmd::Unlock},
        {"EditLockUnlockAll", "Unlock &All", QKeySequence(), TCmd::UnlockAll},
        {"EditLockReverse", "&Reverse", QKeySequence(), TCmd::ReverseLocks},
        {"Pop2Lock", "&Lock", QKeySequence(), TCmd::ReverseLocks},
        {"EditSelectAll", "Select &All", QKeySequence(Qt::CTRL | Qt::Key_A), TCmd::SelectAll},
        {"EditSelectNone", "&None", QKeySequence(Qt::CTRL | Qt::Key_N), TCmd::SelectNone},
        {"EditSelectReverse", "&Reverse", QKeySequence(), TCmd::ReverseSelection},
    };
    for (const TLockAction& a : lockSelect) {
        // The command is copied into a local for the same reason as in RegisterSmoothing.
        const TCmd command = a.Command;
        actions.Add(
            {a.Name, a.Caption, a.Shortcut, enabled(command), [run, command] { run(command); }});
    }
}

} // namespace

void RegisterGridEditActions(TMainActions& actions, TMainFrm& frm)
{
    TScDocument& doc = frm.Doc();
    // Only the transforms need TMainFrm itself, because their dialogs take the window as their
    // parent.
    RegisterSmoothing(actions, doc);
    RegisterTransforms(actions, frm);
    RegisterEqualize(actions, doc);
    RegisterLockSelect(actions, doc);
}
