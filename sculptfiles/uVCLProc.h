// Picture resampling: the two-pass filtered rescaler (filter 5 is Lanczos-3, the
// one the editor uses) and nearest-pixel scaling (filter 0).
#pragma once

#include <QImage>

// Returns src (Format_ARGB32) resampled to newWidth x newHeight with the given
// filter number (0 nearest, 1 triangle, 2 Hermite, 3 bell, 4 B-spline,
// 5 Lanczos-3, 6 Mitchell, 7 box, 8 linear; others fall back to 5).
// threads: worker threads for the horizontal pass (0 = automatic); the result
// does not depend on it.
QImage ResizeImage32(const QImage& src, int newWidth, int newHeight, int filter, int threads = 0);
