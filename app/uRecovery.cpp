#include "app/uRecovery.h"

#include "app/uRecoveryDlg.h"
#include "app/uScDocument.h"
#include "core/uScReport.h"
#include "core/uSettings.h"
#include "project/uScObjects.h"
#include "project/uScProjectXml.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLockFile>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QStatusBar>
#ifndef QT_NO_SESSIONMANAGER
#include <QSessionManager>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <exception>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString kCopyExt = QStringLiteral(".xml");
const QString kLockExt = QStringLiteral(".lock");
const QString kDamagedFolder = QStringLiteral("damaged");
// A copy that could not be taken because the window was busy or a button was
// held is tried again this much later.
constexpr int kRetryMs = 250;

std::string Utf8(const QString& s)
{
    return s.toUtf8().toStdString();
}

QString LockPathOf(const QString& copyPath)
{
    return copyPath.left(copyPath.size() - kCopyExt.size()) + kLockExt;
}

// A lock counts as stale only when its process is gone, never by its age: an
// editor may run for days without touching its lock.
std::unique_ptr<QLockFile> TryLock(const QString& path)
{
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}

// The self-pipe of the termination signals: the handler only writes the signal's
// number into it, and the event loop reads it and does the work.
int gSignalPipe[2] = {-1, -1};

extern "C" void OnTerminationSignal(int signal)
{
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[0], &byte, 1);
    errno = saved;
}

} // namespace

QString DefaultRecoveryFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
        QStringLiteral("/recovery");
}

// ---------------------------------------------------------------------------
// The folder

TRecoveryStore::TRecoveryStore(const QString& folder) : FFolder(QDir::cleanPath(folder))
{
    // The process id tells editors apart; the time and the counter tell apart
    // the slots of one process (tests run several) and of a reused process id.
    static std::atomic<int> counter{0};
    FId = QStringLiteral("copy-%1-%2-%3")
              .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz")))
              .arg(QCoreApplication::applicationPid())
              .arg(counter++);
    QDir().mkpath(FFolder);
    FLock = TryLock(FFolder + QLatin1Char('/') + FId + kLockExt);
}

TRecoveryStore::~TRecoveryStore() = default;

QString TRecoveryStore::CopyPath() const
{
    return FFolder + QLatin1Char('/') + FId + kCopyExt;
}

bool TRecoveryStore::SlotLocked() const
{
    return FLock != nullptr;
}

std::vector<TRecoveryCopy> TRecoveryStore::FindOrphans()
{
    std::vector<TRecoveryCopy> copies;
    const QDir dir(FFolder);
    const QString own = CopyPath();
    for (const QFileInfo& file : dir.entryInfoList({QStringLiteral("*") + kCopyExt}, QDir::Files)) {
        const QString path = file.absoluteFilePath();
        if (path == QFileInfo(own).absoluteFilePath() || FHeld.count(path))
            continue;
        // A copy whose lock another editor holds is that editor's, alive.
        std::unique_ptr<QLockFile> lock = TryLock(LockPathOf(path));
        if (!lock)
            continue;
        TRecoveryCopy copy;
        copy.Path = path;
        try {
            const TRecoveryInfo info = ReadRecoveryCopy(Utf8(path));
            copy.Time = QDateTime::fromMSecsSinceEpoch(info.TimeMs).toLocalTime();
            copy.ProjectFile = QString::fromStdString(info.ProjectFile);
            copy.Modified = info.Modified;
            copy.Objects = info.Objects;
        } catch (const std::exception& e) {
            copy.Time = file.lastModified();
            copy.Damage = QString::fromUtf8(e.what());
        }
        FHeld[path] = std::move(lock);
        copies.push_back(std::move(copy));
    }
    // Locks of editors that died before their first copy are only clutter.
    for (const QFileInfo& file : dir.entryInfoList({QStringLiteral("*") + kLockExt}, QDir::Files)) {
        const QString base = file.absoluteFilePath().chopped(kLockExt.size());
        if (QFileInfo::exists(base + kCopyExt))
            continue;
        if (std::unique_ptr<QLockFile> lock = TryLock(file.absoluteFilePath()))
            lock->unlock();
    }
    std::sort(copies.begin(), copies.end(),
        [](const TRecoveryCopy& a, const TRecoveryCopy& b) { return a.Time > b.Time; });
    return copies;
}

void TRecoveryStore::Unlock(const QString& copyPath)
{
    const auto it = FHeld.find(copyPath);
    if (it == FHeld.end())
        return;
    it->second->unlock();
    FHeld.erase(it);
}

bool TRecoveryStore::Adopt(const TRecoveryCopy& copy)
{
    const QString own = CopyPath();
    QFile::remove(own);
    const bool moved = QFile::rename(copy.Path, own);
    Unlock(copy.Path);
    return moved;
}

void TRecoveryStore::Discard(const TRecoveryCopy& copy)
{
    QFile::remove(copy.Path);
    Unlock(copy.Path);
}

QString TRecoveryStore::KeepAside(const TRecoveryCopy& copy)
{
    const QString folder = FFolder + QLatin1Char('/') + kDamagedFolder;
    QDir().mkpath(folder);
    QString target = folder + QLatin1Char('/') + QFileInfo(copy.Path).fileName();
    for (int n = 1; QFileInfo::exists(target); ++n)
        target = folder + QLatin1Char('/') + QFileInfo(copy.Path).completeBaseName() +
            QStringLiteral("-%1").arg(n) + kCopyExt;
    const QString result = QFile::rename(copy.Path, target) ? target : copy.Path;
    Unlock(copy.Path);
    return result;
}

void TRecoveryStore::Release(const TRecoveryCopy& copy)
{
    Unlock(copy.Path);
}

// ---------------------------------------------------------------------------
// Writing the copy

TAutosave::TAutosave(TScDocument& doc, TRecoveryStore& store, QObject* parent)
    : QObject(parent), FDoc(doc), FStore(store)
{
    // One writer: copies and deletions reach the folder in the order they were made.
    FPool.setMaxThreadCount(1);
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, &TAutosave::OnTimer);
    connect(&FDoc, &TScDocument::Changed, this, &TAutosave::OnChanged);
}

TAutosave::~TAutosave()
{
    FTimer.stop();
    FPool.waitForDone();
    if (FSignals) {
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGHUP, SIG_DFL);
    }
}

void TAutosave::OnChanged(unsigned what)
{
    if (!(what & chFile) || FRecovering || FEnded)
        return;
    if (!FDoc.Modified()) {
        // The file holds everything: nothing to recover.
        FDirty = false;
        FTimer.stop();
        DeleteCopy();
        return;
    }
    MarkDirty();
    Schedule();
}

// A copy is due once the project has been unchanged for a moment, but not sooner
// than "Autosave Seconds" after the last one, and not later than that after the
// first change it will hold, however busy the user keeps the project.
qint64 TAutosave::MsUntilDue() const
{
    const qint64 interval = 1000LL * Settings.AutosaveSeconds;
    const qint64 earliest = FLastWrite.isValid() ? interval - FLastWrite.elapsed() : 0;
    const qint64 quiet = FQuietMs - FLastChange.elapsed();
    const qint64 latest = interval - FDirtySince.elapsed();
    return std::max({earliest, std::min(quiet, latest), qint64(0)});
}

void TAutosave::Schedule()
{
    if (!FDirty || FEnded || Settings.AutosaveSeconds <= 0) {
        FTimer.stop();
        return;
    }
    FTimer.start(static_cast<int>(std::min<qint64>(MsUntilDue(), INT_MAX)));
}

void TAutosave::OnTimer()
{
    if (!FDirty || FEnded || Settings.AutosaveSeconds <= 0 || !FDoc.Modified())
        return;
    // Never a snapshot of a change half made: a drag, a pending undo step, a write
    // still running.
    if (FWriting || FDoc.Busy() || FDoc.ChangePending() ||
        FDoc.PendingPreview() != TPreviewUpdate::None ||
        QGuiApplication::mouseButtons() != Qt::NoButton) {
        FTimer.start(kRetryMs);
        return;
    }
    if (MsUntilDue() > 0) {
        Schedule();
        return;
    }
    StartWrite();
}

TRecoverySnapshot TAutosave::TakeSnapshot()
{
    TRecoveryInfo info;
    info.ProjectFile = Utf8(FDoc.FileName());
    info.Modified = FDoc.Modified();
    info.TimeMs = QDateTime::currentMSecsSinceEpoch();
    return TakeRecoverySnapshot(FDoc.Project(), std::move(info));
}

void TAutosave::MarkDirty()
{
    if (!FDirty)
        FDirtySince.start();
    FDirty = true;
    FLastChange.start();
}

void TAutosave::MarkWritten()
{
    FDirty = false;
    FTimer.stop();
    FLastWrite.start();
}

void TAutosave::StartWrite()
{
    if (FEnded || !FDoc.Modified())
        return;
    auto snapshot = std::make_shared<const TRecoverySnapshot>(TakeSnapshot());
    MarkWritten();
    FWriting = true;
    FPool.start([this, snapshot, path = Utf8(FStore.CopyPath())] {
        QString error;
        try {
            WriteRecoveryCopy(*snapshot, path);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        } catch (...) {
            error = QStringLiteral("unknown error");
        }
        // Delivered on the user-interface thread; the destructor waits for this
        // task, and a queued call to a destroyed object is dropped.
        QMetaObject::invokeMethod(
            this, [this, error] { WriteDone(error); }, Qt::QueuedConnection);
    });
}

void TAutosave::WriteDone(const QString& error)
{
    FWriting = false;
    if (error.isEmpty()) {
        ++FWrites;
        FFailing = false;
        emit CopyWritten();
    } else {
        ++FFailures;
        // Tried again after the next interval, not at once.
        MarkDirty();
        if (!FFailing) {
            FFailing = true;
            // The point first: the reason holds a long path the bar may cut off.
            emit WriteFailed(QStringLiteral("The recovery copy could not be written; work goes "
                                            "on and the copy is tried again later. %1")
                                 .arg(error));
        }
    }
    Schedule();
}

void TAutosave::WriteNow()
{
    if (FEnded)
        return;
    WaitForWriter();
    if (!FDoc.Modified() || Settings.AutosaveSeconds <= 0)
        return;
    try {
        WriteRecoveryCopy(TakeSnapshot(), Utf8(FStore.CopyPath()));
        MarkWritten();
        ++FWrites;
    } catch (const std::exception& e) {
        ++FFailures;
        emit WriteFailed(QStringLiteral("The last recovery copy could not be written (%1).")
                             .arg(QString::fromUtf8(e.what())));
    }
}

void TAutosave::WaitForWriter()
{
    FPool.waitForDone();
}

void TAutosave::DeleteCopy()
{
    FPool.start([path = FStore.CopyPath()] { QFile::remove(path); });
}

void TAutosave::EndCleanly()
{
    FEnded = true;
    FTimer.stop();
    FPool.waitForDone();
    QFile::remove(FStore.CopyPath());
}

bool TAutosave::Recover(const TRecoveryCopy& copy)
{
    TScObjects& project = FDoc.Project();
    TScReadResult result;
    result.Fail("not read");
    const std::string path = Utf8(copy.Path);
    FRecovering = true;
    // Every object of the copy comes back, whatever "Max Objects" says now: the
    // project held them all.
    const bool ran = FDoc.Run({QStringLiteral("Recover"),
        [&] {
            result = LoadXmlProject(project, path, 0);
            return true;
        },
        TPreviewUpdate::Rebuild, chAll});
    if (ran)
        FDoc.SetRecovered(copy.ProjectFile);
    FRecovering = false;
    if (!ran || !result.Read) {
        const QString aside = FStore.KeepAside(copy);
        Reporter().ShowMessage(Utf8(QStringLiteral(
            "The recovery copy could not be read back completely; it was kept as \"%1\".")
                                        .arg(QDir::toNativeSeparators(aside))));
        return false;
    }
    // The copy holds exactly what the document now holds: it becomes this
    // editor's copy, and the next one is due after the next change.
    FStore.Adopt(copy);
    FDirty = false;
    FTimer.stop();
    return true;
}

void TAutosave::HandleEndOfSession()
{
    if (!FSignals) {
        if (gSignalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalPipe) != 0)
            gSignalPipe[0] = gSignalPipe[1] = -1;
        if (gSignalPipe[0] >= 0) {
            // The handler must never block, even when nobody reads.
            ::fcntl(gSignalPipe[0], F_SETFL, ::fcntl(gSignalPipe[0], F_GETFL) | O_NONBLOCK);
            ::fcntl(gSignalPipe[1], F_SETFL, ::fcntl(gSignalPipe[1], F_GETFL) | O_NONBLOCK);
            FSignals = new QSocketNotifier(gSignalPipe[1], QSocketNotifier::Read, this);
            connect(FSignals, &QSocketNotifier::activated, this, &TAutosave::OnSignal);
            struct sigaction action { };
            action.sa_handler = OnTerminationSignal;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESTART;
            sigaction(SIGTERM, &action, nullptr);
            sigaction(SIGHUP, &action, nullptr);
        }
    }
#ifndef QT_NO_SESSIONMANAGER
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager&) { WriteNow(); });
#endif
}

void TAutosave::OnSignal()
{
    char bytes[16];
    int signal = 0;
    for (ssize_t n; (n = ::read(gSignalPipe[1], bytes, sizeof bytes)) > 0;)
        signal = bytes[n - 1];
    if (signal == 0)
        return;
    WriteNow();
    emit Terminated(signal);
}

void TAutosave::ShowMessagesIn(QStatusBar* bar)
{
    auto shown = std::make_shared<QString>();
    connect(this, &TAutosave::WriteFailed, bar, [bar, shown](const QString& message) {
        *shown = message;
        bar->showMessage(message);
        bar->setToolTip(message);
    });
    connect(this, &TAutosave::CopyWritten, bar, [bar, shown] {
        if (!shown->isEmpty() && bar->currentMessage() == *shown) {
            bar->clearMessage();
            bar->setToolTip(QString());
        }
        shown->clear();
    });
}

// ---------------------------------------------------------------------------
// The start-up question

std::optional<TRecoveryCopy> AskForRecovery(TRecoveryStore& store, QWidget* parent)
{
    std::vector<TRecoveryCopy> copies = store.FindOrphans();
    QStringList damaged;
    for (auto it = copies.begin(); it != copies.end();) {
        if (it->Damage.isEmpty()) {
            ++it;
            continue;
        }
        const QString aside = store.KeepAside(*it);
        damaged << QStringLiteral("%1\n%2").arg(QDir::toNativeSeparators(aside), it->Damage);
        it = copies.erase(it);
    }
    if (!damaged.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("ORIVEN"),
            QStringLiteral("A recovery copy is damaged and cannot be recovered. It was kept "
                           "aside, where it is no longer offered:\n\n") +
                damaged.join(QStringLiteral("\n\n")),
            QMessageBox::Ok, parent);
        box.setObjectName(QStringLiteral("RecoveryDamaged"));
        box.exec();
    }
    while (!copies.empty()) {
        TRecoveryDlg dlg(copies, parent);
        dlg.exec();
        const TRecoveryChoice choice = dlg.Choice();
        const auto index = static_cast<std::size_t>(
            std::clamp(choice.Index, 0, static_cast<int>(copies.size()) - 1));
        switch (choice.Answer) {
        case TRecoveryAnswer::Recover: {
            const TRecoveryCopy chosen = copies[index];
            for (std::size_t i = 0; i < copies.size(); ++i)
                if (i != index)
                    store.Release(copies[i]);
            return chosen;
        }
        case TRecoveryAnswer::Discard:
            store.Discard(copies[index]);
            copies.erase(copies.begin() + static_cast<std::ptrdiff_t>(index));
            break;
        case TRecoveryAnswer::Later:
            for (const TRecoveryCopy& copy : copies)
                store.Release(copy);
            return std::nullopt;
        }
    }
    return std::nullopt;
}
