// The window's own commands of the Edit, View and Window menus and of the layer
// menu: undo and redo, align and magnet, the view resets, the preview pane.
#include "app/uCentreView.h"
#include "app/uMainActions.h"
#include "app/uMainFrm.h"
#include "core/uSettings.h"
#include "preview/uPreviewScene.h"
#include "project/uScObjects.h"

void RegisterWindowActions(TMainActions& actions, TMainFrm& frm)
{
    TScDocument& doc = frm.Doc();
    TScObjects& project = doc.Project();
    TTsuchiEdit& tsuchi = doc.Tsuchi;
    const auto tsuchiTab = [&doc] { return doc.Tab() == kTabTsuchi; };

    actions.Add({"EditUndo", "&Undo", QKeySequence(Qt::CTRL | Qt::Key_Z), [] { return CanUndo(); },
        [&doc] { doc.UndoStep(false); }});
    actions.Add({"EditRedo", "&Redo", QKeySequence(Qt::CTRL | Qt::Key_Y), [] { return CanRedo(); },
        [&doc] { doc.UndoStep(true); }});

    // Align needs two objects, or two control points of the object in point editing.
    const auto alignable = [&project, tsuchiTab] {
        if (!tsuchiTab())
            return false;
        return project.PointEditMode ? project.Active && project.Active->SelPointCount > 1
                                     : project.SelCount > 1;
    };
    const auto align = [&doc, &project, &tsuchi](int flags) {
        if (doc.Tab() != kTabTsuchi)
            return;
        if (project.PointEditMode)
            tsuchi.AlignPoints(project, flags);
        else
            tsuchi.AlignObjects(project, flags);
        doc.RequestPreview(TPreviewUpdate::Meshes);
        doc.MarkChange();
    };
    actions.Add({"EditAlignH", "&Horizontal Align", QKeySequence(Qt::CTRL | Qt::Key_W), alignable,
        [align] { align(kAlignH); }, true});
    actions.Add({"EditAlignV", "&Vertical Align", QKeySequence(Qt::CTRL | Qt::Key_E), alignable,
        [align] { align(kAlignV); }, true});
    actions.Add({"EditMagnet", "Ma&gnet", QKeySequence(Qt::CTRL | Qt::Key_B),
        [&project] {
            return project.PointEditMode ? project.Active && project.Active->SelPointCount > 1
                                         : project.SelCount > 0;
        },
        [&doc, &frm, align] {
            if (doc.Tab() == kTabTsuchi) {
                align(kAlignMagnet);
            } else if (frm.MagnetBitmap) {
                frm.MagnetBitmap();
                doc.RequestPreview(TPreviewUpdate::Meshes);
                doc.MarkChange();
            }
        }});

    actions.Add({"ViewCentering", "Reset &Position", QKeySequence(), tsuchiTab, [&doc, &tsuchi] {
                     tsuchi.View.ResetPosition();
                     doc.RedrawView();
                 }});
    actions.Add({"ViewResetZoom", "R&eset Zoom", QKeySequence(), tsuchiTab, [&doc, &tsuchi] {
                     tsuchi.View.ResetZoom();
                     doc.RedrawView();
                 }});

    actions.Add({"ActWindowPreview", "&Preview Window", QKeySequence(), {},
        [&frm] {
            Settings.PreViewVisible = !Settings.PreViewVisible;
            frm.ApplyPreviewVisibility();
        },
        false, true});
    actions.SetCheckRule("ActWindowPreview", [] { return Settings.PreViewVisible; });

    // Showing or hiding every object is a view matter: no undo step of its own.
    actions.Add({"Pop2Visible", "&Visible", QKeySequence(), {},
        [&doc, &project] {
            project.ReverseVisibility();
            doc.RefreshLayerList();
            doc.RequestPreview(TPreviewUpdate::Selection);
            doc.MarkEdited();
        },
        true});
}
