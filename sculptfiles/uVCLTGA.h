// Truevision TGA reading and writing (24/32-bit true colour, raw and run-length),
// with the author name of the TGA 2.0 extension area.
#pragma once

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The 18-byte header test: image type 2 or 10, 24 or 32 bits per pixel, colour
// map type 0 or 1, non-zero width and height. `data` starts at the header.
bool IsTga(const std::uint8_t* data, std::size_t size);

// Decodes a TGA file held in memory into a QImage of Format_ARGB32 (B, G, R, A
// bytes). alphaUsed tells whether the file had an alpha channel (24-bit files
// get alpha 255). Returns the author name of the extension area ("" when none).
// Raises TScError("It is not TGA File.") when the header test fails.
std::string DecodeTga(std::string_view bytes, QImage& bitmap, bool& alphaUsed);
// Encodes bitmap (any format; converted to ARGB32) as an uncompressed TGA, 32-bit
// when hasAlpha, else 24-bit, with authorName in the extension area.
std::string EncodeTga(const QImage& bitmap, const std::string& authorName, bool hasAlpha);

// File forms of the two above. ReadTga raises TScError for unreadable files;
// WriteTga writes through a temporary file and raises TScError when writing fails.
std::string ReadTga(const std::string& fileName, QImage& bitmap, bool& alphaUsed);
void WriteTga(const std::string& fileName, const QImage& bitmap, const std::string& authorName,
    bool hasAlpha);
