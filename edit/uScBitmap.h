// The Bitmap tab: the active object's grid shown as the sculpt map it is stored as
// (one coloured 15-pixel cell per vertex under row and column headers), with its
// scroll state, the rubber-band selection of vertices and edit lines, and the
// point edits of the Bitmap tool (step, set, magnet) and its clipboard block.
// Draws into a QImage, so it needs no window; the main window shows Image() and
// forwards its mouse, keys and scroll bars. Pixels are those of the window; the
// picture holds ratio device pixels per pixel, and its outlines are one device
// pixel wide.
#pragma once

#include "core/uDbl3D.h"
#include "edit/uScBitmapClip.h"

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <optional>

class TScObject;
class TScObjects;

// Side of a data cell and of the header squares, pixels.
inline constexpr int kBitmapCellSize = 15;
// What the tab shows without a single active object.
inline constexpr char kBitmapNoObjectText[] = "Please Select Single Object.";
// Line height in pixels of the header labels and the message.
inline constexpr int kBitmapFontPixels = 11;
inline constexpr QRgb kBitmapSilver = 0xFFC0C0C0u;
inline constexpr QRgb kBitmapLockedColour = 0xFF00FFFFu;         // aqua
inline constexpr QRgb kBitmapLockedSelectedColour = 0xFFFFFF00u; // yellow
inline constexpr QRgb kBitmapSelectedColour = 0xFFFF0000u;       // red

// Header label of line k of n: "G0" for the last; otherwise the hexadecimal digit
// of (k div 2) mod 16 and the digit k mod 2 ("00", "01", "10", ... "F1", "00", ...).
QString CellLabel(int k, int n);

// The edit-line filter: deselects every vertex whose column or row is not an edit
// line (ColLines / RowLines clear), then UpdatePointSelection.
void ApplyEditLines(TScObject& obj);

// Adds d (grid units) to every selected, unlocked vertex of Active, then conforms
// the prim and recomputes the objects sharing it. False without Active.
bool StepPoints(TScObjects& project, const TDbl3D& d);
// Sets every selected, unlocked vertex of Active to p (grid units); as StepPoints.
bool SetPoints(TScObjects& project, const TDbl3D& p);
// Sets every selected, unlocked vertex of Active to the mean of the selected
// vertices, each seam vertex counted once. False without Active or with fewer
// than two selected vertices.
bool MagnetGrid(TScObjects& project);

// The tab's view state (one for the application, not stored) and its picture.
class TBitmapView {
public:
    std::int32_t BitmapColOffset = 0; // first visible column
    std::int32_t BitmapRowOffset = 0; // first visible display row (0 = grid row H - 1)
    bool InDrag = false;              // a rubber band is shown
    int X0 = 0;                       // press pixel
    int Y0 = 0;
    int X1 = 0; // last pixel of the band
    int Y1 = 0;

    // The picture's size in pixels and its device pixels per pixel.
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    double Ratio() const { return FRatio; }
    // Visible data columns and rows of the picture (the last may be cut off).
    int VisibleColumns() const { return Width() / kBitmapCellSize; }
    int VisibleRows() const { return Height() / kBitmapCellSize; }
    // The picture shown in the Bitmap tab, Width() x Height() scaled by Ratio() in
    // device pixels, with that device pixel ratio. Paint it from here rather than
    // keeping a copy: a living copy makes the next redraw detach and allocate a new
    // picture.
    const QImage& Image() const { return FImage; }

    // Full redraw at the given size and device pixel ratio (sizes below 1 count as
    // 1, a ratio that is not a positive number as 1); limits the offsets to the
    // grid of Active.
    void DrawBitmapView(const TScObjects& project, int width, int height, double ratio = 1.0);

    // Scroll bar codes: +-1 one column (h) or row (v), +-2 one picture width or height.
    void BitmapScrollStep(int h, int v);
    // Absolute scroll bars (0 .. 100) to the offsets, and the bars of the offsets.
    // Without Active the offsets stay and the bars are 0.
    void BitmapScrollFromBar(const TScObjects& project, int hBar, int vBar);
    void BitmapBarFromScroll(const TScObjects& project, int& hBar, int& vBar) const;

    // Starts the rubber band at (x, y) when exactly one object is selected; true then.
    bool BitmapMouseDown(const TScObjects& project, int x, int y);
    // Moves the band's free corner (drawn into Image() at once).
    void BitmapMouseMove(int x, int y);
    // Ends the band and runs BitmapSelect from the press to (x, y); true when it ran
    // (the window then redraws, refreshes the preview and the tool panel).
    bool BitmapMouseUp(TScObjects& project, int x, int y, bool shift, bool ctrl);

    // Selection between pixels a and b of the picture on Active: cells select (or,
    // with Shift, invert from the press cell) their rectangle; column and row headers
    // select whole columns and rows, or with Ctrl toggle the edit lines. The edit-line
    // filter follows. False when the pixels form no such pair or there is no Active.
    bool BitmapSelect(TScObjects& project, QPoint a, QPoint b, bool shift, bool ctrl) const;

    // A dotted rectangle between the two pixels whose device pixels are inverted,
    // so drawing it twice restores the picture exactly.
    void XorRubberBand(int x0, int y0, int x1, int y1);

private:
    void DrawHeaders(const TScObject& obj);
    void DrawCells(const TScObject& obj);
    void DrawMessage();

    int FWidth = 0;
    int FHeight = 0;
    double FRatio = 1.0;
    QImage FImage;
    std::optional<QFont> FFont; // chosen at the first redraw (needs the font system)
};
