// Sculpt files by extension, and the sculpt map proper: an RGB image in which every
// sampled pixel holds one grid point (red, green, blue = X, Y, Z).
#pragma once

#include "core/uDbl3D.h"
#include "core/uScPrim.h"
#include "core/uScResult.h"

#include <cstdint>
#include <string>

// True for the names LoadSculptFile reads as files (.tga .bmp .png .obj .xml); any
// other name is a generated shape's.
bool IsSculptFileName(const std::string& fileName);
// Reads a sculpt file chosen by its extension (.tga .bmp .png images, .obj, .xml);
// any other name makes the generated shape it names. The grid is then fitted into
// the sculpt range. stitchType may change (stAutoDetect is resolved). A file that
// cannot be read still leaves its fallback in grid (the "32x32" primitive, or what
// an object XML file held before its error); the result says so and why. Raises
// TScError when an OBJ file cannot be opened.
TScReadResult LoadSculptFile(const std::string& fileName, TStitchType& stitchType, TADbl3D& grid);
// Writes grid by the extension: images through SaveSculptImage, ".obj" writes
// nothing, anything else the object XML file with the extension replaced by ".xml"
// (under exactly that name: renaming is the caller's business for object files).
// tgaSize and overwrite are the image's, as SaveSculptImage takes them. Returns
// the name written, "" when nothing was written. Raises TScError when the object
// XML file cannot be written.
std::string SaveSculptFile(const std::string& fileName, TStitchType stitchType, const TADbl3D& grid,
    int tgaSize, bool overwrite);

// Reads a sculpt map image; any failure (unreadable file, unsupported aspect ratio
// or pixel scale) gives the "32x32" primitive without a message, and the result
// says why.
TScReadResult LoadSculptImage(const std::string& fileName, TStitchType& stitchType, TADbl3D& grid);
// True for the grid sizes (points across, points down) a sculpt map image holds:
// 1024 faces in one of the seven aspect ratios. Any other grid written as an image
// would read back as the fallback shape.
bool IsSculptMapSize(int width, int height);
// The "Tga Size" a sculpt map is written with unless the user chose 128: the
// pixels of 32 faces, 2 pixels per face.
inline constexpr int kDefaultTgaSize = 64;
// Writes the grid as a sculpt map of tgaSize / 32 pixels per face ("Tga Size": 64
// or 128; other sizes take the largest scale a reader accepts below them) under
// exactly fileName: PNG for a ".png" name, a 24-bit TGA otherwise. Raises
// TScError with the reason when the grid is empty or the file cannot be written.
void WriteSculptImage(const std::string& fileName, const TADbl3D& grid, int tgaSize);
// Writes the grid as WriteSculptImage does: PNG for a ".png" name, a 24-bit TGA
// otherwise (".bmp" too), under AutoRename's name with overwrite ("File
// OverWrite"). Returns that name; "" when the grid is empty or writing failed (the
// failure is added to the save warnings).
std::string SaveSculptImage(
    const std::string& fileName, const TADbl3D& grid, int tgaSize, bool overwrite);

// requested unless it is stAutoDetect; otherwise the type the grid's seams show.
TStitchType DetectStitchType(const TADbl3D& grid, int width, int height, TStitchType requested);

// Channel byte of a coordinate: Round(v * 128 + 127), halves to even, within 0 ... 255.
std::uint8_t CoordToByte(double v);
inline double ByteToCoord(int b)
{
    return (b - 127) / 128.0;
}
// The unrounded channel level v * 128 + 127 (what the XYZ spin edits show).
inline double CoordToLevel(double v)
{
    return v * 128.0 + 127.0;
}
// The packed colour of a point: red (X) in the low byte, then green (Y), blue (Z).
std::uint32_t CoordToColor(const TDbl3D& p);
