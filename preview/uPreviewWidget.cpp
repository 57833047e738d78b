#include "preview/uPreviewWidget.h"

#include "core/uSettings.h"

#include <QMouseEvent>
#include <QOpenGLContext>
#include <QWheelEvent>

#include <cmath>

TPreviewWidget::TPreviewWidget(QWidget* parent) : QOpenGLWidget(parent)
{
    setMinimumSize(16, 16);
    setFocusPolicy(Qt::ClickFocus);
}

TPreviewWidget::~TPreviewWidget()
{
    // QOpenGLWidget's own destructor destroys the context after this object has
    // stopped being a TPreviewWidget: its signal must not reach ReleaseGL then.
    disconnect(FContextGone);
    ReleaseGL();
}

void TPreviewWidget::ReleaseGL()
{
    if (!FRenderer.Initialized() || !context())
        return;
    makeCurrent();
    FRenderer.Release();
    doneCurrent();
}

void TPreviewWidget::initializeGL()
{
    FRenderer.Initialize();
    // The context goes away (and comes back through initializeGL) when the widget
    // moves to another window; its GL objects must go with it.
    disconnect(FContextGone);
    FContextGone =
        connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] { ReleaseGL(); });
}

void TPreviewWidget::paintGL()
{
    const double ratio = devicePixelRatioF();
    FRenderer.Render(FScene, static_cast<int>(width() * ratio + 0.5),
        static_cast<int>(height() * ratio + 0.5), ratio);
}

bool TPreviewWidget::ProcessPreviewUpdate(const TScObjects& project)
{
    const bool done = FScene.ProcessPreviewUpdate(project);
    if (done)
        update();
    return done;
}

void TPreviewWidget::RebuildPreview(const TScObjects& project)
{
    FScene.RebuildPreview(project);
    FScene.SetCameraTarget(kPreviewRootTarget);
    update();
}

void TPreviewWidget::mousePressEvent(QMouseEvent* event)
{
    FMouse = event->position().toPoint();
    event->accept();
}

void TPreviewWidget::mouseMoveEvent(QMouseEvent* event)
{
    if ((event->buttons() & Qt::LeftButton) && !FBusy) {
        const QPoint p = event->position().toPoint();
        FScene.Orbit(FMouse.y() - p.y(), FMouse.x() - p.x());
        FMouse = p;
        update();
    }
    event->accept();
}

void TPreviewWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier)) {
        // The pixel's centre, as the frame samples it.
        const QPointF p = event->position();
        FScene.SetCameraTarget(
            FScene.PickObject(std::floor(p.x()) + 0.5, std::floor(p.y()) + 0.5, width(), height()));
        update();
    }
    event->accept();
}

void TPreviewWidget::wheelEvent(QWheelEvent* event)
{
    FScene.ZoomByWheel(event->angleDelta().y(), Settings.PreViewPaneScaleFactor);
    update();
    event->accept();
}
