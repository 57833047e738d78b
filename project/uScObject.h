// A scene object: a shared sculpt prim placed in the world with a name, a
// transform, texture settings, per-vertex selection and locks, and the derived
// geometry (world points, face normals, 2D projection) that views and export read.
#pragma once

#include "core/uDbl3D.h"
#include "core/uScPrim.h"
#include "project/uScPrimHold.h"
#include "project/uViewSides.h"

#include <QImage>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A [row][column] array of booleans: vertex selection, vertex locks, front surface.
using TAT3B = std::vector<std::vector<bool>>;
// One boolean per row or per column.
using TELine = std::vector<bool>;

// What an object's texture is made from: the part an undo step keeps.
struct TTextureSettings {
    std::string TextureFile; // full path of the texture picture, or empty
    // The file of the temporary folder the rendered image is cached under (see
    // uTextureCache.h: it may stay empty while the image is in memory), or empty.
    std::string CacheFile;
    double OffsetU = 0.0; // -1 .. 1, fraction of the image
    double OffsetV = 0.0;
    double RepeatU = 1.0; // repeats per face
    double RepeatV = 1.0;
    bool FlipX = false;
    bool FlipY = false;

    bool operator==(const TTextureSettings&) const = default;
};

struct TTexture : TTextureSettings {
    // The object's texture image, one square per grid cell; only objects of a
    // collection made with images have one (it is empty until first drawn).
    std::optional<QImage> Image;
};

// What an undo step keeps of an object: the state CopyStateFrom copies but the
// world points and box corners, which Recompute derives from it and the prim's
// grid. The per-vertex arrays are immutable and shared by the states that have
// them equal, so a state that changed only in its fields costs only those.
struct TScObjectState {
    std::string Name;
    bool Visible = true;
    bool Locked = false;
    bool PointEdit = false;
    bool Selected = false;
    bool Archived = true;
    std::int32_t SelCol = 0;
    std::int32_t SelRow = 0;
    std::int32_t SelPointCount = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    TDbl3D Position{0.0, 0.0, 0.0};
    TDbl3D Scale{1.0, 1.0, 1.0};
    TDblQuat Rotation = kIdentityQuat;
    TDblQuat InvRotation = kIdentityQuat;
    TTextureSettings Texture;
    TELine ColLines;
    TELine RowLines;
    std::shared_ptr<const TAT3B> PointSelected;
    std::shared_ptr<const TAT3B> PointLocked;
};

inline constexpr double kMinObjectScale = 0.01;
inline constexpr double kMaxObjectScale = 10.0;
// Pixels per grid cell of the texture image.
inline constexpr int kImageCellSize = 32;

class TScObject {
public:
    // The object holds prim for its whole life. withImage gives it a texture image.
    // The new object is Reset.
    TScObject(std::string name, bool withImage, TScPrimHold prim);
    // A copy of source's saved state (see CopyStateFrom) on prim, which must have
    // source's grid size; nothing is recomputed and the image is left to be drawn.
    TScObject(const TScObject& source, bool withImage, TScPrimHold prim);
    // An object with state on prim, which must have state's grid size; the derived
    // geometry is sized but left to Recompute, and the image left to be drawn.
    TScObject(const TScObjectState& state, bool withImage, TScPrimHold prim);
    TScObject(const TScObject&) = delete;
    TScObject& operator=(const TScObject&) = delete;

    void Reset();
    void SetRotation(const TDblQuat& q);
    void SetScale(const TDbl3D& v);
    void ClampScale();

    // World points, box corners, then ProjectToView.
    void Recompute();
    // The same, taking the grid's points mapped to -1 .. 1 from unitGrid (UnitGrid
    // of this object's grid), which objects sharing a prim can compute once.
    void Recompute(const std::vector<TDbl3D>* unitGrid);
    // grid's points mapped to -1 .. 1, the part of the placement that does not
    // depend on the object, row after row.
    static void UnitGrid(const TADbl3D& grid, std::vector<TDbl3D>& unit);
    // 2D points and front surface for the current view side.
    void ProjectToView();
    void ProjectToView(const TViewSide& side);
    // The unit normal of each cell of the world points, (Height - 1) x (Width - 1),
    // computed when asked: the front surface needs only which way a cell faces,
    // which Recompute and ProjectToView decide without normalising anything.
    TADbl3D FaceNormals() const;
    // Merges the vertex selection across the seams and counts the distinct vertices.
    void UpdatePointSelection();
    void SelectAllPoints(bool flag);
    // The single selected vertex in sculpt coordinates, else (0, 0, 0).
    TDbl3D GetSelectedPoint() const;
    // Writes the prim's point (row, col) from the edited ScreenPoints[row][col]
    // (not clamped or stitched; the caller conforms the prim afterwards).
    void SetPointFromScreen(int row, int col);
    void SetPointFromScreen(const TViewSide& side, int row, int col);
    // Keeps the world shape while the prim's used extent minCorner..maxCorner is
    // stretched over the whole sculpt range.
    void RescaleToRange(const TDbl3D& maxCorner, const TDbl3D& minCorner);
    // Widens (max, min) by every world point.
    void ExtendBounds(TDbl3D& max, TDbl3D& min) const;

    // The cached, rendered or grid image, by what exists (nothing without an image).
    void UpdateTextureImage();

    // The object's element of the project XML file, every line ended by CR LF;
    // the texture path is made relative to projectFile's folder.
    std::string WriteXml(const std::string& projectFile) const;

    // Copies the state an undo step keeps: flags, selection counts, transform,
    // texture settings and the per-vertex arrays (not the image, not the 2D data).
    void CopyStateFrom(const TScObject& source);
    // The state an undo step keeps; its per-vertex arrays are previous's (when
    // given) where they are equal, else copies.
    TScObjectState SavedState(const TScObjectState* previous) const;
    // Whether SavedState would equal state, arrays compared by content.
    bool SameState(const TScObjectState& state) const;

    TScPrim& Prim() const { return *FPrim.Get(); }
    TScPrims& PrimCache() const { return *FPrim.Cache(); }
    int Width() const { return FWidth; }   // the prim's columns at creation
    int Height() const { return FHeight; } // the prim's rows at creation

    TDblQuat InvRotation = kIdentityQuat;
    std::string Name;
    bool Visible = true;
    bool Locked = false;
    bool PointEdit = false;
    bool Selected = false;
    std::int32_t SelCol = 0;
    std::int32_t SelRow = 0;
    std::int32_t SelPointCount = 0;
    TDbl3D Position{0.0, 0.0, 0.0};
    TDbl3D Scale{1.0, 1.0, 1.0};
    TDblQuat Rotation = kIdentityQuat;
    TADbl3D WorldPoints;
    std::array<TDbl3D, 8> BoxCorners{};
    TAT3B SurfacePoints;
    TAT3B PointSelected;
    TAT3B PointLocked;
    TADbl2D ScreenPoints;
    std::array<TDbl2D, 8> ScreenBox{};
    TELine ColLines;
    TELine RowLines;
    TTexture Texture;
    bool Archived = true;

private:
    // Every constructor's first step: the grid size from the held prim, which an
    // object cannot do without.
    void TakeSizeFromPrim();
    // The collection moves an object onto a copied prim when it refills itself
    // from an undo step (TScObjects::CopyFrom).
    friend class TScObjects;

    TDbl3D GridToWorld(const TDbl3D& g) const;
    TDbl3D UnitToWorld(const TDbl3D& n) const;
    void AllocateArrays();
    void RedrawGridImage();
    // The first steps of UpdateTextureImage: true when the image is drawn (from the
    // cache or as the grid), false when the texture must be rendered.
    bool TextureImageKept();
    // The last step: the rendered picture, or the grid image for nothing.
    void SetRenderedTexture(std::optional<QImage> rendered);
    friend void UpdateTextureImages(const std::vector<TScObject*>& objects);

    TScPrimHold FPrim;
    int FWidth = 0;
    int FHeight = 0;
    // Scratch of the front-surface pass (two rows of world points by coordinate);
    // not part of the object's state.
    std::vector<double> FRowCoordinates;
};

// UpdateTextureImage of every object, the textures to be rendered anew decoded and
// tiled on several threads. An object whose texture cannot be loaded keeps its
// image; the first such loader error is raised once every other object is updated.
void UpdateTextureImages(const std::vector<TScObject*>& objects);

// Size of the texture image of a width x height grid: kImageCellSize pixels per
// cell, with smaller cells for grids so large that the image would pass 4 M pixels.
void GridImageSize(int width, int height, int& imageWidth, int& imageHeight);
// Draws the default picture of an object without texture into image (its size is
// kept): white, cell borders coloured by index, the magenta row and, with labels,
// the hexadecimal column-pair and row-pair digits.
void DrawGridImage(QImage& image, int width, int height, bool withLabels);
// Tiles picture over a new imageWidth x imageHeight image as an object's texture
// image is rendered: tiles of image / repeat pixels, flipped, shifted by the
// offsets, white where no tile reaches. A null picture gives a null image.
QImage TileTexture(const QImage& picture, const TTexture& values, int imageWidth, int imageHeight);
