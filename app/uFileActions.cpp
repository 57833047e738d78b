// The File menu: opening and saving projects, the COLLADA export, clearing and
// deleting objects, files from the command line or dropped, and the question
// before changes are discarded.
#include "app/uColladaDlg.h"
#include "app/uImportMeshDlg.h"
#include "app/uMainActions.h"
#include "app/uMainFrm.h"
#include "core/uScError.h"
#include "core/uScResult.h"
#include "core/uSettings.h"
#include "export/uScExport.h"
#include "preview/uPreviewScene.h"
#include "preview/uPreviewWidget.h"
#include "project/uScBakedObjects.h"
#include "project/uScObjects.h"
#include "project/uScProjectXml.h"
#include "project/uScTextProject.h"
#include "sculptfiles/uScFileIO.h"
#include "sculptfiles/uScFileName.h"
#include "sculptfiles/uScMeshBake.h"
#include "sculptfiles/uScMeshImport.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include <optional>
#include <vector>

namespace {

// The save dialog's filters, in the order whose index picks the extension.
enum TSaveFormat { sfText = 0, sfXml = 1, sfCollada = 2 };
// This order must match TSaveFormat, because SaveProject turns the chosen filter's index into the
// format and FLastProjectFilter indexes this list.
const QStringList kSaveFilters = {QStringLiteral("Text File for HALKO (*.txt)"),
    QStringLiteral("ORIVEN XML File (*.xml)"), QStringLiteral("Collada File (*.dae)")};
const QStringList kOpenFilters = {QStringLiteral("All file (*.txt *.xml)"),
    QStringLiteral("Text File for HALKO (*.txt)"), QStringLiteral("ORIVEN XML File (*.xml)")};

// Converts to UTF-8 for the std::string calls of the project and mesh readers and writers below.
std::string Utf8(const QString& s)
{
    return s.toUtf8().toStdString();
}

// Joins the words as a phrase: {"a", "b", "c"} gives "a, b and c", a single word comes back alone,
// and no words give an empty string.
QString JoinedWords(const std::vector<std::string>& words)
{
    QStringList list;
    for (const std::string& w : words)
        list << QString::fromStdString(w);
    if (list.size() < 2)
        return list.join(QString());
    const QString last = list.takeLast();
    return list.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

// One warning naming what a read left out or replaced, line by line.
void ShowReadWarnings(const std::string& intro, const std::vector<std::string>& lines)
{
    // An empty list shows nothing, so callers can pass their warnings without checking first.
    if (lines.empty())
        return;
    std::string text = intro;
    for (const std::string& line : lines)
        text += "\n" + line;
    Reporter().ShowWarnings(text);
}

// Replaces the project by the project file's (a text project or project XML). A
// text file that holds no project is refused and the project stays as it was; a
// project XML that breaks off keeps what was read (its reader has said why), but
// is not taken for the file's content. The preview frames what was opened. True
// when the file was opened whole.
bool LoadProjectFile(TScDocument& doc, TPreviewWidget& preview, const QString& file)
{
    // Only the extension decides the reader: ".txt" in any letter case is a text project, and
    // every other extension goes to the XML reader.
    const bool text = QFileInfo(file).suffix().toLower() == QLatin1String("txt");
    TScObjects& project = doc.Project();
    TScReadResult read;
    const bool ran = doc.Run({QString(),
        [&] {
            if (!text) {
                read = LoadXmlProject(project, Utf8(file), Settings.MaxObjects);
                return true;
            }
            read = LoadTextProject(project, Utf8(file), Settings.MaxObjects);
            // A failed text read becomes a TScError that carries the file name and the reader's
            // reason.
            if (!read.Read)
                throw TScError("The text project \"" + Utf8(QFileInfo(file).fileName()) +
                    "\" cannot be opened: " + read.Reason);
            return true;
        },
        TPreviewUpdate::Rebuild, chAll});
    // Framing follows any run that went through, including an XML read that broke off, so whatever
    // was read comes into view.
    if (ran)
        preview.FrameAfterUpdate();
    if (!ran || !read.Read)
        return false;
    // Only a whole read names the document after the file and shows the read's warnings.
    doc.SetOpened(file);
    ShowReadWarnings("The project was opened with these changes:", read.Warnings);
    return true;
}

} // namespace

void RegisterFileActions(TMainActions& actions, TMainFrm& frm)
{
    TScObjects& project = frm.Doc().Project();
    actions.Add({"FileOpenProject", "&Open Project ...", QKeySequence(), {},
        [&frm] { frm.OpenProject(); }});
    // Saving is offered only when there is at least one object, and deleting only when something
    // is selected.
    actions.Add({"FileSaveProject", "&Save Project ...", QKeySequence(),
        [&project] { return project.Count() > 0; }, [&frm] { frm.SaveProject(); }});
    actions.Add(
        {"FileClearProject", "&Clear Project", QKeySequence(), {}, [&frm] { frm.ClearProject(); }});
    actions.Add(
        {"FileImportMesh", "&Import Mesh ...", QKeySequence(), {}, [&frm] { frm.ImportMesh(); }});
    actions.Add({"FileDeleteObjects", "&Delete Objects", QKeySequence(),
        [&project] { return project.SelCount > 0; }, [&frm] { frm.DeleteObjects(); }});
    actions.SetCaptionRule("FileDeleteObjects", [&project] {
        // The caption follows the selection count: 0 or 1 selected gives the singular, and 2 or
        // more gives the plural.
        return project.SelCount < 2 ? QStringLiteral("&Delete Object")
                                    : QStringLiteral("&Delete Objects");
    });
    actions.Add({"FileExit", "E&xit", QKeySequence(), {}, [&frm] { frm.close(); }, true});
}

// A single project file replaces the project, and a single mesh file of another tool goes to
// ImportMesh. Everything else, including any list of two or more files, is added as sculpt objects
// in one run.
void TMainFrm::OpenFiles(const QStringList& files)
{
    TScObjects& project = FDoc.Project();
    if (files.isEmpty())
        return;
    if (files.size() == 1) {
        const QString& file = files.front();
        const QString ext = QFileInfo(file).suffix().toLower();
        const bool text = ext == QLatin1String("txt");
        // An XML file counts as a project only if IsXmlProject says so; otherwise it falls through
        // to the mesh and sculpt handling below.
        if (text || (ext == QLatin1String("xml") && IsXmlProject(Utf8(file)))) {
            // The recent list takes the file only when the user let the old project go and the
            // file opened whole.
            if (ConfirmDiscard() && LoadProjectFile(FDoc, *FPreview, file))
                NoteRecentProject(file);
            return;
        }
        // Mesh files of other tools are baked; the names the sculpt readers take
        // (an OBJ of the other sculpt tool, object XML) stay sculpt files.
        if (!IsSculptFileName(Utf8(file)) && IsMeshFileName(Utf8(file))) {
            ImportMesh(file);
            return;
        }
    }
    // A map that cannot be read is added as the stand-in shape; the user hears
    // which and why.
    std::vector<std::string> unread;
    // Measured before the run so that the preview frames the scene only when these are the first
    // objects.
    const bool wasEmpty = project.Count() == 0;
    const bool ran = FDoc.Run({QString(),
        [&] {
            for (const QString& file : files) {
                const QFileInfo info(file);
                // Each file gets a fresh result, so one failed read does not carry over into the
                // next file's outcome.
                TScReadResult read;
                project.AddObject(Utf8(info.completeBaseName()), Utf8(info.absoluteFilePath()),
                    nullptr, stAutoDetect, Settings.MaxObjects, &read);
                if (!read.Read)
                    unread.push_back(Utf8(info.fileName()) + ": " + read.Reason);
            }
            // Recomputed once after every file has been added, rather than once per file.
            project.RecomputeAll();
            return true;
        },
        TPreviewUpdate::Rebuild, chObjects | chSelection});
    if (ran && wasEmpty)
        FPreview->FrameAfterUpdate();
    // The list of unread files is shown only when the run went through.
    if (ran)
        ShowReadWarnings(
            "These files could not be read; the 32x32 primitive stands in for each:", unread);
}

void TMainFrm::OpenProject()
{
    // The question about unsaved changes comes before the file dialog, so answering Cancel never
    // opens the dialog.
    if (!ConfirmDiscard())
        return;
    QFileDialog dialog(this, QStringLiteral("Open Project"), FDoc.LastFolder);
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(kOpenFilters);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString file = dialog.selectedFiles().front();
    // The folder is remembered even when the file then fails to open.
    SetLastFolder(QFileInfo(file).absolutePath());
    const QString ext = QFileInfo(file).suffix().toLower();
    // A chosen file with any other extension is ignored without a message.
    if ((ext == QLatin1String("txt") || ext == QLatin1String("xml")) &&
        LoadProjectFile(FDoc, *FPreview, file))
        NoteRecentProject(file);
}

void TMainFrm::ImportMesh(const QString& file)
{
    // An empty file asks the user for one; a file passed in, as from OpenFiles, skips the dialog
    // and leaves the last folder unchanged.
    QString path = file;
    if (path.isEmpty()) {
        QFileDialog dialog(this, QStringLiteral("Import Mesh"), FDoc.LastFolder);
        dialog.setObjectName(QStringLiteral("ImportMeshDialog"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilters(
            {QStringLiteral("Mesh files (%1)").arg(QString::fromStdString(MeshFilePatterns())),
                QStringLiteral("All files (*)")});
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        path = dialog.selectedFiles().front();
        SetLastFolder(QFileInfo(path).absolutePath());
    }
    std::vector<TScMeshPart> parts;
    // The mesh is read before the options dialog, which is built from its parts, so an unreadable
    // file never opens that dialog.
    const TScReadResult read = ReadMeshFile(Utf8(path), parts);
    if (!read.Read) {
        Reporter().ShowMessage("The mesh file \"" + Utf8(QFileInfo(path).fileName()) +
            "\" cannot be read: " + read.Reason);
        return;
    }
    TImportMeshDlg dialog(parts, Utf8(QFileInfo(path).fileName()), this);
    const std::optional<TImportMeshChoice> choice = ExecuteImportMeshDlg(dialog);
    if (!choice)
        return;
    TScObjects& project = FDoc.Project();
    const std::string base = Utf8(QFileInfo(path).completeBaseName());
    std::vector<std::string> warnings = read.Warnings;
    const bool wasEmpty = project.Count() == 0;
    const bool ran = FDoc.Run({QStringLiteral("Import Mesh"),
        [&] {
            // With Merge, all parts are baked as one part under the file's base name; otherwise
            // each part is baked separately.
            const std::vector<TScMeshPart> bake =
                choice->Merge ? std::vector<TScMeshPart>{MergeMeshParts(parts, base)} : parts;
            bool any = false;
            for (const TScMeshPart& part : bake) {
                const TScBakeResult baked = BakeMeshPart(part, choice->Options);
                // A single baked part takes the file's base name, so a one-part "chair.obj" gives
                // the object "chair" with the texture "chair.tga".
                const std::string name = bake.size() == 1 ? base : part.Name;
                // The first part that AddBakedObject refuses stops the import, and the parts added
                // before it stay in the project.
                if (!AddBakedObject(project, name, name + ".tga", baked, Settings.MaxObjects))
                    break;
                any = true;
                if (!BakedSizeFits(baked.Size))
                    warnings.push_back(name + ": its size is out of the range an object " +
                        "may have and was clamped; a scale would keep its shape.");
            }
            // False when no part was added at all.
            return any;
        },
        TPreviewUpdate::Rebuild, chObjects | chSelection});
    if (ran && wasEmpty)
        FPreview->FrameAfterUpdate();
    // Shown whether or not the run went through, because the list starts with the reader's own
    // warnings.
    ShowReadWarnings("The mesh was imported with these changes:", warnings);
}

void TMainFrm::SetLastFolder(const QString& folder)
{
    FDoc.LastFolder = folder;
    // Kept on the document, where every file dialog here starts, and also handed to
    // WriteLastFolder.
    WriteLastFolder(folder.toStdString());
}

void TMainFrm::NoteRecentProject(const QString& file)
{
    // Stored as an absolute path, so opening it later from the menu does not depend on the current
    // folder.
    const QString path = QFileInfo(file).absoluteFilePath();
    WriteRecentProjects(
        WithRecentProject(ReadRecentProjects(), path.toStdString(), kRecentProjectCount));
}

void TMainFrm::BuildRecentMenu()
{
    auto* file = FMenuBar->findChild<QMenu*>(QStringLiteral("ActFile"));
    QAction* open = FActions->Action(QStringLiteral("FileOpenProject"));
    if (!file || !open)
        return;
    FRecentMenu = new QMenu(QStringLiteral("&Recent Projects"), file);
    FRecentMenu->setObjectName(QStringLiteral("FileRecentProjects"));
    const QList<QAction*> items = file->actions();
    const qsizetype at = items.indexOf(open);
    // The submenu goes right after Open Project; when Open Project is the last item, before is
    // null and the submenu is appended at the end.
    QAction* before = at >= 0 && at + 1 < items.size() ? items[at + 1] : nullptr;
    file->insertMenu(before, FRecentMenu);
    // Refilled each time it opens, so it shows the stored list and the files on disk as they are
    // at that moment.
    connect(FRecentMenu, &QMenu::aboutToShow, this, &TMainFrm::FillRecentMenu);
    // Also filled once now, so the menu has its items before it is first shown.
    FillRecentMenu();
}

void TMainFrm::FillRecentMenu()
{
    // Files that are gone leave the list when it is shown.
    std::vector<std::string> files = ReadRecentProjects();
    const std::size_t before = files.size();
    std::erase_if(
        files, [](const std::string& f) { return !QFileInfo(QString::fromStdString(f)).isFile(); });
    // The store is rewritten only when a file was dropped from the list.
    if (files.size() != before)
        WriteRecentProjects(files);
    FRecentMenu->clear();
    int number = 1;
    for (const std::string& f : files) {
        const QString path = QString::fromStdString(f);
        QAction* item = FRecentMenu->addAction(
            QStringLiteral("&%1 %2").arg(number++).arg(QFileInfo(path).fileName()));
        item->setToolTip(path);
        item->setStatusTip(path);
        item->setData(path);
        connect(item, &QAction::triggered, this, [this, path] {
            // Does nothing while the document is busy; otherwise it behaves like Open Project
            // without the file dialog.
            if (!FDoc.Busy() && ConfirmDiscard() && LoadProjectFile(FDoc, *FPreview, path))
                NoteRecentProject(path);
        });
    }
    FRecentMenu->addSeparator();
    QAction* clear = FRecentMenu->addAction(QStringLiteral("&Clear"));
    clear->setObjectName(QStringLiteral("FileRecentClear"));
    clear->setEnabled(!files.empty());
    // Clearing only empties the store; the menu shows the empty list the next time it is about to
    // show.
    connect(clear, &QAction::triggered, this, [] { WriteRecentProjects({}); });
    FRecentMenu->setEnabled(true);
}

bool TMainFrm::SaveProject(bool wholeOnly)
{
    TScObjects& project = FDoc.Project();
    // Computed once, because it decides whether the text format is offered below and, for a text
    // save, what is reported as left out.
    const std::vector<std::string> textLeavesOut = TextProjectLeavesOut(project);
    // The question before discarding offers only the formats that keep everything.
    QStringList filters = kSaveFilters;
    // ConfirmDiscard passes true: XML is always offered, text only if it leaves nothing out, and
    // COLLADA never.
    if (wholeOnly) {
        filters = QStringList{kSaveFilters[sfXml]};
        if (textLeavesOut.empty())
            filters.prepend(kSaveFilters[sfText]);
    }
    const QString file = FDoc.FileName();
    QFileDialog dialog(this, QStringLiteral("Save Project"),
        file.isEmpty() ? FDoc.LastFolder : QFileInfo(file).absolutePath());
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The renaming of the save decides about existing files, not the dialog.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilters(filters);
    const QString start = kSaveFilters[FLastProjectFilter];
    // The format used last is preselected while it is still offered; otherwise XML is, for example
    // after a text save when the project has since gained something text cannot hold.
    dialog.selectNameFilter(filters.contains(start) ? start : kSaveFilters[sfXml]);
    if (!file.isEmpty())
        dialog.selectFile(QFileInfo(file).completeBaseName());
    else if (!FLastBaseName.isEmpty())
        dialog.selectFile(FLastBaseName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QFileInfo chosen(dialog.selectedFiles().front());
    SetLastFolder(chosen.absolutePath());
    FLastBaseName = chosen.completeBaseName();
    // The extension comes from the chosen filter, whatever the typed name ends with.
    const int format =
        std::max(0, static_cast<int>(kSaveFilters.indexOf(dialog.selectedNameFilter())));
    // The typed name's own extension is dropped here: the completeBaseName of "a.b.txt" is "a.b".
    const std::string base =
        Utf8(chosen.absolutePath() + QLatin1Char('/') + chosen.completeBaseName());
    // ShowSaveWarnings below shows only the warnings collected during this save.
    ClearSaveWarnings();
    QString written;
    QString leftOut;
    if (format == sfText || format == sfXml) {
        FLastProjectFilter = format;
        // AutoRename picks the path that is actually written, using the overwrite setting for
        // files that already exist.
        const std::string path =
            AutoRename(base, format == sfText ? ".txt" : ".xml", Settings.FileOverWrite);
        // A text save that leaves nothing out gives an empty leftOut and so counts as a full save.
        if (format == sfText)
            leftOut = JoinedWords(textLeavesOut);
        // The save renames prims, which a failure must not leave half done.
        const bool ok = FDoc.Run({QString(),
            [&] {
                if (format == sfText)
                    RaiseIfFailed(
                        SaveTextProject(project, path, Settings.FileOverWrite, Settings.TgaSize));
                else
                    RaiseIfFailed(SaveXmlProject(project, path));
                return true;
            },
            TPreviewUpdate::None, chObject, TUndoKind::None, true});
        if (ok)
            written = QString::fromStdString(path);
    } else {
        // Created on the first COLLADA export and kept as a child of the window for later ones.
        if (!FColladaDlg)
            FColladaDlg = new TColladaDlg(this);
        const std::optional<TSettings> options = ExecuteColladaDlg(*FColladaDlg, Settings);
        if (!options)
            return false;
        // The confirmed options become the application settings before the export runs, so they
        // stay even if the export fails.
        Settings = *options;
        const bool ok = FDoc.Run({QString(),
            [&] {
                RaiseIfFailed(ExportCollada(project, base + ".dae", ColladaOptionsFrom(Settings)));
                return true;
            },
            TPreviewUpdate::None, chObject, TUndoKind::None, true});
        if (ok)
            written = QString::fromStdString(base + ".dae");
        // A COLLADA export never counts as saving the project.
        leftOut = QStringLiteral("the project itself (a COLLADA file holds meshes only)");
    }
    // Reached on every path after the run, whether it went through or not.
    ShowSaveWarnings();
    if (written.isEmpty())
        return false;
    // Only project files go into the recent list; a COLLADA file is not one the Open commands
    // read.
    if (format != sfCollada)
        NoteRecentProject(written);
    if (!leftOut.isEmpty()) {
        // Something was left out, so the document is only marked as exported, and returning false
        // makes a ConfirmDiscard that asked to save keep the project.
        FDoc.SetExported(QFileInfo(written).fileName(), leftOut);
        return false;
    }
    // Only here is the save full, and true lets ConfirmDiscard go on with discarding.
    FDoc.SetSaved(written);
    return true;
}

void TMainFrm::ClearProject()
{
    if (!ConfirmDiscard())
        return;
    TScObjects& project = FDoc.Project();
    // SetCleared follows only a run that went through.
    if (FDoc.Run({QStringLiteral("Clear Project"),
            [&project] {
                project.ClearObjects();
                return true;
            },
            TPreviewUpdate::Rebuild, chAll}))
        FDoc.SetCleared();
}

void TMainFrm::DeleteObjects()
{
    TScObjects& project = FDoc.Project();
    FDoc.Run({QStringLiteral("Delete"),
        [&project] {
            bool any = false;
            // Deleting from the end keeps the indices of objects not yet visited valid: with
            // objects 0 and 2 selected, 2 goes first and 0 still means the same object.
            for (int i = project.Count() - 1; i >= 0; --i)
                if (project[i].Selected) {
                    project.DeleteObject(i);
                    any = true;
                }
            // False when nothing was selected, so nothing was deleted.
            return any;
        },
        TPreviewUpdate::Rebuild, chObjects | chSelection});
}

bool TMainFrm::ConfirmDiscard()
{
    // Nothing is asked when the project is unchanged or has no objects.
    if (!FDoc.Modified() || FDoc.Project().Count() == 0)
        return true;
    QString text = QStringLiteral("The project has changes that are not saved. Save them?");
    if (!FDoc.ExportNote().isEmpty())
        text += QStringLiteral("\n\n") + FDoc.ExportNote();
    QMessageBox box(QMessageBox::Question, QStringLiteral("ORIVEN"), text,
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("UnsavedChanges"));
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
    case QMessageBox::Save:
        // The answer is whether the save went through, so a cancelled save dialog or a failed
        // write keeps the project.
        return SaveProject(true);
    case QMessageBox::Discard:
        return true;
    default:
        // Cancel and closing the box both keep the project.
        return false;
    }
}
