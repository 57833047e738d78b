#include "app/uDialogActions.h"

#include "app/uAboutDlg.h"
#include "app/uAddDlg.h"
#include "app/uCentreView.h"
#include "app/uMainActions.h"
#include "app/uMainFrm.h"
#include "app/uScObjPrmDlg.h"
#include "app/uSetupDlg.h"
#include "core/uScError.h"
#include "core/uScReport.h"
#include "preview/uPreviewScene.h"
#include "preview/uPreviewWidget.h"
#include "project/uScObjects.h"

namespace {

// Runs step, showing a failure of the model like any failed command.
template <class TStep>
void Reported(TStep&& step)
{
    try {
        step();
    } catch (const TScError& e) {
        Reporter().ShowMessage(e.what());
    }
}

} // namespace

void ApplySetup(TMainFrm& frm, const TSettings& chosen)
{
    Settings = chosen;
    // Saving clamps first, so a store that cannot be written still leaves clamped values.
    Reported([&] { SaveSettings(frm.isMaximized()); });
    frm.Centre()->ApplyScrollBarMode();
    frm.ApplySpinIncrements();
    // The width chosen is the pane's from now on.
    frm.ApplyPreviewVisibility();
}

void RegisterDialogActions(TMainActions& actions, TMainFrm& frm)
{
    TScDocument& doc = frm.Doc();
    TScObjects& project = doc.Project();
    // Created once with the window (children of it), so each keeps its last state.
    auto* addDlg = new TAddDlg(&frm);
    auto* objPrmDlg = new TScObjPrmDlg(&frm);
    auto* aboutDlg = new TAboutDlg(&frm);
    auto* setupDlg = new TSetupDlg(&frm);

    actions.Add(
        {"FileAddObject", "&Add Object", QKeySequence(), {}, [&frm, &doc, &project, addDlg] {
             const std::optional<TAddChoice> choice = ExecuteAddDlg(*addDlg);
             if (!choice)
                 return;
             const bool wasEmpty = project.Count() == 0;
             const bool ran = doc.Run({QStringLiteral("Add Object"),
                 [&project, &choice] {
                     AddChosenObjects(project, *choice);
                     return true;
                 },
                 TPreviewUpdate::Rebuild, chObjects | chSelection});
             if (ran && wasEmpty)
                 frm.Preview()->FrameAfterUpdate();
         }});
    actions.Add(
        {"FileSetup", "Se&tup ...", QKeySequence(), {}, [&frm, setupDlg] {
             if (const std::optional<TSettings> chosen = ExecuteSetupDlg(*setupDlg, Settings))
                 ApplySetup(frm, *chosen);
         }});
    actions.Add(
        {"HelpAbout", "&About...", QKeySequence(), {}, [aboutDlg] { aboutDlg->exec(); }, true});
    actions.Add(
        {"Pop2Property", "&Property", QKeySequence(), [&project] { return project.SelCount == 1; },
            [&doc, &project, objPrmDlg] {
                TScObject* active = project.Active;
                if (!active)
                    return;
                const std::optional<TObjectProperty> values = ExecuteObjPrmDlg(*objPrmDlg, *active);
                // The dialog is modal but the idle pass may have run meanwhile.
                if (!values || project.IndexOf(active) < 0)
                    return;
                // The properties are kept in a project file, but make no undo step.
                doc.Run({QStringLiteral("Property"),
                    [active, &values] {
                        ApplyObjectProperty(*active, *values);
                        active->UpdateTextureImage();
                        return true;
                    },
                    TPreviewUpdate::Textures, chObject, TUndoKind::Edit, true});
            },
            true});
}
