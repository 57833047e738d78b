/*
 * Moves selection blocks of the Bitmap tab between objects through the system clipboard under one
 * named format. It also registers Copy, Paste and the Bitmap tool buttons with the main window.
 * Copy turns the active object's block into bytes with CopyBlock and puts them on the clipboard.
 * Paste reads the bytes back and applies them with PasteBlock inside the document's "Paste"
 * command. The enable rules depend on the tab, the active or selected objects and the clipboard,
 * so a clipboard change makes the document re-evaluate its state.
 */
#include "app/uBitmapActions.h"

#include "app/uBitmapTab.h"
#include "app/uBitmapToolPanel.h"
#include "app/uCentreView.h"
#include "app/uMainActions.h"
#include "app/uMainFrm.h"
#include "app/uScDocument.h"
#include "app/uSidePanel.h"
#include "edit/uScBitmap.h"
#include "preview/uPreviewScene.h"
#include "project/uScObjects.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <memory>

QString BitmapClipMimeType()
{
#ifdef Q_OS_WIN
    // Qt's name for a registered Windows clipboard format of that name.
    return QStringLiteral("application/x-qt-windows-mime;value=\"%1\"")
        .arg(QLatin1String(kBitmapClipFormat));
#else
    return QString::fromLatin1(kBitmapClipFormat);
#endif
}

bool HasBlockOnClipboard()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasFormat(BitmapClipMimeType());
}

bool CopyBlockToClipboard(const TScObject& obj)
{
    std::optional<QByteArray> bytes = CopyBlock(obj);
    if (!bytes)
        return false;
    // setMimeData hands ownership of this object to the clipboard, so it is not deleted here.
    auto* data = new QMimeData;
    data->setData(BitmapClipMimeType(), *bytes);
    QGuiApplication::clipboard()->setMimeData(data);
    return true;
}

bool PasteBlockFromClipboard(TScObjects& project)
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(BitmapClipMimeType()))
        return false;
    // The bytes are read under the same MIME name they were written under, so copies from other
    // instances of the program paste too.
    return PasteBlock(project, data->data(BitmapClipMimeType()));
}

bool EditCopyEnabled(const TScDocument& doc)
{
    return doc.Tab() == kTabBitmap && doc.Project().Active != nullptr;
}

bool EditPasteEnabled(const TScDocument& doc)
{
    // A selected object enables Paste, but the handler also needs an active object and returns
    // quietly without one.
    return doc.Tab() == kTabBitmap && doc.Project().SelCount > 0 && HasBlockOnClipboard();
}

void RegisterBitmapActions(TMainActions& actions, TMainFrm& frm)
{
    TScDocument& doc = frm.Doc();
    TScObjects& project = doc.Project();
    // Without a side panel there is no tool, and the step and update buttons are simply not
    // connected.
    TBitmapToolPanel* tool = frm.SidePanel() ? frm.SidePanel()->BitmapTool() : nullptr;

    if (tool) {
        QObject::connect(tool, &TBitmapToolPanel::StepClicked, &frm,
            [&doc, tool](int axis, int sign) { BitmapStepCommand(doc, axis, sign, tool->Step()); });
        QObject::connect(tool, &TBitmapToolPanel::UpdateClicked, &frm,
            [&doc](double x, double y, double z) { BitmapUpdateCommand(doc, x, y, z); });
    }
    actions.Add({"EditCopy", "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C),
        [&doc] { return EditCopyEnabled(doc); },
        [&doc, &project] {
            // The rule is checked again when the action runs. A copy with no selected vertex
            // leaves the clipboard as it was.
            if (doc.Tab() == kTabBitmap && project.Active)
                CopyBlockToClipboard(*project.Active);
        }});
    actions.Add({"EditPaste", "&Paste", QKeySequence(Qt::CTRL | Qt::Key_V),
        [&doc] { return EditPasteEnabled(doc); },
        [&doc, &project] {
            if (doc.Tab() != kTabBitmap || !project.Active)
                return;
            doc.Run(
                {QStringLiteral("Paste"), [&project] { return PasteBlockFromClipboard(project); },
                    TPreviewUpdate::Meshes, chGrid});
        }});
    // Another program's copy can make Paste possible: the shortcut fires only
    // while the action is enabled, so the rules are evaluated again.
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, &doc,
        [&doc] { doc.NotifyState(); });
}
