/*
 * Routes the Bitmap tab's mouse, key and scroll input to its view and to the document. Drags and
 * scrolling go straight to the view; the end of a band drag becomes a "Select" command; arrow and
 * page keys click the tool panel's step buttons. BitmapStepCommand and BitmapUpdateCommand turn
 * the tool's values into model coordinates and run them as document commands on the selected
 * points.
 */
#include "app/uBitmapTab.h"

#include "app/uBitmapToolPanel.h"
#include "app/uScDocument.h"
#include "preview/uPreviewScene.h"
#include "project/uScObjects.h"

#include <QAbstractButton>

TBitmapTab::TBitmapTab(TScDocument& doc, TBitmapToolPanel* tool) : FDoc(doc), FTool(tool)
{
}

void TBitmapTab::Draw(int width, int height, double ratio)
{
    FView.DrawBitmapView(FDoc.Project(), width, height, ratio);
}

void TBitmapTab::MouseDown(int x, int y, TShiftState)
{
    FView.BitmapMouseDown(FDoc.Project(), x, y);
}

void TBitmapTab::MouseDrag(int x, int y, TShiftState)
{
    FView.BitmapMouseMove(x, y);
}

void TBitmapTab::MouseUp(int x, int y, TShiftState shift)
{
    // The band picks points: the selection, which no file holds.
    FDoc.Run({QStringLiteral("Select"),
        [this, x, y, shift] {
            FView.BitmapMouseUp(
                FDoc.Project(), x, y, (shift & ssShift) != 0, (shift & ssCtrl) != 0);
            // Always reports success, whatever the band picked.
            return true;
        },
        TPreviewUpdate::Active, chSelection, TUndoKind::ViewStep, true});
}

void TBitmapTab::KeyUp(int key, TShiftState)
{
    // Without a tool panel the keys do nothing.
    if (!FTool)
        return;
    // axis indexes the point's component (0, 1 or 2), and sign gives the direction.
    int axis = 0;
    int sign = 0;
    switch (key) {
    case Qt::Key_PageUp:
        axis = 2;
        sign = +1;
        break;
    case Qt::Key_PageDown:
        axis = 2;
        sign = -1;
        break;
    // Left is X up and Right X down, the reverse of what the arrows suggest; kept
    // on purpose, users' hands know it.
    case Qt::Key_Left:
        axis = 0;
        sign = +1;
        break;
    case Qt::Key_Right:
        axis = 0;
        sign = -1;
        break;
    case Qt::Key_Up:
        axis = 1;
        sign = +1;
        break;
    case Qt::Key_Down:
        axis = 1;
        sign = -1;
        break;
    default:
        // Any other key is ignored.
        return;
    }
    // A click does nothing while the button is disabled, which is the keys' rule too.
    if (QAbstractButton* button = FTool->StepButton(axis, sign))
        button->click();
}

void TBitmapTab::ScrollStep(int h, int v)
{
    FView.BitmapScrollStep(h, v);
}

void TBitmapTab::ScrollFromBar(int h, int v)
{
    FView.BitmapScrollFromBar(FDoc.Project(), h, v);
}

void TBitmapTab::BarFromScroll(int& h, int& v) const
{
    FView.BitmapBarFromScroll(FDoc.Project(), h, v);
}

void BitmapStepCommand(TScDocument& doc, int axis, int sign, double step)
{
    // Any axis outside 0 to 2 is ignored, so the index below stays inside the three components.
    if (axis < 0 || axis > 2)
        return;
    TDbl3D d{0.0, 0.0, 0.0};
    // The step is divided by 128. For example, step 4 with sign -1 on axis 2 gives d = (0, 0,
    // -0.03125).
    d[static_cast<std::size_t>(axis)] = sign * step / 128.0;
    doc.Run({QStringLiteral("Step"), [&doc, d] { return StepPoints(doc.Project(), d); },
        TPreviewUpdate::Active, chGrid});
}

void BitmapUpdateCommand(TScDocument& doc, double x, double y, double z)
{
    // Each value maps as (v - 127) / 128: 127 gives 0, 255 gives 1.0, and 0 gives -0.9921875.
    const TDbl3D p{(x - 127.0) / 128.0, (y - 127.0) / 128.0, (z - 127.0) / 128.0};
    doc.Run({QStringLiteral("Update"), [&doc, p] { return SetPoints(doc.Project(), p); },
        TPreviewUpdate::Active, chGrid});
}
