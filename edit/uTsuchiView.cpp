#include "edit/uTsuchiView.h"

#include "core/uIndex.h"
#include "core/uSettings.h"
#include "project/uScObjectList.h"
#include "project/uViewSides.h"

#include <QPainter>
#include <QPen>
#include <QPolygon>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kGrey = 0xFF808080;
constexpr QRgb kYellow = 0xFFFFFF00;
constexpr QRgb kSkyBlue = 0xFFA6CAF0;
constexpr QRgb kBoxGrey = 0xFF404040;

// Pixel coordinates are kept far inside int so that sums of a few of them cannot
// overflow; nothing that far off the image is visible anyway.
constexpr double kPixelLimit = 1 << 28;

// Nearest integer with halves to the even neighbour, saturated; NaN becomes 0.
int RoundPixel(double v)
{
    if (std::isnan(v))
        return 0;
    return static_cast<int>(RoundHalfEven(std::clamp(v, -kPixelLimit, kPixelLimit)));
}

// ceil for values well inside int (pixel coordinates are kept within kPixelLimit);
// cheaper than std::ceil where the target has no rounding instruction.
int CeilToInt(double v)
{
    const int i = static_cast<int>(v);
    return i + (i < v ? 1 : 0);
}

std::int32_t SaturateInt32(long long v)
{
    return static_cast<std::int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// The grey of a pixel covered by n silhouettes: white with black laid over it n
// times at kSilhouetteOpacity, each time rounded like an 8-bit alpha blend.
constexpr std::array<QRgb, 256> MakeCoverLut()
{
    std::array<QRgb, 256> lut{};
    unsigned v = 255;
    for (std::size_t n = 0; n < lut.size(); ++n) {
        lut[n] = 0xFF000000u | (v << 16) | (v << 8) | v;
        v = (v * (255u - kSilhouetteOpacity) + 127u) / 255u;
    }
    return lut;
}
constexpr std::array<QRgb, 256> kCoverLut = MakeCoverLut();

// Bucket of a line colour, for drawing the lines of one colour in one call.
int LineBucket(int k)
{
    return LineRank(k);
}
constexpr QRgb kBucketColour[4] = {kRed, kBlue, kBlack, kGrey};

int EffectiveLevel()
{
    return std::max(1, Settings.ViewLevel);
}

QRect PointRect(const QPoint& p, int half)
{
    return QRect(p.x() - half, p.y() - half, 2 * half, 2 * half);
}

// The device size of n pixels: partly covered device pixels count, so the
// picture reaches the window's edge.
int DeviceSize(int n, double ratio)
{
    return ratio == 1.0 ? n : std::max(1, static_cast<int>(std::ceil(n * ratio)));
}

} // namespace

TDbl2D SnapToGrid(const TDbl2D& p)
{
    const double g = Settings.GridWidth;
    if (!(g > 0.0))
        return p;
    return {static_cast<double>(RoundHalfEven(p[0] / g)) * g,
        static_cast<double>(RoundHalfEven(p[1] / g)) * g};
}

QRgb LineColour(int k)
{
    return kBucketColour[LineBucket(k)];
}

QRgb PointColour(int col, int row)
{
    if (col % 8 == 0 && row % 8 == 0)
        return kRed;
    if (col % 4 != 0 || row % 4 != 0)
        return (col % 2 != 0 || row % 2 != 0) ? kGrey : kBlack;
    return kBlue;
}

// ---------------------------------------------------------------------------
// State and mapping

void TTsuchiView::SetSize(int width, int height, double ratio)
{
    width = std::max(1, width);
    height = std::max(1, height);
    // Screens report ratios of 1 .. 4 or so; the bound keeps the surfaces sane.
    if (!(ratio > 0.0) || !std::isfinite(ratio))
        ratio = 1.0;
    ratio = std::clamp(ratio, 0.25, 8.0);
    if (width != FWidth || height != FHeight || ratio != FRatio || FImage.isNull()) {
        FWidth = width;
        FHeight = height;
        FRatio = ratio;
        FDevWidth = DeviceSize(width, ratio);
        FDevHeight = DeviceSize(height, ratio);
        FImage = QImage(FDevWidth, FDevHeight, QImage::Format_RGB32);
        FImage.setDevicePixelRatio(ratio);
        FCover.assign(Idx(FDevWidth) * Idx(FDevHeight), 0);
        FStamp.assign(Idx(FDevWidth) * Idx(FDevHeight), 0);
        FNextStamp = 1;
    }
    Cx = FWidth / 2.0;
    Cy = FHeight / 2.0;
}

QPoint TTsuchiView::ToScreen(const TDbl2D& p) const
{
    return QPoint(RoundPixel(p[0] * ViewZoom + Cx - ViewScrollX),
        RoundPixel(p[1] * ViewZoom + Cy - ViewScrollY));
}

QPoint TTsuchiView::ToDevice(const TDbl2D& p) const
{
    // The same sums as ToScreen, scaled last: at a ratio of 1 the product is exact,
    // so the picture is the same pixel for pixel as one drawn without a ratio.
    return QPoint(RoundPixel((p[0] * ViewZoom + Cx - ViewScrollX) * FRatio),
        RoundPixel((p[1] * ViewZoom + Cy - ViewScrollY) * FRatio));
}

TDbl2D TTsuchiView::FromScreen(double sx, double sy) const
{
    return {(sx - Cx + ViewScrollX) / ViewZoom, (sy - Cy + ViewScrollY) / ViewZoom};
}

TDbl2D TTsuchiView::ScreenDelta(const QPoint& a, const QPoint& b) const
{
    const TDbl2D pa = FromScreen(a);
    const TDbl2D pb = FromScreen(b);
    return {pb[0] - pa[0], pb[1] - pa[1]};
}

void TTsuchiView::ZoomStep(int d)
{
    if (!(ViewZoom > 0.0) || !std::isfinite(ViewZoom))
        ViewZoom = kDefaultViewZoom;
    const double z0 = ViewZoom;
    const double f = Settings.EditScaleFactor > 0.0 ? Settings.EditScaleFactor : 1.0;
    if (d > 0)
        ViewZoom = std::min(z0 * f, Settings.EditScaleMax);
    else
        ViewZoom = std::max(z0 / f, Settings.EditScaleMin);
    if (!(ViewZoom > 0.0))
        ViewZoom = z0;
    ViewScrollX = SaturateInt32(RoundHalfEven(ViewScrollX * ViewZoom / z0));
    ViewScrollY = SaturateInt32(RoundHalfEven(ViewScrollY * ViewZoom / z0));
    WheelCount = 0;
}

void TTsuchiView::WheelZoom(int delta)
{
    if (delta == 0)
        return;
    ++WheelCount;
    if (WheelCount > 2)
        ZoomStep(delta);
}

void TTsuchiView::ScrollStep(int h, int v)
{
    auto step = [](int code, int size) -> long long {
        const double sign = code < 0 ? -1.0 : 1.0;
        if (code == 1 || code == -1)
            return RoundHalfEven(sign * size * 0.05);
        if (code == 2 || code == -2)
            return RoundHalfEven(sign * size * 0.48);
        return 0;
    };
    ViewScrollX = SaturateInt32(ViewScrollX + step(h, FWidth));
    ViewScrollY = SaturateInt32(ViewScrollY + step(v, FHeight));
}

std::int32_t TTsuchiView::ScrollFromBar(int p) const
{
    return SaturateInt32(RoundHalfEven((p - 50) / 50.0 * ViewZoom * kScrollLimitUnits));
}

int TTsuchiView::BarFromScroll(std::int32_t scroll) const
{
    return static_cast<int>(std::clamp<long long>(
        RoundHalfEven((scroll / (ViewZoom * kScrollLimitUnits) + 1.0) * 50.0), INT_MIN, INT_MAX));
}

void TTsuchiView::ScrollBy(int dx, int dy)
{
    ViewScrollX = SaturateInt32(static_cast<long long>(ViewScrollX) + dx);
    ViewScrollY = SaturateInt32(static_cast<long long>(ViewScrollY) + dy);
}

void TTsuchiView::ResetPosition()
{
    ViewScrollX = 0;
    ViewScrollY = 0;
}

void TTsuchiView::ResetZoom()
{
    ViewZoom = kDefaultViewZoom;
    WheelCount = 0;
}

void TTsuchiView::LimitScroll()
{
    const long long limit =
        std::clamp<long long>(RoundHalfEven(ViewZoom * kScrollLimitUnits), 0, INT32_MAX);
    ViewScrollX = SaturateInt32(std::clamp<long long>(ViewScrollX, -limit, limit));
    ViewScrollY = SaturateInt32(std::clamp<long long>(ViewScrollY, -limit, limit));
}

// ---------------------------------------------------------------------------
// Drawing

void TTsuchiView::DrawTsuchi(const TScObjects& project, int width, int height, double ratio)
{
    SetSize(width, height, ratio);
    Draw(project);
}

void TTsuchiView::DrawTsuchiFast(const TScObjects& project)
{
    if (FImage.isNull())
        SetSize(FWidth, FHeight, FRatio);
    Draw(project);
}

void TTsuchiView::ProjectObject(const TScObject& obj)
{
    const int w = obj.Width();
    const int h = obj.Height();
    FPixels.resize(Idx(w) * Idx(h));
    QPoint* out = FPixels.data();
    for (int r = 0; r < h; ++r) {
        const auto& row = obj.ScreenPoints[Idx(r)];
        for (int c = 0; c < w; ++c)
            *out++ = ToDevice(row[Idx(c)]);
    }
}

// Fills one quadrilateral into the cover counts with the even-odd rule, sampling
// pixel centres. The corners are whole pixels, so a sample row never passes
// through a corner and every edge crossing is counted exactly once.
void TTsuchiView::FillQuad(const QPoint* q, std::uint16_t stamp)
{
    // Edges with their sample rows [Y0, Y1) and the crossing at row Y0's centre.
    struct TEdge {
        int Y0, Y1;
        double X, Slope;
    };
    TEdge edges[4];
    int edgeCount = 0;
    int ymin = INT_MAX;
    int ymax = INT_MIN;
    for (int e = 0; e < 4; ++e) {
        QPoint a = q[e];
        QPoint b = q[(e + 1) & 3];
        if (a.y() == b.y())
            continue;
        if (a.y() > b.y())
            std::swap(a, b);
        const double slope = double(b.x() - a.x()) / double(b.y() - a.y());
        edges[edgeCount++] = {a.y(), b.y(), a.x() + 0.5 * slope, slope};
        ymin = std::min(ymin, a.y());
        ymax = std::max(ymax, b.y());
    }
    if (edgeCount == 0)
        return;
    ymin = std::max(ymin, 0);
    ymax = std::min(ymax, FDevHeight);
    for (int y = ymin; y < ymax; ++y) {
        double xs[4];
        int n = 0;
        for (int e = 0; e < edgeCount; ++e) {
            const TEdge& edge = edges[e];
            if (y >= edge.Y0 && y < edge.Y1)
                xs[n++] = edge.X + (y - edge.Y0) * edge.Slope;
        }
        if (n == 4) {
            std::sort(xs, xs + 4);
        } else if (n == 2 && xs[0] > xs[1]) {
            std::swap(xs[0], xs[1]);
        }
        const std::size_t rowStart = Idx(y) * Idx(FDevWidth);
        std::uint8_t* cover = FCover.data() + rowStart;
        std::uint16_t* stamps = FStamp.data() + rowStart;
        for (int i = 0; i + 1 < n; i += 2) {
            const int x0 = std::max(0, CeilToInt(xs[i] - 0.5));
            const int x1 = std::min(FDevWidth, CeilToInt(xs[i + 1] - 0.5));
            for (int x = x0; x < x1; ++x) {
                // Counted once per object however many of its cells cover the pixel.
                const bool fresh = stamps[x] != stamp;
                stamps[x] = stamp;
                cover[x] = static_cast<std::uint8_t>(cover[x] + (fresh && cover[x] != 255));
            }
        }
    }
}

void TTsuchiView::AddSilhouette(const TScObject& obj, int level)
{
    const int w = obj.Width();
    const int h = obj.Height();
    if (w < 2 || h < 2)
        return;
    // Stamps tell this object's pixels from those of earlier objects; they are
    // cleared only when the counter wraps.
    if (FNextStamp == 0xFFFF) {
        std::fill(FStamp.begin(), FStamp.end(), std::uint16_t{0});
        FNextStamp = 1;
    }
    const std::uint16_t stamp = FNextStamp++;
    const TAT3B& surface = obj.SurfacePoints;
    const QPoint* px = FPixels.data();
    for (int r = 0; r + level <= h - 1; r += level) {
        const auto& s0 = surface[Idx(r)];
        const auto& s1 = surface[Idx(r + level)];
        const QPoint* p0 = px + Idx(r) * Idx(w);
        const QPoint* p1 = px + Idx(r + level) * Idx(w);
        for (int c = 0; c + level <= w - 1; c += level) {
            if (!s0[Idx(c)] && !s0[Idx(c + level)] && !s1[Idx(c + level)] && !s1[Idx(c)])
                continue;
            const QPoint quad[4] = {p0[c], p0[c + level], p1[c + level], p1[c]};
            FillQuad(quad, stamp);
        }
    }
}

// Writes the white background with the silhouettes laid over it and clears the
// counts for the next redraw.
void TTsuchiView::ComposeSilhouettes()
{
    for (int y = 0; y < FDevHeight; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(FImage.scanLine(y));
        std::uint8_t* cover = FCover.data() + Idx(y) * Idx(FDevWidth);
        int x = 0;
        // Most of a view is background: runs of eight uncovered pixels go white at once.
        for (; x + 8 <= FDevWidth; x += 8) {
            std::uint64_t eight;
            std::memcpy(&eight, cover + x, sizeof eight);
            if (eight == 0) {
                std::fill(line + x, line + x + 8, kCoverLut[0]);
                continue;
            }
            for (int i = x; i < x + 8; ++i)
                line[i] = kCoverLut[cover[i]];
            std::memset(cover + x, 0, 8);
        }
        for (; x < FDevWidth; ++x) {
            line[x] = kCoverLut[cover[x]];
            cover[x] = 0;
        }
    }
}

void TTsuchiView::Draw(const TScObjects& project)
{
    Cx = FWidth / 2.0;
    Cy = FHeight / 2.0;
    LimitScroll();
    const int level = EffectiveLevel();

    for (int i = 0; i < project.Count(); ++i) {
        const TScObject& obj = project[i];
        if (!obj.Visible)
            continue;
        ProjectObject(obj);
        AddSilhouette(obj, level);
    }
    ComposeSilhouettes();

    // Everything below is drawn in device pixels: a painter on a picture with a
    // ratio would scale pen widths and positions by it (the picture gets its ratio
    // back when the painter is done).
    if (FRatio != 1.0)
        FImage.setDevicePixelRatio(1.0);
    {
        QPainter painter(&FImage);
        DrawLines(painter, project, level);
    }
    if (FRatio != 1.0)
        FImage.setDevicePixelRatio(FRatio);
}

int TTsuchiView::DeviceLength(int pixels) const
{
    return FRatio == 1.0 ? pixels : RoundPixel(pixels * FRatio);
}

void TTsuchiView::DrawLines(QPainter& painter, const TScObjects& project, int level)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(QColor(kBlack), 1);
    pen.setCapStyle(Qt::FlatCap);

    // Axis cross, 20 units along each world axis both ways.
    static constexpr QRgb kAxisColour[3][2] = {
        {0xFFFF0000, 0xFF990000}, {0xFF00FF00, 0xFF009900}, {0xFF0000FF, 0xFF000099}};
    const QPoint origin = ToDevice(ProjectPoint(CurrentSide, TDbl3D{0.0, 0.0, 0.0}));
    for (int axis = 0; axis < 3; ++axis)
        for (int sign = 0; sign < 2; ++sign) {
            TDbl3D end{0.0, 0.0, 0.0};
            end[Idx(axis)] = sign == 0 ? 20.0 : -20.0;
            const QPoint p = ToDevice(ProjectPoint(CurrentSide, end));
            if (p == origin)
                continue; // the depth axis: a line to itself draws nothing
            pen.setColor(QColor(kAxisColour[axis][sign]));
            painter.setPen(pen);
            painter.drawLine(origin, p);
        }

    if (!project.PointEditMode) {
        static constexpr int kEdges[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7},
            {7, 6}, {6, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
        pen.setColor(QColor(kBoxGrey));
        painter.setPen(pen);
        for (int i = 0; i < project.Count(); ++i) {
            const TScObject& obj = project[i];
            if (!obj.Visible)
                continue;
            QPoint corner[8];
            for (int k = 0; k < 8; ++k)
                corner[k] = ToDevice(obj.ScreenBox[Idx(k)]);
            QLine lines[12];
            for (int e = 0; e < 12; ++e)
                lines[e] = QLine(corner[kEdges[e][0]], corner[kEdges[e][1]]);
            painter.drawLines(lines, 12);
        }
    } else {
        for (int i = 0; i < project.Count(); ++i) {
            const TScObject& obj = project[i];
            if (obj.Visible && obj.PointEdit) {
                ProjectObject(obj);
                DrawPointEditObject(painter, obj, level);
            }
        }
    }
    DrawSelectionFrame(painter, project);
}

void TTsuchiView::DrawPointEditObject(QPainter& painter, const TScObject& obj, int level)
{
    const int w = obj.Width();
    const int h = obj.Height();
    if (w < 1 || h < 1)
        return;
    const bool surfaceOnly = Settings.TsuchiSurface;
    const TAT3B& surface = obj.SurfacePoints;
    const QPoint* px = FPixels.data();
    auto pixel = [px, w](int r, int c) { return px[Idx(r) * Idx(w) + Idx(c)]; };
    QPen pen(QColor(kBlack), 1);
    pen.setCapStyle(Qt::FlatCap);
    painter.setBrush(Qt::NoBrush);

    auto flush = [this, &painter, &pen]() {
        for (int b = 0; b < 4; ++b) {
            if (FLines[b].empty())
                continue;
            pen.setColor(QColor(kBucketColour[b]));
            painter.setPen(pen);
            painter.drawLines(FLines[b].data(), static_cast<int>(FLines[b].size()));
            FLines[b].clear();
        }
    };
    // The last row and the last column are no line of their own; they only end
    // the segments of the lines across them.
    const int rowCount = (h - 1) / level;
    const int colCount = (w - 1) / level;
    for (int k = 0; k < rowCount; ++k) {
        const int r = k * level;
        if (!obj.RowLines[Idx(r)])
            continue;
        std::vector<QLine>& bucket = FLines[LineBucket(k)];
        for (int c = 0; c + level <= w - 1; c += level) {
            if (surfaceOnly && !(surface[Idx(r)][Idx(c)] && surface[Idx(r)][Idx(c + level)]))
                continue;
            bucket.emplace_back(pixel(r, c), pixel(r, c + level));
        }
    }
    flush();
    for (int k = 0; k < colCount; ++k) {
        const int c = k * level;
        if (!obj.ColLines[Idx(c)])
            continue;
        std::vector<QLine>& bucket = FLines[LineBucket(k)];
        for (int r = 0; r + level <= h - 1; r += level) {
            if (surfaceOnly && !(surface[Idx(r)][Idx(c)] && surface[Idx(r + level)][Idx(c)]))
                continue;
            bucket.emplace_back(pixel(r, c), pixel(r + level, c));
        }
    }
    flush();

    const int half = DeviceLength(std::max(0, Settings.PointerSize));
    QRgb penColour = 0;
    QRgb brushColour = 0;
    bool brushSet = false;
    bool penSet = false;
    for (int k = 0; k < rowCount; ++k) {
        const int r = k * level;
        if (!obj.RowLines[Idx(r)])
            continue;
        for (int m = 0; m < colCount; ++m) {
            const int c = m * level;
            if (!obj.ColLines[Idx(c)] || (surfaceOnly && !surface[Idx(r)][Idx(c)]))
                continue;
            const QRgb outline = PointColour(c, r);
            const bool selected = obj.PointSelected[Idx(r)][Idx(c)];
            const bool locked = obj.PointLocked[Idx(r)][Idx(c)];
            if (!penSet || outline != penColour) {
                pen.setColor(QColor(outline));
                painter.setPen(pen);
                penColour = outline;
                penSet = true;
            }
            const bool filled = selected || locked;
            const QRgb fill = selected && locked ? kYellow : selected ? outline : kSkyBlue;
            if (!filled) {
                if (brushSet) {
                    painter.setBrush(Qt::NoBrush);
                    brushSet = false;
                }
            } else if (!brushSet || fill != brushColour) {
                painter.setBrush(QColor(fill));
                brushColour = fill;
                brushSet = true;
            }
            const QRect rect = PointRect(pixel(r, c), half);
            if (outline == kGrey)
                painter.drawEllipse(rect);
            else
                painter.drawRect(rect);
        }
    }
    painter.setBrush(Qt::NoBrush);
}

void TTsuchiView::DrawSelectionFrame(QPainter& painter, const TScObjects& project)
{
    const bool show = project.PointEditMode
        ? (project.Active != nullptr && project.Active->SelPointCount > 0)
        : project.SelCount > 0;
    if (!show)
        return;
    const auto& fc = project.FrameCorners;
    const QPoint c[4] = {ToDevice(fc[0]), ToDevice(fc[1]), ToDevice(fc[2]), ToDevice(fc[3])};
    // The outline is the one bold line of the view: it keeps its width in pixels,
    // where the thin lines stay one device pixel wide.
    QPen pen(QColor(kBlack), DeviceLength(2));
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QPoint outline[4] = {c[0], c[2], c[3], c[1]};
    painter.drawPolygon(outline, 4);

    pen.setWidth(1);
    painter.setPen(pen);
    painter.setBrush(QColor(0xFFFFFFFF));
    const int half = DeviceLength(std::max(0, Settings.PointerSize));
    auto mid = [](const TDbl2D& a, const TDbl2D& b) {
        return TDbl2D{(a[0] + b[0]) / 2.0, (a[1] + b[1]) / 2.0};
    };
    const TDbl2D handles[8] = {fc[0], fc[1], fc[2], fc[3], mid(fc[0], fc[1]), mid(fc[1], fc[3]),
        mid(fc[3], fc[2]), mid(fc[2], fc[0])};
    for (const TDbl2D& h : handles)
        painter.drawRect(PointRect(ToDevice(h), half));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(PointRect(ToDevice(project.FrameCentre), half));
}

void TTsuchiView::XorRubberBand(int x0, int y0, int x1, int y1)
{
    if (FImage.isNull())
        return;
    // Sides beyond the image are clamped to just outside it, where nothing is drawn.
    // Pixels far off the image saturate before scaling, so the product fits.
    auto clampX = [this](int v) {
        return std::clamp(RoundPixel(std::clamp(v, -2, FWidth + 1) * FRatio), -2, FDevWidth + 1);
    };
    auto clampY = [this](int v) {
        return std::clamp(RoundPixel(std::clamp(v, -2, FHeight + 1) * FRatio), -2, FDevHeight + 1);
    };
    const int l = clampX(std::min(x0, x1));
    const int r = clampX(std::max(x0, x1));
    const int t = clampY(std::min(y0, y1));
    const int b = clampY(std::max(y0, y1));
    auto flip = [this](int x, int y) {
        // Dotted: every other device pixel of the outline, fixed to the image grid
        // so the dots do not crawl while the band grows.
        if (x < 0 || y < 0 || x >= FDevWidth || y >= FDevHeight || ((x + y) & 1) != 0)
            return;
        QRgb* line = reinterpret_cast<QRgb*>(FImage.scanLine(y));
        line[x] ^= 0x00FFFFFFu;
    };
    // Each outline pixel is flipped exactly once, also for bands one pixel wide or high.
    for (int x = l; x <= r; ++x) {
        flip(x, t);
        if (b != t)
            flip(x, b);
    }
    for (int y = t + 1; y <= b - 1; ++y) {
        flip(l, y);
        if (r != l)
            flip(r, y);
    }
}
