// Pixel runs in pictures, for the tests of drawing at a device pixel ratio.
#pragma once

#include <QImage>
#include <QPoint>

// The pixels of the run of `colour` through `at` along one axis (dx, dy), or 0
// when `at` is outside the picture or not that colour.
inline int RunLength(const QImage& img, QPoint at, int dx, int dy, QRgb colour)
{
    if (!img.valid(at) || img.pixel(at) != colour)
        return 0;
    int n = 1;
    for (int sign : {-1, 1})
        for (QPoint p = at + sign * QPoint(dx, dy); img.valid(p) && img.pixel(p) == colour;
             p += sign * QPoint(dx, dy))
            ++n;
    return n;
}
