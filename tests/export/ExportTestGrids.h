// Grids and small helpers shared by the export tests.
#pragma once

#include "core/uDbl3D.h"

#include <cmath>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace exporttest {

// Height rows of width points, point(row, column) from f.
inline TADbl3D MakeGrid(int width, int height, const std::function<TDbl3D(int, int)>& f)
{
    TADbl3D g(
        static_cast<std::size_t>(height), std::vector<TDbl3D>(static_cast<std::size_t>(width)));
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            g[r][c] = f(r, c);
    return g;
}

// A sphere of radius 0.5: rows run from the south pole (row 0) to the north pole,
// columns once around; the last column repeats the first.
inline TADbl3D SphereGrid(int width, int height)
{
    return MakeGrid(width, height, [=](int r, int c) {
        const double lat = -std::numbers::pi / 2 + std::numbers::pi * r / (height - 1);
        const double lon = 2 * std::numbers::pi * c / (width - 1);
        return TDbl3D{0.5 * std::cos(lat) * std::cos(lon), 0.5 * std::cos(lat) * std::sin(lon),
            0.5 * std::sin(lat)};
    });
}

// A flat plane z = 0 with the given column and row coordinates.
inline TADbl3D PlaneGrid(const std::vector<double>& xs, const std::vector<double>& ys)
{
    return MakeGrid(static_cast<int>(xs.size()), static_cast<int>(ys.size()), [&](int r, int c) {
        return TDbl3D{xs[c], ys[r], 0.0};
    });
}

inline std::vector<double> Even(int n, double lo, double hi)
{
    std::vector<double> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[i] = lo + (hi - lo) * i / (n - 1);
    return v;
}

// Whitespace-separated numbers of a text.
inline std::vector<double> Numbers(const std::string& text)
{
    std::istringstream in(text);
    std::vector<double> v;
    double d;
    while (in >> d)
        v.push_back(d);
    return v;
}

inline std::vector<long long> Integers(const std::string& text)
{
    std::istringstream in(text);
    std::vector<long long> v;
    long long d;
    while (in >> d)
        v.push_back(d);
    return v;
}

} // namespace exporttest
