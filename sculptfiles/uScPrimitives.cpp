/*
 * Builds a starting sculpt grid from a size name and a stitching type. MakePrimitive splits the
 * name at 'x' into two face counts, turns each into a point count (faces + 1), sizes the grid with
 * NewGrid and hands it to one shape maker. Columns walk around the z axis by Theta and rows walk
 * along the shape's height. The sphere maker leaves the last column unwritten, while the cylinder
 * copies column 0 into it.
 */
#include "sculptfiles/uScPrimitives.h"

#include "core/uNumText.h"

#include <cmath>
#include <cstddef>
#include <numbers>
#include <string_view>
#include <vector>

namespace {

// Radius of the sphere and cylinder rings, and the height of the sphere's poles and the cylinder's
// ends.
constexpr double kR = 127.0 / 128.0;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

bool IsBlank(char c)
{
    return c >= 1 && c <= ' ';
}

// Splits like a delimited-text list with delimiter 'x': runs of blanks also
// separate parts, blanks around an 'x' belong to it, and a trailing 'x' adds an
// empty last part.
std::vector<std::string_view> SplitSizeName(std::string_view s)
{
    std::vector<std::string_view> parts;
    s = s.substr(0, s.find('\0')); // a name ends at a NUL, as a C string would
    std::size_t p = 0;
    while (p < s.size() && IsBlank(s[p]))
        ++p;
    while (p < s.size()) {
        const std::size_t start = p;
        while (p < s.size() && !IsBlank(s[p]) && s[p] != 'x')
            ++p;
        parts.push_back(s.substr(start, p - start));
        while (p < s.size() && IsBlank(s[p]))
            ++p;
        if (p < s.size() && s[p] == 'x') {
            if (p + 1 == s.size())
                parts.emplace_back();
            ++p;
            while (p < s.size() && IsBlank(s[p]))
                ++p;
        }
    }
    return parts;
}

int FaceCount(std::string_view part)
{
    long long n = 0;
    // A part out of range falls back on its own: "0x40" gives 32 faces wide and 40 high, so a 33 x
    // 41 grid.
    if (!ParseInt(part, n) || n < kPrimitiveMinFaces || n > kPrimitiveMaxFaces)
        return kPrimitiveDefaultFaces;
    return static_cast<int>(n);
}

double Theta(int m, int width)
{
    // Column width - 1 reaches a full turn, the same angle as column 0.
    return m * kTwoPi / (width - 1);
}

void MakeSphere(TADbl3D& g, int width, int height)
{
    // For 33 rows e = 8: rows 0..7 widen from the bottom pole, rows 8..24 climb from -kR to kR at
    // full radius, and rows 25..32 narrow to the top pole. Heights below 5 give e = 0, which
    // leaves no pole rows, so nothing divides by e.
    const int e = (height - 1) / 4;
    for (int row = 0; row < height; ++row) {
        double r = kR;
        double z = 0.0;
        if (row < e) {
            r = row * kR / e;
            z = -kR;
        } else if (row > height - 1 - e) {
            r = (height - 1 - row) * kR / e;
            z = kR;
        } else {
            z = double(row - e) / double(height - 1 - 2 * e) * 2.0 * kR - kR;
        }
        // The last column stays for the prim's seam rule to fill.
        for (int m = 0; m < width - 1; ++m)
            g[row][m] = {r * std::cos(Theta(m, width)), r * std::sin(Theta(m, width)), z};
    }
}

void MakeTorus(TADbl3D& g, int width, int height)
{
    // The tube radius is a and the ring centre is at 2a, so r runs from 0.3 at row 0 to 0.9
    // halfway.
    constexpr double a = 0.3;
    for (int row = 0; row < height; ++row) {
        const double phi = kTwoPi * (double(row) / (height - 1));
        const double r = 2.0 * a - a * std::cos(phi);
        const double z = -a * std::sin(phi);
        for (int m = 0; m < width; ++m)
            g[row][m] = {r * std::cos(Theta(m, width)), r * std::sin(Theta(m, width)), z};
    }
}

void MakePlane(TADbl3D& g, int width, int height)
{
    for (int row = 0; row < height; ++row) {
        const double tg = double(row) / (height - 1);
        for (int m = 0; m < width; ++m) {
            const double tm = double(m) / (width - 1);
            // The plane is upright at y = 0, with columns along x and rows along z across the
            // sculpt range.
            g[row][m] = {tm * kSculptSpan + kSculptMin, 0.0, tg * kSculptSpan + kSculptMin};
        }
    }
}

void MakeCylinder(TADbl3D& g, int width, int height)
{
    for (int row = 0; row < height; ++row) {
        const double z = double(row) / (height - 1) * 2.0 * kR - kR;
        for (int m = 0; m < width - 1; ++m)
            g[row][m] = {kR * std::cos(Theta(m, width)), kR * std::sin(Theta(m, width)), z};
        // The cylinder closes its own seam by repeating column 0.
        g[row][width - 1] = g[row][0];
    }
}

} // namespace

void MakePrimitive(const std::string& name, TStitchType& stitchType, TADbl3D& grid)
{
    int width = kPrimitiveDefaultFaces + 1;
    int height = kPrimitiveDefaultFaces + 1;
    const auto parts = SplitSizeName(name);
    if (parts.size() == 2) {
        width = FaceCount(parts[0]) + 1;
        height = FaceCount(parts[1]) + 1;
    }
    // Both sizes are at least 2 from here on, so no divisor below is zero.
    NewGrid(grid, width, height);
    if (stitchType == stAutoDetect)
        stitchType = stSphere;
    switch (stitchType) {
    case stSphere:
        MakeSphere(grid, width, height);
        break;
    case stTorus:
        MakeTorus(grid, width, height);
        break;
    case stPlane:
        MakePlane(grid, width, height);
        break;
    case stCylinder:
        MakeCylinder(grid, width, height);
        break;
    case stAutoDetect:
        break;
    }
}
