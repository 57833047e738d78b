#include "app/uScDocument.h"

#include "preview/uPreviewScene.h"
#include "project/uScObjects.h"

#include <QCoreApplication>

#include <algorithm>

TPreviewUpdate CombinePreviewKinds(TPreviewUpdate pending, TPreviewUpdate kind)
{
    if (pending == TPreviewUpdate::None)
        return kind;
    if (kind == TPreviewUpdate::None)
        return pending;
    if (pending == kind)
        return kind;
    if (pending == TPreviewUpdate::Active || kind == TPreviewUpdate::Active)
        return std::max({pending, kind, TPreviewUpdate::Meshes});
    return std::max(pending, kind);
}

TScDocument::TScDocument(QObject* parent) : QObject(parent)
{
    // A zero-interval timer fires once the events queued before it have been
    // handled: the idle notification the pass needs.
    FIdle.setSingleShot(true);
    FIdle.setInterval(0);
    connect(&FIdle, &QTimer::timeout, this, &TScDocument::IdlePass);
}

TScObjects& TScDocument::Project() const
{
    return MainProject();
}

void TScDocument::SetTab(int tab)
{
    if (tab == FTab)
        return;
    FTab = tab;
    Project().ViewChanged();
    emit TabChanged(tab);
    RedrawView();
    emit StateChanged();
}

bool TScDocument::Run(
    const std::function<bool()>& op, TPreviewUpdate previewKind, unsigned refresh, bool markChange)
{
    if (Busy)
        return false;
    const bool done = op();
    if (done) {
        if (refresh & rfLayerRebuild)
            emit LayerListRebuildRequested();
        if (refresh & (rfLayerList | rfLayerRebuild))
            RefreshLayerList();
        if (refresh & rfObjectInfo)
            RefreshObjectInfo();
        if (refresh & rfBitmapTool)
            RefreshBitmapTool();
        if (previewKind != TPreviewUpdate::None)
            RequestPreview(previewKind);
        else
            RedrawView();
        if (markChange)
            MarkChange();
    }
    emit StateChanged();
    return done;
}

void TScDocument::RedrawView()
{
    emit ViewRedrawRequested();
}

void TScDocument::RequestPreview(TPreviewUpdate kind)
{
    RedrawView();
    PendingPreview = CombinePreviewKinds(PendingPreview, kind);
    ArmIdle();
}

void TScDocument::MarkChange()
{
    ChangePending = true;
    ArmIdle();
    emit Changed();
    emit StateChanged();
}

void TScDocument::MarkEdited()
{
    emit Changed();
    emit StateChanged();
}

void TScDocument::RefreshLayerList()
{
    Project().UpdateSelection();
    Project().UpdateFrame(true);
    emit LayerListRefreshRequested();
}

void TScDocument::RefreshObjectInfo()
{
    // The panel's spin edits report their new values while they are written; the
    // flag makes the position, size and rotation handlers ignore those reports.
    ObjectInfoReady = false;
    emit ObjectInfoRefreshRequested();
    ObjectInfoReady = true;
}

void TScDocument::RefreshBitmapTool()
{
    emit BitmapToolRefreshRequested();
}

void TScDocument::RefreshAll()
{
    Project().UpdateSelection();
    emit LayerListRebuildRequested();
    RefreshLayerList();
    RefreshObjectInfo();
    RefreshBitmapTool();
    RequestPreview(TPreviewUpdate::Rebuild);
    MarkChange();
}

void TScDocument::UndoStep(bool redo)
{
    if (Busy || ChangePending)
        return;
    if (redo ? !CanRedo() : !CanUndo())
        return;
    if (redo)
        Redo();
    else
        Undo();
    Project().UpdateSelection();
    Project().UpdateFrame(true);
    emit LayerListRebuildRequested();
    RefreshLayerList();
    RefreshObjectInfo();
    RefreshBitmapTool();
    RequestPreview(TPreviewUpdate::Rebuild);
    emit StateChanged();
}

void TScDocument::ArmIdle()
{
    if (!FIdle.isActive())
        FIdle.start();
}

void TScDocument::IdlePass()
{
    if (Busy || (PendingPreview == TPreviewUpdate::None && !ChangePending))
        return;
    Busy = true;
    emit BusyChanged(true);
    // Input that arrived before the pass runs now and finds the window busy, so it
    // cannot act on the project while the preview is rebuilt from it.
    QCoreApplication::processEvents();
    if (PendingPreview != TPreviewUpdate::None) {
        const TPreviewUpdate kind = PendingPreview;
        PendingPreview = TPreviewUpdate::None;
        if (ProcessPreview)
            ProcessPreview(kind);
    } else if (ChangePending) {
        RecordUndo();
        ChangePending = false;
    }
    PendingPreview = TPreviewUpdate::None;
    Busy = false;
    emit BusyChanged(false);
    // A change whose preview update ran this pass is recorded on the next one.
    if (ChangePending)
        ArmIdle();
    emit IdlePassDone();
    emit StateChanged();
}
