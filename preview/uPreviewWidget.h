// The preview pane's 3D view (GLSceneViewer1 of the main window): draws the
// preview scene, orbits the camera with the left mouse button, Ctrl + left click
// picks the camera's target, the wheel zooms the focal length.
//
// The GL drawing happens in a native child window of its own (TPreviewSurface in a
// window container), not in a QOpenGLWidget: one QOpenGLWidget anywhere in a
// window makes Qt compose the whole window through OpenGL on every repaint, which
// with a software renderer tripled the cost of each frame of the 2D view beside it.
// This way the rest of the window stays on the raster backing store.
#pragma once

#include "preview/uPreviewRenderer.h"
#include "preview/uPreviewScene.h"

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <span>

class TPreviewSurface;
class QWindow;

class TPreviewWidget final : public QWidget {
    Q_OBJECT
public:
    explicit TPreviewWidget(QWidget* parent = nullptr);
    ~TPreviewWidget() override;
    TPreviewWidget(const TPreviewWidget&) = delete;
    TPreviewWidget& operator=(const TPreviewWidget&) = delete;

    TPreviewScene& Scene() { return FScene; }
    const TPreviewScene& Scene() const { return FScene; }
    const TPreviewRenderer& Renderer() const { return FRenderer; }
    // See TPreviewRenderer::SetLevelOfDetail (for tests and benchmarks).
    void SetLevelOfDetail(bool on)
    {
        FRenderer.SetLevelOfDetail(on);
        RequestFrame();
    }

    void RequestPreviewUpdate(TPreviewUpdate kind) { FScene.RequestPreviewUpdate(kind); }
    // The idle handler's work on the preview: performs the pending update on project
    // and schedules a repaint; false when nothing was pending. The caller marks
    // itself busy (SetBusy) and lets queued messages run before calling it.
    bool ProcessPreviewUpdate(const TScObjects& project);
    // Rebuilds every child and turns the camera to the root (the first showing).
    void RebuildPreview(const TScObjects& project);

    // While the pane is hidden the preview holds no meshes, pictures or GL objects
    // (with a large project they are hundreds of megabytes): updates are dropped,
    // and Resume builds everything anew for the project as it is then.
    void Suspend();
    void Resume(const TScObjects& project);
    bool Suspended() const { return FSuspended; }

    // Frames every drawn mesh, or the given ones, at the widget's size
    // (uPreviewFraming.h) and schedules a repaint; false when none is drawn.
    bool FrameAll();
    bool FrameForms(std::span<const int> forms);
    // Frames every mesh once the next update has built them (a project opened, maps
    // added to an empty project).
    void FrameAfterUpdate() { FFrameAfterUpdate = true; }
    bool FramePending() const { return FFrameAfterUpdate; }

    // While busy, dragging does not orbit (the scene may be half updated).
    void SetBusy(bool busy) { FBusy = busy; }
    bool Busy() const { return FBusy; }

    // Draws the current scene at the widget's size off screen and returns the
    // pixels (the name and the result of QOpenGLWidget's function); a null image
    // when OpenGL is not available.
    QImage grabFramebuffer();
    // The native window the frames are drawn in; its input goes on to this widget.
    QWindow* Surface() const;
    // Schedules one frame of the surface (coalesced, drawn when it is on screen).
    void RequestFrame();

signals:
    // A frame reached the screen.
    void FrameSwapped();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    friend class TPreviewSurface;
    // The surface's frame: draws into the bound framebuffer at the widget's size.
    void Draw();

    TPreviewScene FScene;
    TPreviewRenderer FRenderer;
    TPreviewSurface* FSurface = nullptr; // owned by FContainer
    QWidget* FContainer = nullptr;
    QPoint FMouse;
    bool FBusy = false;
    bool FSuspended = false;

    bool FFrameAfterUpdate = false;
};
