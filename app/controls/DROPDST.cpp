/*
 * Turns drag-and-drop on one control into a list of local file paths. An event filter on the
 * control accepts a drag only while dropping is enabled and the drag carries at least one local
 * file. On the drop it emits FileDrop with those paths and the drop point. Non-file URLs in a
 * mixed drop are skipped, and a drop with no local file is refused.
 */
#include "app/controls/DROPDST.h"

#include "core/uScReport.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <exception>

namespace {

// Keeps only the URLs that name local files, in the drop's order. Null mime data, or data without
// URLs, gives an empty list, which the filter treats as nothing to accept.
QStringList LocalFiles(const QMimeData* mime)
{
    QStringList files;
    if (!mime || !mime->hasUrls())
        return files;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    return files;
}

} // namespace

TDropDst::TDropDst(QWidget* control) : QObject(control), FControl(control)
{
    // The filter must be in place before drops are enabled on the next line. Without
    // setAcceptDrops Qt sends the control no drag events at all.
    FControl->installEventFilter(this);
    FControl->setAcceptDrops(true);
}

void TDropDst::SetAcceptDrop(bool accept)
{
    FAcceptDrop = accept;
    FControl->setAcceptDrops(accept);
}

bool TDropDst::eventFilter(QObject* watched, QEvent* event)
{
    // Events of any other object the filter may see pass through untouched.
    if (watched != FControl)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        if (FAcceptDrop && !LocalFiles(drag->mimeData()).isEmpty())
            drag->acceptProposedAction();
        else
            drag->ignore();
        // Consumed in both cases, so the control's own drag handlers never override the decision.
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // With dropping turned off the list stays empty, so a drag that got this far is still
        // refused here.
        const QStringList files = FAcceptDrop ? LocalFiles(drop->mimeData()) : QStringList();
        if (files.isEmpty()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        // An exception must not unwind through Qt's event dispatch: whatever the
        // handler raises is shown like any other failed command, and the drop
        // still completes.
        try {
            emit FileDrop(files, drop->position().toPoint());
        } catch (const std::exception& e) {
            Reporter().ShowMessage(e.what());
        }
        return true;
    }
    default:
        // Everything that is not a drag or drop goes on to the control as usual.
        return false;
    }
}
