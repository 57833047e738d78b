// The private clipboard block of copied grid points: its byte layout, the block
// that Copy makes from an object's selection and the Paste that writes a block
// back at another selection. The clipboard itself belongs to the window; these
// functions take and give the block's bytes.
#pragma once

#include "core/uDbl3D.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <vector>

class TScObject;
class TScObjects;

// The clipboard format the block is published under.
inline constexpr char kBitmapClipFormat[] = "ROSKA_PELDRO_FORMAT";
// X of a vertex of the block that was not selected (Y and Z are 0). Real points
// lie in the sculpt range, so the marker cannot be mistaken for one.
inline constexpr double kClipHoleX = -100.0;
// Two little-endian int32 counts, then 24 bytes (X, Y, Z doubles) per vertex.
inline constexpr int kClipHeaderSize = 8;
inline constexpr int kClipVertexSize = 24;

// A rectangle of grid points, row by row from its lowest grid row, columns ascending.
struct TBitmapBlock {
    int Width = 0;
    int Height = 0;
    std::vector<TDbl3D> Points; // Width * Height entries

    bool IsHole(int row, int col) const;
};

// The bytes of block (Points must hold Width * Height entries).
QByteArray EncodeBitmapBlock(const TBitmapBlock& block);
// The block in bytes, or nothing when the bytes are not a sound block for a grid
// of maxWidth x maxHeight: counts not positive or above those sizes, a length other
// than the counts ask for, or a number that is not finite.
std::optional<TBitmapBlock> DecodeBitmapBlock(QByteArrayView bytes, int maxWidth, int maxHeight);

// The bounding box of obj's selected vertices (columns c1 .. c2, rows r1 .. r2),
// each seam vertex seen at its first place; false when nothing is selected.
bool SelectionBounds(const TScObject& obj, int& c1, int& c2, int& r1, int& r2);

// "Copy": the block of obj's selection bounding box with its unselected vertices
// as holes; nothing when no vertex is selected.
std::optional<TBitmapBlock> MakeBitmapBlock(const TScObject& obj);
std::optional<QByteArray> CopyBlock(const TScObject& obj);

// "Paste" onto project's Active object: the block's last row meets the selection's
// last row and its first column the selection's first column, wrapping across the
// seams (each target at most once); holes, targets outside the grid and locked
// targets are skipped, the written vertices become the selection. A block may be
// bigger than the grid (up to the largest grid, kMaxGridSide a side). False,
// changing nothing, without Active, without a selected vertex, or when bytes are
// not a sound block.
bool PasteBlock(TScObjects& project, QByteArrayView bytes);
bool PasteBitmapBlock(TScObjects& project, const TBitmapBlock& block);
