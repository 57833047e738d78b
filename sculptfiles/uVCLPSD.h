// Photoshop (PSD) reading and writing of the flattened composite image: bitmap,
// grayscale and RGB files of 1 or 8 bits per channel; layers are never read.
#pragma once

#include <QImage>

#include <string>
#include <string_view>

// Decodes the composite image of a PSD file held in memory into out (Format_ARGB32).
// alphaDefined tells whether the file carried an alpha channel.
// Returns false, leaving out and alphaDefined untouched, for a file it does not take:
// not "8BPS" version 1, a depth other than 1 (bitmap) or 8 (grayscale, RGB), another
// colour mode, or a colour table; reason (when given) then says why.
// Raises TScError (out untouched) for an accepted file whose data is truncated or corrupt.
bool DecodePsd(
    std::string_view bytes, QImage& out, bool& alphaDefined, std::string* reason = nullptr);

// Encodes image (any format, converted to ARGB32) as an 8-bit RGB PSD with raw
// composite data; alpha is not written.
std::string EncodePsd(const QImage& image);
