// The editor's main window: the preview pane, the centre pane with the menu bar,
// the "TSUCHI" / "Bitmap" tabs and the 2D image, the side panel, the status bar.
// It owns the document, passes what the user did in the panels to it, routes
// keys and the wheel, runs start-up and shutdown, and holds the file commands;
// every change goes through TScDocument::Run.
#pragma once

#include "app/uAppReporter.h"
#include "app/uScDocument.h"

#include <QMainWindow>
#include <QStringList>

#include <deque>

class QMenu;
class QMenuBar;
class QSplitter;
class QTabBar;
class TCentreView;
class TColladaDlg;
class TMainActions;
class TPreviewWidget;
class TSidePanel;
class TDropDst;

class TMainFrm final : public QMainWindow {
    Q_OBJECT
public:
    // files: the command line's arguments; those naming existing files are opened
    // when the window is first shown. Loads the settings (the settings file must be
    // chosen before).
    explicit TMainFrm(const QStringList& files = {}, QWidget* parent = nullptr);
    ~TMainFrm() override;

    TScDocument& Doc() { return FDoc; }
    TMainActions& Actions() { return *FActions; }
    TCentreView* Centre() const { return FCentre; }
    TPreviewWidget* Preview() const { return FPreview; }
    TSidePanel* SidePanel() const { return FSide; }
    QWidget* PreviewPane() const { return FPanel2; }
    QWidget* TabControl() const { return FTabControl; }
    QTabBar* Tabs() const { return FTabs; }
    QMenuBar* MainMenu() const { return FMenuBar; }
    QSplitter* Splitter1() const { return FSplitter1; }
    QSplitter* Splitter2() const { return FSplitter2; }

    // OpenFiles: one HALKO text project or one project XML is opened; otherwise
    // every file is added as an object.
    void OpenFiles(const QStringList& files);
    // The file commands (uFileActions.cpp). SaveProject: the save dialog with every
    // format, or with wholeOnly the project formats that hold the whole project;
    // true when a project file holding the whole project was written.
    void OpenProject();
    // File > Import Mesh: the mesh file (asked for when file is empty) read, the
    // bake options asked, and its meshes added as objects in one undo step.
    void ImportMesh(const QString& file = {});
    bool SaveProject(bool wholeOnly = false);
    void ClearProject();
    void DeleteObjects();
    // The unsaved-changes question: true when the caller may go on (saved,
    // discarded, or nothing to lose).
    bool ConfirmDiscard();
    // File > Recent Projects: the last project files opened or saved.
    QMenu* RecentMenu() const { return FRecentMenu; }

    // The window's operations of the panes.
    void ApplyPreviewVisibility();
    void ApplyToolWidth();
    void ApplyTabPanels(int tab);
    void ApplySpinIncrements();
    // True when the pointer is left of the side panel (keys act only then).
    bool PointerLeftOfSidePanel() const;
    // True when the pointer is left of Splitter1 (the wheel zooms the preview).
    bool PointerLeftOfSplitter1() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildLayout();
    void WirePanels();
    void FirstShowWork();
    void UpdateTitle();
    void AfterRedraw();
    void ReplayKeys();
    void BuildRecentMenu();
    void FillRecentMenu();
    void NoteRecentProject(const QString& file);
    void SetLastFolder(const QString& folder);

    TScDocument FDoc;
    TAppReporter FReporter;
    TMainActions* FActions = nullptr;
    TColladaDlg* FColladaDlg = nullptr;
    QMenu* FRecentMenu = nullptr;
    QStringList FStartFiles;
    // The project format chosen last for a save (an index of the save filters);
    // exports do not change it.
    int FLastProjectFilter = 1;
    // The name last given in the save dialog, offered again while the project has
    // no file (after an export, say).
    QString FLastBaseName;
    bool FClosing = false;
    bool FFirstShow = true;
    // Keys released while the window was busy, acted on when it is not.
    struct TQueuedKey {
        int Key;
        Qt::KeyboardModifiers Modifiers;
    };
    std::deque<TQueuedKey> FQueuedKeys;

    QSplitter* FSplitter1 = nullptr; // preview | the rest
    QSplitter* FSplitter2 = nullptr; // centre | side panel
    QWidget* FPanel2 = nullptr;
    TPreviewWidget* FPreview = nullptr;
    QWidget* FPanel1 = nullptr;
    QMenuBar* FMenuBar = nullptr;
    QWidget* FTabControl = nullptr;
    QTabBar* FTabs = nullptr;
    TCentreView* FCentre = nullptr;
    TSidePanel* FSide = nullptr;
    QWidget* FSideHolder = nullptr;
    TDropDst* FDrop = nullptr;
};
