// The picture class: a 32-bit picture (B, G, R, A bytes per pixel, rows top-down)
// that loads and saves image files by extension and resizes, mirrors and flips.
#pragma once

#include "sculptfiles/uVCLProc.h"

#include <QImage>

#include <cstdint>
#include <string>
#include <string_view>

class TVCLBitmapEx {
public:
    TVCLBitmapEx() = default;

    int Width() const { return Image.width(); }
    int Height() const { return Image.height(); }
    bool Empty() const { return Image.isNull() || Image.width() == 0 || Image.height() == 0; }
    // Makes the picture width x height (contents undefined, alpha defined).
    void SetSize(int width, int height);
    std::uint8_t* ScanLine(int y) { return Image.scanLine(y); }
    const std::uint8_t* ScanLine(int y) const { return Image.constScanLine(y); }

    // Reads by extension (.jpg .jpeg .png .psd .bmp .tga, any case); other
    // extensions read nothing and leave the picture as it was. Raises TScError
    // with a clear message when a file of a known kind cannot be read.
    void LoadFromFile(const std::string& fileName);
    // Writes by extension through a temporary file; raises TScError on failure.
    void SaveToFile(const std::string& fileName);
    // The decoding step of LoadFromFile on bytes already in memory: fileName picks
    // the format and names the file in messages. Returns false, touching nothing but
    // the author texts, when the extension names no format.
    bool LoadFromBytes(const std::string& fileName, std::string_view bytes);
    // The encoding step of SaveToFile: the file's bytes, or false when the extension
    // names no format.
    bool SaveToBytes(const std::string& fileName, std::string& bytes);
    void ResizeImage(int newWidth, int newHeight, TResampleFilter filter);
    void MirrorImage();
    void FlipImage();

    QImage Image; // always Format_ARGB32 when not null
    bool AlphaDefined = true;
    std::int32_t JpegQuality = 80;
    std::string TgaAuthor;
    std::string PngAuthor;
};
