/*
 * Builds the main window from a splitter of the preview pane, the centre view with its menu bar
 * and tab strip, and the side panel; it then registers the actions, builds the menus and wires the
 * panels' signals to document commands. Edits from the panels go through FDoc.Run with an
 * operation lambda, a preview update kind, change flags and an undo kind, so the window holds
 * little editing state itself. An application-wide event filter routes key releases and wheel
 * turns to the centre view by pointer position. It queues key releases while the document is busy
 * and replays them once BusyChanged reports idle. Work that needs the window on screen (preview
 * visibility, tool width, opening the start files) waits for the first show.
 */
#include "app/uMainFrm.h"

#include "app/controls/DROPDST.h"
#include "app/uCentreView.h"
#include "app/uLayerPanel.h"
#include "app/uMainActions.h"
#include "app/uObjectInfoPanel.h"
#include "app/uSidePanel.h"
#include "app/uTsuchiDirPanel.h"
#include "app/uWorldLodBar.h"
#include "core/uMemory.h"
#include "core/uScError.h"
#include "core/uSettings.h"
#include "preview/uPreviewWidget.h"
#include "project/uScObjects.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// Window sizes: the client size at start, and the least size the resize rule keeps.
constexpr int kStartWidth = 995;
constexpr int kStartHeight = 606;
constexpr int kMinWidth = 1024;
constexpr int kMinHeight = 710;
// The preview pane hidden is a strip that shows it again when clicked.
constexpr int kHiddenPaneWidth = 6;
// The splitter handle is 3 pixels wide while the preview shows and 1 pixel while it is hidden.
constexpr int kSplitterWidth = 3;
constexpr int kHiddenSplitterWidth = 1;

// Only widgets of this window count; events for non-widget objects or for widgets of other
// top-level windows, dialogs included, are left to Qt.
bool BelongsTo(QObject* object, const QWidget* window)
{
    auto* widget = qobject_cast<QWidget*>(object);
    return widget && widget->window() == window;
}

} // namespace

TMainFrm::TMainFrm(const QStringList& files, QWidget* parent)
    : QMainWindow(parent), FReporter(this), FStartFiles(files)
{
    setObjectName(QStringLiteral("MainFrm"));
    // The reporter is installed before the settings load, so anything reported from then on goes
    // through it; the destructor removes it only while it is still the current one.
    SetReporter(&FReporter);
    LoadSettings();
    SelectSide(Settings.TsuchiMode);

    BuildLayout();
    // The actions need the menu bar made by BuildLayout, and BuildMainMenu needs every module
    // registered, so these steps keep this order.
    FActions = new TMainActions(FDoc, this);
    RegisterActionModules(*FActions, *this);
    FActions->BuildMainMenu(FMenuBar);
    BuildRecentMenu();
    FDoc.LastFolder = QString::fromStdString(ReadLastFolder());
    FCentre->SetViewMenu(FActions->BuildPopup(TPopup::View, FCentre));
    FCentre->SetScrollBarMenu(FActions->BuildPopup(TPopup::ScrollBars, FCentre));
    // WirePanels comes after the actions exist, because it builds the layer popup from them.
    WirePanels();

    connect(&FDoc, &TScDocument::ViewRedrawRequested, this, &TMainFrm::AfterRedraw);
    connect(&FDoc, &TScDocument::Changed, this, &TMainFrm::UpdateTitle);
    connect(&FDoc, &TScDocument::BusyChanged, this, [this](bool busy) {
        FPreview->SetBusy(busy);
        // Replay is posted to the event loop rather than run inside the BusyChanged signal.
        if (!busy && !FQueuedKeys.empty())
            QTimer::singleShot(0, this, &TMainFrm::ReplayKeys);
    });
    connect(&FDoc, &TScDocument::TabChanged, this, &TMainFrm::ApplyTabPanels);
    // Each preview request is followed at once by processing it against the current project.
    FDoc.ProcessPreview = [this](TPreviewUpdate kind) {
        FPreview->RequestPreviewUpdate(kind);
        FPreview->ProcessPreviewUpdate(FDoc.Project());
    };
    // Keys reach the window before its controls, and the wheel is routed by where
    // the pointer is, whichever child is under it.
    qApp->installEventFilter(this);

    // The start size is below the minimum set in BuildLayout, so Qt clamps it: 995 x 606 becomes
    // 1024 x 710.
    resize(kStartWidth, kStartHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    if (Settings.MaximizedWindow)
        setWindowState(windowState() | Qt::WindowMaximized);
    FCentre->ApplyScrollBarMode();
    ApplySpinIncrements();
    FSide->TsuchiDir()->SetEditLevel(Settings.EditLevel);
    UpdateTitle();
}

TMainFrm::~TMainFrm()
{
    qApp->removeEventFilter(this);
    if (&Reporter() == &FReporter)
        SetReporter(nullptr);
}

void TMainFrm::BuildLayout()
{
    setMinimumSize(kMinWidth, kMinHeight);
    FSplitter1 = new QSplitter(Qt::Horizontal, this);
    FSplitter1->setObjectName(QStringLiteral("Splitter1"));
    FSplitter1->setHandleWidth(kSplitterWidth);
    // No pane may collapse to zero width; the hidden preview keeps a 6-pixel strip through its
    // minimum width instead.
    FSplitter1->setChildrenCollapsible(false);

    FPanel2 = new QWidget(FSplitter1);
    FPanel2->setObjectName(QStringLiteral("Panel2"));
    FPanel2->setMinimumWidth(kHiddenPaneWidth);
    // The filter on Panel2 turns a click on the strip into a show/hide toggle (see eventFilter).
    FPanel2->installEventFilter(this);
    auto* previewLayout = new QVBoxLayout(FPanel2);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    FPreview = new TPreviewWidget(FPanel2);
    FPreview->setObjectName(QStringLiteral("GLSceneViewer1"));
    previewLayout->addWidget(FPreview);
    previewLayout->addWidget(new TWorldLodBar(FDoc, FPreview->Scene(), FPanel2));

    FSplitter2 = new QSplitter(Qt::Horizontal, FSplitter1);
    FSplitter2->setObjectName(QStringLiteral("Splitter2"));
    FSplitter2->setHandleWidth(kSplitterWidth);
    FSplitter2->setChildrenCollapsible(false);

    FPanel1 = new QWidget(FSplitter2);
    FPanel1->setObjectName(QStringLiteral("Panel1"));
    // StrongFocus lets Panel1 take the key focus whenever the view should receive keys.
    FPanel1->setFocusPolicy(Qt::StrongFocus);
    auto* centreLayout = new QVBoxLayout(FPanel1);
    centreLayout->setContentsMargins(0, 0, 0, 0);
    centreLayout->setSpacing(0);
    FMenuBar = new QMenuBar(FPanel1);
    FMenuBar->setObjectName(QStringLiteral("ActionMainMenuBar1"));
    FMenuBar->setNativeMenuBar(false);
    centreLayout->addWidget(FMenuBar);
    FTabControl = new QWidget(FPanel1);
    FTabControl->setObjectName(QStringLiteral("TabControl1"));
    auto* tabLayout = new QVBoxLayout(FTabControl);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    tabLayout->setSpacing(0);
    FTabs = new QTabBar(FTabControl);
    FTabs->setObjectName(QStringLiteral("Tabs"));
    FTabs->addTab(QStringLiteral("TSUCHI"));
    FTabs->addTab(QStringLiteral("Bitmap"));
    FTabs->setFocusPolicy(Qt::NoFocus);
    FTabs->setExpanding(false);
    tabLayout->addWidget(FTabs);
    FCentre = new TCentreView(FDoc, FTabControl);
    tabLayout->addWidget(FCentre, 1);
    centreLayout->addWidget(FTabControl, 1);
    connect(FTabs, &QTabBar::currentChanged, this, [this](int tab) {
        // The tab strip cannot be vetoed; while busy the change waits for no one.
        FDoc.SetTab(tab);
    });

    FSide = new TSidePanel(FDoc, FSplitter2);
    FSide->setObjectName(QStringLiteral("Panel3"));
    FSideHolder = FSide;
    FCentre->SetBitmapTool(FSide->BitmapTool());
    // On a window resize the centre view takes the whole width change, while the preview and the
    // side panel keep their widths.
    FSplitter1->setStretchFactor(0, 0);
    FSplitter1->setStretchFactor(1, 1);
    FSplitter2->setStretchFactor(0, 1);
    FSplitter2->setStretchFactor(1, 0);
    connect(FSplitter1, &QSplitter::splitterMoved, this, [this](int pos) {
        // The width is stored only while the preview shows, so the 6-pixel strip never becomes the
        // remembered width.
        if (Settings.PreViewVisible)
            Settings.PreViewWidth = pos;
    });
    connect(FSplitter2, &QSplitter::splitterMoved, this, [this] {
        Settings.ToolWidth = FSideHolder->width();
        // The layer list's height is reapplied after the side panel's width changes.
        FSide->ApplyLayerHeight();
    });
    setCentralWidget(FSplitter1);

    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(status);

    FDrop = new TDropDst(FTabControl);
    FDrop->setParent(this);
    connect(FDrop, &TDropDst::FileDrop, this, [this](const QStringList& files) {
        // Files dropped while the document is busy are ignored.
        if (!FDoc.Busy())
            OpenFiles(files);
    });
}

void TMainFrm::AfterRedraw()
{
    FCentre->Redraw();
    // After a redraw, focus moves back to Panel1 when the pointer is left of the side panel, so
    // keys reach the view; a focused control in the side panel keeps its focus.
    if (isVisible() && PointerLeftOfSidePanel() && !FPanel1->hasFocus())
        FPanel1->setFocus(Qt::OtherFocusReason);
}

void TMainFrm::ApplyPreviewVisibility()
{
    QList<int> sizes = FSplitter1->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    QSplitterHandle* handle = FSplitter1->handle(1);
    if (Settings.PreViewVisible) {
        FSplitter1->setHandleWidth(kSplitterWidth);
        handle->setEnabled(true);
        FPreview->Resume(FDoc.Project());
        FPreview->show();
        // For example, a total of 1000 with a PreViewWidth of 300 gives {300, 700}; std::max keeps
        // the second pane at least 1 pixel wide.
        sizes = {Settings.PreViewWidth, std::max(total - Settings.PreViewWidth, 1)};
    } else {
        // The width is saved only while the preview shows and is wider than the strip, so hiding
        // it twice keeps the last real width.
        if (FPreview->isVisible() && FPanel2->width() > kHiddenPaneWidth)
            Settings.PreViewWidth = FPanel2->width();
        FSplitter1->setHandleWidth(kHiddenSplitterWidth);
        handle->setEnabled(false);
        FPreview->hide();
        // The preview is suspended before the memory is returned, and it is resumed with the
        // project before it is shown again.
        FPreview->Suspend();
        ReturnFreeMemory();
        sizes = {kHiddenPaneWidth, std::max(total - kHiddenPaneWidth, 1)};
    }
    FSplitter1->setSizes(sizes);
    FDoc.RedrawView();
}

void TMainFrm::ApplyToolWidth()
{
    const QList<int> sizes = FSplitter2->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    // For example, a total of 1200 with a ToolWidth of 250 gives {950, 250}.
    FSplitter2->setSizes({std::max(total - Settings.ToolWidth, 1), Settings.ToolWidth});
    ApplyTabPanels(FDoc.Tab());
    FSide->ApplyLayerHeight();
}

void TMainFrm::ApplyTabPanels(int tab)
{
    FSide->ApplyTabPanels(tab);
}

void TMainFrm::ApplySpinIncrements()
{
    FSide->ObjectInfo()->ApplySpinIncrements(Settings.GridWidth, Settings.GridRadian);
}

bool TMainFrm::PointerLeftOfSidePanel() const
{
    const QPoint p = mapFromGlobal(QCursor::pos());
    return p.x() < FSideHolder->mapTo(this, QPoint(0, 0)).x();
}

bool TMainFrm::PointerLeftOfSplitter1() const
{
    const QPoint p = mapFromGlobal(QCursor::pos());
    // The preview area ends one handle width before Splitter2 starts; with Splitter2 at x = 400
    // and a 3-pixel handle, the limit is 397.
    return p.x() < FSplitter2->mapTo(this, QPoint(0, 0)).x() - FSplitter1->handleWidth();
}

void TMainFrm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (FFirstShow)
        FirstShowWork();
}

void TMainFrm::FirstShowWork()
{
    // The flag is cleared first, so a later show never repeats this work.
    FFirstShow = false;
    FSide->TsuchiDir()->SetSurfaceOnly(Settings.TsuchiSurface);
    ApplyPreviewVisibility();
    ApplyToolWidth();
    FSide->TsuchiDir()->SetSide(Settings.TsuchiMode);
    FPreview->RebuildPreview(FDoc.Project());
    QStringList existing;
    // Only paths that name existing files are kept, as absolute paths.
    for (const QString& file : FStartFiles)
        if (QFileInfo(file).isFile())
            existing << QFileInfo(file).absoluteFilePath();
    // Opened once the event loop runs: by then the splash screen has gone and the
    // window is on screen, so a warning about the files shows over the window.
    if (!existing.isEmpty())
        QTimer::singleShot(0, this, [this, existing] { OpenFiles(existing); });
    else
        FDoc.RefreshAll();
}

void TMainFrm::closeEvent(QCloseEvent* event)
{
    // Once the discard has been confirmed, a second close event skips the question.
    if (!FClosing && !ConfirmDiscard()) {
        event->ignore();
        return;
    }
    FClosing = true;
    // The stored width already follows the splitter and the Setup dialog; the
    // pane itself may be narrower only because the window is.
    try {
        // A failure to save the settings is reported, but the window still closes.
        SaveSettings(isMaximized());
    } catch (const TScError& e) {
        Reporter().ShowMessage(e.what());
    }
    event->accept();
}

void TMainFrm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FSide->ApplyLayerHeight();
    FCentre->SyncScrollBars();
}

bool TMainFrm::eventFilter(QObject* watched, QEvent* event)
{
    // A press that reaches Panel2 itself is consumed; while the document is busy, it changes
    // nothing.
    if (watched == FPanel2 && event->type() == QEvent::MouseButtonPress) {
        // The strip left of the hidden preview shows it again.
        if (!FDoc.Busy()) {
            Settings.PreViewVisible = !Settings.PreViewVisible;
            ApplyPreviewVisibility();
            FDoc.NotifyState();
        }
        return true;
    }
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // Keys of other windows, and any key while a modal dialog is open, are left alone.
        if (!BelongsTo(watched, this) || QApplication::activeModalWidget())
            return false;
        auto* e = static_cast<QKeyEvent*>(event);
        // Space press and release both set the view's space state; auto-repeats are skipped so a
        // held key stays down.
        if (e->key() == Qt::Key_Space && !e->isAutoRepeat())
            FCentre->SetSpaceDown(event->type() == QEvent::KeyPress);
        // Only non-repeated releases go further; presses continue to their widgets.
        if (event->type() != QEvent::KeyRelease || e->isAutoRepeat())
            return false;
        // Delivered once per key: Qt passes the event on to the parents as well.
        QWidget* focus = QApplication::focusWidget();
        // The first call comes for the focused widget; the calls for its parents are skipped, so a
        // key reaches KeyUp at most once.
        if (watched != focus && focus)
            return false;
        // Keys typed into a field are the field's, wherever the pointer is.
        if (qobject_cast<QLineEdit*>(focus))
            return false;
        // With the pointer over the side panel, the key stays with the focused control.
        if (!PointerLeftOfSidePanel())
            return false;
        FPanel1->setFocus(Qt::OtherFocusReason);
        // A key released while the window is busy waits for it, never dropped.
        if (FDoc.Busy())
            FQueuedKeys.push_back({e->key(), e->modifiers()});
        else
            FCentre->KeyUp(e->key(), e->modifiers());
        // The release is still passed on, so the focused widget sees it as well.
        return false;
    }
    case QEvent::Wheel: {
        if (!BelongsTo(watched, this) || FDoc.Busy() || QApplication::activeModalWidget())
            return false;
        // The preview zooms itself when the wheel turns over it.
        if (PointerLeftOfSplitter1())
            return false;
        auto* e = static_cast<QWheelEvent*>(event);
        if (FDoc.Tab() == kTabTsuchi)
            FCentre->Wheel(e->angleDelta().y());
        // Elsewhere in the window the wheel is consumed on both tabs, but only the TSUCHI tab
        // passes the vertical delta to the view; one usual notch is 120.
        return true;
    }
    default:
        return false;
    }
}

void TMainFrm::UpdateTitle()
{
    const QString file = FDoc.FileName();
    const QString name = file.isEmpty() ? QString() : QFileInfo(file).fileName();
    // A modified project saved as a.prj gives "*a.prj - " followed by the fixed name; with no file
    // name, only the asterisk, if any, and the fixed name remain.
    setWindowTitle((FDoc.Modified() ? QStringLiteral("*") : QString()) +
        (name.isEmpty() ? QString() : name + QStringLiteral(" - ")) + QStringLiteral("ORIVEN"));
}

void TMainFrm::ReplayKeys()
{
    // Replay stops as soon as a replayed key makes the document busy again; the rest of the queue
    // waits for the next BusyChanged(false).
    while (!FQueuedKeys.empty() && !FDoc.Busy()) {
        const TQueuedKey key = FQueuedKeys.front();
        FQueuedKeys.pop_front();
        FCentre->KeyUp(key.Key, key.Modifiers);
    }
}

void TMainFrm::WirePanels()
{
    TScObjects& project = FDoc.Project();
    TLayerPanel* layer = FSide->Layer();
    layer->SetContextMenu(FActions->BuildPopup(TPopup::Layer, layer));
    connect(layer, &TLayerPanel::Clicked, this,
        [this, &project](const QList<bool>& rows, int x, int clientWidth) {
            // This counts the selected rows that exist in the project; row ends as the last
            // selected one.
            int selected = 0, row = -1;
            for (int i = 0; i < rows.size() && i < project.Count(); ++i)
                if (rows[i]) {
                    ++selected;
                    row = i;
                }
            const TLayerZone zone =
                selected == 1 ? LayerClickZone(x, clientWidth) : TLayerZone::Row;
            // Only the lock is kept in a project file; the selection, visibility and
            // point editing are steps of the history that leave the saved state.
            const TUndoKind undo = zone == TLayerZone::Lock ? TUndoKind::Step : TUndoKind::ViewStep;
            FDoc.Run({QStringLiteral("Layer"),
                [&project, rows, zone, row] {
                    bool changed = false;
                    // The selection of every listed row is copied into the project first, whatever
                    // zone was hit.
                    for (int i = 0; i < rows.size() && i < project.Count(); ++i)
                        if (project[i].Selected != rows[i]) {
                            project[i].Selected = rows[i];
                            changed = true;
                        }
                    switch (zone) {
                    // row is valid in these cases, because a zone other than Row is chosen only
                    // with one selected row.
                    case TLayerZone::Visibility:
                        project[row].Visible = !project[row].Visible;
                        return true;
                    case TLayerZone::Lock:
                        project[row].Locked = !project[row].Locked;
                        return true;
                    case TLayerZone::PointEdit:
                        project.TogglePointEdit(row);
                        return true;
                    case TLayerZone::Row:
                        break;
                    }
                    // A plain row click reports a change only when the selection actually changed.
                    return changed;
                },
                TPreviewUpdate::Selection, chSelection | chObject, undo});
        });

    // Position, size and rotation edits apply to every selected object, locked and
    // hidden ones included: one undo step per finished edit.
    TObjectInfoPanel* info = FSide->ObjectInfo();
    // Every position, size and rotation edit is one Run, so each finished edit is one undo step.
    auto applyToSelected = [this, &project](const std::function<void(TScObject&)>& set) {
        FDoc.Run({QStringLiteral("Object Info"),
            [&project, set] {
                bool any = false;
                for (int i = 0; i < project.Count(); ++i)
                    if (project[i].Selected) {
                        set(project[i]);
                        // Each edited object is recomputed, and the frame is then updated once for
                        // the whole selection.
                        project[i].Recompute();
                        any = true;
                    }
                if (any)
                    project.UpdateFrame(true);
                // With nothing selected the operation reports no change.
                return any;
            },
            TPreviewUpdate::Selection, chObject});
    };
    connect(info, &TObjectInfoPanel::PositionChanged, this, [applyToSelected](int axis, double v) {
        applyToSelected([&](TScObject& o) { o.Position[static_cast<std::size_t>(axis)] = v; });
    });
    connect(info, &TObjectInfoPanel::SizeChanged, this, [applyToSelected](int axis, double v) {
        applyToSelected([&](TScObject& o) { o.Scale[static_cast<std::size_t>(axis)] = v; });
    });
    connect(info, &TObjectInfoPanel::RotationChanged, this,
        [applyToSelected](double x, double y, double z) {
            // The three angles in degrees are turned into one quaternion, replacing the object's
            // rotation as a whole.
            applyToSelected([&](TScObject& o) { o.SetRotation(QuatFromEulerDeg({x, y, z})); });
        });
    // After Enter the keys go back to the view, so that Ctrl+Z undoes the edit.
    connect(info, &TObjectInfoPanel::EditReturned, this,
        [this] { FPanel1->setFocus(Qt::OtherFocusReason); });

    TTsuchiDirPanel* dir = FSide->TsuchiDir();
    connect(dir, &TTsuchiDirPanel::SideClicked, this, [this, &project](int tag) {
        FDoc.Run({QStringLiteral("Side"),
            [&project, tag] {
                // TUndoKind::None keeps a side change out of the history, while the change flags
                // still mark the side and the view as changed.
                SelectSide(tag);
                project.ViewChanged();
                return true;
            },
            TPreviewUpdate::None, chSide | chView, TUndoKind::None});
    });
    connect(dir, &TTsuchiDirPanel::SurfaceOnlyToggled, this,
        [](bool on) { Settings.TsuchiSurface = on; });
    connect(dir, &TTsuchiDirPanel::EditLevelChosen, this,
        [](int level) { Settings.EditLevel = level; });
}
