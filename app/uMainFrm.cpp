#include "app/uMainFrm.h"

#include "app/uCentreView.h"
#include "app/uMainActions.h"
#include "app/uWorldLodBar.h"
#include "core/uScError.h"
#include "core/uSettings.h"
#include "preview/uPreviewWidget.h"
#include "project/uScObjects.h"

#if __has_include("app/uSidePanel.h")
#include "app/uBitmapToolPanel.h"
#include "app/uLayerPanel.h"
#include "app/uObjectInfoPanel.h"
#include "app/uSidePanel.h"
#include "app/uTsuchiDirPanel.h"
#define ORIVEN_HAS_SIDE_PANEL 1
#endif
#if __has_include("app/controls/DROPDST.h")
#include "app/controls/DROPDST.h"
#define ORIVEN_HAS_DROP 1
#endif

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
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
constexpr int kSplitterWidth = 3;
constexpr int kHiddenSplitterWidth = 1;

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
    SetReporter(&FReporter);
    LoadSettings();
    SelectSide(Settings.TsuchiMode);

    BuildLayout();
    FActions = new TMainActions(FDoc, this);
    RegisterActionModules(*FActions, *this);
    FActions->BuildMainMenu(FMenuBar);
    FCentre->SetViewMenu(FActions->BuildPopup(TPopup::View, FCentre));
    FCentre->SetScrollBarMenu(FActions->BuildPopup(TPopup::ScrollBars, FCentre));
    WirePanels();

    connect(&FDoc, &TScDocument::ViewRedrawRequested, this, &TMainFrm::AfterRedraw);
    connect(&FDoc, &TScDocument::Changed, this, [this] { SetModified(true); });
    connect(&FDoc, &TScDocument::BusyChanged, this, [this](bool busy) { FPreview->SetBusy(busy); });
    connect(&FDoc, &TScDocument::TabChanged, this, &TMainFrm::ApplyTabPanels);
    FDoc.ProcessPreview = [this](TPreviewUpdate kind) {
        FPreview->RequestPreviewUpdate(kind);
        FPreview->ProcessPreviewUpdate(FDoc.Project());
    };
    // Keys reach the window before its controls, and the wheel is routed by where
    // the pointer is, whichever child is under it.
    qApp->installEventFilter(this);

    resize(kStartWidth, kStartHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    if (Settings.MaximizedWindow)
        setWindowState(windowState() | Qt::WindowMaximized);
    FCentre->ApplyScrollBarMode();
    ApplySpinIncrements();
#ifdef ORIVEN_HAS_SIDE_PANEL
    FSide->TsuchiDir()->SetEditLevel(Settings.EditLevel);
#endif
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
    FSplitter1->setChildrenCollapsible(false);

    FPanel2 = new QWidget(FSplitter1);
    FPanel2->setObjectName(QStringLiteral("Panel2"));
    FPanel2->setMinimumWidth(kHiddenPaneWidth);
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

#ifdef ORIVEN_HAS_SIDE_PANEL
    FSide = new TSidePanel(FSplitter2);
    FSide->setObjectName(QStringLiteral("Panel3"));
    FSideHolder = FSide;
#else
    FSideHolder = new QWidget(FSplitter2);
    FSideHolder->setObjectName(QStringLiteral("Panel3"));
#endif
    FSplitter1->setStretchFactor(0, 0);
    FSplitter1->setStretchFactor(1, 1);
    FSplitter2->setStretchFactor(0, 1);
    FSplitter2->setStretchFactor(1, 0);
    connect(FSplitter1, &QSplitter::splitterMoved, this, [this](int pos) {
        if (Settings.PreViewVisible)
            Settings.PreViewWidth = pos;
    });
    connect(FSplitter2, &QSplitter::splitterMoved, this, [this] {
        Settings.ToolWidth = FSideHolder->width();
#ifdef ORIVEN_HAS_SIDE_PANEL
        FSide->ApplyLayerHeight();
#endif
    });
    setCentralWidget(FSplitter1);

    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(status);

#ifdef ORIVEN_HAS_DROP
    FDrop = new TDropDst(FTabControl);
    FDrop->setParent(this);
    connect(FDrop, &TDropDst::FileDrop, this, [this](const QStringList& files) {
        if (!FDoc.Busy)
            OpenFiles(files);
    });
#endif
}

void TMainFrm::AfterRedraw()
{
    FCentre->Redraw();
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
        FPreview->show();
        sizes = {Settings.PreViewWidth, std::max(total - Settings.PreViewWidth, 1)};
    } else {
        if (FPreview->isVisible() && FPanel2->width() > kHiddenPaneWidth)
            Settings.PreViewWidth = FPanel2->width();
        FSplitter1->setHandleWidth(kHiddenSplitterWidth);
        handle->setEnabled(false);
        FPreview->hide();
        sizes = {kHiddenPaneWidth, std::max(total - kHiddenPaneWidth, 1)};
    }
    FSplitter1->setSizes(sizes);
    FDoc.RedrawView();
}

void TMainFrm::ApplyToolWidth()
{
    const QList<int> sizes = FSplitter2->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    FSplitter2->setSizes({std::max(total - Settings.ToolWidth, 1), Settings.ToolWidth});
    ApplyTabPanels(FDoc.Tab());
#ifdef ORIVEN_HAS_SIDE_PANEL
    FSide->ApplyLayerHeight();
#endif
}

void TMainFrm::ApplyTabPanels([[maybe_unused]] int tab)
{
#ifdef ORIVEN_HAS_SIDE_PANEL
    FSide->ApplyTabPanels(tab);
#endif
}

void TMainFrm::ApplySpinIncrements()
{
#ifdef ORIVEN_HAS_SIDE_PANEL
    FSide->ObjectInfo()->ApplySpinIncrements(Settings.GridWidth, Settings.GridRadian);
#endif
}

bool TMainFrm::PointerLeftOfSidePanel() const
{
    const QPoint p = mapFromGlobal(QCursor::pos());
    return p.x() < FSideHolder->mapTo(this, QPoint(0, 0)).x();
}

bool TMainFrm::PointerLeftOfSplitter1() const
{
    const QPoint p = mapFromGlobal(QCursor::pos());
    return p.x() < FSplitter2->mapTo(this, QPoint(0, 0)).x() - FSplitter1->handleWidth();
}

void TMainFrm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (FDoc.FirstShow)
        FirstShowWork();
}

void TMainFrm::FirstShowWork()
{
    FDoc.FirstShow = false;
    RecordUndo();
#ifdef ORIVEN_HAS_SIDE_PANEL
    FSide->TsuchiDir()->SetSurfaceOnly(Settings.TsuchiSurface);
#endif
    ApplyPreviewVisibility();
    ApplyToolWidth();
#ifdef ORIVEN_HAS_SIDE_PANEL
    FSide->TsuchiDir()->SetSide(Settings.TsuchiMode);
#endif
    FPreview->RebuildPreview(FDoc.Project());
    QStringList existing;
    for (const QString& file : FStartFiles)
        if (QFileInfo(file).isFile())
            existing << QFileInfo(file).absoluteFilePath();
    if (!existing.isEmpty()) {
        OpenFiles(existing);
    } else {
        FDoc.RefreshLayerList();
        FDoc.RefreshObjectInfo();
        FDoc.RefreshBitmapTool();
        FDoc.RedrawView();
    }
    FDoc.NotifyState();
}

void TMainFrm::closeEvent(QCloseEvent* event)
{
    if (!FClosing && !ConfirmDiscard()) {
        event->ignore();
        return;
    }
    FClosing = true;
    if (Settings.PreViewVisible && FPreview->isVisible())
        Settings.PreViewWidth = FPanel2->width();
    try {
        SaveSettings(isMaximized());
    } catch (const TScError& e) {
        Reporter().ShowMessage(e.what());
    }
    event->accept();
}

void TMainFrm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
#ifdef ORIVEN_HAS_SIDE_PANEL
    FSide->ApplyLayerHeight();
#endif
    FCentre->SyncScrollBars();
}

bool TMainFrm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FPanel2 && event->type() == QEvent::MouseButtonPress) {
        // The strip left of the hidden preview shows it again.
        if (!FDoc.Busy) {
            Settings.PreViewVisible = !Settings.PreViewVisible;
            ApplyPreviewVisibility();
            FDoc.NotifyState();
        }
        return true;
    }
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        if (!BelongsTo(watched, this) || QApplication::activeModalWidget())
            return false;
        auto* e = static_cast<QKeyEvent*>(event);
        if (e->key() == Qt::Key_Space && !e->isAutoRepeat())
            FCentre->SetSpaceDown(event->type() == QEvent::KeyPress);
        if (event->type() != QEvent::KeyRelease || e->isAutoRepeat() || FDoc.Busy)
            return false;
        // Delivered once per key: Qt passes the event on to the parents as well.
        if (watched != QApplication::focusWidget() && QApplication::focusWidget())
            return false;
        if (!PointerLeftOfSidePanel())
            return false;
        FPanel1->setFocus(Qt::OtherFocusReason);
        FCentre->KeyUp(e->key(), e->modifiers());
        return false;
    }
    case QEvent::Wheel: {
        if (!BelongsTo(watched, this) || FDoc.Busy || QApplication::activeModalWidget())
            return false;
        // The preview zooms itself when the wheel turns over it.
        if (PointerLeftOfSplitter1())
            return false;
        auto* e = static_cast<QWheelEvent*>(event);
        if (FDoc.Tab() == kTabTsuchi)
            FCentre->Wheel(e->angleDelta().y());
        return true;
    }
    default:
        return false;
    }
}

void TMainFrm::SetModified(bool modified)
{
    if (FModified == modified)
        return;
    FModified = modified;
    UpdateTitle();
}

void TMainFrm::SetProjectFile(const QString& file)
{
    FProjectFile = file;
    UpdateTitle();
}

void TMainFrm::UpdateTitle()
{
    const QString name = FProjectFile.isEmpty() ? QString() : QFileInfo(FProjectFile).fileName();
    setWindowTitle((FModified ? QStringLiteral("*") : QString()) +
        (name.isEmpty() ? QString() : name + QStringLiteral(" - ")) + QStringLiteral("ORIVEN"));
}

void TMainFrm::WirePanels()
{
#ifdef ORIVEN_HAS_SIDE_PANEL
    TScObjects& project = FDoc.Project();
    TLayerPanel* layer = FSide->Layer();
    connect(&FDoc, &TScDocument::LayerListRebuildRequested, layer,
        [layer, &project] { layer->Rebuild(project); });
    connect(&FDoc, &TScDocument::LayerListRefreshRequested, layer,
        [layer, &project] { layer->Refresh(project); });
    layer->SetContextMenu(FActions->BuildPopup(TPopup::Layer, layer));
    connect(layer, &TLayerPanel::Clicked, this,
        [this, &project](const QList<bool>& rows, int x, int clientWidth) {
            FDoc.Run(
                [&] {
                    int selected = 0, row = -1;
                    for (int i = 0; i < rows.size() && i < project.Count(); ++i) {
                        project[i].Selected = rows[i];
                        if (rows[i]) {
                            ++selected;
                            row = i;
                        }
                    }
                    if (selected == 1) {
                        switch (LayerClickZone(x, clientWidth)) {
                        case TLayerZone::Visibility:
                            project[row].Visible = !project[row].Visible;
                            break;
                        case TLayerZone::Lock:
                            project[row].Locked = !project[row].Locked;
                            break;
                        case TLayerZone::PointEdit:
                            project.TogglePointEdit(row);
                            break;
                        case TLayerZone::Row:
                            break;
                        }
                    }
                    project.UpdateSelection();
                    return true;
                },
                TPreviewUpdate::Selection, rfObjectInfo | rfBitmapTool | rfLayerList);
        });

    TObjectInfoPanel* info = FSide->ObjectInfo();
    connect(&FDoc, &TScDocument::ObjectInfoRefreshRequested, info,
        [info, &project] { info->Refresh(project); });
    // Position, size and rotation edits apply to every selected object, locked and
    // hidden ones included; the change is marked even when none was selected.
    auto applyToSelected = [this, &project](const std::function<void(TScObject&)>& set) {
        if (FDoc.Busy || !FDoc.ObjectInfoReady)
            return;
        bool any = false;
        for (int i = 0; i < project.Count(); ++i)
            if (project[i].Selected) {
                set(project[i]);
                project[i].Recompute();
                any = true;
            }
        if (any) {
            project.UpdateFrame(true);
            FDoc.RequestPreview(TPreviewUpdate::Selection);
        }
        FDoc.MarkChange();
    };
    connect(info, &TObjectInfoPanel::PositionChanged, this, [applyToSelected](int axis, double v) {
        applyToSelected([&](TScObject& o) { o.Position[static_cast<std::size_t>(axis)] = v; });
    });
    connect(info, &TObjectInfoPanel::SizeChanged, this, [applyToSelected](int axis, double v) {
        applyToSelected([&](TScObject& o) { o.Scale[static_cast<std::size_t>(axis)] = v; });
    });
    connect(info, &TObjectInfoPanel::RotationChanged, this,
        [applyToSelected](double x, double y, double z) {
            applyToSelected([&](TScObject& o) { o.SetRotation(QuatFromEulerDeg({x, y, z})); });
        });

    TTsuchiDirPanel* dir = FSide->TsuchiDir();
    connect(dir, &TTsuchiDirPanel::SideClicked, this, [this, dir, &project](int tag) {
        if (FDoc.Busy)
            return;
        SelectSide(tag);
        dir->SetSide(Settings.TsuchiMode);
        project.ViewChanged();
        FDoc.RedrawView();
    });
    connect(dir, &TTsuchiDirPanel::SurfaceOnlyToggled, this,
        [](bool on) { Settings.TsuchiSurface = on; });
    connect(dir, &TTsuchiDirPanel::EditLevelChosen, this,
        [](int level) { Settings.EditLevel = level; });

    TBitmapToolPanel* tool = FSide->BitmapTool();
    connect(&FDoc, &TScDocument::BitmapToolRefreshRequested, tool,
        [tool, layer, &project] { tool->Refresh(layer->HasSelectedRow(), project); });
#endif
}
