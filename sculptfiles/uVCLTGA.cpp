#include "sculptfiles/uVCLTGA.h"

#include "core/uFileUtil.h"
#include "core/uScError.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace {

constexpr std::size_t kHeaderSize = 18;
constexpr std::size_t kFooterSize = 26;
constexpr std::size_t kExtensionSize = 495;
// "TRUEVISION-XFILE" "." and the zero byte: the last 18 bytes of a TGA 2.0 file.
constexpr char kSignature[] = "TRUEVISION-XFILE.";
constexpr std::size_t kSignatureSize = sizeof kSignature; // with its zero byte
constexpr std::size_t kSignatureOffset = 8;               // within the footer

// Extension area fields (TGA 2.0).
constexpr std::size_t kAuthorOffset = 2;
constexpr std::size_t kAuthorField = 41; // 40 characters and the zero byte
constexpr std::size_t kStampOffset = 367;
constexpr std::size_t kAspectOffset = 474;
constexpr std::size_t kGammaOffset = 478;
constexpr std::uint16_t kRatioDenominator = 10000;

constexpr std::uint8_t kTypeRaw = 2;
constexpr std::uint8_t kTypeRle = 10;
constexpr std::uint8_t kTopDown = 0x20;
constexpr std::uint8_t kRightToLeft = 0x10;
constexpr std::uint8_t kAlphaBits = 8;

// 2^28 pixels is a 1 GiB ARGB picture; larger ones are refused before anything
// is allocated, whatever the header claims.
constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 28;
// One run packet (header byte and one pixel) yields at most this many pixels.
constexpr std::uint64_t kMaxRun = 128;

const char* const kNotTga = "It is not TGA File.";
const char* const kTruncated = "TGA file is truncated.";
const char* const kTooLarge = "TGA picture is too large.";

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

std::uint16_t Get16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t Get32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
        (std::uint32_t{p[3]} << 24);
}

void Put16(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::uint8_t* p, std::uint32_t v)
{
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

struct TTgaHeader {
    std::uint8_t idLength = 0;
    std::uint8_t colourMapType = 0;
    std::uint8_t imageType = 0;
    std::uint16_t mapLength = 0;
    std::uint8_t mapEntryBits = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t bitsPerPixel = 0;
    std::uint8_t descriptor = 0;
};

TTgaHeader ParseHeader(const std::uint8_t* h)
{
    TTgaHeader r;
    r.idLength = h[0];
    r.colourMapType = h[1];
    r.imageType = h[2];
    r.mapLength = Get16(h + 5);
    r.mapEntryBits = h[7];
    r.width = Get16(h + 12);
    r.height = Get16(h + 14);
    r.bitsPerPixel = h[16];
    r.descriptor = h[17];
    return r;
}

// The author name of the extension area, or "" when the file has no TGA 2.0
// footer, the footer names no extension area, or the area lies outside the file.
std::string ExtensionAuthor(const std::uint8_t* data, std::size_t size)
{
    if (size < kFooterSize)
        return {};
    const std::uint8_t* footer = data + size - kFooterSize;
    if (std::memcmp(footer + kSignatureOffset, kSignature, kSignatureSize) != 0)
        return {};
    const std::uint32_t offset = Get32(footer);
    if (offset == 0 || offset > size || size - offset < kAuthorOffset + kAuthorField)
        return {};
    const char* author = reinterpret_cast<const char*>(data + offset + kAuthorOffset);
    return std::string(author, strnlen(author, kAuthorField));
}

std::uint32_t PixelAt(const std::uint8_t* s, int bytesPerPixel)
{
    const std::uint32_t alpha = bytesPerPixel == 4 ? s[3] : 0xFFu;
    return std::uint32_t{s[0]} | (std::uint32_t{s[1]} << 8) | (std::uint32_t{s[2]} << 16) |
        (alpha << 24);
}

// Stored pixels (B, G, R[, A]) to ARGB32 values.
void ConvertPixels(const std::uint8_t* src, std::uint32_t* dst, std::size_t n, int bytesPerPixel)
{
    if (bytesPerPixel == 4) {
        // ARGB32 in little-endian memory is B, G, R, A: the stored order.
        if constexpr (kLittleEndian) {
            std::memcpy(dst, src, n * 4);
        } else {
            for (std::size_t i = 0; i < n; ++i, src += 4)
                dst[i] = PixelAt(src, 4);
        }
        return;
    }
    for (std::size_t i = 0; i < n; ++i, src += 3)
        dst[i] = 0xFF000000u | std::uint32_t{src[0]} | (std::uint32_t{src[1]} << 8) |
            (std::uint32_t{src[2]} << 16);
}

// Hands out destination rows in stored order and mirrors right-to-left rows
// once they are complete.
class TRowSink {
public:
    TRowSink(QImage& image, bool topDown, bool rightToLeft)
        : bits_(image.bits()),
          stride_(static_cast<std::size_t>(image.bytesPerLine())),
          height_(image.height()),
          topDown_(topDown),
          rightToLeft_(rightToLeft)
    {
    }

    std::uint32_t* Row(int stored) const
    {
        const int y = topDown_ ? stored : height_ - 1 - stored;
        return reinterpret_cast<std::uint32_t*>(bits_ + static_cast<std::size_t>(y) * stride_);
    }

    void Finish(std::uint32_t* row, int width) const
    {
        if (rightToLeft_)
            std::reverse(row, row + width);
    }

private:
    std::uint8_t* bits_;
    std::size_t stride_;
    int height_;
    bool topDown_;
    bool rightToLeft_;
};

void DecodeRaw(
    const std::uint8_t* p, const TRowSink& sink, int width, int height, int bytesPerPixel)
{
    const std::size_t rowBytes = static_cast<std::size_t>(width) * bytesPerPixel;
    for (int r = 0; r < height; ++r, p += rowBytes) {
        std::uint32_t* row = sink.Row(r);
        ConvertPixels(p, row, static_cast<std::size_t>(width), bytesPerPixel);
        sink.Finish(row, width);
    }
}

// Packets may run across row ends; a packet reaching past the last row is cut.
void DecodeRle(const std::uint8_t* p, const std::uint8_t* end, const TRowSink& sink, int width,
    int height, int bytesPerPixel)
{
    const std::size_t bpp = static_cast<std::size_t>(bytesPerPixel);
    int r = 0;
    int x = 0;
    std::uint32_t* row = sink.Row(0);
    while (r < height) {
        if (p == end)
            throw TScError(kTruncated);
        const std::uint8_t packet = *p++;
        std::size_t count = (packet & 0x7Fu) + 1;
        const bool run = (packet & 0x80u) != 0;
        std::uint32_t runPixel = 0;
        if (run) {
            if (static_cast<std::size_t>(end - p) < bpp)
                throw TScError(kTruncated);
            runPixel = PixelAt(p, bytesPerPixel);
            p += bpp;
        }
        while (count > 0 && r < height) {
            const std::size_t n = std::min(count, static_cast<std::size_t>(width - x));
            if (run) {
                std::fill_n(row + x, n, runPixel);
            } else {
                if (static_cast<std::size_t>(end - p) < n * bpp)
                    throw TScError(kTruncated);
                ConvertPixels(p, row + x, n, bytesPerPixel);
                p += n * bpp;
            }
            x += static_cast<int>(n);
            count -= n;
            if (x == width) {
                sink.Finish(row, width);
                x = 0;
                if (++r < height)
                    row = sink.Row(r);
            }
        }
    }
}

} // namespace

bool IsTga(const std::uint8_t* data, std::size_t size)
{
    if (data == nullptr || size < kHeaderSize)
        return false;
    const TTgaHeader h = ParseHeader(data);
    return (h.imageType == kTypeRaw || h.imageType == kTypeRle) &&
        (h.bitsPerPixel == 24 || h.bitsPerPixel == 32) && h.colourMapType <= 1 && h.width != 0 &&
        h.height != 0;
}

namespace {

struct TDecoded {
    QImage image;
    bool alphaUsed = false;
    std::string author;
};

TDecoded Decode(std::string_view bytes)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const std::size_t size = bytes.size();
    if (!IsTga(data, size))
        throw TScError(kNotTga);

    std::string author = ExtensionAuthor(data, size);
    const TTgaHeader h = ParseHeader(data);

    // A true-colour file may still carry a colour map; its entries sit between the
    // image ID and the pixels and are skipped, since the pixels do not refer to it.
    std::uint64_t pixelOffset = kHeaderSize + std::uint64_t{h.idLength};
    if (h.colourMapType == 1)
        pixelOffset += std::uint64_t{h.mapLength} * ((h.mapEntryBits + 7u) / 8u);
    if (pixelOffset > size)
        throw TScError(kTruncated);
    const std::uint64_t available = size - pixelOffset;

    const int width = h.width;
    const int height = h.height;
    const int bytesPerPixel = h.bitsPerPixel / 8;
    const std::uint64_t pixels = std::uint64_t{h.width} * h.height;
    // The pixel data must be able to hold the picture before it is allocated.
    if (h.imageType == kTypeRaw) {
        if (available / static_cast<std::uint64_t>(bytesPerPixel) < pixels)
            throw TScError(kTruncated);
    } else {
        // The smallest packet is a header byte and one pixel.
        const std::uint64_t packets = available / (1u + bytesPerPixel);
        if (packets * kMaxRun < pixels)
            throw TScError(kTruncated);
    }
    if (pixels > kMaxPixels)
        throw TScError(kTooLarge);

    QImage image(width, height, QImage::Format_ARGB32);
    if (image.isNull())
        throw TScError(kTooLarge);
    const TRowSink sink(image, (h.descriptor & kTopDown) != 0, (h.descriptor & kRightToLeft) != 0);
    const std::uint8_t* start = data + pixelOffset;
    if (h.imageType == kTypeRaw)
        DecodeRaw(start, sink, width, height, bytesPerPixel);
    else
        DecodeRle(start, data + size, sink, width, height, bytesPerPixel);

    return {std::move(image), bytesPerPixel == 4, std::move(author)};
}

// The caller's bitmap is replaced only once the new picture is complete, so the
// old one is released after the new one is allocated; on failure it is cleared.
std::string Deliver(TDecoded decoded, QImage& bitmap, bool& alphaUsed)
{
    bitmap = std::move(decoded.image);
    alphaUsed = decoded.alphaUsed;
    return std::move(decoded.author);
}

} // namespace

std::string DecodeTga(std::string_view bytes, QImage& bitmap, bool& alphaUsed)
{
    try {
        return Deliver(Decode(bytes), bitmap, alphaUsed);
    } catch (...) {
        bitmap = QImage();
        alphaUsed = false;
        throw;
    }
}

std::string EncodeTga(const QImage& bitmap, const std::string& authorName, bool hasAlpha)
{
    if (bitmap.isNull())
        throw TScError("Cannot write an empty picture as TGA.");
    const int width = bitmap.width();
    const int height = bitmap.height();
    if (width > 0xFFFF || height > 0xFFFF)
        throw TScError(kTooLarge);
    // RGB32 has the ARGB32 layout with alpha 255, so both are used as they are.
    const bool direct =
        bitmap.format() == QImage::Format_ARGB32 || bitmap.format() == QImage::Format_RGB32;
    const QImage src = direct ? bitmap : bitmap.convertToFormat(QImage::Format_ARGB32);

    const std::size_t bpp = hasAlpha ? 4 : 3;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * bpp;
    const std::size_t pixelOffset = kHeaderSize + 1; // empty image ID and its zero byte
    const std::size_t extensionOffset = pixelOffset + rowBytes * static_cast<std::size_t>(height);
    if (extensionOffset > std::numeric_limits<std::uint32_t>::max())
        throw TScError(kTooLarge);

    std::string out(extensionOffset + kExtensionSize + kFooterSize, '\0');
    auto* o = reinterpret_cast<std::uint8_t*>(out.data());
    o[0] = 1; // image ID length: the empty ID is written with its zero byte
    o[2] = kTypeRaw;
    Put16(o + 12, static_cast<std::uint32_t>(width));
    Put16(o + 14, static_cast<std::uint32_t>(height));
    o[16] = static_cast<std::uint8_t>(bpp * 8);
    o[17] = hasAlpha ? kTopDown + kAlphaBits : kTopDown;

    std::uint8_t* d = o + pixelOffset;
    for (int y = 0; y < height; ++y, d += rowBytes) {
        const auto* s = reinterpret_cast<const std::uint32_t*>(src.constScanLine(y));
        if (hasAlpha && kLittleEndian) {
            std::memcpy(d, s, rowBytes);
            continue;
        }
        std::uint8_t* q = d;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = s[x];
            *q++ = static_cast<std::uint8_t>(v);
            *q++ = static_cast<std::uint8_t>(v >> 8);
            *q++ = static_cast<std::uint8_t>(v >> 16);
            if (hasAlpha)
                *q++ = static_cast<std::uint8_t>(v >> 24);
        }
    }

    std::uint8_t* ext = o + extensionOffset;
    Put16(ext, kExtensionSize);
    std::memcpy(
        ext + kAuthorOffset, authorName.data(), std::min(authorName.size(), kAuthorField - 1));
    // The stamp of a new parameter record: 12/30/1899 00:00:00, month first.
    Put16(ext + kStampOffset, 12);
    Put16(ext + kStampOffset + 2, 30);
    Put16(ext + kStampOffset + 4, 1899);
    Put16(ext + kAspectOffset + 2, kRatioDenominator);
    Put16(ext + kGammaOffset + 2, kRatioDenominator);

    std::uint8_t* footer = ext + kExtensionSize;
    Put32(footer, static_cast<std::uint32_t>(extensionOffset));
    std::memcpy(footer + kSignatureOffset, kSignature, kSignatureSize);
    return out;
}

std::string ReadTga(const std::string& fileName, QImage& bitmap, bool& alphaUsed)
{
    try {
        return Deliver(Decode(ReadWholeFile(fileName)), bitmap, alphaUsed);
    } catch (...) {
        bitmap = QImage();
        alphaUsed = false;
        throw;
    }
}

void WriteTga(
    const std::string& fileName, const QImage& bitmap, const std::string& authorName, bool hasAlpha)
{
    WriteFileAtomically(fileName, EncodeTga(bitmap, authorName, hasAlpha));
}
