/*
 * Checks ResizeImage32 against RefResize, a reference that applies each filter kernel straight
 * from its formula with fixed-point weights, and demands bit-identical output over many size pairs
 * and filters. RefAxis builds the tap list of each target pixel along one axis. RefResize applies
 * those lists horizontally into an 8-bit intermediate and then vertically, so both the pass order
 * and the intermediate rounding are part of what is compared. Further tests check properties
 * without the reference: uniform colour is kept, equal size is identity, Lanczos growth keeps grid
 * points and corners, the thread count changes nothing, nearest truncates, and bad input gives a
 * null picture.
 */
#include "sculptfiles/uVCLProc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

// Filters by their numbers; 11 and -3 have no kernel of their own.
constexpr int kFilters[] = {1, 2, 3, 4, 5, 6, 7, 8, 11};

// Casts a filter number straight to the enum, so numbers without a named enumerator, such as 11
// and -3, still reach ResizeImage32.
TResampleFilter Filter(int number)
{
    return static_cast<TResampleFilter>(number);
}

// Fills every 32-bit pixel, alpha included, with Mersenne Twister output, so a given seed always
// yields the same picture.
QImage RandomPicture(int width, int height, std::uint32_t seed)
{
    QImage img(width, height, QImage::Format_ARGB32);
    std::mt19937 rng(seed);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(img.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = rng();
    }
    return img;
}

QImage UniformPicture(int width, int height, QRgb colour)
{
    QImage img(width, height, QImage::Format_ARGB32);
    img.fill(colour);
    return img;
}

// Reads the raw 32-bit word, so comparisons cover all four channels exactly, with no conversion by
// QImage::pixel.
std::uint32_t PixelAt(const QImage& img, int x, int y)
{
    return reinterpret_cast<const std::uint32_t*>(img.constScanLine(y))[x];
}

std::string Hex(std::uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

// Empty when equal, else where and how the pictures first differ.
std::string Difference(const QImage& got, const QImage& want)
{
    if (got.format() != want.format())
        return "formats differ";
    if (got.size() != want.size())
        return "sizes differ: " + std::to_string(got.width()) + "x" + std::to_string(got.height()) +
            " vs " + std::to_string(want.width()) + "x" + std::to_string(want.height());
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x)
            if (PixelAt(got, x, y) != PixelAt(want, x, y))
                return "pixel (" + std::to_string(x) + "," + std::to_string(y) +
                    "): " + Hex(PixelAt(got, x, y)) + " vs " + Hex(PixelAt(want, x, y));
    return {};
}

// --- Reference: the filtered rescaling written straight from its definition -----------

double RefKernel(int filter, double t)
{
    // Every kernel is symmetric, so only |t| is used.
    t = std::fabs(t);
    // Takes its argument scaled by π and returns 1 at zero, avoiding the division 0/0.
    auto sinc = [](double x) {
        x *= std::numbers::pi;
        return x != 0.0 ? std::sin(x) / x : 1.0;
    };
    constexpr double B = 1.0 / 3.0;
    constexpr double C = 1.0 / 3.0;
    const double tt = t * t;
    switch (filter) {
    // Filters 1 and 8 share the triangle 1 - t on [0, 1).
    case 1:
    case 8:
        return t < 1.0 ? 1.0 - t : 0.0;
    case 2:
        // The cubic (2t - 3)t² + 1 falls from 1 at 0 to 0 at 1, with zero slope at both ends.
        return t < 1.0 ? (2.0 * t - 3.0) * t * t + 1.0 : 0.0;
    case 3:
        // Two quadratic pieces that meet at t = 0.5, where both give 0.5, and reach zero at 1.5.
        if (t < 0.5)
            return 0.75 - t * t;
        if (t < 1.5)
            return 0.5 * (t - 1.5) * (t - 1.5);
        return 0.0;
    case 4:
        // Two cubic pieces: 2/3 at t = 0, and both give 1/6 at t = 1.
        if (t < 1.0)
            return 0.5 * tt * t - tt + 2.0 / 3.0;
        if (t < 2.0)
            return (1.0 / 6.0) * ((2.0 - t) * (2.0 - t) * (2.0 - t));
        return 0.0;
    case 6:
        // A member of the B, C cubic family with B = C = 1/3; at t = 0 it gives (6 - 2/3)/6 = 8/9.
        if (t < 1.0)
            return ((12.0 - 9.0 * B - 6.0 * C) * (t * tt) + (-18.0 + 12.0 * B + 6.0 * C) * tt +
                       (6.0 - 2.0 * B)) /
                6.0;
        if (t < 2.0)
            return ((-1.0 * B - 6.0 * C) * (t * tt) + (6.0 * B + 30.0 * C) * tt +
                       (-12.0 * B - 48.0 * C) * t + (8.0 * B + 24.0 * C)) /
                6.0;
        return 0.0;
    case 7:
        // A box that includes exactly 0.5.
        return t <= 0.5 ? 1.0 : 0.0;
    default:
        // Every other number, 5, 11 and -3 among them, gets sinc(t)·sinc(t/3), which is zero from
        // 3 on.
        return t < 3.0 ? sinc(t) * sinc(t / 3.0) : 0.0;
    }
}

// The radius at which the matching RefKernel case has reached zero; the default of 3 goes with the
// windowed sinc.
double RefRadius(int filter)
{
    switch (filter) {
    case 1:
    case 2:
    case 7:
    case 8:
        return 1.0;
    case 3:
        return 1.5;
    case 4:
    case 6:
        return 2.0;
    default:
        return 3.0;
    }
}

// A source index, already mirrored into range, and its rounded integer weight.
struct TRefTap {
    long long Index;
    long long Weight;
};

// The taps of one target pixel; the weighted sum is divided by Divisor.
struct TRefPosition {
    std::vector<TRefTap> Taps;
    long long Divisor;
};

std::vector<TRefPosition> RefAxis(int srcLen, int dstLen, int filter)
{
    // s is target steps per source step. With both lengths above 1 it maps first to first and last
    // to last: 9 → 33 gives s = 32/8 = 4, so target 4x sits on source x. A length of 1 uses the
    // plain ratio instead, avoiding division by zero.
    const double s =
        (srcLen == 1 || dstLen == 1) ? double(dstLen) / srcLen : double(dstLen - 1) / (srcLen - 1);
    const double r = RefRadius(filter);
    std::vector<TRefPosition> out;
    for (int t = 0; t < dstLen; ++t) {
        const double c = t / s;
        // Shrinking stretches the kernel by 1/s. For 64 → 31, s = 30/63 ≈ 0.476 and the Lanczos
        // reach is about 6.3; at c = 0 only j = -6..6 keep |(c - j)s| below 3, which gives the 13
        // taps named in the test table.
        const double reach = s < 1.0 ? r / s : r;
        TRefPosition pos;
        // All weights rounding to zero (extreme shrinking) retries at twice the
        // fixed-point scale until one survives.
        for (double scale = 1.0; pos.Taps.empty(); scale *= 2.0) {
            for (long long j = (long long)std::floor(c - reach);
                 j <= (long long)std::ceil(c + reach); ++j) {
                // When shrinking, both the kernel argument and the weight are scaled by s, so the
                // stretched weights still total about 256. For 700 → 1, 256s ≈ 0.37 rounds to 0,
                // while scale 2 gives about 0.73 and a centre weight of 1. nearbyint rounds exact
                // halves to even in the default rounding mode.
                const double w = s < 1.0
                    ? std::nearbyint(RefKernel(filter, (c - j) * s) * 256.0 * s * scale)
                    : std::nearbyint(RefKernel(filter, c - j) * 256.0);
                if (w == 0.0)
                    continue;
                // Mirrors without repeating the edge pixel: with 5 source pixels, j = -2 reads 2
                // and j = 6 reads 2·5 - 6 - 1 = 3. The clamp catches reaches wide enough for the
                // mirror to land outside anyway; with 2 pixels, j = 5 gives -2, which clamps to 0.
                long long idx = j < 0 ? -j : (j >= srcLen ? 2LL * srcLen - j - 1 : j);
                idx = std::clamp<long long>(idx, 0, srcLen - 1);
                pos.Taps.push_back({idx, (long long)w});
            }
        }
        long long sum = 0;
        for (const TRefTap& tap : pos.Taps)
            sum += tap.Weight;
        // Dividing by the actual weight sum, not by 256, keeps a flat input flat despite rounding.
        // A zero sum, for example when positive and negative weights cancel, falls back to 256.
        pos.Divisor = sum == 0 ? 256 : sum;
        out.push_back(pos);
    }
    return out;
}

// Kernels with negative lobes can push the quotient below 0 or above 255, hence the clamp after
// truncating.
std::uint8_t RefChannel(long long numerator, long long divisor)
{
    return (std::uint8_t)std::clamp<long long>(
        numerator / divisor, 0, 255); // '/' truncates toward zero
}

QImage RefResize(const QImage& src, int newWidth, int newHeight, int filter)
{
    const int srcW = src.width();
    const int srcH = src.height();
    const std::vector<TRefPosition> horiz = RefAxis(srcW, newWidth, filter);
    const std::vector<TRefPosition> vert = RefAxis(srcH, newHeight, filter);
    // Holds the horizontally filtered picture, newWidth × srcH pixels of 4 bytes, each channel
    // already truncated and clamped to 8 bits before the vertical pass.
    std::vector<std::uint8_t> mid(std::size_t(newWidth) * srcH * 4);
    for (int y = 0; y < srcH; ++y)
        for (int x = 0; x < newWidth; ++x)
            for (int ch = 0; ch < 4; ++ch) {
                long long n = 0;
                for (const TRefTap& tap : horiz[x].Taps)
                    n += tap.Weight * src.constScanLine(y)[4 * tap.Index + ch];
                mid[(std::size_t(y) * newWidth + x) * 4 + ch] = RefChannel(n, horiz[x].Divisor);
            }
    QImage dst(newWidth, newHeight, QImage::Format_ARGB32);
    for (int y = 0; y < newHeight; ++y)
        for (int x = 0; x < newWidth; ++x)
            for (int ch = 0; ch < 4; ++ch) {
                long long n = 0;
                for (const TRefTap& tap : vert[y].Taps)
                    n += tap.Weight * mid[(std::size_t(tap.Index) * newWidth + x) * 4 + ch];
                dst.scanLine(y)[4 * x + ch] = RefChannel(n, vert[y].Divisor);
            }
    return dst;
}

// Source and target width and height of one resize.
struct TSizeCase {
    int SrcW, SrcH, DstW, DstH;
};

std::string Describe(const TSizeCase& c, int filter)
{
    return std::to_string(c.SrcW) + "x" + std::to_string(c.SrcH) + " -> " + std::to_string(c.DstW) +
        "x" + std::to_string(c.DstH) + " filter " + std::to_string(filter);
}

// --- Tests ----------------------------------------------------------------------------

TEST(ResizeImage32, MatchesTheReferenceExactly)
{
    const TSizeCase cases[] = {
        {1, 5, 7, 3},     // one pixel wide
        {5, 1, 3, 4},     // one pixel high
        {1, 1, 4, 4},     // one pixel to many
        {2, 2, 7, 3},     // support wider than the picture
        {3, 2, 1, 1},     // down to one pixel
        {37, 29, 11, 13}, // shrinking (s < 1)
        {40, 10, 13, 31}, // shrinking one axis, growing the other
        {64, 64, 64, 20}, // one axis unchanged
        {64, 48, 31, 25}, // about half: the 13-tap Lanczos case
        {300, 20, 40, 9}, // strong shrinking: longer runs of weights
        {21, 17, 64, 50}, // growing
        {700, 3, 1, 2},   // every 256-scaled weight rounds to zero
        {2, 3, 513, 2},   // s = 512: exact halves, rounded to the even neighbour
        {33, 33, 17, 17}, // square to square: one weight table for both axes
    };
    for (const TSizeCase& c : cases) {
        // The seed comes from the sizes, so each case gets its own fixed picture.
        const QImage src = RandomPicture(c.SrcW, c.SrcH, 7u + c.SrcW * 31u + c.DstW);
        for (int filter : kFilters) {
            SCOPED_TRACE(Describe(c, filter));
            const QImage want = RefResize(src, c.DstW, c.DstH, filter);
            // Thread arguments 1 and 2 must both give exactly the reference result.
            EXPECT_EQ(Difference(ResizeImage32(src, c.DstW, c.DstH, Filter(filter), 1), want), "");
            EXPECT_EQ(Difference(ResizeImage32(src, c.DstW, c.DstH, Filter(filter), 2), want), "");
        }
    }
}

// Shrinking 20000 pixels to one gives a weight sum beyond the range of the
// vectorised division, so this takes the exact scalar path.
TEST(ResizeImage32, VeryLargeWeightSumsMatchTheReference)
{
    const QImage src = RandomPicture(20000, 2, 99);
    for (int filter : {5, 7}) {
        SCOPED_TRACE(filter);
        const QImage want = RefResize(src, 1, 3, filter);
        EXPECT_EQ(Difference(ResizeImage32(src, 1, 3, Filter(filter)), want), "");
    }
    const QImage column = RandomPicture(2, 20000, 98);
    EXPECT_EQ(Difference(ResizeImage32(column, 3, 1, TResampleFilter::Lanczos3),
                  RefResize(column, 3, 1, 5)),
        "");
}

TEST(ResizeImage32, UniformPictureKeepsItsColour)
{
    const TSizeCase cases[] = {
        {64, 48, 17, 5},
        {17, 5, 64, 48},
        {1, 1, 6, 4},
        {9, 1, 1, 7},
        {2, 2, 7, 3},
        {300, 200, 299, 201},
        {1000, 3, 1, 2},
        {20000, 1, 1, 1},
    };
    // Any colour must survive, since each divisor is the sum of the weights actually used. The
    // filter list also adds 0 and -3, which have no reference kernel.
    const QRgb colour = 0x80C03A11u;
    for (const TSizeCase& c : cases) {
        const QImage src = UniformPicture(c.SrcW, c.SrcH, colour);
        for (int filter : {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, -3}) {
            SCOPED_TRACE(Describe(c, filter));
            const QImage got = ResizeImage32(src, c.DstW, c.DstH, Filter(filter));
            EXPECT_EQ(Difference(got, UniformPicture(c.DstW, c.DstH, colour)), "");
        }
    }
}

TEST(ResizeImage32, SameSizeIsIdentical)
{
    const QImage src = RandomPicture(13, 7, 5);
    // With equal sizes, nearest and kernels of radius 1, 2 and 3 must all return the source
    // unchanged.
    for (int filter : {0, 1, 4, 5, 6}) {
        SCOPED_TRACE(filter);
        EXPECT_EQ(Difference(ResizeImage32(src, 13, 7, Filter(filter)), src), "");
    }
}

TEST(ResizeImage32, LanczosGrowingKeepsSourcePixelsOnTheirGridPoints)
{
    // (33 - 1) / (9 - 1) = 4 and (17 - 1) / (5 - 1) = 4: every fourth target
    // pixel sits exactly on a source pixel, where Lanczos-3 interpolates.
    const QImage src = RandomPicture(9, 5, 11);
    const QImage big = ResizeImage32(src, 33, 17, TResampleFilter::Lanczos3);
    ASSERT_EQ(big.size(), QSize(33, 17));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ(PixelAt(big, 4 * x, 4 * y), PixelAt(src, x, y)) << x << "," << y;
}

TEST(ResizeImage32, LanczosGrowingPutsCornersOnCorners)
{
    const TSizeCase cases[] = {
        {10, 7, 23, 16}, {1000, 750, 1024, 1024}, {2, 3, 5, 3}, {1, 4, 3, 9}};
    for (const TSizeCase& c : cases) {
        SCOPED_TRACE(Describe(c, 5));
        const QImage src = RandomPicture(c.SrcW, c.SrcH, 3);
        const QImage got = ResizeImage32(src, c.DstW, c.DstH, TResampleFilter::Lanczos3);
        ASSERT_EQ(got.size(), QSize(c.DstW, c.DstH));
        EXPECT_EQ(PixelAt(got, 0, 0), PixelAt(src, 0, 0));
        EXPECT_EQ(PixelAt(got, c.DstW - 1, 0), PixelAt(src, c.SrcW - 1, 0));
        EXPECT_EQ(PixelAt(got, 0, c.DstH - 1), PixelAt(src, 0, c.SrcH - 1));
        EXPECT_EQ(PixelAt(got, c.DstW - 1, c.DstH - 1), PixelAt(src, c.SrcW - 1, c.SrcH - 1));
    }
}

TEST(ResizeImage32, ThreadCountDoesNotChangeTheResult)
{
    const TSizeCase cases[] = {{301, 203, 157, 411}, {600, 451, 250, 190}, {64, 3, 9, 70}};
    for (const TSizeCase& c : cases) {
        const QImage src = RandomPicture(c.SrcW, c.SrcH, 21);
        for (int filter : {4, 5}) {
            SCOPED_TRACE(Describe(c, filter));
            const QImage one = ResizeImage32(src, c.DstW, c.DstH, Filter(filter), 1);
            ASSERT_EQ(one.size(), QSize(c.DstW, c.DstH));
            // Threads 0, 2, 3 and 7 must each reproduce the single-threaded picture.
            for (int threads : {0, 2, 3, 7}) {
                SCOPED_TRACE(threads);
                EXPECT_EQ(
                    Difference(ResizeImage32(src, c.DstW, c.DstH, Filter(filter), threads), one),
                    "");
            }
        }
    }
}

TEST(ResizeImage32, NearestTakesTheTruncatedSourcePosition)
{
    // Red holds x and green holds y, so a wrong source position shows up in the colour.
    QImage src(5, 3, QImage::Format_ARGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            src.setPixel(x, y, qRgba(x, y, 7, 255));
    const TSizeCase cases[] = {{5, 3, 12, 7}, {5, 3, 2, 2}, {5, 3, 1, 9}};
    for (const TSizeCase& c : cases) {
        SCOPED_TRACE(Describe(c, 0));
        const QImage got = ResizeImage32(src, c.DstW, c.DstH, TResampleFilter::Nearest);
        ASSERT_EQ(got.size(), QSize(c.DstW, c.DstH));
        for (int y = 0; y < c.DstH; ++y)
            for (int x = 0; x < c.DstW; ++x)
                EXPECT_EQ(got.pixel(x, y), src.pixel(x * 5 / c.DstW, y * 3 / c.DstH))
                    << x << "," << y;
    }
    // 12 -> 5: target x takes source x * 12 / 5 = 0, 2, 4, 7, 9
    QImage row(12, 1, QImage::Format_ARGB32);
    for (int x = 0; x < 12; ++x)
        row.setPixel(x, 0, qRgba(x, 0, 0, 255));
    const QImage got = ResizeImage32(row, 5, 1, TResampleFilter::Nearest);
    const int expected[] = {0, 2, 4, 7, 9};
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(qRed(got.pixel(x, 0)), expected[x]);
}

TEST(ResizeImage32, ExtremeShrinkingAveragesInsteadOfGoingBlack)
{
    // 256 * s < 0.5 here, so every weight of the plain formula rounds to zero.
    QImage src(2048, 1, QImage::Format_ARGB32);
    // Odd pixels are (200,100,50) and even ones (0,100,150), so a fair average has red and blue
    // near 100 and green exactly 100.
    src.fill(qRgba(200, 100, 50, 255));
    for (int x = 0; x < 2048; x += 2)
        src.setPixel(x, 0, qRgba(0, 100, 150, 255));
    const QImage got = ResizeImage32(src, 2, 1, TResampleFilter::Lanczos3);
    ASSERT_EQ(got.size(), QSize(2, 1));
    for (int x = 0; x < 2; ++x) {
        const QRgb p = got.pixel(x, 0);
        EXPECT_NEAR(qRed(p), 100, 3);
        EXPECT_EQ(qGreen(p), 100);
        EXPECT_NEAR(qBlue(p), 100, 3);
        EXPECT_EQ(qAlpha(p), 255);
    }
}

TEST(ResizeImage32, RejectsEmptyInputAndSizes)
{
    const QImage src = RandomPicture(4, 4, 1);
    // A null source, zero width, negative height and a zero size all give a null QImage.
    EXPECT_TRUE(ResizeImage32(QImage(), 4, 4, TResampleFilter::Lanczos3).isNull());
    EXPECT_TRUE(ResizeImage32(src, 0, 4, TResampleFilter::Lanczos3).isNull());
    EXPECT_TRUE(ResizeImage32(src, 4, -1, TResampleFilter::Lanczos3).isNull());
    EXPECT_TRUE(ResizeImage32(src, 0, 0, TResampleFilter::Nearest).isNull());
}

TEST(ResizeImage32, OtherFormatsAreConvertedFirst)
{
    QImage rgb(6, 5, QImage::Format_RGB888);
    std::mt19937 rng(4);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            rgb.setPixel(x, y, qRgb(rng() & 255, rng() & 255, rng() & 255));
    const QImage got = ResizeImage32(rgb, 9, 4, TResampleFilter::Lanczos3);
    EXPECT_EQ(got.format(), QImage::Format_ARGB32);
    EXPECT_EQ(Difference(got, RefResize(rgb.convertToFormat(QImage::Format_ARGB32), 9, 4, 5)), "");
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ(qAlpha(got.pixel(x, y)), 255);
}

} // namespace
