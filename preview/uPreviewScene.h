// The 3D preview's retained scene: the orbiting camera, the root with its axes,
// the room cube and one textured mesh per project object ("GLForm00", ...), with
// the five kinds of lazy update the main window requests after its commands.
// This part holds no OpenGL state; TPreviewRenderer draws it.
#pragma once

#include "preview/uPreviewUpdate.h"
#include "project/uScObjectList.h"
#include "sculptfiles/uScWorldLod.h"

#include <QImage>
#include <QMatrix4x4>
#include <QVector3D>
#include <QVector4D>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The camera target: the root, or child k + 1 for object k.
inline constexpr int kPreviewRootTarget = -1;

inline constexpr double kPreviewMinFocalLength = 50.0;
inline constexpr double kPreviewMaxFocalLength = 800.0;
inline constexpr double kPreviewFocalLength = 300.0;
inline constexpr double kPreviewDepthOfView = 100.0;
inline constexpr double kPreviewNearPlane = 0.05;
// The nearest the wheel brings the camera to its target: four near planes, so that
// a 0.1 m object at the target is not cut, and at the largest focal length it is
// 400 px across.
inline constexpr double kPreviewMinCameraDistance = 0.2;
// The farthest the wheel takes the camera from its target: half the depth of view,
// so that what lies around the target still shows.
inline constexpr double kPreviewMaxCameraDistance = kPreviewDepthOfView / 2;
inline constexpr double kPreviewCubeEdge = 10.0;
// Grey 128 as the viewer's background.
inline constexpr int kPreviewBackground = 128;
// Alpha of the black overlay that darkens the objects that are not selected.
inline constexpr int kPreviewUnselectedShade = 8;
// The shaded look's share of light that reaches every face whatever its turn;
// the rest comes from the light at the eye.
inline constexpr float kPreviewShadedAmbient = 0.25f;

// Lit colours of the room cube; its faces are turned inwards, so the "front"
// side is the one seen from inside the room.
struct TPreviewMaterial {
    QVector4D Ambient;
    QVector4D Diffuse;
    QVector4D Emission;
    QVector4D Specular;
};
extern const TPreviewMaterial kPreviewCubeFront;
extern const TPreviewMaterial kPreviewCubeBack;
// The scene's ambient light (the viewer's ambient colour).
inline constexpr float kPreviewSceneAmbient = 0.2f;

struct TPreviewCamera {
    // In view space, where the camera starts at (0, 0, 20) looking at the root.
    QVector3D Position{0.0f, 0.0f, 20.0f};
    QVector3D Up{0.0f, 1.0f, 0.0f};
    double FocalLength = kPreviewFocalLength;
    double DepthOfView = kPreviewDepthOfView;
    // The distance to the target at which the wheel changes the focal length; past
    // the focal limits it moves the camera away from it (set by framing).
    double RestDistance = 20.0;
};

struct TPreviewVertex {
    float X, Y, Z; // grid coordinates rounded to multiples of 1/128
    float U, V;    // (column / (Width - 1), row / (Height - 1)); V = 0 is the picture's bottom
    // Unit surface normal in grid coordinates (the area-weighted mean of the
    // triangles' around the vertex); zero where they all have no area.
    float NX = 0.0f, NY = 0.0f, NZ = 0.0f;
};

// Everything a mesh's geometry depends on: equal keys give equal vertices, so an
// update with an unchanged key keeps the mesh (and its upload).
struct TPreviewGeometryKey {
    std::uint64_t PrimVersion = 0; // TScPrim::Version of the grid
    int ViewLevel = 0;
    std::optional<TWorldLod> WorldLod;
    int PixelsPerFace = 0; // of the world level of detail
    bool operator==(const TPreviewGeometryKey&) const = default;
};

// Everything the composed texture of an object depends on: equal keys give equal
// pictures, so an update with an unchanged key keeps the picture (and the upload).
struct TPreviewTextureKey {
    qint64 ImageKey = 0;  // QImage::cacheKey of the object's picture; 0 without one
    bool Overlay = false; // the control-point overlay is drawn
    int GridWidth = 0;
    int GridHeight = 0;
    TELine ColLines;
    TELine RowLines;
    TAT3B PointSelected;
    TAT3B PointLocked;
    bool operator==(const TPreviewTextureKey&) const = default;
};

// One child mesh of the root ("GLForm" + the object's index).
struct TPreviewMesh {
    std::string Name;
    bool Visible = false; // made visible by SetPreviewTransform
    QVector3D Position;
    QVector3D Scale{0.5f, 0.5f, 0.5f}; // half the object's size
    QVector3D EulerDeg;                // QuatToEulerDeg of the object's rotation (X, Y, Z)
    // Columns and rows of vertices; VertexColumns * VertexRows = Vertices.size().
    int VertexColumns = 0;
    int VertexRows = 0;
    std::vector<TPreviewVertex> Vertices;
    // Triangles: the same list for every mesh of the same columns and rows, shared
    // (see GridTriangles). Null for a mesh without triangles.
    std::shared_ptr<const std::vector<std::uint32_t>> Indices;
    const std::vector<std::uint32_t>& Triangles() const;
    // The largest distance of a vertex from the mesh's origin, and the least and
    // greatest corner of the vertices' box, in grid units; taken when the
    // geometry is built.
    float Radius = 0.0f;
    QVector3D BoxMin;
    QVector3D BoxMax;
    // Changes whenever the geometry is rebuilt; unique over the process's life.
    std::uint64_t GeometryVersion = 0;
    TPreviewGeometryKey GeometryKey;
    bool HasGeometryKey = false;
    // The object's picture, or a picture composed from it with the control-point
    // overlay. Objects that show the same picture share it (and its texture).
    QImage Texture;
    TPreviewTextureKey TextureKey;
    bool HasTextureKey = false;
    // Not selected: drawn under the faint black overlay (kPreviewUnselectedShade).
    bool Dimmed = false;
    float DiffuseAlpha = 1.0f;

    // Local to root space: translate, roll (Z), turn (Y), pitch (X), scale.
    QMatrix4x4 Matrix() const;
};

// The picture UpdatePreviewTexture gives obj's mesh: obj's texture image itself
// (one white pixel without one), or for the selected object in control-point
// editing a copy with the grid lines and point squares drawn on. recycle, when
// nothing else shares it and it has the size, is written into instead of a new one.
QImage ComposePreviewTexture(const TScObject& obj, QImage&& recycle = QImage());
// What the faint black overlay of an unselected object makes of a picture's pixel;
// the renderer does the same to the texture it samples.
QRgb ShadeUnselected(QRgb pixel);
// The triangles of a grid of columns x rows vertices stored row after row: two
// per cell, wound alike in every mesh. With step > 1, the triangles of the coarser
// grid through every step-th row and column (and the last ones), over the same
// vertices. Lists of one size and step are shared while someone holds them; null
// when the grid has no cell.
std::shared_ptr<const std::vector<std::uint32_t>> GridTriangles(
    int columns, int rows, int step = 1);
// The area-weighted vertex normals of a mesh's triangles (see TPreviewVertex).
void ComputeVertexNormals(
    std::vector<TPreviewVertex>& vertices, const std::vector<std::uint32_t>& indices);
TPreviewTextureKey PreviewTextureKey(const TScObject& obj);
// The control-point overlay drawn straight onto image: where the overlay is drawn
// it is opaque and elsewhere fully transparent, so drawing it over the picture
// equals blending it on.
void DrawControlPointOverlay(QImage& image, const TScObject& obj);
// The line colour of grid index i in the object's picture (red, blue, black, grey).
QRgb GridLineColour(int index);

class TPreviewScene {
public:
    TPreviewScene() = default;

    // Children of the root: 0 is "GLCube1", k + 1 is object k's mesh.
    int ChildCount() const { return 1 + FormCount(); }
    std::string ChildName(int child) const;
    int FormCount() const { return static_cast<int>(Forms.size()); }
    TPreviewMesh& Form(int k) { return Forms[static_cast<std::size_t>(k)]; }
    const TPreviewMesh& Form(int k) const { return Forms[static_cast<std::size_t>(k)]; }

    // The operations on object k of project (child k + 1).
    void RebuildPreview(const TScObjects& project);
    // Lets go of every child (and the camera's object target).
    void Clear();
    void SetPreviewTransform(const TScObjects& project, int k);
    void BuildPreviewMesh(const TScObjects& project, int k);
    void UpdatePreviewTexture(const TScObjects& project, int k);

    // The world level of detail the meshes show, from the map each object would be
    // saved as ("Tga Size"); nothing for the editor's own view of the grids.
    std::optional<TWorldLod> WorldLod;
    // Objects lit by a light at the eye, so that their form reads; false draws
    // them unlit (their pictures as they are).
    bool Shaded = true;

    void RequestPreviewUpdate(TPreviewUpdate kind) { FPending = kind; }
    TPreviewUpdate PendingUpdate() const { return FPending; }
    // Performs the pending update on project and clears it; false when none was pending.
    bool ProcessPreviewUpdate(const TScObjects& project);

    // Camera.
    TPreviewCamera GLCamera1;
    int CameraTarget() const { return FTarget; }
    // Turns the camera to the root (kPreviewRootTarget) or to object k's mesh.
    void SetCameraTarget(int target);
    // The view-space point the root target stands for: the origin until framing
    // moves it, so that the updates that turn the camera to the root keep a framed view.
    void SetHomePoint(const QVector3D& point) { FHome = point; }
    QVector3D HomePoint() const { return FHome; }
    QVector3D TargetPoint() const;
    // Orbits the camera around its target, keeping its distance.
    void Orbit(double pitchDeg, double turnDeg);
    // Focal length times factor^(delta / 120), clamped to [50, 800]; what zooming in
    // has left past 800 moves the camera toward its target (down to
    // kPreviewMinCameraDistance), what zooming out has left below 50 away from it
    // (up to kPreviewMaxCameraDistance), and the opposite turn first moves it back
    // to its rest distance. A result that is not a number leaves the camera
    // unchanged.
    void ZoomByWheel(double delta, double factor);

    // Root to view space: local Z up the screen, local Y away from the camera.
    static QMatrix4x4 RootMatrix();
    QMatrix4x4 ViewMatrix() const;
    // Vertical field of view 2 * atan(height / (2 * focal length)); sizes in pixels.
    QMatrix4x4 ProjectionMatrix(double width, double height) const;
    // Root-space point to viewport pixels (x right, y down), for tests and overlays.
    QPointF ProjectRootPoint(const QVector3D& p, double width, double height) const;
    // The object under viewport pixel (x, y) (the mesh nearest the eye whose triangles
    // the ray meets), or kPreviewRootTarget on empty space.
    int PickObject(double x, double y, double width, double height) const;

private:
    void CheckIndex(int k) const;
    TPreviewGeometryKey GeometryKeyOf(const TScPrim& prim) const;

    std::vector<TPreviewMesh> Forms;
    TPreviewUpdate FPending = TPreviewUpdate::None;
    int FTarget = kPreviewRootTarget;
    QVector3D FHome;
};
