// The editor's main window: the preview pane, the centre pane with the menu bar,
// the "TSUCHI" / "Bitmap" tabs and the 2D image, the side panel, the status bar.
// It wires the panels and views to the document, routes keys and the wheel, runs
// start-up and shutdown, and holds the file commands; the commands themselves go
// through TScDocument::Run.
#pragma once

#include "app/uAppReporter.h"
#include "app/uScDocument.h"

#include <QMainWindow>
#include <QStringList>

#include <functional>

class QMenuBar;
class QSplitter;
class QTabBar;
class TCentreView;
class TMainActions;
class TPreviewWidget;
class TSidePanel;
class TDropDst;

class TMainFrm final : public QMainWindow {
    Q_OBJECT
public:
    // files: the command line's arguments; those naming existing files are opened
    // when the window is first shown. Loads the settings (the settings file must be
    // chosen before); MainProject and the prim cache must exist.
    explicit TMainFrm(const QStringList& files = {}, QWidget* parent = nullptr);
    ~TMainFrm() override;

    TScDocument& Doc() { return FDoc; }
    TMainActions& Actions() { return *FActions; }
    TCentreView* Centre() const { return FCentre; }
    TPreviewWidget* Preview() const { return FPreview; }
    // The side panel, or nullptr in a build without it.
    TSidePanel* SidePanel() const { return FSide; }
    QWidget* PreviewPane() const { return FPanel2; }
    QWidget* TabControl() const { return FTabControl; }
    QTabBar* Tabs() const { return FTabs; }
    QMenuBar* MainMenu() const { return FMenuBar; }
    QSplitter* Splitter1() const { return FSplitter1; }
    QSplitter* Splitter2() const { return FSplitter2; }

    // The Collada option dialog, asked before an export; false cancels. The dialogs
    // module sets it; without it the export uses the stored settings.
    std::function<bool(QWidget* parent)> AskColladaOptions;
    // "Magnet" in the Bitmap tab (MagnetGrid); set by the Bitmap tool's module.
    std::function<void()> MagnetBitmap;

    // OpenFiles: one HALKO text project or one project XML is opened; otherwise
    // every file is added as an object.
    void OpenFiles(const QStringList& files);
    // The file commands (uFileActions.cpp). SaveProject returns false when the user
    // cancelled or the save failed.
    void OpenProject();
    bool SaveProject();
    void ClearProject();
    void DeleteObjects();
    // The unsaved-changes question: true when the caller may go on (saved,
    // discarded, or nothing to lose).
    bool ConfirmDiscard();
    // Changes since the last open or save of a project.
    bool Modified() const { return FModified; }
    void SetProjectFile(const QString& file);
    const QString& ProjectFile() const { return FProjectFile; }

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
    void SetModified(bool modified);

    TScDocument FDoc;
    TAppReporter FReporter;
    TMainActions* FActions = nullptr;
    QStringList FStartFiles;
    QString FProjectFile;
    // Where the file dialogs start, and the save filter chosen last.
    QString FLastDir;
    int FLastSaveFilter = 0;
    bool FModified = false;
    bool FClosing = false;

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
