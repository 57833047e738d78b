// The window's own commands of the Edit, View and Window menus and of the layer
// menu: undo and redo, align and magnet, the view resets, the preview's framing,
// the preview pane.
#include "app/uCentreView.h"
#include "app/uMainActions.h"
#include "app/uMainFrm.h"
#include "core/uSettings.h"
#include "edit/uScBitmap.h"
#include "preview/uPreviewScene.h"
#include "preview/uPreviewWidget.h"
#include "project/uScObjects.h"

#include <vector>

void RegisterWindowActions(TMainActions& actions, TMainFrm& frm)
{
    TScDocument& doc = frm.Doc();
    TScObjects& project = doc.Project();
    TTsuchiEdit& tsuchi = doc.Tsuchi;
    const auto tsuchiTab = [&doc] { return doc.Tab() == kTabTsuchi; };

    actions.Add({"EditUndo", "&Undo", QKeySequence(Qt::CTRL | Qt::Key_Z),
        [&doc] { return doc.CanUndo(); }, [&doc] { doc.UndoStep(false); }});
    actions.Add({"EditRedo", "&Redo", QKeySequence(Qt::CTRL | Qt::Key_Y),
        [&doc] { return doc.CanRedo(); }, [&doc] { doc.UndoStep(true); }});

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
        doc.Run({flags == kAlignMagnet ? QStringLiteral("Magnet") : QStringLiteral("Align"),
            [&project, &tsuchi, flags] {
                return project.PointEditMode ? tsuchi.AlignPoints(project, flags)
                                             : tsuchi.AlignObjects(project, flags);
            },
            TPreviewUpdate::Meshes, chObject | chGrid});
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
        [&doc, &project, align] {
            if (doc.Tab() == kTabTsuchi)
                align(kAlignMagnet);
            else
                doc.Run({QStringLiteral("Magnet"), [&project] { return MagnetGrid(project); },
                    TPreviewUpdate::Meshes, chGrid});
        }});

    actions.Add({"ViewCentering", "Reset &Position", QKeySequence(), tsuchiTab, [&doc, &tsuchi] {
                     tsuchi.View.ResetPosition();
                     doc.RedrawView();
                 }});
    actions.Add({"ViewResetZoom", "R&eset Zoom", QKeySequence(), tsuchiTab, [&doc, &tsuchi] {
                     tsuchi.View.ResetZoom();
                     doc.RedrawView();
                 }});

    // Framing turns the preview's camera only: no undo step, nothing to save. With
    // nothing selected there is nothing to frame, so Frame Selected is disabled.
    actions.Add({"ViewFrameAll", "Frame &All", QKeySequence(Qt::Key_Home),
        [&project] { return project.Count() > 0; }, [&frm] { frm.Preview()->FrameAll(); }});
    actions.Add({"ViewFrameSelected", "Frame &Selected", QKeySequence(Qt::SHIFT | Qt::Key_Home),
        [&project] { return project.SelCount > 0; },
        [&frm, &project] {
            std::vector<int> selected;
            for (int k = 0; k < project.Count(); ++k)
                if (project[k].Selected)
                    selected.push_back(k);
            frm.Preview()->FrameForms(selected);
        }});

    actions.Add({"ActWindowPreview", "&Preview Window", QKeySequence(), {},
        [&frm] {
            Settings.PreViewVisible = !Settings.PreViewVisible;
            frm.ApplyPreviewVisibility();
        },
        false, true});
    actions.SetCheckRule("ActWindowPreview", [] { return Settings.PreViewVisible; });

    // Showing or hiding every object is a view matter, which no file holds: no
    // undo step of its own.
    actions.Add({"Pop2Visible", "&Visible", QKeySequence(), {},
        [&doc, &project] {
            doc.Run({QStringLiteral("Visible"),
                [&project] {
                    project.ReverseVisibility();
                    return true;
                },
                TPreviewUpdate::Selection, chObject | chSelection, TUndoKind::None, true});
        },
        true});
}
