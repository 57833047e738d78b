#include "sculptfiles/uVCLProc.h"

#include "core/uDbl3D.h"
#include "core/uParallel.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <numbers>
#include <optional>
#include <vector>

// How the filtered rescaler is laid out for speed while giving exactly the
// integer results of the plain two-pass formula:
//
// * Per axis, every target position gets one run of merged integer weights over
//   real source indices: the mirrored taps are added onto the index they land on
//   (integer sums are exact, so merging and zero padding change nothing). The run
//   starts on an even index and covers whole index pairs, because the inner loops
//   feed two taps at a time to _mm_madd_epi16 (int16 pairs -> int32).
// * A source row is widened once into "pixel pairs": for pixels 2i and 2i+1 one
//   __m128i holds B0 B1 G0 G1 R0 R1 A0 A1 as int16, ready for _mm_madd_epi16
//   against the broadcast weight pair (w0, w1).
// * The intermediate picture (target width x source height) is stored in the same
//   pair form along the rows: one __m128i per (row pair, column) holding the
//   channels of rows 2r and 2r+1, so the vertical pass is again one madd per two
//   taps with no shuffling. The horizontal pass computes two rows at once to fill
//   it, sharing every weight load.
// * Accumulators are int32: a weight magnitude is at most 32767 and the fast path
//   is taken only when 255 * sum|w| < 2^30.
// * The quotient trunc(n / d) is computed as trunc(float(n) * R) with R the
//   smallest float >= 1/d. For 1 <= d <= kMaxFastDivisor this is exact for every
//   n < 256 d (the only range not clamped to 255 anyway): n is exact in float
//   (n < 2^22); n * R >= n / d, so an exact quotient k is never rounded below k;
//   otherwise n / d <= k + 1 - 1/d and n * R <= (k + 1 - 1/d)(1 + 2^-23)
//   <= k + 1 - 2^-16, which float keeps below k + 1 for k + 1 <= 256.
//   Negative n give a quotient <= 0 and clamp to 0 as the exact quotient does.
//   Positions outside these bounds take a scalar int64 path with C++ division.

namespace {

constexpr int kMaxFastDivisor = 16384;
constexpr std::int64_t kMaxFastSum = std::int64_t{1} << 30;

// --- Kernels ------------------------------------------------------------------------

double TriangleFilter(double x)
{
    x = std::fabs(x);
    return x < 1.0 ? 1.0 - x : 0.0;
}

double HermiteFilter(double x)
{
    x = std::fabs(x);
    return x < 1.0 ? (2.0 * x - 3.0) * x * x + 1.0 : 0.0;
}

double BellFilter(double x)
{
    x = std::fabs(x);
    if (x < 0.5)
        return 0.75 - x * x;
    if (x < 1.5) {
        const double t = x - 1.5;
        return 0.5 * t * t;
    }
    return 0.0;
}

double BSplineFilter(double x)
{
    x = std::fabs(x);
    if (x < 1.0) {
        const double xx = x * x;
        return 0.5 * xx * x - xx + 2.0 / 3.0;
    }
    if (x < 2.0) {
        const double t = 2.0 - x;
        return (1.0 / 6.0) * (t * t * t);
    }
    return 0.0;
}

double Sinc(double x)
{
    if (x == 0.0)
        return 1.0;
    const double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

double Lanczos3Filter(double x)
{
    x = std::fabs(x);
    return x < 3.0 ? Sinc(x) * Sinc(x / 3.0) : 0.0;
}

// Mitchell-Netravali with B = C = 1/3.
double MitchellFilter(double x)
{
    constexpr double B = 1.0 / 3.0;
    constexpr double C = 1.0 / 3.0;
    x = std::fabs(x);
    const double xx = x * x;
    if (x < 1.0)
        return ((12.0 - 9.0 * B - 6.0 * C) * (x * xx) + (-18.0 + 12.0 * B + 6.0 * C) * xx +
                   (6.0 - 2.0 * B)) /
            6.0;
    if (x < 2.0)
        return ((-1.0 * B - 6.0 * C) * (x * xx) + (6.0 * B + 30.0 * C) * xx +
                   (-12.0 * B - 48.0 * C) * x + (8.0 * B + 24.0 * C)) /
            6.0;
    return 0.0;
}

double BoxFilter(double x)
{
    return std::fabs(x) <= 0.5 ? 1.0 : 0.0;
}

struct TKernel {
    double (*Fn)(double);
    double Radius;
};

// Numbers without a kernel of their own (9 and up, negatives) use Lanczos-3, the
// filter the editor itself asks for.
TKernel KernelFor(TResampleFilter filter)
{
    switch (filter) {
    case TResampleFilter::Triangle:
    case TResampleFilter::Linear:
        return {TriangleFilter, 1.0};
    case TResampleFilter::Hermite:
        return {HermiteFilter, 1.0};
    case TResampleFilter::Bell:
        return {BellFilter, 1.5};
    case TResampleFilter::BSpline:
        return {BSplineFilter, 2.0};
    case TResampleFilter::Mitchell:
        return {MitchellFilter, 2.0};
    case TResampleFilter::Box:
        return {BoxFilter, 1.0};
    default:
        return {Lanczos3Filter, 3.0};
    }
}

std::int64_t MirrorIndex(std::int64_t j, std::int64_t len)
{
    if (j < 0)
        j = -j;
    else if (j >= len)
        j = 2 * len - j - 1;
    // A support wider than the whole picture can mirror past the far edge.
    return std::clamp<std::int64_t>(j, 0, len - 1);
}

// Smallest float >= 1/d; see the proof at the top of the file.
float UpperReciprocal(std::int32_t d)
{
    float r = static_cast<float>(1.0 / d);
    // float * int below 2^29 is exact in double, so these tests are exact.
    while (static_cast<double>(r) * d < 1.0)
        r = std::nextafter(r, 2.0f);
    while (static_cast<double>(std::nextafter(r, 0.0f)) * d >= 1.0)
        r = std::nextafter(r, 0.0f);
    return r;
}

// std::vector drops the alignment attribute of a bare vector type.
struct TXmm {
    __m128i V;
};
struct TXmmF {
    __m128 V;
};

// --- Weight tables ------------------------------------------------------------------

// Merged weights of one axis. Position t reads source indices
// 2*FirstPair[t] .. 2*(FirstPair[t] + Pairs[t]) - 1; an index equal to the source
// length (odd lengths) always has weight 0.
struct TAxisWeights {
    int SrcLen = 0;
    int DstLen = 0;
    int MaxPairs = 0;
    int PairEnd = 0; // one past the largest pair index any position reads
    std::vector<int> FirstPair;
    std::vector<int> Pairs;
    std::vector<std::size_t> Offset; // into Weights, two entries per pair
    std::vector<std::int64_t> Weights;
    std::vector<std::int64_t> Divisor; // the weight sum, or 256 where it is 0
    std::vector<float> Reciprocal;
    std::vector<unsigned char> Fast;
    std::vector<int> SlowPositions;
};

TAxisWeights BuildAxis(int srcLen, int dstLen, const TKernel& kernel)
{
    TAxisWeights ax;
    ax.SrcLen = srcLen;
    ax.DstLen = dstLen;
    ax.FirstPair.resize(dstLen);
    ax.Pairs.resize(dstLen);
    ax.Offset.resize(dstLen);
    ax.Divisor.resize(dstLen);
    ax.Reciprocal.resize(dstLen);
    ax.Fast.resize(dstLen);

    // The end points map onto each other: c = t / s puts target 0 on source 0 and
    // the last target on the last source pixel.
    const double s = (srcLen == 1 || dstLen == 1) ? static_cast<double>(dstLen) / srcLen
                                                  : static_cast<double>(dstLen - 1) / (srcLen - 1);
    const bool shrink = s < 1.0;
    const double radius = shrink ? kernel.Radius / s : kernel.Radius;

    std::vector<double> exact;
    std::vector<std::int64_t> merged(static_cast<std::size_t>(srcLen) + 1, 0);

    for (int t = 0; t < dstLen; ++t) {
        const double c = t / s;
        const auto jlo = static_cast<std::int64_t>(std::floor(c - radius));
        const auto jhi = static_cast<std::int64_t>(std::ceil(c + radius));
        exact.resize(static_cast<std::size_t>(jhi - jlo + 1));
        double largest = 0.0;
        for (std::int64_t j = jlo; j <= jhi; ++j) {
            const double x = c - static_cast<double>(j);
            const double v = shrink ? kernel.Fn(x * s) * 256.0 * s : kernel.Fn(x) * 256.0;
            exact[static_cast<std::size_t>(j - jlo)] = v;
            largest = std::max(largest, std::fabs(v));
        }
        // Shrinking below about 1/512 makes every 256-scaled weight round to 0,
        // which would turn the picture black. The weights are then taken at the
        // smallest finer fixed-point scale (a power of two, so the scaling is
        // exact) at which one of them survives rounding, and the position still
        // averages its source span. The tap nearest the centre has
        // |x * s| <= 0.5 * s, where every kernel is positive, so largest > 0.
        double scale = 1.0;
        while (largest * scale <= 0.5 && scale < 0x1p60)
            scale *= 2.0;

        std::int64_t lo = srcLen;
        std::int64_t hi = -1;
        std::int64_t sum = 0;
        for (std::int64_t j = jlo; j <= jhi; ++j) {
            const auto w = static_cast<std::int64_t>(
                RoundHalfEven(exact[static_cast<std::size_t>(j - jlo)] * scale));
            if (w == 0)
                continue;
            const std::int64_t idx = MirrorIndex(j, srcLen);
            merged[static_cast<std::size_t>(idx)] += w;
            lo = std::min(lo, idx);
            hi = std::max(hi, idx);
            sum += w;
        }
        if (hi < 0) { // unreachable (largest > 0); keeps the table well formed
            lo = hi = MirrorIndex(static_cast<std::int64_t>(std::llround(c)), srcLen);
            merged[static_cast<std::size_t>(lo)] = 1;
            sum = 1;
        }

        const std::int64_t first = lo & ~std::int64_t{1};
        const int pairs = static_cast<int>((hi - first) / 2 + 1);
        ax.FirstPair[t] = static_cast<int>(first / 2);
        ax.Pairs[t] = pairs;
        ax.Offset[t] = ax.Weights.size();
        ax.MaxPairs = std::max(ax.MaxPairs, pairs);
        ax.PairEnd = std::max(ax.PairEnd, ax.FirstPair[t] + pairs);

        // |weight| <= 256 per tap and at most 6 * srcLen + 2 taps, so the
        // scalar path's int64 sums cannot overflow for any int-sized picture.
        std::int64_t absSum = 0;
        std::int64_t maxAbs = 0;
        for (std::int64_t i = first; i < first + 2 * pairs; ++i) {
            std::int64_t& w = merged[static_cast<std::size_t>(i)];
            absSum += std::abs(w);
            maxAbs = std::max(maxAbs, std::abs(w));
            ax.Weights.push_back(w);
            w = 0;
        }
        const std::int64_t divisor = sum == 0 ? 256 : sum;
        ax.Divisor[t] = divisor;
        const bool fast = divisor >= 1 && divisor <= kMaxFastDivisor && maxAbs <= 32767 &&
            absSum < kMaxFastSum / 255;
        ax.Fast[t] = fast ? 1 : 0;
        ax.Reciprocal[t] = fast ? UpperReciprocal(static_cast<std::int32_t>(divisor)) : 0.0f;
        if (!fast)
            ax.SlowPositions.push_back(t);
    }
    return ax;
}

// Broadcast (w0, w1) int16 pairs for _mm_madd_epi16, `stride` pairs per
// position; positions with fewer pairs, and slow positions, are padded with zero
// weights so the fast loops never branch.
std::vector<TXmm> PackPairWeights(const TAxisWeights& ax, int stride)
{
    std::vector<TXmm> out(static_cast<std::size_t>(ax.DstLen) * stride, TXmm{_mm_setzero_si128()});
    for (int t = 0; t < ax.DstLen; ++t) {
        if (!ax.Fast[t])
            continue;
        const std::int64_t* w = ax.Weights.data() + ax.Offset[t];
        for (int i = 0; i < ax.Pairs[t]; ++i) {
            const auto lo = static_cast<std::uint16_t>(static_cast<std::int16_t>(w[2 * i]));
            const auto hi = static_cast<std::uint16_t>(static_cast<std::int16_t>(w[2 * i + 1]));
            const std::uint32_t both =
                static_cast<std::uint32_t>(lo) | (static_cast<std::uint32_t>(hi) << 16);
            out[static_cast<std::size_t>(t) * stride + i].V =
                _mm_set1_epi32(static_cast<int>(both));
        }
    }
    return out;
}

std::uint8_t ClampQuotient(std::int64_t n, std::int64_t d)
{
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(n / d, 0, 255));
}

// --- Threads --------------------------------------------------------------------------

// Bands per pass: one per worker would leave a worker whose core is taken idle
// at the end; a few per worker balance that, while each band stays large enough
// for its start-up cost not to matter.
int BandCount(int workers, int units)
{
    if (workers <= 1)
        return 1;
    return std::clamp(units / 16, workers, 8 * workers);
}

int BandStart(int band, int bands, int units)
{
    return static_cast<int>(static_cast<std::int64_t>(units) * band / bands);
}

// --- Horizontal pass ------------------------------------------------------------------

// Widens `width` BGRA pixels into int16 pixel pairs (see the top of the file); an
// odd width leaves the second half of the last pair zero.
void WidenRow(const std::uint8_t* row, int width, __m128i* dst)
{
    const __m128i zero = _mm_setzero_si128();
    auto widen4 = [&](__m128i v, __m128i* out, int pairs) {
        const __m128i t = _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 1, 2, 0));  // p0 p2 p1 p3
        const __m128i u = _mm_unpacklo_epi8(t, _mm_unpackhi_epi64(t, t)); // p0p1 p2p3 bytewise
        _mm_storeu_si128(out, _mm_unpacklo_epi8(u, zero));
        if (pairs > 1)
            _mm_storeu_si128(out + 1, _mm_unpackhi_epi8(u, zero));
    };
    int x = 0;
    for (; x + 4 <= width; x += 4)
        widen4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * x)), dst + x / 2, 2);
    if (x < width) {
        alignas(16) std::uint8_t tail[16] = {};
        std::memcpy(tail, row + 4 * x, static_cast<std::size_t>(width - x) * 4);
        widen4(_mm_load_si128(reinterpret_cast<const __m128i*>(tail)), dst + x / 2,
            (width - x + 1) / 2);
    }
}

// Divides four int32 channel sums by the position's divisor (via its upper
// reciprocal) and truncates toward zero.
inline __m128i Quotients(__m128i acc, __m128 reciprocal)
{
    return _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(acc), reciprocal));
}

// The resampling of one band of source rows to the target width, written into
// the pair-interleaved intermediate picture.
struct TResampleHorizThread {
    const std::uint8_t* SrcBits;
    qsizetype SrcStride;
    int SrcHeight;
    const TAxisWeights& Axis;
    const __m128i* PairWeights; // Axis.MaxPairs per position
    const __m128* Reciprocals;
    __m128i* Mid;     // (SrcHeight + 1) / 2 rows of Axis.DstLen
    __m128i* Scratch; // two widened rows of ScratchPairs per worker
    std::size_t ScratchPairs;

    const std::uint8_t* Row(int y) const
    {
        return SrcBits + SrcStride * std::min(y, SrcHeight - 1);
    }

    template <int NP>
    void RowPair(const __m128i* a, const __m128i* b, __m128i* out, int np) const
    {
        const int n = NP > 0 ? NP : np;
        const __m128i zero = _mm_setzero_si128();
        const __m128i max255 = _mm_set1_epi16(255);
        const int* first = Axis.FirstPair.data();
        const __m128i* w = PairWeights;
        for (int x = 0; x < Axis.DstLen; ++x, w += n) {
            const __m128i* pa = a + first[x];
            const __m128i* pb = b + first[x];
            __m128i acc0 = _mm_madd_epi16(_mm_loadu_si128(pa), w[0]);
            __m128i acc1 = _mm_madd_epi16(_mm_loadu_si128(pb), w[0]);
            for (int i = 1; i < n; ++i) {
                acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(_mm_loadu_si128(pa + i), w[i]));
                acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(_mm_loadu_si128(pb + i), w[i]));
            }
            const __m128 r = Reciprocals[x];
            __m128i v = _mm_packs_epi32(Quotients(acc0, r), Quotients(acc1, r));
            v = _mm_min_epi16(_mm_max_epi16(v, zero), max255);
            // rows 2k and 2k+1 side by side per channel
            _mm_storeu_si128(out + x, _mm_unpacklo_epi16(v, _mm_unpackhi_epi64(v, v)));
        }
    }

    void SlowPositions(int y0, __m128i* out) const
    {
        for (int t : Axis.SlowPositions) {
            const std::int64_t* w = Axis.Weights.data() + Axis.Offset[static_cast<std::size_t>(t)];
            const int first = 2 * Axis.FirstPair[static_cast<std::size_t>(t)];
            const int count = 2 * Axis.Pairs[static_cast<std::size_t>(t)];
            alignas(16) std::int16_t lanes[8];
            for (int k = 0; k < 2; ++k) {
                const std::uint8_t* row = Row(y0 + k);
                std::int64_t sums[4] = {0, 0, 0, 0};
                for (int i = 0; i < count; ++i) {
                    const int idx = first + i;
                    if (idx >= Axis.SrcLen)
                        break;
                    for (int ch = 0; ch < 4; ++ch)
                        sums[ch] += w[i] * row[4 * idx + ch];
                }
                for (int ch = 0; ch < 4; ++ch)
                    lanes[2 * ch + k] =
                        ClampQuotient(sums[ch], Axis.Divisor[static_cast<std::size_t>(t)]);
            }
            _mm_storeu_si128(out + t, _mm_load_si128(reinterpret_cast<const __m128i*>(lanes)));
        }
    }

    void operator()(int worker, int band, int bands) const
    {
        const int pairRows = (SrcHeight + 1) / 2;
        const int p0 = BandStart(band, bands, pairRows);
        const int p1 = BandStart(band + 1, bands, pairRows);
        __m128i* a = Scratch + 2 * ScratchPairs * static_cast<std::size_t>(worker);
        __m128i* b = a + ScratchPairs;
        const int np = Axis.MaxPairs;
        for (int p = p0; p < p1; ++p) {
            WidenRow(Row(2 * p), Axis.SrcLen, a);
            WidenRow(Row(2 * p + 1), Axis.SrcLen, b);
            __m128i* out = Mid + static_cast<std::size_t>(p) * Axis.DstLen;
            switch (np) {
            case 1:
                RowPair<1>(a, b, out, np);
                break;
            case 2:
                RowPair<2>(a, b, out, np);
                break;
            case 3:
                RowPair<3>(a, b, out, np);
                break;
            case 4:
                RowPair<4>(a, b, out, np);
                break;
            case 5:
                RowPair<5>(a, b, out, np);
                break;
            case 6:
                RowPair<6>(a, b, out, np);
                break;
            case 7:
                RowPair<7>(a, b, out, np);
                break;
            case 8:
                RowPair<8>(a, b, out, np);
                break;
            default:
                RowPair<0>(a, b, out, np);
                break;
            }
            SlowPositions(2 * p, out);
        }
    }
};

// --- Vertical pass --------------------------------------------------------------------

struct TResampleVert {
    const __m128i* Mid;
    int Width;
    int MidHeight;
    const TAxisWeights& Axis;
    const __m128i* PairWeights; // Axis.MaxPairs per position
    std::uint8_t* DstBits;
    qsizetype DstStride;

    void FastRow(int y, std::uint8_t* out) const
    {
        const int np = Axis.Pairs[static_cast<std::size_t>(y)];
        const __m128i* rows =
            Mid + static_cast<std::size_t>(Axis.FirstPair[static_cast<std::size_t>(y)]) * Width;
        const __m128i* w = PairWeights + static_cast<std::size_t>(y) * Axis.MaxPairs;
        const __m128 r = _mm_set1_ps(Axis.Reciprocal[static_cast<std::size_t>(y)]);
        int x = 0;
        for (; x + 4 <= Width; x += 4) {
            const __m128i* p = rows + x;
            __m128i acc0 = _mm_madd_epi16(_mm_loadu_si128(p + 0), w[0]);
            __m128i acc1 = _mm_madd_epi16(_mm_loadu_si128(p + 1), w[0]);
            __m128i acc2 = _mm_madd_epi16(_mm_loadu_si128(p + 2), w[0]);
            __m128i acc3 = _mm_madd_epi16(_mm_loadu_si128(p + 3), w[0]);
            for (int i = 1; i < np; ++i) {
                p += Width;
                const __m128i wi = w[i];
                acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(_mm_loadu_si128(p + 0), wi));
                acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(_mm_loadu_si128(p + 1), wi));
                acc2 = _mm_add_epi32(acc2, _mm_madd_epi16(_mm_loadu_si128(p + 2), wi));
                acc3 = _mm_add_epi32(acc3, _mm_madd_epi16(_mm_loadu_si128(p + 3), wi));
            }
            // packs/packus saturate, which is the clamp to 0..255
            const __m128i lo = _mm_packs_epi32(Quotients(acc0, r), Quotients(acc1, r));
            const __m128i hi = _mm_packs_epi32(Quotients(acc2, r), Quotients(acc3, r));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), _mm_packus_epi16(lo, hi));
        }
        for (; x < Width; ++x) {
            const __m128i* p = rows + x;
            __m128i acc = _mm_madd_epi16(_mm_loadu_si128(p), w[0]);
            for (int i = 1; i < np; ++i) {
                p += Width;
                acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_loadu_si128(p), w[i]));
            }
            const __m128i q = _mm_packs_epi32(Quotients(acc, r), Quotients(acc, r));
            const int px = _mm_cvtsi128_si32(_mm_packus_epi16(q, q));
            std::memcpy(out + 4 * x, &px, 4);
        }
    }

    void SlowRow(int y, std::uint8_t* out) const
    {
        const std::int64_t* w = Axis.Weights.data() + Axis.Offset[static_cast<std::size_t>(y)];
        const int first = 2 * Axis.FirstPair[static_cast<std::size_t>(y)];
        const int count = 2 * Axis.Pairs[static_cast<std::size_t>(y)];
        const std::int64_t d = Axis.Divisor[static_cast<std::size_t>(y)];
        for (int x = 0; x < Width; ++x) {
            std::int64_t sums[4] = {0, 0, 0, 0};
            for (int i = 0; i < count; ++i) {
                const int k = first + i;
                if (k >= MidHeight)
                    break;
                alignas(16) std::int16_t lanes[8];
                _mm_store_si128(reinterpret_cast<__m128i*>(lanes),
                    _mm_loadu_si128(Mid + static_cast<std::size_t>(k / 2) * Width + x));
                for (int ch = 0; ch < 4; ++ch)
                    sums[ch] += w[i] * lanes[2 * ch + (k & 1)];
            }
            for (int ch = 0; ch < 4; ++ch)
                out[4 * x + ch] = ClampQuotient(sums[ch], d);
        }
    }

    void operator()(int band, int bands) const
    {
        const int y0 = BandStart(band, bands, Axis.DstLen);
        const int y1 = BandStart(band + 1, bands, Axis.DstLen);
        for (int y = y0; y < y1; ++y) {
            std::uint8_t* out = DstBits + DstStride * y;
            if (Axis.Fast[static_cast<std::size_t>(y)])
                FastRow(y, out);
            else
                SlowRow(y, out);
        }
    }
};

// --- Drivers --------------------------------------------------------------------------

int ThreadCount(int requested, std::int64_t work)
{
    if (requested > 0)
        return std::min(requested, 64);
    // Starting a thread costs tens of microseconds; small pictures stay on one.
    return WorkerCount(work, std::int64_t{1} << 17);
}

QImage ResizeNearest(const QImage& src, int newWidth, int newHeight)
{
    QImage dst(newWidth, newHeight, QImage::Format_ARGB32);
    if (dst.isNull())
        return dst;
    const int srcW = src.width();
    const int srcH = src.height();
    std::vector<int> xmap(static_cast<std::size_t>(newWidth));
    for (int x = 0; x < newWidth; ++x)
        xmap[static_cast<std::size_t>(x)] =
            static_cast<int>(static_cast<std::int64_t>(x) * srcW / newWidth);
    for (int y = 0; y < newHeight; ++y) {
        const auto sy = static_cast<int>(static_cast<std::int64_t>(y) * srcH / newHeight);
        const auto* in = reinterpret_cast<const std::uint32_t*>(src.constScanLine(sy));
        auto* out = reinterpret_cast<std::uint32_t*>(dst.scanLine(y));
        for (int x = 0; x < newWidth; ++x)
            out[x] = in[xmap[static_cast<std::size_t>(x)]];
    }
    return dst;
}

QImage ResizeFiltered(
    const QImage& src, int newWidth, int newHeight, TResampleFilter filter, int threads)
{
    QImage dst(newWidth, newHeight, QImage::Format_ARGB32);
    if (dst.isNull())
        return dst;
    const int srcW = src.width();
    const int srcH = src.height();
    const TKernel kernel = KernelFor(filter);
    // Square to square (the usual texture case) shares one table: building it
    // costs a few sines per tap, which is noticeable next to the passes.
    const bool sameAxes = srcW == srcH && newWidth == newHeight;
    const TAxisWeights horiz = BuildAxis(srcW, newWidth, kernel);
    const std::vector<TXmm> horizWeights = PackPairWeights(horiz, horiz.MaxPairs);
    std::optional<TAxisWeights> ownVert;
    std::optional<std::vector<TXmm>> ownVertWeights;
    if (!sameAxes) {
        ownVert = BuildAxis(srcH, newHeight, kernel);
        ownVertWeights = PackPairWeights(*ownVert, ownVert->MaxPairs);
    }
    const TAxisWeights& vert = sameAxes ? horiz : *ownVert;
    const std::vector<TXmm>& vertWeights = sameAxes ? horizWeights : *ownVertWeights;
    std::vector<TXmmF> reciprocals(static_cast<std::size_t>(newWidth));
    for (int x = 0; x < newWidth; ++x)
        reciprocals[static_cast<std::size_t>(x)].V =
            _mm_set1_ps(horiz.Reciprocal[static_cast<std::size_t>(x)]);

    const int pairRows = (srcH + 1) / 2;
    // Every element is written by the horizontal pass before the vertical pass
    // reads it, so the largest buffer of the call is left uninitialised.
    const auto mid =
        std::make_unique_for_overwrite<TXmm[]>(static_cast<std::size_t>(pairRows) * newWidth);

    const std::int64_t work = static_cast<std::int64_t>(newWidth) * (srcH + newHeight);
    const int threadCount = ThreadCount(threads, work);
    const int horizWorkers = std::min(threadCount, pairRows);
    const int horizBands = BandCount(horizWorkers, pairRows);
    const int vertWorkers = std::min(threadCount, newHeight);
    const int vertBands = BandCount(vertWorkers, newHeight);

    // Every pair index a position reads, padded by the uniform pair count, must
    // lie inside the widened row.
    const std::size_t widePairs = static_cast<std::size_t>(
        std::max((srcW + 1) / 2, std::max(horiz.PairEnd, 0) + horiz.MaxPairs));
    std::vector<TXmm> scratch(
        2 * widePairs * static_cast<std::size_t>(horizWorkers), TXmm{_mm_setzero_si128()});

    const TResampleHorizThread horizJob{src.constBits(), src.bytesPerLine(), srcH, horiz,
        &horizWeights[0].V, &reciprocals[0].V, &mid[0].V, &scratch[0].V, widePairs};
    RunBands(horizWorkers, horizBands,
        [&](int worker, int band) { horizJob(worker, band, horizBands); });

    const TResampleVert vertJob{
        &mid[0].V, newWidth, srcH, vert, &vertWeights[0].V, dst.bits(), dst.bytesPerLine()};
    RunBands(vertWorkers, vertBands, [&](int, int band) { vertJob(band, vertBands); });
    return dst;
}

} // namespace

QImage ResizeImage32(
    const QImage& src, int newWidth, int newHeight, TResampleFilter filter, int threads)
{
    if (src.isNull() || src.width() <= 0 || src.height() <= 0 || newWidth <= 0 || newHeight <= 0)
        return {};
    const QImage in =
        src.format() == QImage::Format_ARGB32 ? src : src.convertToFormat(QImage::Format_ARGB32);
    if (newWidth == in.width() && newHeight == in.height())
        return in;
    if (filter == TResampleFilter::Nearest)
        return ResizeNearest(in, newWidth, newHeight);
    return ResizeFiltered(in, newWidth, newHeight, filter, threads);
}
