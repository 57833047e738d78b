// Picture resampling: the two-pass filtered rescaler (filter 5 is Lanczos-3, the
// one the editor uses) and nearest-pixel scaling (filter 0).
#pragma once

#include <QImage>

#include <cstdint>

// The kernels of the rescaler by their numbers in the picture library's interface.
// A number without a kernel of its own falls back to Lanczos3.
enum class TResampleFilter : std::int32_t {
    Nearest = 0,
    Triangle = 1,
    Hermite = 2,
    Bell = 3,
    BSpline = 4,
    Lanczos3 = 5,
    Mitchell = 6,
    Box = 7,
    Linear = 8, // the triangle kernel under its other name
};

// Returns src (Format_ARGB32) resampled to newWidth x newHeight with the filter.
// threads: worker threads for the horizontal pass (0 = automatic); the result
// does not depend on it.
QImage ResizeImage32(
    const QImage& src, int newWidth, int newHeight, TResampleFilter filter, int threads = 0);
