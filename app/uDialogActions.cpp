#include "app/uDialogActions.h"

#include "app/uAboutDlg.h"
#include "app/uAddDlg.h"
#include "app/uCentreView.h"
#include "app/uColladaDlg.h"
#include "app/uMainActions.h"
#include "app/uMainFrm.h"
#include "app/uScObjPrmDlg.h"
#include "app/uSetupDlg.h"
#include "core/uScError.h"
#include "core/uScReport.h"
#include "preview/uPreviewScene.h"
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
    auto* colladaDlg = new TColladaDlg(&frm);

    actions.Add({"FileAddObject", "&Add Object", QKeySequence(), {}, [&doc, &project, addDlg] {
                     const std::optional<TAddChoice> choice = ExecuteAddDlg(*addDlg);
                     if (!choice)
                         return;
                     Reported([&] { AddChosenObjects(project, *choice); });
                     doc.RefreshAll();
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
                ApplyObjectProperty(*active, *values);
                Reported([&] { active->UpdateTextureImage(); });
                doc.RefreshLayerList();
                doc.RequestPreview(TPreviewUpdate::Textures);
                doc.MarkEdited();
            },
            true});

    frm.AskColladaOptions = [colladaDlg](QWidget*) {
        const std::optional<TSettings> chosen = ExecuteColladaDlg(*colladaDlg, Settings);
        if (!chosen)
            return false;
        Settings = *chosen;
        return true;
    };
}
