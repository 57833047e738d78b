// Framing the preview camera: the bounds of a set of preview meshes and the camera
// placement that shows them whole in a viewport ("Frame All", "Frame Selected").
#pragma once

#include "preview/uPreviewScene.h"

#include <QVector3D>

#include <span>
#include <vector>

// Share of the viewport's width and height that the framed bounds may take.
inline constexpr double kPreviewFrameFill = 0.9;

// The view-space corners (RootMatrix applied) of the given meshes' vertex boxes:
// each mesh's box in its own coordinates (taken when it was built), its eight
// corners mapped by RootMatrix * Matrix. Meshes that are not drawn (not Visible,
// no vertices, fully transparent) and indices that are no mesh give none.
std::vector<QVector3D> PreviewBoundCorners(const TPreviewScene& scene, std::span<const int> forms);

// Turns the camera to the centre of the points' box, keeping its viewing direction
// and up, and stands it back so that every point falls inside the middle
// kPreviewFrameFill of a width x height viewport, the binding ones on its border.
// The centre becomes the scene's home point and the root the target, so later
// updates that turn the camera to the root keep the view. The focal length goes
// back to kPreviewFocalLength, except where the distance alone cannot do it:
// lowered (down to kPreviewMinFocalLength) when the far points would pass the depth
// of view, raised (up to kPreviewMaxFocalLength) when the camera would come nearer
// than kPreviewMinCameraDistance or the near points nearer than twice the near plane.
// Nothing happens without points.
void FramePreviewPoints(
    TPreviewScene& scene, std::span<const QVector3D> points, double width, double height);

// Frames the given meshes, or every mesh; false (and the camera unchanged) when
// none of them is drawn.
bool FramePreviewForms(
    TPreviewScene& scene, std::span<const int> forms, double width, double height);
bool FramePreviewAll(TPreviewScene& scene, double width, double height);
