#include "preview/uPreviewWidget.h"

#include "preview/uPreviewFraming.h"

#include "core/uSettings.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QSurfaceFormat>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

#include <cmath>
#include <memory>

// The native GL window inside the preview widget. It owns its context, so the GL
// objects live as long as the widget whatever window the widget moves to, and a
// frame can be drawn off screen before the window was ever shown.
class TPreviewSurface final : public QWindow {
public:
    explicit TPreviewSurface(TPreviewWidget* owner) : FOwner(owner)
    {
        setSurfaceType(QSurface::OpenGLSurface);
        QSurfaceFormat format = QSurfaceFormat::defaultFormat();
        // A window's format has no depth buffer unless asked for (QOpenGLWidget
        // attaches one to its framebuffer object itself).
        format.setDepthBufferSize(24);
        format.setStencilBufferSize(8);
        setFormat(format);
        // The keyboard stays with the widgets, so that the main window's key
        // handlers see the keys typed over the preview.
        setFlag(Qt::WindowDoesNotAcceptFocus);
    }
    ~TPreviewSurface() override { ReleaseGL(); }
    TPreviewSurface(const TPreviewSurface&) = delete;
    TPreviewSurface& operator=(const TPreviewSurface&) = delete;

    // Makes the context current on this window (creating both when needed); false
    // when OpenGL is not available.
    bool MakeCurrent()
    {
        if (!handle())
            create();
        if (!FContext) {
            auto context = std::make_unique<QOpenGLContext>();
            context->setFormat(requestedFormat());
            if (!context->create())
                return false;
            FContext = std::move(context);
        }
        if (!FContext->makeCurrent(this))
            return false;
        if (FOwner)
            FOwner->FRenderer.Initialize();
        return true;
    }
    void DoneCurrent()
    {
        if (FContext)
            FContext->doneCurrent();
    }

    // The owner is going: its renderer's GL objects go with it, and no event
    // reaches it any more.
    void ReleaseGL()
    {
        if (!FOwner)
            return;
        if (FContext && FOwner->FRenderer.Initialized() && FContext->makeCurrent(this)) {
            FOwner->FRenderer.Release();
            FContext->doneCurrent();
        }
        FOwner = nullptr;
    }

protected:
    void exposeEvent(QExposeEvent*) override
    {
        if (isExposed())
            Present();
    }
    // A window that shrinks gets no expose, but its projection changed.
    void resizeEvent(QResizeEvent*) override { requestUpdate(); }
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest) {
            Present();
            return true;
        }
        return QWindow::event(event);
    }
    // The container fills the widget from its top left corner, so the window's
    // coordinates are the widget's and the events pass on unchanged.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (FOwner) {
            // The click focus a widget would take (this window takes none).
            if (FOwner->focusPolicy() & Qt::ClickFocus)
                FOwner->setFocus(Qt::MouseFocusReason);
            QCoreApplication::sendEvent(FOwner, event);
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override { Forward(event); }
    void mouseReleaseEvent(QMouseEvent* event) override { Forward(event); }
    void wheelEvent(QWheelEvent* event) override { Forward(event); }
    // Without an active window (no window manager) X hands keys to the window
    // under the pointer; they belong to the widgets all the same.
    void keyPressEvent(QKeyEvent* event) override { Forward(event); }
    void keyReleaseEvent(QKeyEvent* event) override { Forward(event); }

private:
    void Forward(QEvent* event)
    {
        if (FOwner)
            QCoreApplication::sendEvent(FOwner, event);
    }
    void Present()
    {
        if (!FOwner || !isExposed() || !MakeCurrent())
            return;
        // The renderer draws into whatever framebuffer is bound.
        FContext->functions()->glBindFramebuffer(
            GL_FRAMEBUFFER, FContext->defaultFramebufferObject());
        FOwner->Draw();
        FContext->swapBuffers(this);
        emit FOwner->FrameSwapped();
    }

    TPreviewWidget* FOwner;
    std::unique_ptr<QOpenGLContext> FContext;
};

TPreviewWidget::TPreviewWidget(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(16, 16);
    setFocusPolicy(Qt::ClickFocus);
    FSurface = new TPreviewSurface(this);
    FContainer = QWidget::createWindowContainer(FSurface, this);
    FContainer->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FContainer);
}

TPreviewWidget::~TPreviewWidget()
{
    // The container deletes the surface after this object has stopped being a
    // TPreviewWidget: the renderer's GL objects must go now, while both exist.
    FSurface->ReleaseGL();
}

void TPreviewWidget::Draw()
{
    const double ratio = devicePixelRatioF();
    FRenderer.Render(FScene, static_cast<int>(width() * ratio + 0.5),
        static_cast<int>(height() * ratio + 0.5), ratio);
}

QWindow* TPreviewWidget::Surface() const
{
    return FSurface;
}

void TPreviewWidget::RequestFrame()
{
    FSurface->requestUpdate();
}

QImage TPreviewWidget::grabFramebuffer()
{
    if (!FSurface->MakeCurrent())
        return {};
    const double ratio = devicePixelRatioF();
    const QSize pixels(
        static_cast<int>(width() * ratio + 0.5), static_cast<int>(height() * ratio + 0.5));
    QImage frame;
    {
        QOpenGLFramebufferObject target(pixels, QOpenGLFramebufferObject::CombinedDepthStencil);
        target.bind();
        Draw();
        frame = target.toImage();
        target.bindDefault();
    }
    FSurface->DoneCurrent();
    frame.setDevicePixelRatio(ratio);
    return frame;
}

bool TPreviewWidget::ProcessPreviewUpdate(const TScObjects& project)
{
    if (FSuspended) {
        const bool pending = FScene.PendingUpdate() != TPreviewUpdate::None;
        FScene.RequestPreviewUpdate(TPreviewUpdate::None);
        return pending;
    }
    const bool done = FScene.ProcessPreviewUpdate(project);
    if (done) {
        if (FFrameAfterUpdate)
            FrameAll();
        FFrameAfterUpdate = false;
        RequestFrame();
    }
    return done;
}

void TPreviewWidget::Suspend()
{
    if (FSuspended)
        return;
    FSuspended = true;
    FScene.Clear();
    // The GL objects go now; the next frame after Resume sends what it needs.
    if (FRenderer.Initialized() && FSurface->MakeCurrent()) {
        FRenderer.Release();
        FSurface->DoneCurrent();
    }
}

void TPreviewWidget::Resume(const TScObjects& project)
{
    if (!FSuspended)
        return;
    FSuspended = false;
    RebuildPreview(project);
    // A project opened while the pane was hidden is framed when it shows.
    if (FFrameAfterUpdate)
        FrameAll();
    FFrameAfterUpdate = false;
}

bool TPreviewWidget::FrameAll()
{
    if (!FramePreviewAll(FScene, width(), height()))
        return false;
    RequestFrame();
    return true;
}

bool TPreviewWidget::FrameForms(std::span<const int> forms)
{
    if (!FramePreviewForms(FScene, forms, width(), height()))
        return false;
    RequestFrame();
    return true;
}

void TPreviewWidget::RebuildPreview(const TScObjects& project)
{
    if (FSuspended)
        return;
    FScene.RebuildPreview(project);
    FScene.SetCameraTarget(kPreviewRootTarget);
    RequestFrame();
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
        RequestFrame();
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
        RequestFrame();
    }
    event->accept();
}

void TPreviewWidget::wheelEvent(QWheelEvent* event)
{
    FScene.ZoomByWheel(event->angleDelta().y(), Settings.PreViewPaneScaleFactor);
    RequestFrame();
    event->accept();
}
