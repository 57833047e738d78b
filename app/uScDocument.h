// The editor's document: the prim cache, the project and its undo history, the
// project's file and whether the file holds what the editor shows, the TSUCHI
// tab's view and drag state, and the one path every change takes (Run): the
// operation, the refresh of what it invalidated, the change for the undo history
// and the saved state, the preview request, and the recovery when it fails.
// Panels subscribe to Changed in their own constructors; the idle pass performs
// the preview update or records the undo step.
#pragma once

#include "edit/uTsuchiEdit.h"
#include "preview/uPreviewUpdate.h"
#include "project/uScUndo.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The centre tabs.
inline constexpr int kTabTsuchi = 0;
inline constexpr int kTabBitmap = 1;

// What a change touched, as flags of the Changed notice; panels refresh on the
// flags that concern them.
enum TChange : unsigned {
    chNone = 0,
    chView = 1u,      // the 2D view's picture only (zoom, scroll, redraw)
    chSelection = 2u, // selected objects or points, the active object, point editing
    chObjects = 4u,   // objects added, removed or replaced
    chObject = 8u,    // an object's transform, flags, name or texture
    chGrid = 16u,     // grid points
    chTab = 32u,      // the centre tab
    chSide = 64u,     // the viewing side
    chFile = 128u,    // the project's file name or saved state
    chAll = 255u,
};

// How a command counts for the undo history and the saved state.
enum class TUndoKind {
    Step,     // changes what a project file holds: one undo step, the project is modified
    ViewStep, // changes only what no file holds (selection, visibility): one undo step
    Edit,     // changes what a project file holds, without an undo step of its own
    None,     // neither
};

// A command for Run.
struct TCommand {
    // What the error message names when the operation fails ("Smooth").
    QString Name;
    // The operation; false when it did nothing (its preconditions failed).
    std::function<bool()> Op;
    TPreviewUpdate Preview = TPreviewUpdate::None;
    unsigned Changes = chView;
    TUndoKind Undo = TUndoKind::Step;
    bool RunsWhileBusy = false;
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
    // An empty, unmodified project without a file, its first undo step recorded.
    explicit TScDocument(QObject* parent = nullptr);
    ~TScDocument() override;

    TScObjects& Project() const { return *FProject; }
    TScPrims& Prims() const { return *FPrims; }
    TScUndo& History() const { return *FUndo; }

    // The one change path. Runs the command unless the window is busy and the
    // command may not run then. When its operation returns true: the selection
    // and frame are refreshed if it touched objects, the change is counted as
    // its Undo kind says, Changed(Changes) is emitted and the preview update
    // requested (or the view redrawn). An exception that leaves the operation is
    // reported; a command that may have changed the project half-way is taken
    // back to the last undo step. Returns the operation's answer (false when
    // skipped or failed).
    bool Run(const TCommand& command);

    // Undo / Redo of the edit menu (nothing while busy or a change is pending).
    bool CanUndo() const;
    bool CanRedo() const;
    void UndoStep(bool redo);

    // The project's file (empty for a new project) and the folder the file
    // dialogs start in.
    const QString& FileName() const { return FSessions[static_cast<std::size_t>(FSession)].File; }
    QString LastFolder;
    // True when the project differs from what its project file holds (a new
    // project: from the empty project). Undoing back to the saved state makes it
    // false again.
    bool Modified() const
    {
        return FLiveContent != FSessions[static_cast<std::size_t>(FSession)].Saved;
    }
    // What the last export or lossy save left out of the project, for the
    // unsaved-changes question; empty after a full save, open or clear.
    const QString& ExportNote() const { return FExportNote; }
    // The project was opened from file (Run has replaced it): it is the saved state.
    void SetOpened(const QString& file);
    // The project was written whole to a project file.
    void SetSaved(const QString& file);
    // The project was written to file in a form that leaves out what leftOut names.
    void SetExported(const QString& file, const QString& leftOut);
    // The project was emptied (Run has cleared it): a new project without a file.
    void SetCleared();
    // The project was read back from a recovery copy (Run has replaced it): it
    // belongs to file (empty: none) and holds changes that file may not have.
    void SetRecovered(const QString& file);

    // Window state.
    bool Busy() const { return FBusy; }
    bool ChangePending() const { return FChangePending; }
    TPreviewUpdate PendingPreview() const { return FPendingPreview; }

    // The TSUCHI tab: view (zoom, scroll, picture) and drag state.
    TTsuchiEdit Tsuchi;
    int Tab() const { return FTab; }
    void SetTab(int tab);

    // The centre view redraws its tab's picture.
    void RedrawView();
    // RedrawView, then the pending preview kind combines with kind.
    void RequestPreview(TPreviewUpdate kind);
    // Tells every panel to read the project again (after start-up).
    void RefreshAll();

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
    // The project, its file or the view changed; what: TChange flags.
    void Changed(unsigned what);
    void ViewRedrawRequested();
    void TabChanged(int tab);
    // Something the enable rules read may have changed.
    void StateChanged();
    // After every idle pass that did work.
    void IdlePassDone();
    // Busy was set or cleared by the idle pass.
    void BusyChanged(bool busy);

private:
    // What the undo history keeps beside each step: which content the step
    // holds (steps that changed only the selection share their predecessor's)
    // and the file session it belongs to.
    struct TStepInfo {
        std::uint64_t Content = 0;
        int Session = 0;
    };
    // Everything between one open (or clear) and the next works on one file:
    // undoing across an open shows the project before it, with that project's
    // file and saved state.
    struct TSession {
        QString File;
        std::uint64_t Saved = 0;
    };
    void StartSession(const QString& file);
    void ArmIdle();
    void RecordStep();
    void AfterRestore();
    void Failed(const TCommand& command, const QString& reason);
    void Notify(unsigned what, TPreviewUpdate preview);
    TStepInfo& StepInfo(int pos);

    std::unique_ptr<TScPrims> FPrims;
    std::unique_ptr<TScObjects> FProject;
    std::unique_ptr<TScUndo> FUndo;
    std::array<TStepInfo, kUndoSlotCount> FSteps;

    // Each change of what a file holds gives the live project a new content
    // number; saving remembers it.
    std::uint64_t FLiveContent = 1;
    std::uint64_t FNextContent = 2;
    std::vector<TSession> FSessions{TSession{QString(), 1}};
    int FSession = 0;
    QString FExportNote;

    bool FBusy = false;
    bool FChangePending = false;
    TPreviewUpdate FPendingPreview = TPreviewUpdate::None;
    int FTab = kTabTsuchi;
    QTimer FIdle;
    // Gives the heap's free pages back a moment after a rebuild, once the preview
    // has drawn (and let go of) what the new project's first frames needed.
    QTimer FReturnMemory;
};
