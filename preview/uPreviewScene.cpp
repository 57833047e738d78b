#include "preview/uPreviewScene.h"

#include "core/uDbl3D.h"
#include "core/uSettings.h"
#include "preview/uPreviewWorldLod.h"

#include <QQuaternion>
#include <QVector4D>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <numbers>
#include <stdexcept>
#include <tuple>

const TPreviewMaterial kPreviewCubeFront{{0.2f, 0.2f, 0.2f, 0.5f}, {0.8f, 0.8f, 0.8f, 0.5f},
    {0.0f, 0.0f, 0.0f, 0.5f}, {0.0f, 0.0f, 0.0f, 0.5f}};
const TPreviewMaterial kPreviewCubeBack{{1.0f, 1.0f, 1.0f, 0.1f}, {0.8f, 0.8f, 0.8f, 0.5f},
    {0.0f, 0.0f, 0.0f, 0.5f}, {0.0f, 0.0f, 0.0f, 0.5f}};

namespace {

constexpr QRgb kSilver = 0xFFC0C0C0u;
constexpr QRgb kMagenta = 0xFFFF00FFu;
constexpr QRgb kCyan = 0xFF00FFFFu;
constexpr QRgb kRed = 0xFFFF0000u;
constexpr int kLockedHalf = 6;
constexpr int kSelectedHalf = 5;

std::size_t Idx(int i)
{
    return static_cast<std::size_t>(i);
}

QVector3D ToVector(const TDbl3D& v)
{
    return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}

// Round to the 1/128 steps a sculpt map can hold, in single precision as the
// vertex buffer stores it (nearbyint rounds halves to even in the default mode).
float RoundToSculptStep(double v)
{
    float f = static_cast<float>(v) * 128.0f;
    f = std::nearbyint(f);
    return f / 128.0f;
}

// Geometry versions are unique in the process, so that GL buffers can be found by
// version whichever mesh slot the geometry sits in.
std::uint64_t NewGeometryVersion()
{
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// What is taken from a mesh's vertices once they are built: their normals, the
// radius and the box.
void FinishGeometry(TPreviewMesh& mesh)
{
    ComputeVertexNormals(mesh.Vertices, mesh.Triangles());
    mesh.Radius = 0.0f;
    mesh.BoxMin = mesh.BoxMax = QVector3D();
    if (mesh.Vertices.empty())
        return;
    const TPreviewVertex& first = mesh.Vertices.front();
    float lo[3] = {first.X, first.Y, first.Z};
    float hi[3] = {lo[0], lo[1], lo[2]};
    float r2 = 0.0f;
    for (const TPreviewVertex& v : mesh.Vertices) {
        lo[0] = std::min(lo[0], v.X);
        lo[1] = std::min(lo[1], v.Y);
        lo[2] = std::min(lo[2], v.Z);
        hi[0] = std::max(hi[0], v.X);
        hi[1] = std::max(hi[1], v.Y);
        hi[2] = std::max(hi[2], v.Z);
        r2 = std::max(r2, v.X * v.X + v.Y * v.Y + v.Z * v.Z);
    }
    mesh.Radius = std::sqrt(r2);
    mesh.BoxMin = QVector3D(lo[0], lo[1], lo[2]);
    mesh.BoxMax = QVector3D(hi[0], hi[1], hi[2]);
}

bool Flag(const TELine& line, int i)
{
    return i >= 0 && Idx(i) < line.size() && line[Idx(i)];
}

bool Flag(const TAT3B& grid, int row, int col)
{
    return row >= 0 && Idx(row) < grid.size() && col >= 0 && Idx(col) < grid[Idx(row)].size() &&
        grid[Idx(row)][Idx(col)];
}

// Filled rectangle [x0, x1) x [y0, y1), clipped to the image.
void FillRect(QImage& image, int x0, int y0, int x1, int y1, QRgb colour)
{
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, image.width());
    y1 = std::min(y1, image.height());
    for (int y = y0; y < y1; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        std::fill(line + x0, line + std::max(x0, x1), colour);
    }
}

const QImage& WhiteImage()
{
    static const QImage white = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        image.fill(0xFFFFFFFFu);
        return image;
    }();
    return white;
}

bool HasPicture(const TScObject& obj)
{
    return obj.Texture.Image && !obj.Texture.Image->isNull();
}

// The picture an object shows, always 32-bit ARGB (or RGB32, whose pixels are
// ARGB with alpha 255 in memory).
QImage SourcePicture(const TScObject& obj)
{
    if (!HasPicture(obj))
        return WhiteImage();
    const QImage& image = *obj.Texture.Image;
    if (image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32)
        return image;
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The overlay lives in the object's picture; the plain white of an object without
// one has no cells to draw it into.
bool DrawsOverlay(const TScObject& obj)
{
    return obj.Selected && obj.PointEdit && obj.Width() >= 2 && obj.Height() >= 2 &&
        HasPicture(obj);
}

// Möller-Trumbore; t along origin + t * dir, or a negative value on a miss.
double RayTriangle(const QVector3D& o, const QVector3D& d, const QVector3D& a, const QVector3D& b,
    const QVector3D& c)
{
    const QVector3D e1 = b - a, e2 = c - a;
    const QVector3D p = QVector3D::crossProduct(d, e2);
    const double det = QVector3D::dotProduct(e1, p);
    if (std::abs(det) < 1e-12)
        return -1.0;
    const double inv = 1.0 / det;
    const QVector3D s = o - a;
    const double u = QVector3D::dotProduct(s, p) * inv;
    if (u < 0.0 || u > 1.0)
        return -1.0;
    const QVector3D q = QVector3D::crossProduct(s, e1);
    const double v = QVector3D::dotProduct(d, q) * inv;
    if (v < 0.0 || u + v > 1.0)
        return -1.0;
    return QVector3D::dotProduct(e2, q) * inv;
}

} // namespace

QMatrix4x4 TPreviewMesh::Matrix() const
{
    // The object's quaternion reaches the mesh as Euler angles: roll by Z, turn by
    // Y, pitch by X about the mesh's own axes, which is the rotation Rz * Ry * Rx
    // that QuatFromEulerDeg builds.
    QMatrix4x4 m;
    m.translate(Position);
    m.rotate(EulerDeg.z(), 0.0f, 0.0f, 1.0f);
    m.rotate(EulerDeg.y(), 0.0f, 1.0f, 0.0f);
    m.rotate(EulerDeg.x(), 1.0f, 0.0f, 0.0f);
    m.scale(Scale);
    return m;
}

QRgb GridLineColour(int index)
{
    // Indexed by LineRank: red, blue, black, grey.
    static constexpr QRgb kRankColour[4] = {kRed, 0xFF0000FFu, 0xFF000000u, 0xFF7F7F7Fu};
    return kRankColour[LineRank(index)];
}

void DrawControlPointOverlay(QImage& image, const TScObject& obj)
{
    const int w = obj.Width(), h = obj.Height();
    if (w < 2 || h < 2 || image.isNull())
        return;
    const int iw = image.width(), ih = image.height();
    const int cw = iw / (w - 1), ch = ih / (h - 1);
    if (cw < 1 || ch < 1)
        return; // fewer pixels than cells: no room for lines and squares
    const int special = (h - 1) - std::clamp((h - 1) / 2 - 2, 1, 8);

    for (int i = 0; i < w; ++i) {
        const QRgb colour = Flag(obj.ColLines, i) ? GridLineColour(i) : kSilver;
        const int x = cw * i;
        if (i != w - 1)
            FillRect(image, x, 0, x + 1, ih, colour);
        if (i != 0)
            FillRect(image, x - 1, 0, x, ih, colour);
    }
    for (int j = 0; j < h; ++j) {
        QRgb colour = kSilver;
        if (Flag(obj.RowLines, j))
            colour = j == special ? kMagenta : GridLineColour(j);
        const int y = ch * (h - 1 - j);
        if (j != 0)
            FillRect(image, 0, y, iw, y + 1, colour);
        if (j != h - 1)
            FillRect(image, 0, y - 1, iw, y, colour);
    }
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const int x = cw * i, y = ch * (h - 1 - j);
            if (Flag(obj.PointLocked, j, i))
                FillRect(image, x - kLockedHalf, y - kLockedHalf, x + kLockedHalf, y + kLockedHalf,
                    kCyan);
            if (Flag(obj.PointSelected, j, i))
                FillRect(image, x - kSelectedHalf, y - kSelectedHalf, x + kSelectedHalf,
                    y + kSelectedHalf, kRed);
        }
}

TPreviewTextureKey PreviewTextureKey(const TScObject& obj)
{
    TPreviewTextureKey key;
    key.ImageKey = HasPicture(obj) ? obj.Texture.Image->cacheKey() : 0;
    key.Overlay = DrawsOverlay(obj);
    if (key.Overlay) {
        key.GridWidth = obj.Width();
        key.GridHeight = obj.Height();
        key.ColLines = obj.ColLines;
        key.RowLines = obj.RowLines;
        key.PointSelected = obj.PointSelected;
        key.PointLocked = obj.PointLocked;
    }
    return key;
}

namespace {

// A picture of size and format ARGB32 to write into: recycle when nothing else
// shares it (writing then detaches it, which gives it a new cache key), else new.
QImage WritablePicture(QImage&& recycle, QSize size)
{
    if (recycle.size() == size && recycle.format() == QImage::Format_ARGB32 && recycle.isDetached())
        return std::move(recycle);
    return QImage(size, QImage::Format_ARGB32);
}

} // namespace

QImage ComposePreviewTexture(const TScObject& obj, QImage&& recycle)
{
    const QImage source = SourcePicture(obj);
    if (!DrawsOverlay(obj))
        return source.format() == QImage::Format_ARGB32
            ? source
            : source.convertToFormat(QImage::Format_ARGB32);
    QImage out = WritablePicture(std::move(recycle), source.size());
    if (out.isNull())
        return WhiteImage();
    // RGB32 pixels are ARGB32 pixels with alpha 255, so rows copy as they are.
    const std::size_t rowBytes = static_cast<std::size_t>(source.width()) * 4;
    for (int y = 0; y < source.height(); ++y)
        std::memcpy(out.scanLine(y), source.constScanLine(y), rowBytes);
    DrawControlPointOverlay(out, obj);
    return out;
}

const std::vector<std::uint32_t>& TPreviewMesh::Triangles() const
{
    static const std::vector<std::uint32_t> none;
    return Indices ? *Indices : none;
}

namespace {

// 0, step, 2 step, ... and count - 1.
std::vector<int> SampledLines(int count, int step)
{
    std::vector<int> lines;
    for (int i = 0; i < count - 1; i += step)
        lines.push_back(i);
    lines.push_back(count - 1);
    return lines;
}

} // namespace

std::shared_ptr<const std::vector<std::uint32_t>> GridTriangles(int columns, int rows, int step)
{
    if (columns < 2 || rows < 2)
        return nullptr;
    step = std::max(1, step);
    // Meshes are built on the GUI thread, but the lists may be let go anywhere.
    static std::mutex lock;
    static std::map<std::tuple<int, int, int>, std::weak_ptr<const std::vector<std::uint32_t>>>
        lists;
    const std::lock_guard<std::mutex> guard(lock);
    std::weak_ptr<const std::vector<std::uint32_t>>& slot = lists[{columns, rows, step}];
    if (auto shared = slot.lock())
        return shared;
    const std::vector<int> cs = SampledLines(columns, step), rs = SampledLines(rows, step);
    auto list = std::make_shared<std::vector<std::uint32_t>>();
    list->reserve((cs.size() - 1) * (rs.size() - 1) * 6);
    const auto n = [columns](int r, int c) { return static_cast<std::uint32_t>(r * columns + c); };
    for (std::size_t i = 0; i + 1 < rs.size(); ++i)
        for (std::size_t j = 0; j + 1 < cs.size(); ++j) {
            const int r0 = rs[i], r1 = rs[i + 1], c0 = cs[j], c1 = cs[j + 1];
            list->insert(
                list->end(), {n(r0, c0), n(r1, c0), n(r0, c1), n(r0, c1), n(r1, c0), n(r1, c1)});
        }
    slot = list;
    return list;
}

QRgb ShadeUnselected(QRgb pixel)
{
    // Black at alpha a blended over the pixel: colour c -> c (255 - a) / 255 and
    // alpha A -> a + A (255 - a) / 255, rounded.
    constexpr int a = kPreviewUnselectedShade, keep = 255 - a;
    const auto scale = [](int v) { return (v * keep + 127) / 255; };
    return qRgba(
        scale(qRed(pixel)), scale(qGreen(pixel)), scale(qBlue(pixel)), a + scale(qAlpha(pixel)));
}

void ComputeVertexNormals(
    std::vector<TPreviewVertex>& vertices, const std::vector<std::uint32_t>& indices)
{
    std::vector<QVector3D> sum(vertices.size());
    const auto at = [&](std::uint32_t i) {
        const TPreviewVertex& v = vertices[i];
        return QVector3D(v.X, v.Y, v.Z);
    };
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        const std::uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size())
            continue;
        // The cross product's length is twice the triangle's area: larger
        // triangles weigh more, triangles of no area (a sphere's poles) nothing.
        const QVector3D n = QVector3D::crossProduct(at(b) - at(a), at(c) - at(a));
        sum[a] += n;
        sum[b] += n;
        sum[c] += n;
    }
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const QVector3D n = sum[i].lengthSquared() > 0.0f ? sum[i].normalized() : QVector3D();
        vertices[i].NX = n.x();
        vertices[i].NY = n.y();
        vertices[i].NZ = n.z();
    }
}

std::string TPreviewScene::ChildName(int child) const
{
    if (child == 0)
        return "GLCube1";
    return Form(child - 1).Name;
}

void TPreviewScene::CheckIndex(int k) const
{
    if (k < 0 || k >= FormCount())
        throw std::out_of_range("preview object index out of range");
}

void TPreviewScene::RebuildPreview(const TScObjects& project)
{
    // Objects that come back with the same grid or the same picture (undo, redo, a
    // re-read project, a deleted object before them) take the old child's mesh or
    // picture, wherever it stood: neither is built nor sent to the GL again.
    std::vector<TPreviewMesh> old = std::move(Forms);
    Forms.clear();
    Forms.resize(Idx(project.Count()));
    std::vector<bool> meshTaken(old.size(), false), pictureTaken(old.size(), false);
    const auto takeOld = [&](std::vector<bool>& taken, auto&& matches) -> TPreviewMesh* {
        for (std::size_t i = 0; i < old.size(); ++i)
            if (!taken[i] && matches(old[i])) {
                taken[i] = true;
                return &old[i];
            }
        return nullptr;
    };
    for (int k = 0; k < project.Count(); ++k) {
        TPreviewMesh& mesh = Form(k);
        char name[32];
        std::snprintf(name, sizeof name, "GLForm%02d", k);
        mesh.Name = name;
        const TPreviewGeometryKey geometry = GeometryKeyOf(project[k].Prim());
        if (TPreviewMesh* from = takeOld(meshTaken, [&](const TPreviewMesh& m) {
                return m.HasGeometryKey && m.GeometryKey == geometry;
            })) {
            mesh.VertexColumns = from->VertexColumns;
            mesh.VertexRows = from->VertexRows;
            mesh.Vertices = std::move(from->Vertices);
            mesh.Indices = std::move(from->Indices);
            mesh.Radius = from->Radius;
            mesh.BoxMin = from->BoxMin;
            mesh.BoxMax = from->BoxMax;
            mesh.GeometryVersion = from->GeometryVersion;
            mesh.GeometryKey = from->GeometryKey;
            mesh.HasGeometryKey = true;
        }
        const TPreviewTextureKey picture = PreviewTextureKey(project[k]);
        if (TPreviewMesh* from = takeOld(pictureTaken, [&](const TPreviewMesh& m) {
                return m.HasTextureKey && m.TextureKey == picture;
            })) {
            mesh.Texture = std::move(from->Texture);
            mesh.TextureKey = std::move(from->TextureKey);
            mesh.HasTextureKey = true;
        }
        SetPreviewTransform(project, k);
        BuildPreviewMesh(project, k);
        UpdatePreviewTexture(project, k);
    }
    if (FTarget >= FormCount())
        FTarget = kPreviewRootTarget;
}

void TPreviewScene::Clear()
{
    Forms.clear();
    FTarget = kPreviewRootTarget;
    FPending = TPreviewUpdate::None;
}

void TPreviewScene::SetPreviewTransform(const TScObjects& project, int k)
{
    CheckIndex(k);
    const TScObject& obj = project[k];
    TPreviewMesh& mesh = Form(k);
    mesh.Position = ToVector(obj.Position);
    mesh.Scale = ToVector(ScaleDbl3D(obj.Scale, 0.5));
    mesh.EulerDeg = ToVector(QuatToEulerDeg(obj.Rotation));
    mesh.Visible = true;
}

TPreviewGeometryKey TPreviewScene::GeometryKeyOf(const TScPrim& prim) const
{
    TPreviewGeometryKey key;
    key.PrimVersion = prim.Version();
    if (WorldLod) {
        key.WorldLod = WorldLod;
        key.PixelsPerFace = Settings.TgaSize / 32;
    } else {
        key.ViewLevel = std::max(1, Settings.ViewLevel);
    }
    return key;
}

void TPreviewScene::BuildPreviewMesh(const TScObjects& project, int k)
{
    CheckIndex(k);
    const TScPrim& prim = project[k].Prim();
    TPreviewMesh& mesh = Form(k);
    TPreviewGeometryKey key = GeometryKeyOf(prim);
    // A grid that no edit has named yet (version 0) is built every time.
    if (mesh.HasGeometryKey && mesh.GeometryKey == key && key.PrimVersion != 0)
        return;
    mesh.GeometryKey = key;
    mesh.HasGeometryKey = true;
    const int height = std::min(prim.Height, static_cast<int>(prim.Grid.size()));
    const int width = height > 0 ? std::min(prim.Width, static_cast<int>(prim.Grid[0].size())) : 0;
    mesh.Vertices.clear();
    mesh.Indices.reset();
    mesh.Radius = 0.0f;
    mesh.BoxMin = mesh.BoxMax = QVector3D();
    mesh.VertexColumns = mesh.VertexRows = 0;
    mesh.GeometryVersion = NewGeometryVersion();
    if (WorldLod) {
        BuildWorldLodMesh(prim, *WorldLod, key.PixelsPerFace, mesh);
        FinishGeometry(mesh);
        return;
    }
    if (width < 1 || height < 1)
        return;
    const int v = std::max(1, Settings.ViewLevel);
    const int wq = (width - 1) / v, hq = (height - 1) / v;
    const double du = width > 1 ? 1.0 / (width - 1) : 0.0;
    const double dv = height > 1 ? 1.0 / (height - 1) : 0.0;
    mesh.VertexColumns = wq + 1;
    mesh.VertexRows = hq + 1;
    mesh.Vertices.reserve(Idx((wq + 1) * (hq + 1)));
    for (int r = 0; r <= hq; ++r) {
        const int row = (hq - r) * v;
        const std::vector<TDbl3D>& line = prim.Grid[Idx(row)];
        for (int c = 0; c <= wq; ++c) {
            const int col = c * v;
            const TDbl3D& p = line[Idx(col)];
            mesh.Vertices.push_back(
                {RoundToSculptStep(p[0]), RoundToSculptStep(p[1]), RoundToSculptStep(p[2]),
                    static_cast<float>(col * du), static_cast<float>(row * dv)});
        }
    }
    mesh.Indices = GridTriangles(wq + 1, hq + 1);
    FinishGeometry(mesh);
}

void TPreviewScene::UpdatePreviewTexture(const TScObjects& project, int k)
{
    CheckIndex(k);
    const TScObject& obj = project[k];
    TPreviewMesh& mesh = Form(k);
    TPreviewTextureKey key = PreviewTextureKey(obj);
    if (!mesh.HasTextureKey || !(key == mesh.TextureKey)) {
        mesh.Texture = ComposePreviewTexture(obj, std::move(mesh.Texture));
        mesh.TextureKey = std::move(key);
        mesh.HasTextureKey = true;
    }
    mesh.Dimmed = !obj.Selected;
    const double hidden = std::isfinite(Settings.VisibleObjectAlpha)
        ? std::clamp(Settings.VisibleObjectAlpha, 0.0, 1.0)
        : 0.0;
    mesh.DiffuseAlpha = obj.Visible ? 1.0f : static_cast<float>(hidden);
}

bool TPreviewScene::ProcessPreviewUpdate(const TScObjects& project)
{
    const TPreviewUpdate kind = FPending;
    if (kind == TPreviewUpdate::None)
        return false;
    // Children are addressed by position: a partial update over a list of another
    // length would reach meshes of objects that no longer exist, so it becomes a
    // rebuild.
    if (kind != TPreviewUpdate::Rebuild && FormCount() != project.Count()) {
        RebuildPreview(project);
        FTarget = kPreviewRootTarget;
        FPending = TPreviewUpdate::None;
        return true;
    }
    switch (kind) {
    case TPreviewUpdate::Textures:
        if (project.PointEditMode && project.ActiveIndex >= 0)
            UpdatePreviewTexture(project, project.ActiveIndex);
        else
            for (int k = 0; k < project.Count(); ++k)
                UpdatePreviewTexture(project, k);
        break;
    case TPreviewUpdate::Selection:
        for (int k = 0; k < project.Count(); ++k)
            if (project[k].Selected)
                SetPreviewTransform(project, k);
        for (int k = 0; k < project.Count(); ++k)
            UpdatePreviewTexture(project, k);
        FTarget = kPreviewRootTarget;
        break;
    case TPreviewUpdate::Active:
        if (project.Active && project.ActiveIndex >= 0) {
            UpdatePreviewTexture(project, project.ActiveIndex);
            BuildPreviewMesh(project, project.ActiveIndex);
        }
        break;
    case TPreviewUpdate::Meshes:
        for (int k = 0; k < project.Count(); ++k) {
            SetPreviewTransform(project, k);
            BuildPreviewMesh(project, k);
            UpdatePreviewTexture(project, k);
        }
        FTarget = kPreviewRootTarget;
        break;
    case TPreviewUpdate::Rebuild:
        RebuildPreview(project);
        FTarget = kPreviewRootTarget;
        break;
    case TPreviewUpdate::None:
        break;
    }
    FPending = TPreviewUpdate::None;
    return true;
}

QMatrix4x4 TPreviewScene::RootMatrix()
{
    // A quarter turn about X: local Y goes to -Z (away from the camera at +Z) and
    // local Z to +Y (up the screen).
    QMatrix4x4 m;
    m.rotate(-90.0f, 1.0f, 0.0f, 0.0f);
    return m;
}

void TPreviewScene::SetCameraTarget(int target)
{
    FTarget = (target >= 0 && target < FormCount()) ? target : kPreviewRootTarget;
}

QVector3D TPreviewScene::TargetPoint() const
{
    if (FTarget < 0 || FTarget >= FormCount())
        return FHome;
    return RootMatrix().map(Form(FTarget).Position);
}

QMatrix4x4 TPreviewScene::ViewMatrix() const
{
    const QVector3D eye = GLCamera1.Position;
    QVector3D target = TargetPoint();
    if ((target - eye).lengthSquared() < 1e-12f)
        target = eye - QVector3D(0.0f, 0.0f, 1.0f);
    const QVector3D forward = (target - eye).normalized();
    // Keep "up" off the line of sight so that the view never degenerates.
    QVector3D up = GLCamera1.Up - QVector3D::dotProduct(GLCamera1.Up, forward) * forward;
    if (up.lengthSquared() < 1e-8f) {
        up = QVector3D(0.0f, 0.0f, 1.0f) - forward.z() * forward;
        if (up.lengthSquared() < 1e-8f)
            up = QVector3D(0.0f, 1.0f, 0.0f) - forward.y() * forward;
    }
    QMatrix4x4 m;
    m.lookAt(eye, target, up.normalized());
    return m;
}

QMatrix4x4 TPreviewScene::ProjectionMatrix(double width, double height) const
{
    const double w = std::max(1.0, width), h = std::max(1.0, height);
    const double fovDeg =
        2.0 * std::atan(h / (2.0 * GLCamera1.FocalLength)) * 180.0 / std::numbers::pi;
    QMatrix4x4 m;
    m.perspective(static_cast<float>(fovDeg), static_cast<float>(w / h),
        static_cast<float>(kPreviewNearPlane), static_cast<float>(GLCamera1.DepthOfView));
    return m;
}

QPointF TPreviewScene::ProjectRootPoint(const QVector3D& p, double width, double height) const
{
    const QVector4D clip =
        ProjectionMatrix(width, height) * ViewMatrix() * (RootMatrix() * QVector4D(p, 1.0f));
    const double x = clip.x() / clip.w(), y = clip.y() / clip.w();
    return {(x + 1.0) * 0.5 * width, (1.0 - y) * 0.5 * height};
}

void TPreviewScene::Orbit(double pitchDeg, double turnDeg)
{
    if (!std::isfinite(pitchDeg) || !std::isfinite(turnDeg))
        return;
    const QVector3D target = TargetPoint();
    QVector3D offset = GLCamera1.Position - target;
    if (offset.lengthSquared() < 1e-12f)
        return;
    const QVector3D forward = (-offset).normalized();
    QVector3D up = GLCamera1.Up - QVector3D::dotProduct(GLCamera1.Up, forward) * forward;
    if (up.lengthSquared() < 1e-8f)
        up = QVector3D(0.0f, 0.0f, 1.0f) - forward.z() * forward;
    up.normalize();
    // Turn about the camera's up axis, then pitch about its right axis; the up
    // vector pitches along so that the camera can pass over the poles.
    const QQuaternion turn = QQuaternion::fromAxisAndAngle(up, static_cast<float>(turnDeg));
    offset = turn.rotatedVector(offset);
    const QVector3D right = QVector3D::crossProduct(-offset, up).normalized();
    const QQuaternion pitch = QQuaternion::fromAxisAndAngle(right, static_cast<float>(pitchDeg));
    offset = pitch.rotatedVector(offset);
    up = pitch.rotatedVector(up);
    GLCamera1.Position = target + offset;
    GLCamera1.Up = up.normalized();
}

void TPreviewScene::ZoomByWheel(double delta, double factor)
{
    double zoom = std::pow(factor, delta / 120.0);
    const double f = GLCamera1.FocalLength;
    if (std::isnan(zoom) || std::isnan(f * zoom))
        return; // a fault of the arithmetic leaves the zoom as it was
    // The focal length alone stops at 800, where a 1 m object 20 m away is 40 px,
    // and at 50, about 140 degrees across a pane 270 px wide. Past either end the camera moves
    // instead, which keeps the near and far planes and so the depth precision: in from 800, out
    // from 50. Turned back, the wheel first undoes the move down (or up) to the rest distance, so
    // that it retraces the same path.
    const QVector3D target = TargetPoint();
    const QVector3D offset = GLCamera1.Position - target;
    const double distance = offset.length();
    if (!(distance > 0.0)) {
        GLCamera1.FocalLength =
            std::clamp(f * zoom, kPreviewMinFocalLength, kPreviewMaxFocalLength);
        return;
    }
    const double rest = GLCamera1.RestDistance;
    double d = distance;
    if (zoom < 1.0 && f >= kPreviewMaxFocalLength && d < rest) {
        d = std::min(d / zoom, rest);
        zoom *= d / distance;
    } else if (zoom > 1.0 && f <= kPreviewMinFocalLength && d > rest) {
        d = std::max(d / zoom, rest);
        zoom *= d / distance;
    }
    const double wanted = f * zoom; // may overflow to infinity or reach 0
    GLCamera1.FocalLength = std::clamp(wanted, kPreviewMinFocalLength, kPreviewMaxFocalLength);
    if (wanted > kPreviewMaxFocalLength && d > kPreviewMinCameraDistance)
        d = std::max(d * kPreviewMaxFocalLength / wanted, kPreviewMinCameraDistance);
    else if (wanted < kPreviewMinFocalLength && d < kPreviewMaxCameraDistance)
        d = std::min(d * kPreviewMinFocalLength / wanted, kPreviewMaxCameraDistance);
    GLCamera1.Position = target + offset * static_cast<float>(d / distance);
}

int TPreviewScene::PickObject(double x, double y, double width, double height) const
{
    if (width <= 0.0 || height <= 0.0)
        return kPreviewRootTarget;
    const QMatrix4x4 viewProjection = ProjectionMatrix(width, height) * ViewMatrix();
    bool invertible = false;
    const QMatrix4x4 unproject = viewProjection.inverted(&invertible);
    if (!invertible)
        return kPreviewRootTarget;
    // The ray through the pixel's centre from the near plane to the far plane.
    const float nx = static_cast<float>(2.0 * x / width - 1.0);
    const float ny = static_cast<float>(1.0 - 2.0 * y / height);
    const QVector3D nearPoint = unproject.map(QVector3D(nx, ny, -1.0f));
    const QVector3D farPoint = unproject.map(QVector3D(nx, ny, 1.0f));

    int best = kPreviewRootTarget;
    double bestT = std::numeric_limits<double>::infinity();
    const QMatrix4x4 root = RootMatrix();
    for (int k = 0; k < FormCount(); ++k) {
        const TPreviewMesh& mesh = Form(k);
        const std::vector<std::uint32_t>& triangles = mesh.Triangles();
        if (!mesh.Visible || triangles.empty())
            continue;
        bool ok = false;
        const QMatrix4x4 toLocal = (root * mesh.Matrix()).inverted(&ok);
        if (!ok)
            continue;
        // An affine map keeps the ray parameter, so t compares across meshes.
        const QVector3D o = toLocal.map(nearPoint);
        const QVector3D d = toLocal.map(farPoint) - o;
        for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
            const TPreviewVertex& a = mesh.Vertices[triangles[i]];
            const TPreviewVertex& b = mesh.Vertices[triangles[i + 1]];
            const TPreviewVertex& c = mesh.Vertices[triangles[i + 2]];
            const double t = RayTriangle(o, d, {a.X, a.Y, a.Z}, {b.X, b.Y, b.Z}, {c.X, c.Y, c.Z});
            if (t >= 0.0 && t <= 1.0 && t < bestT) {
                bestT = t;
                best = k;
            }
        }
    }
    return best;
}
