// The preview pane's 3D view (GLSceneViewer1 of the main window): draws the
// preview scene, orbits the camera with the left mouse button, Ctrl + left click
// picks the camera's target, the wheel zooms the focal length.
#pragma once

#include "preview/uPreviewRenderer.h"
#include "preview/uPreviewScene.h"

#include <QOpenGLWidget>
#include <QPoint>

class TPreviewWidget final : public QOpenGLWidget {
public:
    explicit TPreviewWidget(QWidget* parent = nullptr);
    ~TPreviewWidget() override;
    TPreviewWidget(const TPreviewWidget&) = delete;
    TPreviewWidget& operator=(const TPreviewWidget&) = delete;

    TPreviewScene& Scene() { return FScene; }
    const TPreviewScene& Scene() const { return FScene; }
    const TPreviewRenderer& Renderer() const { return FRenderer; }

    void RequestPreviewUpdate(int kind) { FScene.RequestPreviewUpdate(kind); }
    // The idle handler's work on the preview: performs the pending update on project
    // and schedules a repaint; false when nothing was pending. The caller marks
    // itself busy (SetBusy) and lets queued messages run before calling it.
    bool ProcessPreviewUpdate(const TScObjects& project);
    // Rebuilds every child and turns the camera to the root (the first showing).
    void RebuildPreview(const TScObjects& project);

    // While busy, dragging does not orbit (the scene may be half updated).
    void SetBusy(bool busy) { FBusy = busy; }
    bool Busy() const { return FBusy; }

protected:
    void initializeGL() override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void ReleaseGL();

    TPreviewScene FScene;
    TPreviewRenderer FRenderer;
    QPoint FMouse;
    bool FBusy = false;
    QMetaObject::Connection FContextGone;
};
