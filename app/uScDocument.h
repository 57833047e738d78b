// The editor's document: the window state (Busy, ChangePending, PendingPreview,
// ...), the TSUCHI tab's view and drag state, and the one path every command takes:
// do the operation -> refresh what it invalidated -> mark the change -> request the
// preview update. The window connects the signals to its panels and views; the
// idle pass performs the preview update or records the undo step.
#pragma once

#include "edit/uTsuchiEdit.h"
#include "preview/uPreviewUpdate.h"

#include <QObject>
#include <QTimer>

#include <functional>

class TScObjects;

// The centre tabs.
inline constexpr int kTabTsuchi = 0;
inline constexpr int kTabBitmap = 1;

// What a command invalidated besides the 2D view, as flags for Run.
enum TRefresh : unsigned {
    rfNone = 0,
    rfLayerList = 1u, // icons, selection and captions of the layer rows
    rfObjectInfo = 2u,
    rfBitmapTool = 4u,
    rfLayerRebuild = 8u, // the rows themselves (objects added, removed, reordered)
};

// Two preview requests made before one idle pass, as one request that does the
// work of both: the kinds are ordered by what they cover (4 everything, 3 all
// transforms, meshes and textures, 1 selected transforms and all textures, 0
// textures), except that 2 (the active object's texture and mesh) and 0 or 1 each
// cover something of the other, so that pair becomes 3.
TPreviewUpdate CombinePreviewKinds(TPreviewUpdate pending, TPreviewUpdate kind);

class TScDocument final : public QObject {
    Q_OBJECT
public:
    explicit TScDocument(QObject* parent = nullptr);

    TScObjects& Project() const;

    // Window state.
    bool Busy = false;
    bool ChangePending = false;
    TPreviewUpdate PendingPreview = TPreviewUpdate::None;
    bool FirstShow = true;
    bool ObjectInfoReady = true;
    bool ScrollSync = true;
    bool ViewMouseDown = false;
    bool ViewInDrag = false;

    // The TSUCHI tab: view (zoom, scroll, picture) and drag state.
    TTsuchiEdit Tsuchi;
    int Tab() const { return FTab; }
    void SetTab(int tab);

    // The one command path. Runs op unless Busy (skipped when the action runs while
    // busy); when op returns true: refreshes what `refresh` names, redraws the view,
    // requests preview update `previewKind` (or none) and, with markChange, marks the
    // change for the undo history. Returns op's answer (false when skipped).
    bool Run(const std::function<bool()>& op, TPreviewUpdate previewKind, unsigned refresh = rfNone,
        bool markChange = true);

    // RedrawView: the centre view redraws its tab's picture.
    void RedrawView();
    // RedrawView, then the pending preview kind combines with kind.
    void RequestPreview(TPreviewUpdate kind);
    // UpdateSelection, the layer list rebuilt and refreshed, object info, bitmap tool,
    // RequestPreview(Rebuild), ChangePending.
    void RefreshAll();
    void MarkChange();
    // The project now differs from the saved one, but the edit is no undo step of
    // its own (the object's properties, the layer menu's "Visible").
    void MarkEdited();
    void RefreshLayerList();
    void RefreshObjectInfo();
    void RefreshBitmapTool();
    // Undo / Redo of the edit menu (nothing while busy or a change is pending).
    void UndoStep(bool redo);

    // Tells the actions to re-evaluate their enable rules.
    void NotifyState() { emit StateChanged(); }

    // The idle pass (run by the idle timer; public for tests): lets queued messages
    // run, performs the pending preview update, or else records the pending change.
    void IdlePass();
    // True while the idle timer is armed (work is waiting for the next idle pass).
    bool IdlePending() const { return FIdle.isActive(); }

    // Performs a preview update of the given kind (the window sets it to the preview
    // widget); without one, the kind is dropped.
    std::function<void(TPreviewUpdate kind)> ProcessPreview;

signals:
    void ViewRedrawRequested();
    void LayerListRebuildRequested();
    void LayerListRefreshRequested();
    void ObjectInfoRefreshRequested();
    void BitmapToolRefreshRequested();
    void TabChanged(int tab);
    // Something the enable rules read may have changed.
    void StateChanged();
    // After every idle pass that did work.
    void IdlePassDone();
    // MarkChange ran (the project differs from the last saved one).
    void Changed();
    // Busy was set or cleared by the idle pass.
    void BusyChanged(bool busy);

private:
    void ArmIdle();

    int FTab = kTabTsuchi;
    QTimer FIdle;
};
