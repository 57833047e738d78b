// The TSUCHI view: the 2D control-point drawing of the project seen straight from
// one side, with its zoom and scroll state and the mapping between view units
// (world metres, vertical axis downward) and image pixels. Draws into a QImage, so
// it needs no window; the main window shows Image() and forwards its input.
// Pixels here are those of the window (logical pixels); the picture itself holds
// ratio device pixels per pixel, so that lines stay one device pixel wide on a
// high-density screen.
#pragma once

#include "core/uDbl3D.h"

#include <QImage>
#include <QLine>
#include <QPoint>

#include <cstdint>
#include <vector>

class QPainter;
class TScObject;
class TScObjects;

inline constexpr double kDefaultViewZoom = 128.0;
// Scroll offsets stay within this many view units of the origin.
inline constexpr double kScrollLimitUnits = 10.0;
// Opacity (of 255) with which the silhouettes are laid over the white background.
inline constexpr int kSilhouetteOpacity = 32;

// The grid-width snapping of view points: each coordinate to the nearest multiple
// of the "Grid Width" setting (halves to the even neighbour).
TDbl2D SnapToGrid(const TDbl2D& p);

// Outline colours of the point-edit object's lines (by the drawn line's ordinal k)
// and of its control points (by the vertex's column and row), as 0xAARRGGBB.
QRgb LineColour(int k);
QRgb PointColour(int col, int row);

// The view state (one for the application, not stored) and the drawing surfaces.
class TTsuchiView {
public:
    double ViewZoom = kDefaultViewZoom; // pixels per view unit
    std::int32_t ViewScrollX = 0;       // pixel offset of the view centre
    std::int32_t ViewScrollY = 0;
    int WheelCount = 0; // wheel events since the last zoom step
    double Cx = 0.0;    // image centre, exact halves of the image size
    double Cy = 0.0;

    // Gives the drawing surfaces this size in pixels at `ratio` device pixels per
    // pixel (reallocating only when either changes) and sets the image centre.
    // Sizes below 1 count as 1; a ratio that is not a positive number counts as 1.
    void SetSize(int width, int height, double ratio = 1.0);
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    double Ratio() const { return FRatio; }
    // The picture shown in the TSUCHI tab: Width() x Height() scaled by Ratio() in
    // device pixels, with that device pixel ratio. Paint it from here rather than
    // keeping a copy: a living copy makes the next redraw detach and allocate a new
    // picture.
    const QImage& Image() const { return FImage; }

    // View point to the pixel it falls on (nearest, halves to even).
    QPoint ToScreen(const TDbl2D& p) const;
    // View point to the device pixel of Image() it falls on (nearest, halves to
    // even); ToScreen at a ratio of 1.
    QPoint ToDevice(const TDbl2D& p) const;
    // Pixel to view point.
    TDbl2D FromScreen(double sx, double sy) const;
    TDbl2D FromScreen(const QPoint& p) const { return FromScreen(p.x(), p.y()); }
    // The view-unit vector from pixel a to pixel b.
    TDbl2D ScreenDelta(const QPoint& a, const QPoint& b) const;

    // One zoom step in (d > 0) or out, within "Edit Scale Min" .. "Edit Scale Max",
    // keeping the view point at the image centre in place.
    void ZoomStep(int d);
    // One wheel event; every third one makes a zoom step in the wheel's direction.
    // A delta of 0 (a sideways wheel) is not counted.
    void WheelZoom(int delta);
    // Scroll bar codes -2 .. 2: one small (5 %) or large (48 %) step of the image size.
    void ScrollStep(int h, int v);
    // Absolute scroll bar position 0 .. 100 to a scroll offset, and back.
    std::int32_t ScrollFromBar(int p) const;
    int BarFromScroll(std::int32_t scroll) const;
    // Adds pixel offsets to the scroll (panning).
    void ScrollBy(int dx, int dy);
    // "Reset Position" and "Reset Zoom".
    void ResetPosition();
    void ResetZoom();
    // Keeps the view centre within kScrollLimitUnits of the origin; every redraw does it.
    void LimitScroll();

    // Full redraw at the given size and device pixel ratio (the surfaces are
    // resized first).
    void DrawTsuchi(const TScObjects& project, int width, int height, double ratio = 1.0);
    // The same drawing at the current size, for every mouse move of a drag; it
    // allocates nothing once the surfaces exist.
    void DrawTsuchiFast(const TScObjects& project);

    // The rubber band: a dotted rectangle between the two pixels whose device
    // pixels are inverted, so drawing it twice restores the picture exactly.
    void XorRubberBand(int x0, int y0, int x1, int y1);

private:
    void Draw(const TScObjects& project);
    void ProjectObject(const TScObject& obj);
    void AddSilhouette(const TScObject& obj, int level);
    void FillQuad(const QPoint* q, std::uint16_t stamp);
    void ComposeSilhouettes();
    void DrawPointEditObject(QPainter& painter, const TScObject& obj, int level);
    void DrawSelectionFrame(QPainter& painter, const TScObjects& project);
    void DrawLines(QPainter& painter, const TScObjects& project, int level);
    // A length in pixels as whole device pixels.
    int DeviceLength(int pixels) const;

    int FWidth = 0;
    int FHeight = 0;
    double FRatio = 1.0;
    // The surfaces' size in device pixels.
    int FDevWidth = 0;
    int FDevHeight = 0;
    QImage FImage;
    // The offscreen picture of the silhouettes: per pixel, how many objects cover it
    // (each object lays its silhouette over the picture once at kSilhouetteOpacity,
    // so overlaps darken), and which object touched it last, so that an object's
    // own overlapping cells count once.
    std::vector<std::uint8_t> FCover;
    std::vector<std::uint16_t> FStamp;
    std::uint16_t FNextStamp = 1;
    // Scratch of one redraw, kept so that drags allocate nothing.
    std::vector<QPoint> FPixels;  // ToScreen of one object's ScreenPoints
    std::vector<QLine> FLines[4]; // lines of the point-edit object by colour
};
