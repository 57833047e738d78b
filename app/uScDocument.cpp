#include "app/uScDocument.h"

#include "core/uMemory.h"
#include "core/uScReport.h"
#include "preview/uPreviewScene.h"
#include "project/uScObjects.h"

#include <QCoreApplication>

#include <algorithm>
#include <exception>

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

namespace {

// Clears the busy flag however the idle pass ends.
class TBusyGuard {
public:
    TBusyGuard(bool& busy, TScDocument& doc, void (TScDocument::*changed)(bool))
        : FBusy(busy), FDoc(doc), FChanged(changed)
    {
        FBusy = true;
        (FDoc.*FChanged)(true);
    }
    ~TBusyGuard()
    {
        FBusy = false;
        (FDoc.*FChanged)(false);
    }
    TBusyGuard(const TBusyGuard&) = delete;
    TBusyGuard& operator=(const TBusyGuard&) = delete;

private:
    bool& FBusy;
    TScDocument& FDoc;
    void (TScDocument::*FChanged)(bool);
};

} // namespace

TScDocument::TScDocument(QObject* parent)
    : QObject(parent),
      FPrims(std::make_unique<TScPrims>()),
      FProject(std::make_unique<TScObjects>(*FPrims, true)),
      FUndo(std::make_unique<TScUndo>(*FProject))
{
    // A zero-interval timer fires once the events queued before it have been
    // handled: the idle notification the pass needs.
    FIdle.setSingleShot(true);
    FIdle.setInterval(0);
    connect(&FIdle, &QTimer::timeout, this, &TScDocument::IdlePass);
    FReturnMemory.setSingleShot(true);
    FReturnMemory.setInterval(1000);
    connect(&FReturnMemory, &QTimer::timeout, this, [] { ReturnFreeMemory(); });
    // The empty project is the first step: the first change can be undone.
    RecordStep();
}

TScDocument::~TScDocument()
{
    // The history's slots and the project hold prims of the cache: they go first.
    FUndo.reset();
    FProject.reset();
    FPrims.reset();
}

TScDocument::TStepInfo& TScDocument::StepInfo(int pos)
{
    const int n = static_cast<int>(FSteps.size());
    return FSteps[static_cast<std::size_t>(((pos % n) + n) % n)];
}

void TScDocument::SetTab(int tab)
{
    if (tab == FTab)
        return;
    FTab = tab;
    Project().ViewChanged();
    emit TabChanged(tab);
    Notify(chTab | chView, TPreviewUpdate::None);
}

bool TScDocument::Run(const TCommand& command)
{
    if (FBusy && !command.RunsWhileBusy) {
        emit StateChanged();
        return false;
    }
    bool done = false;
    try {
        done = command.Op && command.Op();
    } catch (const std::exception& e) {
        Failed(command, QString::fromUtf8(e.what()));
        return false;
    } catch (...) {
        Failed(command, QStringLiteral("unknown error"));
        return false;
    }
    if (!done) {
        emit StateChanged();
        return false;
    }
    switch (command.Undo) {
    case TUndoKind::Step:
        FLiveContent = FNextContent++;
        FChangePending = true;
        break;
    case TUndoKind::ViewStep:
        FChangePending = true;
        break;
    case TUndoKind::Edit:
        FLiveContent = FNextContent++;
        break;
    case TUndoKind::None:
        break;
    }
    if (FChangePending)
        ArmIdle();
    unsigned changes = command.Changes;
    if (command.Undo == TUndoKind::Step || command.Undo == TUndoKind::Edit)
        changes |= chFile;
    Notify(changes, command.Preview);
    return true;
}

void TScDocument::Failed(const TCommand& command, const QString& reason)
{
    QString text = command.Name.isEmpty() ? QStringLiteral("The command failed: ")
                                          : command.Name + QStringLiteral(" failed: ");
    text += reason;
    // Whatever the command did before it failed is taken back to the last step.
    if (command.Undo != TUndoKind::None) {
        try {
            if (FUndo->RestoreCurrent()) {
                FChangePending = false;
                AfterRestore();
                text += QStringLiteral("\nThe project is as it was before the command.");
            }
        } catch (...) {
        }
        Notify(chAll, TPreviewUpdate::Rebuild);
    }
    try {
        Reporter().ShowMessage(text.toStdString());
    } catch (...) {
    }
    emit StateChanged();
}

void TScDocument::Notify(unsigned what, TPreviewUpdate preview)
{
    // The frame follows a new selection; a command that moves what stays
    // selected keeps the frame and its centre handle where it put them.
    if (what & (chSelection | chObjects)) {
        Project().UpdateSelection();
        Project().UpdateFrame(true);
    }
    emit Changed(what);
    if (preview != TPreviewUpdate::None)
        RequestPreview(preview);
    else
        RedrawView();
    emit StateChanged();
}

bool TScDocument::CanUndo() const
{
    return FUndo->CanUndo();
}

bool TScDocument::CanRedo() const
{
    return FUndo->CanRedo();
}

void TScDocument::UndoStep(bool redo)
{
    if (FBusy || FChangePending)
        return;
    if (redo ? !CanRedo() : !CanUndo())
        return;
    const int before = FUndo->UndoPos();
    try {
        if (redo)
            FUndo->Redo();
        else
            FUndo->Undo();
    } catch (const std::exception& e) {
        Reporter().ShowMessage(e.what());
    }
    if (FUndo->UndoPos() != before)
        AfterRestore();
    Notify(chAll, TPreviewUpdate::Rebuild);
}

void TScDocument::AfterRestore()
{
    const TStepInfo& step = StepInfo(FUndo->UndoPos());
    FLiveContent = step.Content;
    FSession = step.Session;
}

void TScDocument::RecordStep()
{
    FUndo->RecordUndo();
    StepInfo(FUndo->UndoPos()) = {FLiveContent, FSession};
}

void TScDocument::StartSession(const QString& file)
{
    FSessions.push_back({file, FLiveContent});
    FSession = static_cast<int>(FSessions.size()) - 1;
    FExportNote.clear();
    Notify(chFile, TPreviewUpdate::None);
}

void TScDocument::SetOpened(const QString& file)
{
    StartSession(file);
}

void TScDocument::SetSaved(const QString& file)
{
    // The steps of this session, before the save too, now belong to that file.
    FSessions[static_cast<std::size_t>(FSession)] = {file, FLiveContent};
    FExportNote.clear();
    Notify(chFile, TPreviewUpdate::None);
}

void TScDocument::SetExported(const QString& file, const QString& leftOut)
{
    FExportNote = QStringLiteral("The last export, %1, does not hold %2.").arg(file, leftOut);
    Notify(chFile, TPreviewUpdate::None);
}

void TScDocument::SetCleared()
{
    // An empty project without a file has nothing to lose.
    StartSession(QString());
}

void TScDocument::SetRecovered(const QString& file)
{
    // Content numbers start at 1, so no state of the project counts as saved.
    FSessions.push_back({file, 0});
    FSession = static_cast<int>(FSessions.size()) - 1;
    FExportNote.clear();
    Notify(chFile, TPreviewUpdate::None);
}

void TScDocument::RedrawView()
{
    emit ViewRedrawRequested();
}

void TScDocument::RequestPreview(TPreviewUpdate kind)
{
    RedrawView();
    FPendingPreview = CombinePreviewKinds(FPendingPreview, kind);
    ArmIdle();
}

void TScDocument::RefreshAll()
{
    Notify(chAll, TPreviewUpdate::None);
}

void TScDocument::ArmIdle()
{
    if (!FIdle.isActive())
        FIdle.start();
}

void TScDocument::IdlePass()
{
    if (FBusy || (FPendingPreview == TPreviewUpdate::None && !FChangePending))
        return;
    {
        TBusyGuard busy(FBusy, *this, &TScDocument::BusyChanged);
        try {
            // Input that arrived before the pass runs now and finds the window busy,
            // so it cannot act on the project while the preview is rebuilt from it.
            QCoreApplication::processEvents();
            if (FPendingPreview != TPreviewUpdate::None) {
                const TPreviewUpdate kind = FPendingPreview;
                FPendingPreview = TPreviewUpdate::None;
                if (ProcessPreview)
                    ProcessPreview(kind);
                // A rebuild follows the work that frees the most (open, clear, undo
                // across a project).
                if (kind == TPreviewUpdate::Rebuild)
                    FReturnMemory.start();
            } else if (FChangePending) {
                FChangePending = false;
                RecordStep();
            }
        } catch (const std::exception& e) {
            Reporter().ShowMessage(std::string("The preview could not be updated: ") + e.what());
        } catch (...) {
            Reporter().ShowMessage("The preview could not be updated.");
        }
        FPendingPreview = TPreviewUpdate::None;
    }
    // A change whose preview update ran this pass is recorded on the next one.
    if (FChangePending)
        ArmIdle();
    emit IdlePassDone();
    emit StateChanged();
}
