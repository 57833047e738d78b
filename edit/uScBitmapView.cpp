// The Bitmap tab's picture, scrolling and rubber band.
#include "edit/uScBitmap.h"

#include "core/uDbl3D.h"
#include "core/uIndex.h"
#include "project/uScObjectList.h"
#include "sculptfiles/uScFileIO.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int kCell = kBitmapCellSize;
// The labels sit this many pixels below the top of their header square.
constexpr int kLabelTop = 2;

QFont BitmapFont()
{
    // The height is that of the whole text line, as the sculpt-map labels have
    // always been measured, not the letters' size: the largest face whose line
    // fits kBitmapFontPixels, so that two digits fit a 15-pixel square. Tahoma is
    // the labels' face; where it is missing Qt falls back to the default sans face.
    QFont font(QStringLiteral("Tahoma"));
    for (int pixels = kBitmapFontPixels; pixels > 1; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).height() <= kBitmapFontPixels)
            break;
    }
    return font;
}

// Nearest integer, halves to even, saturated well inside int; NaN becomes 0.
int RoundPixel(double v)
{
    constexpr double kLimit = 1 << 28;
    if (std::isnan(v))
        return 0;
    return static_cast<int>(RoundHalfEven(std::clamp(v, -kLimit, kLimit)));
}

// The device size of n pixels: partly covered device pixels count, so the
// picture reaches the window's edge.
int DeviceSize(int n, double ratio)
{
    return ratio == 1.0 ? n : std::max(1, static_cast<int>(std::ceil(n * ratio)));
}

// Direct access to the picture's pixels, taken once per redraw: QImage::scanLine
// checks for sharing on every call, which costs more than filling a cell row.
// Squares are placed by their corners in pixels; their outlines are one device
// pixel wide at any ratio.
struct TPixels {
    QRgb* Bits;
    qsizetype Stride; // in pixels
    int Width;        // device pixels
    int Height;
    double Ratio;

    TPixels(QImage& image, double ratio)
        : Bits(reinterpret_cast<QRgb*>(image.bits())),
          Stride(image.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb))),
          Width(image.width()),
          Height(image.height()),
          Ratio(ratio)
    {
    }

    // The device pixel at pixel v.
    int Device(int v) const { return Ratio == 1.0 ? v : RoundPixel(v * Ratio); }

    // Fills the device pixels x0 .. x1 - 1, y0 .. y1 - 1 that lie in the picture.
    void FillRect(int x0, int y0, int x1, int y1, QRgb colour) const
    {
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, Width);
        y1 = std::min(y1, Height);
        if (x0 >= x1)
            return;
        for (int y = y0; y < y1; ++y) {
            QRgb* line = Bits + y * Stride;
            std::fill(line + x0, line + x1, colour);
        }
    }

    // The one-device-pixel outline of the square whose top-left pixel is (x, y).
    void OutlineSquare(int x, int y, QRgb colour) const
    {
        const int l = Device(x);
        const int t = Device(y);
        const int r = Device(x + kCell);
        const int b = Device(y + kCell);
        FillRect(l, t, r, t + 1, colour);
        FillRect(l, b - 1, r, b, colour);
        FillRect(l, t + 1, l + 1, b - 1, colour);
        FillRect(r - 1, t + 1, r, b - 1, colour);
    }

    // The inside of that square, up to its outline.
    void FillSquare(int x, int y, QRgb colour) const
    {
        FillRect(
            Device(x) + 1, Device(y) + 1, Device(x + kCell) - 1, Device(y + kCell) - 1, colour);
    }
};

// Nearest integer, halves to even, of num / den for den > 0. Computed as one
// division of the integers, so a quotient that is a half is exactly one.
std::int32_t RoundQuotient(long long num, long long den)
{
    return static_cast<std::int32_t>(
        RoundHalfEven(static_cast<double>(num) / static_cast<double>(den)));
}

} // namespace

void TBitmapView::DrawBitmapView(const TScObjects& project, int width, int height, double ratio)
{
    width = std::max(width, 1);
    height = std::max(height, 1);
    // Screens report ratios of 1 .. 4 or so; the bound keeps the picture sane.
    if (!(ratio > 0.0) || !std::isfinite(ratio))
        ratio = 1.0;
    ratio = std::clamp(ratio, 0.25, 8.0);
    if (FWidth != width || FHeight != height || FRatio != ratio || FImage.isNull()) {
        FWidth = width;
        FHeight = height;
        FRatio = ratio;
        FImage = QImage(DeviceSize(width, ratio), DeviceSize(height, ratio), QImage::Format_RGB32);
        // Painters on the picture then work in pixels, as the mouse does; the cells
        // are filled in device pixels directly.
        FImage.setDevicePixelRatio(ratio);
    }
    FImage.fill(0xFFFFFFFFu);

    const TScObject* obj = project.Active;
    if (!obj || obj->Width() < 1 || obj->Height() < 1) {
        DrawMessage();
        return;
    }
    // The last column (row) may scroll up to the last fully visible place.
    BitmapColOffset = std::max(std::min(BitmapColOffset, obj->Width() - VisibleColumns() + 1), 0);
    BitmapRowOffset = std::max(std::min(BitmapRowOffset, obj->Height() - VisibleRows() + 1), 0);
    DrawCells(*obj);
    DrawHeaders(*obj);
}

void TBitmapView::DrawMessage()
{
    QPainter painter(&FImage);
    if (!FFont)
        FFont = BitmapFont();
    const QFont& font = *FFont;
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetrics metrics(font);
    const QString text = QString::fromLatin1(kBitmapNoObjectText);
    const int x = (FWidth - metrics.horizontalAdvance(text)) / 2;
    const int y = (FHeight - metrics.height()) / 2;
    painter.drawText(x, y + metrics.ascent(), text);
}

void TBitmapView::DrawHeaders(const TScObject& obj)
{
    const int w = obj.Width();
    const int h = obj.Height();
    const int nc = VisibleColumns();
    const int nr = VisibleRows();
    const TPixels pixels(FImage, FRatio);
    for (int j = 0; j < nc && BitmapColOffset + j < w; ++j) {
        const int x = (j + 1) * kCell;
        pixels.OutlineSquare(x, 0, kBitmapSilver);
        if (!obj.ColLines[Idx(BitmapColOffset + j)])
            pixels.FillSquare(x, 0, kBitmapSilver);
    }
    for (int i = 0; i < nr && BitmapRowOffset + i < h; ++i) {
        const int y = (i + 1) * kCell;
        pixels.OutlineSquare(0, y, kBitmapSilver);
        if (!obj.RowLines[Idx(h - 1 - (BitmapRowOffset + i))])
            pixels.FillSquare(0, y, kBitmapSilver);
    }

    QPainter painter(&FImage);
    if (!FFont)
        FFont = BitmapFont();
    const QFont& font = *FFont;
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetrics metrics(font);
    const int baseline = kLabelTop + metrics.ascent();
    // The labels repeat every 32 lines; their widths are measured once per redraw.
    std::array<int, 33> advance;
    advance.fill(-1);
    auto drawLabel = [&](int k, int n, int x, int y) {
        const QString label = CellLabel(k, n);
        const std::size_t slot = k == n - 1 ? 32 : Idx(k % 32);
        if (advance[slot] < 0)
            advance[slot] = metrics.horizontalAdvance(label);
        painter.drawText(x + (kCell - advance[slot]) / 2, y + baseline, label);
    };
    for (int j = 0; j < nc && BitmapColOffset + j < w; ++j)
        drawLabel(BitmapColOffset + j, w, (j + 1) * kCell, 0);
    for (int i = 0; i < nr && BitmapRowOffset + i < h; ++i)
        drawLabel(BitmapRowOffset + i, h, 0, (i + 1) * kCell);
}

void TBitmapView::DrawCells(const TScObject& obj)
{
    const int w = obj.Width();
    const int h = obj.Height();
    const int nc = std::min(VisibleColumns(), w - BitmapColOffset);
    const int nr = std::min(VisibleRows(), h - BitmapRowOffset);
    const TADbl3D& grid = obj.Prim().Grid;
    const TPixels pixels(FImage, FRatio);
    for (int i = 0; i < nr; ++i) {
        const std::size_t g = Idx(h - 1 - (BitmapRowOffset + i));
        const int y = (i + 1) * kCell;
        for (int j = 0; j < nc; ++j) {
            const std::size_t c = Idx(BitmapColOffset + j);
            const int x = (j + 1) * kCell;
            const bool selected = obj.PointSelected[g][c];
            if (obj.PointLocked[g][c])
                pixels.OutlineSquare(
                    x, y, selected ? kBitmapLockedSelectedColour : kBitmapLockedColour);
            else if (selected)
                pixels.OutlineSquare(x, y, kBitmapSelectedColour);
            const TDbl3D& p = grid[g][c];
            pixels.FillSquare(x, y, qRgb(CoordToByte(p[0]), CoordToByte(p[1]), CoordToByte(p[2])));
        }
    }
}

// ---------------------------------------------------------------------------
// Scrolling

void TBitmapView::BitmapScrollStep(int h, int v)
{
    auto step = [](int code, int page) {
        if (code == 2 || code == -2)
            return code / 2 * page;
        return code;
    };
    BitmapColOffset += step(h, VisibleColumns());
    BitmapRowOffset += step(v, VisibleRows());
}

void TBitmapView::BitmapScrollFromBar(const TScObjects& project, int hBar, int vBar)
{
    if (!project.Active)
        return;
    BitmapColOffset = RoundQuotient(static_cast<long long>(hBar) * project.Active->Width(), 100);
    BitmapRowOffset = RoundQuotient(static_cast<long long>(vBar) * project.Active->Height(), 100);
}

void TBitmapView::BitmapBarFromScroll(const TScObjects& project, int& hBar, int& vBar) const
{
    hBar = vBar = 0;
    const TScObject* obj = project.Active;
    if (!obj || obj->Width() < 1 || obj->Height() < 1)
        return;
    hBar = RoundQuotient(static_cast<long long>(BitmapColOffset) * 100, obj->Width());
    vBar = RoundQuotient(static_cast<long long>(BitmapRowOffset) * 100, obj->Height());
}

// ---------------------------------------------------------------------------
// Mouse

bool TBitmapView::BitmapMouseDown(const TScObjects& project, int x, int y)
{
    if (project.SelCount != 1 || !project.Active)
        return false;
    if (InDrag)
        XorRubberBand(X0, Y0, X1, Y1);
    InDrag = true;
    X0 = X1 = x;
    Y0 = Y1 = y;
    XorRubberBand(X0, Y0, X1, Y1);
    return true;
}

void TBitmapView::BitmapMouseMove(int x, int y)
{
    if (!InDrag)
        return;
    XorRubberBand(X0, Y0, X1, Y1);
    X1 = x;
    Y1 = y;
    XorRubberBand(X0, Y0, X1, Y1);
}

bool TBitmapView::BitmapMouseUp(TScObjects& project, int x, int y, bool shift, bool ctrl)
{
    if (!InDrag)
        return false;
    XorRubberBand(X0, Y0, X1, Y1);
    InDrag = false;
    return BitmapSelect(project, QPoint(X0, Y0), QPoint(x, y), shift, ctrl);
}

void TBitmapView::XorRubberBand(int x0, int y0, int x1, int y1)
{
    if (FImage.isNull())
        return;
    const int width = FImage.width();
    const int height = FImage.height();
    // Sides beyond the image are clamped to just outside it, where nothing is drawn;
    // pixels far off the image saturate before they are scaled to device pixels.
    auto device = [this](int v, int pixels, int devicePixels) {
        const int d = FRatio == 1.0 ? v : RoundPixel(std::clamp(v, -2, pixels + 1) * FRatio);
        return std::clamp(d, -2, devicePixels + 1);
    };
    const int l = device(std::min(x0, x1), FWidth, width);
    const int r = device(std::max(x0, x1), FWidth, width);
    const int t = device(std::min(y0, y1), FHeight, height);
    const int b = device(std::max(y0, y1), FHeight, height);
    auto flip = [this, width, height](int x, int y) {
        // Dotted: every other device pixel, fixed to the image grid so the dots do
        // not crawl while the band grows.
        if (x < 0 || y < 0 || x >= width || y >= height || ((x + y) & 1) != 0)
            return;
        reinterpret_cast<QRgb*>(FImage.scanLine(y))[x] ^= 0x00FFFFFFu;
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
