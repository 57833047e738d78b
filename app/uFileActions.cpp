// The File menu: opening and saving projects, the COLLADA export, clearing and
// deleting objects, files from the command line or dropped, and the question
// before changes are discarded.
#include "app/uMainActions.h"
#include "app/uMainFrm.h"
#include "core/uScError.h"
#include "core/uScResult.h"
#include "core/uSettings.h"
#include "export/uScExport.h"
#include "preview/uPreviewScene.h"
#include "project/uScObjects.h"
#include "project/uScProjectXml.h"
#include "project/uScTextProject.h"
#include "sculptfiles/uScFileName.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include <exception>

namespace {

// The save dialog's filters, in the order whose index picks the extension.
const QStringList kSaveFilters = {QStringLiteral("Text File for HALKO (*.txt)"),
    QStringLiteral("ORIVEN XML File (*.xml)"), QStringLiteral("Collada File (*.dae)")};
const QStringList kOpenFilters = {QStringLiteral("All file (*.txt *.xml)"),
    QStringLiteral("Text File for HALKO (*.txt)"), QStringLiteral("ORIVEN XML File (*.xml)")};

std::string Utf8(const QString& s)
{
    return s.toUtf8().toStdString();
}

// Runs a file operation; its error reaches the user as a message box and the
// project keeps what was done up to it. False after an error.
template <class TOp>
bool Guarded(TOp&& op)
{
    try {
        op();
        return true;
    } catch (const std::exception& e) {
        Reporter().ShowMessage(e.what());
        return false;
    }
}

} // namespace

void RegisterFileActions(TMainActions& actions, TMainFrm& frm)
{
    TScObjects& project = frm.Doc().Project();
    actions.Add({"FileOpenProject", "&Open Project ...", QKeySequence(), {},
        [&frm] { frm.OpenProject(); }});
    actions.Add({"FileSaveProject", "&Save Project ...", QKeySequence(),
        [&project] { return project.Count() > 0; }, [&frm] { frm.SaveProject(); }});
    actions.Add(
        {"FileClearProject", "&Clear Project", QKeySequence(), {}, [&frm] { frm.ClearProject(); }});
    actions.Add({"FileDeleteObjects", "&Delete Objects", QKeySequence(),
        [&project] { return project.SelCount > 0; }, [&frm] { frm.DeleteObjects(); }});
    actions.SetCaptionRule("FileDeleteObjects", [&project] {
        return project.SelCount < 2 ? QStringLiteral("&Delete Object")
                                    : QStringLiteral("&Delete Objects");
    });
    actions.Add({"FileExit", "E&xit", QKeySequence(), {}, [&frm] { frm.close(); }, true});
}

void TMainFrm::OpenFiles(const QStringList& files)
{
    TScObjects& project = FDoc.Project();
    if (files.isEmpty())
        return;
    if (files.size() == 1) {
        const QString& file = files.front();
        const QString ext = QFileInfo(file).suffix().toLower();
        const bool text = ext == QLatin1String("txt");
        if (text || (ext == QLatin1String("xml") && IsXmlProject(Utf8(file)))) {
            if (!ConfirmDiscard())
                return;
            const bool ok = Guarded([&] {
                if (text)
                    LoadTextProject(project, Utf8(file), Settings.MaxObjects);
                else
                    LoadXmlProject(project, Utf8(file), Settings.MaxObjects);
            });
            FDoc.RefreshAll();
            if (ok) {
                SetProjectFile(file);
                SetModified(false);
            }
            return;
        }
    }
    Guarded([&] {
        for (const QString& file : files) {
            const QFileInfo info(file);
            project.AddObject(Utf8(info.completeBaseName()), Utf8(info.absoluteFilePath()), nullptr,
                stAutoDetect, Settings.MaxObjects);
        }
    });
    project.RecomputeAll();
    FDoc.RefreshAll();
}

void TMainFrm::OpenProject()
{
    if (!ConfirmDiscard())
        return;
    QFileDialog dialog(this, QStringLiteral("Open Project"), FLastDir);
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(kOpenFilters);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString file = dialog.selectedFiles().front();
    FLastDir = QFileInfo(file).absolutePath();
    const QString ext = QFileInfo(file).suffix().toLower();
    TScObjects& project = FDoc.Project();
    bool ok = false;
    if (ext == QLatin1String("txt"))
        ok = Guarded([&] { LoadTextProject(project, Utf8(file), Settings.MaxObjects); });
    else if (ext == QLatin1String("xml"))
        ok = Guarded([&] { LoadXmlProject(project, Utf8(file), Settings.MaxObjects); });
    FDoc.RefreshAll();
    if (ok) {
        SetProjectFile(file);
        SetModified(false);
    }
}

bool TMainFrm::SaveProject()
{
    TScObjects& project = FDoc.Project();
    QFileDialog dialog(this, QStringLiteral("Save Project"),
        FProjectFile.isEmpty() ? FLastDir : QFileInfo(FProjectFile).absolutePath());
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The renaming of the save decides about existing files, not the dialog.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilters(kSaveFilters);
    dialog.selectNameFilter(kSaveFilters[FLastSaveFilter]);
    if (!FProjectFile.isEmpty())
        dialog.selectFile(QFileInfo(FProjectFile).completeBaseName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QFileInfo chosen(dialog.selectedFiles().front());
    FLastDir = chosen.absolutePath();
    // The extension comes from the chosen filter, whatever the typed name ends with.
    const int filter =
        std::max(0, static_cast<int>(kSaveFilters.indexOf(dialog.selectedNameFilter())));
    FLastSaveFilter = filter;
    const std::string base =
        Utf8(chosen.absolutePath() + QLatin1Char('/') + chosen.completeBaseName());
    ClearSaveWarnings();
    bool ok = false;
    QString written;
    if (filter == 0 || filter == 1) {
        const std::string file =
            AutoRename(base, filter == 0 ? ".txt" : ".xml", Settings.FileOverWrite);
        ok = Guarded([&] {
            if (filter == 0)
                RaiseIfFailed(
                    SaveTextProject(project, file, Settings.FileOverWrite, Settings.TgaSize));
            else
                RaiseIfFailed(SaveXmlProject(project, file));
        });
        written = QString::fromStdString(file);
    } else if (!AskColladaOptions || AskColladaOptions(this)) {
        ok = Guarded([&] {
            RaiseIfFailed(ExportCollada(project, base + ".dae", ColladaOptionsFrom(Settings)));
        });
    }
    FDoc.RefreshLayerList();
    ShowSaveWarnings();
    FDoc.NotifyState();
    if (ok && !written.isEmpty()) {
        SetProjectFile(written);
        SetModified(false);
    }
    return ok;
}

void TMainFrm::ClearProject()
{
    if (!ConfirmDiscard())
        return;
    FDoc.Project().ClearObjects();
    FDoc.RefreshAll();
    SetProjectFile(QString());
    SetModified(false);
}

void TMainFrm::DeleteObjects()
{
    TScObjects& project = FDoc.Project();
    for (int i = project.Count() - 1; i >= 0; --i)
        if (project[i].Selected)
            project.DeleteObject(i);
    FDoc.RefreshAll();
}

bool TMainFrm::ConfirmDiscard()
{
    if (!FModified || FDoc.Project().Count() == 0)
        return true;
    QMessageBox box(QMessageBox::Question, QStringLiteral("ORIVEN"),
        QStringLiteral("The project has changes that are not saved. Save them?"),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("UnsavedChanges"));
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
    case QMessageBox::Save:
        return SaveProject();
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}
