#include "project/uScObject.h"

#include "core/uIndex.h"
#include "core/uParallel.h"
#include "core/uScError.h"
#include "project/uTextureCache.h"
#include "sculptfiles/uScFileName.h"
#include "sculptfiles/uScObjectXml.h"
#include "sculptfiles/uVCLBitmapEx.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

namespace {

// The grid image is drawn in ARGB; these are its colours.
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kGrey = 0xFF7F7F7F;
constexpr QRgb kMagenta = 0xFFFF00FF;
// Beyond this many pixels a texture image costs more memory than it shows detail.
constexpr long long kMaxImagePixels = 4LL << 20;

void FillAT3B(TAT3B& a, int width, int height, bool value)
{
    a.assign(Idx(height), std::vector<bool>(Idx(width), value));
}

QRgb LineColour(int index)
{
    static constexpr QRgb kRankColour[4] = {kRed, kBlue, kBlack, kGrey};
    return kRankColour[LineRank(index)];
}

void VerticalLine(QImage& image, int x, QRgb colour)
{
    if (x < 0 || x >= image.width())
        return;
    for (int y = 0; y < image.height(); ++y)
        reinterpret_cast<QRgb*>(image.scanLine(y))[x] = colour;
}

void HorizontalLine(QImage& image, int y, QRgb colour)
{
    if (y < 0 || y >= image.height())
        return;
    QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    std::fill(line, line + image.width(), colour);
}

// Redrawing every grid image after an undo step or a project load would cost
// milliseconds per object; QImage copies share their pixels until written, so the
// few sizes a project uses are drawn once and handed out as copies.
QImage MemoGridImage(int imageWidth, int imageHeight, int width, int height)
{
    struct TEntry {
        int ImageWidth, ImageHeight, Width, Height;
        QImage Image;
    };
    static std::vector<TEntry> memo;
    for (const TEntry& e : memo)
        if (e.ImageWidth == imageWidth && e.ImageHeight == imageHeight && e.Width == width &&
            e.Height == height)
            return e.Image;
    QImage image(imageWidth, imageHeight, QImage::Format_ARGB32);
    if (image.isNull())
        return image;
    DrawGridImage(image, width, height, true);
    if (memo.size() >= 8)
        memo.erase(memo.begin());
    memo.push_back({imageWidth, imageHeight, width, height, image});
    return image;
}

// Tile start: round(size * offset) moved left by whole tiles into (-tile, 0]; tiles
// further left would not show.
int TileStart(int size, double offset, int tile)
{
    const double start =
        std::clamp(static_cast<double>(RoundHalfEven(size * offset)), -4.0 * size, 4.0 * size);
    long long x0 = static_cast<long long>(start);
    if (x0 > 0)
        x0 -= ((x0 + tile - 1) / tile) * tile;
    else if (x0 <= -tile)
        x0 += ((-x0) / tile) * tile;
    return static_cast<int>(x0);
}

// Tile size for a repeat count; repeats at or below 0 count as 1, and the tile is
// kept between 1 pixel and ten times the image, so that an absurd repeat cannot
// ask the resampler for a gigantic picture.
int TileSize(int size, double repeat)
{
    if (!(repeat > 0.0))
        repeat = 1.0;
    const double t = std::clamp(size / repeat, 1.0, 10.0 * size);
    return static_cast<int>(std::max(1LL, RoundHalfEven(t)));
}

} // namespace

void GridImageSize(int width, int height, int& imageWidth, int& imageHeight)
{
    const long long cellsX = std::max(0, width - 1);
    const long long cellsY = std::max(0, height - 1);
    long long cell = kImageCellSize;
    while (cell > 1 && cellsX * cell * cellsY * cell > kMaxImagePixels)
        cell /= 2;
    imageWidth = static_cast<int>(cellsX * cell);
    imageHeight = static_cast<int>(cellsY * cell);
}

void DrawGridImage(QImage& image, int width, int height, bool withLabels)
{
    if (image.isNull())
        return;
    if (image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_ARGB32);
    image.fill(kWhite);
    const int iw = image.width();
    const int ih = image.height();

    // Two pixels per cell border (f*k - 1 and f*k); the index counts from the right
    // and from the bottom edge.
    const int e = width - 1;
    if (e > 0) {
        const int f = iw / e;
        for (int k = 1; k <= e; ++k)
            VerticalLine(image, f * k - 1, LineColour(e - k));
        for (int k = 0; k < e; ++k)
            VerticalLine(image, f * k, LineColour(e - k));
    }
    const int g = height - 1;
    if (g > 0) {
        const int step = ih / g;
        const int m = g - std::clamp(g / 2 - 2, 1, 8);
        auto colour = [m](int index) { return index == m ? kMagenta : LineColour(index); };
        for (int k = 1; k <= g; ++k)
            HorizontalLine(image, step * k - 1, colour(g - k));
        for (int k = 0; k < g; ++k)
            HorizontalLine(image, step * k, colour(g - k));
    }

    if (!withLabels || e / 2 == 0 || g / 2 == 0)
        return;
    const int w = iw / (e / 2);
    const int h = ih / (g / 2);
    const int half = w / 2;
    const int q = half / 4;
    const int pixels = 2 * (half - q);
    if (pixels <= 0)
        return;
    static const char kHex[] = "0123456789ABCDEF";
    QPainter painter(&image);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixels);
    painter.setFont(font);
    painter.setPen(QColor(kBlack));
    // Positions are the top-left corner of the text; QPainter places the baseline.
    const int ascent = QFontMetrics(font).ascent();
    for (int b = 0; b < g / 2; ++b)
        for (int a = 0; a < e / 2; ++a) {
            const int y = h * b + q + ascent;
            painter.drawText(w * a + q, y, QString(QChar(kHex[a % 16])));
            painter.drawText(w * a + half, y, QString(QChar(kHex[b % 16])));
        }
}

void TScObject::TakeSizeFromPrim()
{
    if (!FPrim)
        throw TScError("An object needs a sculpt prim.");
    FWidth = std::max(0, Prim().Width);
    FHeight = std::max(0, Prim().Height);
}

TScObject::TScObject(std::string name, bool withImage, TScPrimHold prim)
    : Name(std::move(name)), FPrim(std::move(prim))
{
    TakeSizeFromPrim();
    Archived = true;
    AllocateArrays();
    if (withImage)
        Texture.Image.emplace();
    Reset();
}

TScObject::TScObject(const TScObject& source, bool withImage, TScPrimHold prim)
    : FPrim(std::move(prim))
{
    TakeSizeFromPrim();
    if (FWidth != source.FWidth || FHeight != source.FHeight)
        throw TScError("The sculpt prim of \"" + source.Name + "\" has another size.");
    CopyStateFrom(source);
    // The view-dependent arrays are not part of the copied state; ProjectToView
    // fills them, but they have their size from the start.
    FillAT3B(SurfacePoints, FWidth, FHeight, false);
    NewGrid2D(ScreenPoints, FWidth, FHeight);
    if (withImage)
        Texture.Image.emplace();
}

TScObject::TScObject(const TScObjectState& state, bool withImage, TScPrimHold prim)
    : FPrim(std::move(prim))
{
    TakeSizeFromPrim();
    if (FWidth != state.Width || FHeight != state.Height || !state.PointSelected ||
        !state.PointLocked)
        throw TScError("The sculpt prim of \"" + state.Name + "\" has another size.");
    Name = state.Name;
    Visible = state.Visible;
    Locked = state.Locked;
    PointEdit = state.PointEdit;
    Selected = state.Selected;
    Archived = state.Archived;
    SelCol = state.SelCol;
    SelRow = state.SelRow;
    SelPointCount = state.SelPointCount;
    Position = state.Position;
    Scale = state.Scale;
    Rotation = state.Rotation;
    InvRotation = state.InvRotation;
    static_cast<TTextureSettings&>(Texture) = state.Texture;
    ColLines = state.ColLines;
    RowLines = state.RowLines;
    PointSelected = *state.PointSelected;
    PointLocked = *state.PointLocked;
    NewGrid(WorldPoints, FWidth, FHeight);
    FillAT3B(SurfacePoints, FWidth, FHeight, false);
    NewGrid2D(ScreenPoints, FWidth, FHeight);
    if (withImage)
        Texture.Image.emplace();
}

TScObjectState TScObject::SavedState(const TScObjectState* previous) const
{
    TScObjectState s;
    s.Name = Name;
    s.Visible = Visible;
    s.Locked = Locked;
    s.PointEdit = PointEdit;
    s.Selected = Selected;
    s.Archived = Archived;
    s.SelCol = SelCol;
    s.SelRow = SelRow;
    s.SelPointCount = SelPointCount;
    s.Width = FWidth;
    s.Height = FHeight;
    s.Position = Position;
    s.Scale = Scale;
    s.Rotation = Rotation;
    s.InvRotation = InvRotation;
    s.Texture = Texture;
    s.ColLines = ColLines;
    s.RowLines = RowLines;
    auto share = [](const std::shared_ptr<const TAT3B>& was, const TAT3B& now) {
        return was && *was == now ? was : std::make_shared<const TAT3B>(now);
    };
    s.PointSelected = share(previous ? previous->PointSelected : nullptr, PointSelected);
    s.PointLocked = share(previous ? previous->PointLocked : nullptr, PointLocked);
    return s;
}

bool TScObject::SameState(const TScObjectState& s) const
{
    // The per-vertex arrays last: a moved object differs in its first fields.
    return s.Width == FWidth && s.Height == FHeight && s.Position == Position && s.Scale == Scale &&
        s.Rotation == Rotation && s.InvRotation == InvRotation && s.Visible == Visible &&
        s.Locked == Locked && s.PointEdit == PointEdit && s.Selected == Selected &&
        s.Archived == Archived && s.SelCol == SelCol && s.SelRow == SelRow &&
        s.SelPointCount == SelPointCount && s.Name == Name &&
        s.Texture == static_cast<const TTextureSettings&>(Texture) && s.ColLines == ColLines &&
        s.RowLines == RowLines && s.PointSelected && *s.PointSelected == PointSelected &&
        s.PointLocked && *s.PointLocked == PointLocked;
}

void TScObject::AllocateArrays()
{
    NewGrid(WorldPoints, FWidth, FHeight);
    FillAT3B(SurfacePoints, FWidth, FHeight, false);
    FillAT3B(PointSelected, FWidth, FHeight, false);
    FillAT3B(PointLocked, FWidth, FHeight, false);
    NewGrid2D(ScreenPoints, FWidth, FHeight);
    ColLines.assign(Idx(FWidth), true);
    RowLines.assign(Idx(FHeight), true);
}

void TScObject::CopyStateFrom(const TScObject& source)
{
    if (&source == this)
        return;
    if (FWidth != source.FWidth || FHeight != source.FHeight)
        throw TScError("The sculpt prim of \"" + source.Name + "\" has another size.");
    Name = source.Name;
    Visible = source.Visible;
    Locked = source.Locked;
    PointEdit = source.PointEdit;
    Selected = source.Selected;
    SelCol = source.SelCol;
    SelRow = source.SelRow;
    SelPointCount = source.SelPointCount;
    Position = source.Position;
    Scale = source.Scale;
    Rotation = source.Rotation;
    InvRotation = source.InvRotation;
    Archived = source.Archived;
    static_cast<TTextureSettings&>(Texture) = source.Texture;
    WorldPoints = source.WorldPoints;
    PointSelected = source.PointSelected;
    PointLocked = source.PointLocked;
    BoxCorners = source.BoxCorners;
    RowLines = source.RowLines;
    ColLines = source.ColLines;
}

void TScObject::Reset()
{
    Visible = true;
    Locked = false;
    PointEdit = false;
    Selected = false;
    Position = {0.0, 0.0, 0.0};
    Scale = {1.0, 1.0, 1.0};
    SetRotation(QuatFromEulerDeg({0.0, 0.0, 0.0}));
    FillAT3B(PointSelected, FWidth, FHeight, false);
    FillAT3B(PointLocked, FWidth, FHeight, false);
    ColLines.assign(Idx(FWidth), true);
    RowLines.assign(Idx(FHeight), true);
    static_cast<TTextureSettings&>(Texture) = TTextureSettings{};
    RedrawGridImage();
    Recompute();
}

void TScObject::RedrawGridImage()
{
    if (!Texture.Image)
        return;
    int iw = 0, ih = 0;
    GridImageSize(FWidth, FHeight, iw, ih);
    *Texture.Image = (iw > 0 && ih > 0) ? MemoGridImage(iw, ih, FWidth, FHeight) : QImage();
}

QImage TileTexture(const QImage& picture, const TTexture& values, int imageWidth, int imageHeight)
{
    TVCLBitmapEx texture;
    texture.Image = picture.convertToFormat(QImage::Format_ARGB32);
    if (texture.Empty() || imageWidth <= 0 || imageHeight <= 0)
        return QImage();
    const int tw = TileSize(imageWidth, values.RepeatU);
    const int th = TileSize(imageHeight, values.RepeatV);
    texture.ResizeImage(tw, th, TResampleFilter::Lanczos3);
    if (values.FlipX)
        texture.MirrorImage();
    if (values.FlipY)
        texture.FlipImage();

    const int x0 = TileStart(imageWidth, values.OffsetU, tw);
    const int y0 = TileStart(imageHeight, values.OffsetV, th);
    // One tile that covers the image exactly is the image (the usual texture: one
    // repeat, no offset): no white canvas to allocate, fill and copy it onto.
    if (x0 == 0 && y0 == 0 && texture.Image.size() == QSize(imageWidth, imageHeight))
        return texture.Image;
    QImage image(imageWidth, imageHeight, QImage::Format_ARGB32);
    if (image.isNull())
        return image;
    image.fill(kWhite);
    QPainter painter(&image);
    // Tiles replace the pixels, alpha included, as the texture is opaque where it is.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (int y = y0; y < imageHeight; y += th)
        for (int x = x0; x < imageWidth; x += tw)
            painter.drawImage(x, y, texture.Image);
    painter.end();
    return image;
}

namespace {

// The object's picture rendered from values.TextureFile, or nothing when the file
// reads as no picture (a picture of no known kind). Touches nothing shared, so
// several run at once.
std::optional<QImage> RenderTexture(const TTexture& values, int imageWidth, int imageHeight)
{
    TVCLBitmapEx texture;
    texture.LoadFromFile(values.TextureFile);
    if (texture.Empty() || imageWidth <= 0 || imageHeight <= 0)
        return std::nullopt;
    return TileTexture(texture.Image, values, imageWidth, imageHeight);
}

// Textures are rendered on several threads only when there are a few: each is a
// decode and a tiling of milliseconds, a thread costs tens of microseconds.
constexpr long long kTexturesPerThread = 2;

} // namespace

bool TScObject::TextureImageKept()
{
    if (!Texture.Image)
        return true;
    int iw = 0, ih = 0;
    GridImageSize(FWidth, FHeight, iw, ih);
    if (!Texture.CacheFile.empty()) {
        switch (ReadTextureCache(Texture.CacheFile, iw, ih, *Texture.Image)) {
        case TTextureCacheRead::Loaded:
            return true;
        case TTextureCacheRead::Missing:
            break;
        // An unreadable cache is rendered anew from the texture below.
        case TTextureCacheRead::Invalid:
            Texture.CacheFile.clear();
            break;
        }
    }
    if (!Texture.TextureFile.empty() &&
        QFileInfo(QString::fromStdString(Texture.TextureFile)).isFile())
        return false;
    RedrawGridImage();
    return true;
}

void TScObject::SetRenderedTexture(std::optional<QImage> rendered)
{
    if (!rendered) {
        // A picture of no known kind reads as nothing; the grid shows instead.
        RedrawGridImage();
        return;
    }
    QImage& image = *Texture.Image;
    image = std::move(*rendered);
    if (image.isNull())
        return;
    // The cache file is only named here; the picture stays in memory with the
    // object and reaches the file when it has to (see uTextureCache.h).
    const std::string cacheFile = TempFileName();
    if (cacheFile.empty())
        return;
    KeepTextureCache(cacheFile, image, Texture.TextureFile);
    Texture.CacheFile = cacheFile;
}

void TScObject::UpdateTextureImage()
{
    if (TextureImageKept())
        return;
    int iw = 0, ih = 0;
    GridImageSize(FWidth, FHeight, iw, ih);
    SetRenderedTexture(RenderTexture(Texture, iw, ih));
}

void UpdateTextureImages(const std::vector<TScObject*>& objects)
{
    std::vector<TScObject*> pending;
    for (TScObject* obj : objects) {
        if (obj->TextureImageKept())
            continue;
        pending.push_back(obj);
    }
    struct TResult {
        std::optional<QImage> Image;
        std::exception_ptr Error;
    };
    std::vector<TResult> results(pending.size());
    const auto render = [&](int, int k) {
        const TScObject& obj = *pending[static_cast<std::size_t>(k)];
        TResult& result = results[static_cast<std::size_t>(k)];
        int iw = 0, ih = 0;
        GridImageSize(obj.FWidth, obj.FHeight, iw, ih);
        try {
            result.Image = RenderTexture(obj.Texture, iw, ih);
        } catch (...) {
            result.Error = std::current_exception();
        }
    };
    const int count = static_cast<int>(pending.size());
    RunBands(std::min(count, WorkerCount(count, kTexturesPerThread)), count, render);
    // One texture that cannot be loaded does not keep the others from showing.
    std::exception_ptr firstError;
    for (std::size_t k = 0; k < pending.size(); ++k) {
        if (!results[k].Error)
            pending[k]->SetRenderedTexture(std::move(results[k].Image));
        else if (!firstError)
            firstError = results[k].Error;
    }
    if (firstError)
        std::rethrow_exception(firstError);
}

std::string TScObject::WriteXml(const std::string& projectFile) const
{
    std::string text;
    auto line = [&text](const std::string& s) {
        text += s;
        text += "\r\n";
    };
    line(XmlOpen("object"));
    line(XmlElement("name", Name));
    line(XmlElement("sculpted_prim",
        QFileInfo(QString::fromStdString(Prim().FileName)).fileName().toStdString()));
    line(XmlBoolElement("locked", Locked));
    line(XmlTripleElement("position", Position));
    line(XmlTripleElement("scale", Scale));
    line(XmlTripleElement("rotation", QuatToEulerDeg(Rotation)));
    line(XmlBoolElement("archived", Archived));
    line(XmlOpen("texture"));
    std::string texturePath;
    const QFileInfo texture(QString::fromStdString(Texture.TextureFile));
    if (!Texture.TextureFile.empty() && texture.isFile()) {
        const QDir projectDir = QFileInfo(QString::fromStdString(projectFile)).absoluteDir();
        texturePath = projectDir.relativeFilePath(texture.absoluteFilePath()).toStdString();
    }
    line(XmlElement("name", texturePath));
    line(XmlPairElement("offset", Texture.OffsetU, Texture.OffsetV));
    line(XmlPairElement("scale", Texture.RepeatU, Texture.RepeatV));
    line(XmlBoolElement("flipX", Texture.FlipX));
    line(XmlBoolElement("flipY", Texture.FlipY));
    line(XmlClose("texture"));
    line(XmlOpen("locked_vertex"));
    for (int r = 0; r < FHeight; ++r)
        for (int c = 0; c < FWidth; ++c)
            if (PointLocked[Idx(r)][Idx(c)])
                line(XmlEmptyValueLine(c, r));
    line(XmlClose("locked_vertex"));
    line(XmlClose("object"));
    return text;
}
