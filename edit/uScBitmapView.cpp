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

// Direct access to the picture's pixels, taken once per redraw: QImage::scanLine
// checks for sharing on every call, which costs more than filling a cell row.
struct TPixels {
    QRgb* Bits;
    qsizetype Stride; // in pixels
    int Width;
    int Height;

    explicit TPixels(QImage& image)
        : Bits(reinterpret_cast<QRgb*>(image.bits())),
          Stride(image.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb))),
          Width(image.width()),
          Height(image.height())
    {
    }

    // Fills the pixels x0 .. x1 - 1, y0 .. y1 - 1 that lie in the picture.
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

    // The one-pixel outline of the square whose top-left pixel is (x, y).
    void OutlineSquare(int x, int y, QRgb colour) const
    {
        const int last = kCell - 1;
        FillRect(x, y, x + kCell, y + 1, colour);
        FillRect(x, y + last, x + kCell, y + kCell, colour);
        FillRect(x, y + 1, x + 1, y + last, colour);
        FillRect(x + last, y + 1, x + kCell, y + last, colour);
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

void TBitmapView::DrawBitmapView(const TScObjects& project, int width, int height)
{
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (FImage.width() != width || FImage.height() != height)
        FImage = QImage(width, height, QImage::Format_RGB32);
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
    const int x = (FImage.width() - metrics.horizontalAdvance(text)) / 2;
    const int y = (FImage.height() - metrics.height()) / 2;
    painter.drawText(x, y + metrics.ascent(), text);
}

void TBitmapView::DrawHeaders(const TScObject& obj)
{
    const int w = obj.Width();
    const int h = obj.Height();
    const int nc = VisibleColumns();
    const int nr = VisibleRows();
    const TPixels pixels(FImage);
    for (int j = 0; j < nc && BitmapColOffset + j < w; ++j) {
        const int x = (j + 1) * kCell;
        pixels.OutlineSquare(x, 0, kBitmapSilver);
        if (!obj.ColLines[Idx(BitmapColOffset + j)])
            pixels.FillRect(x + 1, 1, x + kCell - 1, kCell - 1, kBitmapSilver);
    }
    for (int i = 0; i < nr && BitmapRowOffset + i < h; ++i) {
        const int y = (i + 1) * kCell;
        pixels.OutlineSquare(0, y, kBitmapSilver);
        if (!obj.RowLines[Idx(h - 1 - (BitmapRowOffset + i))])
            pixels.FillRect(1, y + 1, kCell - 1, y + kCell - 1, kBitmapSilver);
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
    const TPixels pixels(FImage);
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
            pixels.FillRect(x + 1, y + 1, x + kCell - 1, y + kCell - 1,
                qRgb(CoordToByte(p[0]), CoordToByte(p[1]), CoordToByte(p[2])));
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
    // Sides beyond the image are clamped to just outside it, where nothing is drawn.
    const int l = std::clamp(std::min(x0, x1), -2, width + 1);
    const int r = std::clamp(std::max(x0, x1), -2, width + 1);
    const int t = std::clamp(std::min(y0, y1), -2, height + 1);
    const int b = std::clamp(std::max(y0, y1), -2, height + 1);
    auto flip = [this, width, height](int x, int y) {
        // Dotted: every other pixel, fixed to the image grid so the dots do not
        // crawl while the band grows.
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
