#include "preview/uPreviewFraming.h"

#include <QMatrix4x4>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

bool Drawn(const TPreviewMesh& mesh)
{
    return mesh.Visible && !mesh.Vertices.empty() && mesh.DiffuseAlpha > 0.0f;
}

std::array<QVector3D, 8> Corners(const TPreviewMesh& mesh)
{
    const QVector3D& lo = mesh.BoxMin;
    const QVector3D& hi = mesh.BoxMax;
    std::array<QVector3D, 8> corners;
    for (int i = 0; i < 8; ++i)
        corners[static_cast<std::size_t>(i)] =
            QVector3D(i & 1 ? hi.x() : lo.x(), i & 2 ? hi.y() : lo.y(), i & 4 ? hi.z() : lo.z());
    return corners;
}

// The points in the camera's axes about the centre: x right, y up, z toward the
// eye, so that at distance d from the centre a point lies d - z deep; with the
// half extents (in pixels) that the fill allows.
struct TFit {
    std::vector<QVector3D> Points;
    double HalfWidth = 1.0, HalfHeight = 1.0;

    // The least distance at which every point projects inside at focal length f.
    double Distance(double f) const
    {
        double d = -std::numeric_limits<double>::infinity();
        for (const QVector3D& p : Points)
            d = std::max(
                d, std::max(std::abs(p.x()) / HalfWidth, std::abs(p.y()) / HalfHeight) * f + p.z());
        return d;
    }
    // The longest focal length at which every point projects inside from distance
    // d; infinite when no point is off the axis.
    double Focal(double d) const
    {
        double f = std::numeric_limits<double>::infinity();
        for (const QVector3D& p : Points) {
            const double depth = d - p.z();
            if (p.x() != 0.0f)
                f = std::min(f, HalfWidth * depth / std::abs(p.x()));
            if (p.y() != 0.0f)
                f = std::min(f, HalfHeight * depth / std::abs(p.y()));
        }
        return f;
    }
    // How far the points reach toward the eye and away from it.
    double Front() const
    {
        double z = -std::numeric_limits<double>::infinity();
        for (const QVector3D& p : Points)
            z = std::max(z, static_cast<double>(p.z()));
        return z;
    }
    double Back() const
    {
        double z = std::numeric_limits<double>::infinity();
        for (const QVector3D& p : Points)
            z = std::min(z, static_cast<double>(p.z()));
        return z;
    }
};

} // namespace

std::vector<QVector3D> PreviewBoundCorners(const TPreviewScene& scene, std::span<const int> forms)
{
    std::vector<QVector3D> corners;
    corners.reserve(forms.size() * 8);
    const QMatrix4x4 root = TPreviewScene::RootMatrix();
    for (const int k : forms) {
        if (k < 0 || k >= scene.FormCount() || !Drawn(scene.Form(k)))
            continue;
        const TPreviewMesh& mesh = scene.Form(k);
        const QMatrix4x4 toView = root * mesh.Matrix();
        for (const QVector3D& corner : Corners(mesh)) {
            const QVector3D p = toView.map(corner);
            if (std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z()))
                corners.push_back(p);
        }
    }
    return corners;
}

void FramePreviewPoints(
    TPreviewScene& scene, std::span<const QVector3D> points, double width, double height)
{
    if (points.empty())
        return;
    QVector3D lo = points.front(), hi = lo;
    for (const QVector3D& p : points) {
        lo = QVector3D(std::min(lo.x(), p.x()), std::min(lo.y(), p.y()), std::min(lo.z(), p.z()));
        hi = QVector3D(std::max(hi.x(), p.x()), std::max(hi.y(), p.y()), std::max(hi.z(), p.z()));
    }
    const QVector3D centre = (lo + hi) * 0.5f;

    // Turn to the centre first: the view matrix then gives the camera's axes.
    TPreviewCamera& camera = scene.GLCamera1;
    QVector3D back = camera.Position - scene.TargetPoint();
    if (back.lengthSquared() < 1e-12f)
        back = QVector3D(0.0f, 0.0f, 1.0f);
    back.normalize();
    scene.SetHomePoint(centre);
    scene.SetCameraTarget(kPreviewRootTarget);
    camera.Position = centre + back;
    const QMatrix4x4 axes = scene.ViewMatrix();

    TFit fit;
    fit.Points.reserve(points.size());
    for (const QVector3D& p : points)
        fit.Points.push_back(axes.mapVector(p - centre));
    fit.HalfWidth = kPreviewFrameFill * std::max(1.0, width) / 2.0;
    fit.HalfHeight = kPreviewFrameFill * std::max(1.0, height) / 2.0;

    // The starting lens, whatever the wheel left: the widest angles bend the
    // nearer part of the bounds so much that the rest shows small, and the
    // longest lenses would stand the camera far off.
    double focal = kPreviewFocalLength;
    double distance = fit.Distance(focal);
    // The far points must stay inside the depth of view: nearer, with a wider angle.
    const double farthest = camera.DepthOfView * 0.99 + fit.Back();
    if (distance > farthest) {
        focal = std::clamp(fit.Focal(farthest), kPreviewMinFocalLength, focal);
        distance = fit.Distance(focal);
    }
    // Small bounds are not approached past the wheel's nearest distance, nor so near
    // that the near plane would cut them: a narrower angle makes up the size.
    const double nearest =
        std::max(kPreviewMinCameraDistance, fit.Front() + 2.0 * kPreviewNearPlane);
    if (distance < nearest) {
        distance = nearest;
        const double longer = fit.Focal(distance); // infinite for bounds that are a point
        if (std::isfinite(longer))
            focal = std::clamp(longer, focal, kPreviewMaxFocalLength);
    }
    camera.Position = centre + back * static_cast<float>(distance);
    camera.FocalLength = focal;
    camera.RestDistance = distance;
}

bool FramePreviewForms(
    TPreviewScene& scene, std::span<const int> forms, double width, double height)
{
    const std::vector<QVector3D> corners = PreviewBoundCorners(scene, forms);
    if (corners.empty())
        return false;
    FramePreviewPoints(scene, corners, width, height);
    return true;
}

bool FramePreviewAll(TPreviewScene& scene, double width, double height)
{
    std::vector<int> all(static_cast<std::size_t>(scene.FormCount()));
    for (int k = 0; k < scene.FormCount(); ++k)
        all[static_cast<std::size_t>(k)] = k;
    return FramePreviewForms(scene, all, width, height);
}
