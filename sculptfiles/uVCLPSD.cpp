#include "sculptfiles/uVCLPSD.h"

#include "core/uScError.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Photoshop's own limit for PSD (version 1) files.
constexpr std::uint32_t kMaxSide = 30000;
// 256 MB of ARGB pixels: far beyond any texture, and it keeps a hostile header from
// making us allocate gigabytes.
constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 26;
constexpr std::size_t kHeaderSize = 26;
// A longest PackBits run (header byte 128) yields 129 bytes from 2 input bytes.
constexpr std::size_t kLongestRun = 129;

enum TColourMode : std::uint16_t { kModeBitmap = 0, kModeGrayscale = 1, kModeRgb = 3 };

std::uint16_t Get16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

std::uint32_t Get32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

[[noreturn]] void Truncated()
{
    throw TScError("the file is truncated.");
}

// Sequential big-endian reading in which every length is checked against what is left.
class TPsdInput {
public:
    explicit TPsdInput(std::string_view bytes)
        : Data(reinterpret_cast<const std::uint8_t*>(bytes.data())), Size(bytes.size())
    {
    }
    std::size_t Left() const { return Size - Pos; }
    const std::uint8_t* Take(std::uint64_t n)
    {
        if (n > Left())
            Truncated();
        const std::uint8_t* p = Data + Pos;
        Pos += static_cast<std::size_t>(n);
        return p;
    }
    std::uint16_t U16() { return Get16(Take(2)); }
    std::uint32_t U32() { return Get32(Take(4)); }

private:
    const std::uint8_t* Data;
    std::size_t Size;
    std::size_t Pos = 0;
};

// Decodes one PackBits row of exactly row.size() bytes from src. Output past the row
// end is dropped; a row that ends short is corrupt.
void UnpackRow(const std::uint8_t* src, std::size_t srcSize, std::vector<std::uint8_t>& row)
{
    std::size_t in = 0;
    std::size_t out = 0;
    const std::size_t rowSize = row.size();
    while (out < rowSize) {
        if (in >= srcSize)
            throw TScError("the run-length data is corrupt.");
        const unsigned n = src[in++];
        if (n < 128) {
            const std::size_t count = n + 1;
            if (count > srcSize - in)
                throw TScError("the run-length data is corrupt.");
            const std::size_t kept = std::min(count, rowSize - out);
            std::copy_n(src + in, kept, row.data() + out);
            in += count;
            out += kept;
        } else {
            // 128 is a no-op in Apple's PackBits; no encoder writes it, and here it is
            // simply the longest run.
            if (in >= srcSize)
                throw TScError("the run-length data is corrupt.");
            const std::size_t kept = std::min<std::size_t>(257 - n, rowSize - out);
            std::fill_n(row.data() + out, kept, src[in++]);
            out += kept;
        }
    }
}

void PutChannelRow(QImage& image, int y, int channel, TColourMode mode, const std::uint8_t* src)
{
    std::uint8_t* dst = image.scanLine(y);
    const int width = image.width();
    if (mode == kModeBitmap) {
        // A set bit is black, most significant bit first.
        for (int x = 0; x < width; ++x) {
            const bool black = (src[x >> 3] >> (7 - (x & 7))) & 1;
            const std::uint8_t v = black ? 0 : 255;
            dst[4 * x] = dst[4 * x + 1] = dst[4 * x + 2] = v;
        }
        return;
    }
    if (mode == kModeGrayscale && channel == 0) {
        for (int x = 0; x < width; ++x)
            dst[4 * x] = dst[4 * x + 1] = dst[4 * x + 2] = src[x];
        return;
    }
    // RGB channels 0..3 are R, G, B, A; the second grayscale channel is its alpha.
    static constexpr int kRgbOffset[4] = {2, 1, 0, 3};
    const int offset = mode == kModeGrayscale ? 3 : kRgbOffset[channel];
    for (int x = 0; x < width; ++x)
        dst[4 * x + offset] = src[x];
}

} // namespace

bool DecodePsd(std::string_view bytes, QImage& out, bool& alphaDefined, std::string* reason)
{
    const auto refuse = [reason](const char* why) {
        if (reason)
            *reason = why;
        return false;
    };
    const auto* head = reinterpret_cast<const std::uint8_t*>(bytes.data());
    if (bytes.size() < kHeaderSize || bytes.substr(0, 4) != "8BPS")
        return refuse("it is not a Photoshop file.");
    if (Get16(head + 4) != 1)
        return refuse("only version 1 Photoshop files are read.");
    const std::uint16_t channels = Get16(head + 12);
    const std::uint32_t height = Get32(head + 14);
    const std::uint32_t width = Get32(head + 18);
    const std::uint16_t depth = Get16(head + 22);
    const std::uint16_t modeValue = Get16(head + 24);
    if (modeValue != kModeBitmap && modeValue != kModeGrayscale && modeValue != kModeRgb)
        return refuse("only bitmap, grayscale and RGB Photoshop files are read.");
    const auto mode = static_cast<TColourMode>(modeValue);
    // Photoshop pairs bitmap mode with 1 bit and the other modes with 8 bits; a file
    // mixing them has no defined pixel layout.
    if (depth != (mode == kModeBitmap ? 1 : 8))
        return refuse("only bitmap files of 1 bit and grayscale or RGB files of 8 bits per "
                      "channel are read.");

    TPsdInput in(bytes);
    in.Take(kHeaderSize);
    if (in.U32() != 0)
        return refuse("files with a colour table are not read.");

    const unsigned minChannels = mode == kModeRgb ? 3 : 1;
    if (channels < minChannels || channels > 56)
        throw TScError("the channel count " + std::to_string(channels) + " is not valid.");
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide ||
        std::uint64_t{width} * height > kMaxPixels)
        throw TScError("the picture size " + std::to_string(width) + " x " +
            std::to_string(height) + " is not supported.");

    in.Take(in.U32()); // image resources
    in.Take(in.U32()); // layer and mask information
    const std::uint16_t compression = in.U16();
    if (compression > 1)
        throw TScError("compression method " + std::to_string(compression) + " is not supported.");

    const std::size_t rowBytes = depth == 1 ? (width + 7) / 8 : width;
    const unsigned used = std::min<unsigned>(channels,
        mode == kModeRgb             ? 4
            : mode == kModeGrayscale ? 2
                                     : 1);
    const std::size_t rows = std::size_t{used} * height;

    // Locate every row before allocating the picture, so that a header promising more
    // than the file holds costs nothing.
    std::vector<const std::uint8_t*> rowStart(rows);
    std::vector<std::size_t> rowSize(rows, rowBytes);
    if (compression == 0) {
        const std::uint8_t* p = in.Take(std::uint64_t{rowBytes} * rows);
        for (std::size_t r = 0; r < rows; ++r)
            rowStart[r] = p + r * rowBytes;
    } else {
        const std::uint8_t* counts = in.Take(std::uint64_t{channels} * height * 2);
        const std::size_t leastPacked = 2 * ((rowBytes + kLongestRun - 1) / kLongestRun);
        for (std::size_t r = 0; r < rows; ++r) {
            rowSize[r] = Get16(counts + 2 * r);
            if (rowSize[r] < leastPacked)
                throw TScError("the run-length data is corrupt.");
            rowStart[r] = in.Take(rowSize[r]);
        }
    }

    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32);
    if (image.isNull())
        throw TScError("there is not enough memory for the picture.");
    image.fill(0xFF000000u);
    std::vector<std::uint8_t> row(rowBytes);
    for (unsigned c = 0; c < used; ++c) {
        for (std::uint32_t y = 0; y < height; ++y) {
            const std::size_t r = std::size_t{c} * height + y;
            const std::uint8_t* src = rowStart[r];
            if (compression == 1) {
                UnpackRow(rowStart[r], rowSize[r], row);
                src = row.data();
            }
            PutChannelRow(image, static_cast<int>(y), static_cast<int>(c), mode, src);
        }
    }

    out = std::move(image);
    alphaDefined = (mode == kModeRgb && channels >= 4) || (mode == kModeGrayscale && channels >= 2);
    return true;
}

std::string EncodePsd(const QImage& image)
{
    const QImage src = image.convertToFormat(QImage::Format_ARGB32);
    const auto width = static_cast<std::size_t>(std::max(src.width(), 0));
    const auto height = static_cast<std::size_t>(std::max(src.height(), 0));
    std::string out;
    out.reserve(kHeaderSize + 14 + 3 * width * height);
    const auto put16 = [&out](unsigned v) {
        out.push_back(static_cast<char>(v >> 8 & 0xFF));
        out.push_back(static_cast<char>(v & 0xFF));
    };
    const auto put32 = [&](std::uint32_t v) {
        put16(v >> 16);
        put16(v & 0xFFFF);
    };
    out += "8BPS";
    put16(1);
    out.append(6, '\0');
    put16(3);
    put32(static_cast<std::uint32_t>(height));
    put32(static_cast<std::uint32_t>(width));
    put16(8);
    put16(kModeRgb);
    put32(0); // colour mode data
    put32(0); // image resources
    put32(0); // layer and mask information
    put16(0); // raw composite data, one plane per channel: R, G, B
    for (const int offset : {2, 1, 0}) {
        for (std::size_t y = 0; y < height; ++y) {
            const std::uint8_t* line = src.constScanLine(static_cast<int>(y));
            for (std::size_t x = 0; x < width; ++x)
                out.push_back(static_cast<char>(line[4 * x + offset]));
        }
    }
    return out;
}
