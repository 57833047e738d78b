// Recovery copies. While the document holds changes no file has, a copy of the
// whole project is written now and then into the user's data folder, so that a
// crash, a kill or a power cut costs at most "Autosave Seconds" of work; at
// start-up the copies of editors that are no longer running are offered back.
//
// TRecoveryStore is the folder: one slot (a lock and a copy) per running editor,
// and the other editors' copies. TAutosave watches the document and writes this
// editor's copy: the snapshot on the user-interface thread, the text and the file
// on a worker thread.
#pragma once

#include "project/uScRecoveryCopy.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class QLockFile;
class QSocketNotifier;
class QStatusBar;
class QWidget;
class TScDocument;

// The user's data folder for the copies: AppDataLocation + "/recovery".
QString DefaultRecoveryFolder();

// A copy left by an editor that is no longer running.
struct TRecoveryCopy {
    QString Path;
    QDateTime Time;      // when it was taken (local time); the file's time when damaged
    QString ProjectFile; // empty: a project that was never saved
    bool Modified = true;
    int Objects = 0;
    QString Damage; // why it cannot be read; empty when it can
};

class TRecoveryStore {
public:
    // Takes this editor's slot in folder (created when missing). A folder that
    // cannot be written leaves the slot unlocked; writing the copy then fails.
    explicit TRecoveryStore(const QString& folder = DefaultRecoveryFolder());
    // Lets go of every lock; the copies stay.
    ~TRecoveryStore();
    TRecoveryStore(const TRecoveryStore&) = delete;
    TRecoveryStore& operator=(const TRecoveryStore&) = delete;

    const QString& Folder() const { return FFolder; }
    // This editor's copy.
    QString CopyPath() const;
    bool SlotLocked() const;

    // The copies whose editor is no longer running, newest first. Each is locked
    // by this editor until it is adopted, discarded, kept aside or released, so
    // that two editors starting together do not both offer it.
    std::vector<TRecoveryCopy> FindOrphans();
    // Makes the copy this editor's own (its file becomes CopyPath()).
    bool Adopt(const TRecoveryCopy& copy);
    // Deletes the copy.
    void Discard(const TRecoveryCopy& copy);
    // Moves the copy into the folder's "damaged" folder, where it is no longer
    // offered; returns where it went (its old path when it could not be moved).
    QString KeepAside(const TRecoveryCopy& copy);
    // Leaves the copy for the next start.
    void Release(const TRecoveryCopy& copy);

private:
    void Unlock(const QString& copyPath);

    QString FFolder;
    QString FId;
    std::unique_ptr<QLockFile> FLock;
    std::map<QString, std::unique_ptr<QLockFile>> FHeld; // by copy path
};

class TAutosave final : public QObject {
    Q_OBJECT
public:
    TAutosave(TScDocument& doc, TRecoveryStore& store, QObject* parent = nullptr);
    // Waits for the writer; the copy stays (a clean end calls EndCleanly first).
    ~TAutosave() override;

    // Reads the copy into the document: the project as it was at the copy, with
    // its file name, modified. The copy becomes this editor's. A copy that cannot
    // be read back is reported and kept aside; false then.
    bool Recover(const TRecoveryCopy& copy);

    // Writes the copy on the worker now if the project has unsaved changes,
    // whatever the timer says (public for tests).
    void StartWrite();
    // Writes the copy on this thread and returns when it is written: the last
    // copy before the program ends.
    void WriteNow();
    void WaitForWriter();
    // The program ends with nothing left to recover: deletes this editor's copy
    // and writes no more.
    void EndCleanly();

    // SIGTERM and SIGHUP (logout, shutdown) and the session manager's "commit
    // data" request write the last copy; the signals then emit Terminated.
    void HandleEndOfSession();
    // Failures are shown in bar until a write succeeds again.
    void ShowMessagesIn(QStatusBar* bar);

    // How long the project must stay unchanged before a copy is taken (1 s).
    void SetQuietMs(int ms) { FQuietMs = ms; }
    int Writes() const { return FWrites; }
    int Failures() const { return FFailures; }
    bool Writing() const { return FWriting; }

signals:
    void CopyWritten();
    // The first failure after a success (or after the start): the message says why.
    void WriteFailed(const QString& message);
    // SIGTERM or SIGHUP arrived and the last copy is written.
    void Terminated(int signal);

private:
    void OnChanged(unsigned what);
    void OnTimer();
    void Schedule();
    // A change not yet in the copy (the interval counts from the first); the copy
    // taken (now, or its snapshot for the writer).
    void MarkDirty();
    void MarkWritten();
    qint64 MsUntilDue() const;
    TRecoverySnapshot TakeSnapshot();
    void WriteDone(const QString& error);
    void DeleteCopy();
    void OnSignal();

    TScDocument& FDoc;
    TRecoveryStore& FStore;
    QThreadPool FPool;
    QTimer FTimer;
    QElapsedTimer FLastWrite;
    QElapsedTimer FLastChange;
    QElapsedTimer FDirtySince;
    int FQuietMs = 1000;
    bool FDirty = false;
    bool FWriting = false;
    bool FFailing = false;
    bool FEnded = false;
    bool FRecovering = false;
    int FWrites = 0;
    int FFailures = 0;
    QSocketNotifier* FSignals = nullptr;
};

// The start-up question about the copies whose editor is no longer running:
// damaged copies are reported and kept aside; "Discard" deletes the chosen copy
// (and asks again about the others), "Later" keeps them all. Returns the copy to
// recover (the others are kept for the next start).
std::optional<TRecoveryCopy> AskForRecovery(TRecoveryStore& store, QWidget* parent = nullptr);
