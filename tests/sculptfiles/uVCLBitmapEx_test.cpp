/*
 * Checks that TVCLBitmapEx loads and saves pictures in the format its file extension names (PNG,
 * JPEG, BMP, PSD, TGA), yielding an ARGB32 image with an AlphaDefined flag and author text. The
 * PictureFiles fixture supplies a temporary directory; MakePicture, Gradient and Sentinel build
 * pictures, PixelsOf reads them back, and ExpectSamePicture checks that a failed load left the
 * image and alpha flag alone. PNG files are built directly through libpng (TPngSpec, RunPngBuild,
 * MakePng) or inspected chunk by chunk (PngChunks, WithPngSize) to cover layouts the class itself
 * never writes. Read errors must surface as TScError naming the format and file.
 */
#include "sculptfiles/uVCLBitmapEx.h"

#include "BmpTestUtil.h"

#include "core/uFileUtil.h"
#include "core/uScError.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <climits>
#include <csetjmp>
#include <cstdint>
#include <string>
#include <vector>

#include <png.h>
#include <zlib.h>

namespace {

using TBytes = std::vector<std::uint8_t>;
using TPixels = std::vector<std::vector<QRgb>>; // [y][x]

class PictureFiles : public ::testing::Test {
protected:
    // Joins a file name onto the fixture's temporary directory, which is deleted with the fixture
    // after each test.
    std::string Path(const std::string& name) const
    {
        return Dir.filePath(QString::fromStdString(name)).toStdString();
    }
    QTemporaryDir Dir;
};

// pixels is [y][x] and must have at least one row; the first row's length sets the width and every
// row is read up to it.
TVCLBitmapEx MakePicture(const TPixels& pixels, bool alphaDefined)
{
    TVCLBitmapEx pic;
    // SetSize sets AlphaDefined to true, so the caller's flag is applied only after it.
    pic.SetSize(static_cast<int>(pixels[0].size()), static_cast<int>(pixels.size()));
    for (int y = 0; y < pic.Height(); ++y)
        for (int x = 0; x < pic.Width(); ++x)
            pic.Image.setPixel(x, y, pixels[y][x]);
    pic.AlphaDefined = alphaDefined;
    return pic;
}

// Copies pixel values into [y][x] rows so whole pictures compare with one EXPECT_EQ.
TPixels PixelsOf(const TVCLBitmapEx& pic)
{
    TPixels out(static_cast<std::size_t>(pic.Height()));
    for (int y = 0; y < pic.Height(); ++y)
        for (int x = 0; x < pic.Width(); ++x)
            out[y].push_back(pic.Image.pixel(x, y));
    return out;
}

// A smooth picture with every kind of alpha, which lossy codecs keep closely.
TVCLBitmapEx Gradient(int width, int height)
{
    // Red grows across, green falls down, blue grows along the diagonal, and alpha steps by 37 per
    // diagonal, so neighbouring pixels carry different translucency.
    TPixels pixels(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[y].push_back(
                qRgba(40 + 8 * x, 200 - 6 * y, 90 + 2 * (x + y), (37 * (x + y)) % 256));
    return MakePicture(pixels, true);
}

// A tiny 2 x 1 translucent picture; a load that should fail starts from it so any change to the
// image or alpha flag shows.
TVCLBitmapEx Sentinel()
{
    return MakePicture({{qRgba(1, 2, 3, 4), qRgba(5, 6, 7, 8)}}, true);
}

// Compares only the image and the alpha flag, not the author fields or JPEG quality.
void ExpectSamePicture(const TVCLBitmapEx& a, const TVCLBitmapEx& b)
{
    EXPECT_EQ(a.Image, b.Image);
    EXPECT_EQ(a.AlphaDefined, b.AlphaDefined);
}

// Reads four bytes at i as a big-endian 32-bit number, the byte order PNG uses for chunk lengths.
std::uint32_t Be32(const std::string& s, std::size_t i)
{
    return std::uint32_t{static_cast<std::uint8_t>(s[i])} << 24 |
        std::uint32_t{static_cast<std::uint8_t>(s[i + 1])} << 16 |
        std::uint32_t{static_cast<std::uint8_t>(s[i + 2])} << 8 |
        static_cast<std::uint8_t>(s[i + 3]);
}

struct TChunk {
    std::string Type;
    std::string Data;
};

// Skips the 8-byte PNG signature, then walks chunks of length, type, data and CRC, which take 12
// bytes plus the data; CRCs are ignored, the walk stops once fewer than 12 bytes remain, and
// substr shortens Data when a length runs past the end.
std::vector<TChunk> PngChunks(const std::string& png)
{
    std::vector<TChunk> chunks;
    for (std::size_t pos = 8; pos + 12 <= png.size();) {
        const std::uint32_t length = Be32(png, pos);
        chunks.push_back({png.substr(pos + 4, 4), png.substr(pos + 8, length)});
        pos += 12 + length;
    }
    return chunks;
}

// Rewrites width and height in the IHDR chunk, with a valid CRC.
std::string WithPngSize(std::string png, std::uint32_t width, std::uint32_t height)
{
    // Width sits at bytes 16 to 19 and height at 20 to 23, right after the signature and the IHDR
    // length and type, both big-endian.
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = static_cast<char>(width >> (24 - 8 * i) & 0xFF);
        png[20 + i] = static_cast<char>(height >> (24 - 8 * i) & 0xFF);
    }
    // The CRC covers the chunk type and the 13 data bytes, 17 bytes from offset 12, and is stored
    // at 29 to 32, so a reader accepts the header and only the sizes differ.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
    for (int i = 0; i < 4; ++i)
        png[29 + i] = static_cast<char>(crc >> (24 - 8 * i) & 0xFF);
    return png;
}

// ------------------------------------------------ PNG files made with libpng

struct TPngText {
    int Compression; // PNG_TEXT_COMPRESSION_NONE, _zTXt, PNG_ITXT_COMPRESSION_NONE
    std::string Key;
    std::string Text;
};

// The defaults give a 2 x 2, 8-bit RGB, non-interlaced image, so each row needs 6 bytes.
struct TPngSpec {
    png_uint_32 Width = 2;
    png_uint_32 Height = 2;
    int BitDepth = 8;
    int ColorType = PNG_COLOR_TYPE_RGB;
    int Interlace = PNG_INTERLACE_NONE;
    // Rows hold samples already packed at BitDepth, so a 1-bit gray row of two pixels is one byte.
    std::vector<TBytes> Rows; // packed as in the file
    std::vector<png_color> Palette;
    // tRNS entries for the first palette indices; indices past the list stay opaque.
    std::vector<png_byte> PaletteAlpha;
    // When set, pixels whose gray value equals GrayKeyValue become fully transparent.
    bool GrayKey = false;
    png_uint_16 GrayKeyValue = 0;
    std::vector<TPngText> TextsBefore; // in front of the image data
    std::vector<TPngText> TextsAfter;  // behind it
};

// Owns the output bytes and the pointer arrays libpng reads; MakePng fills it before the build
// starts.
struct TPngBuild {
    std::string Out;
    std::vector<png_bytep> Rows;
    std::vector<png_text> Before;
    std::vector<png_text> After;
};

// libpng write callback: appends each block to the std::string registered as the I/O pointer.
void AppendPng(png_structp png, png_bytep data, png_size_t count)
{
    static_cast<std::string*>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char*>(data), count);
}

// Writing to memory needs no flushing, but libpng takes a flush callback together with the write
// one.
void FlushPng(png_structp)
{
}

// Each png_text points into the strings of its TPngText, so the source vector must outlive the
// build and stay unchanged; the const_cast only fits libpng's non-const fields.
std::vector<png_text> ToPngTexts(const std::vector<TPngText>& texts)
{
    std::vector<png_text> out;
    for (const TPngText& t : texts) {
        png_text p{};
        p.compression = t.Compression;
        p.key = const_cast<char*>(t.Key.c_str());
        p.text = const_cast<char*>(t.Text.c_str());
        out.push_back(p);
    }
    return out;
}

// Holds no object with a destructor: libpng leaves it by longjmp.
bool RunPngBuild(const TPngSpec& layout, TPngBuild& b)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // A nonzero return means libpng hit an error and jumped back here; the structs are freed and
    // false is returned.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &b.Out, AppendPng, FlushPng);
    png_set_IHDR(png, info, layout.Width, layout.Height, layout.BitDepth, layout.ColorType,
        layout.Interlace, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // A palette is set only when the spec has one, as palette colour types require.
    if (!layout.Palette.empty())
        png_set_PLTE(png, info, layout.Palette.data(), static_cast<int>(layout.Palette.size()));
    if (!layout.PaletteAlpha.empty())
        png_set_tRNS(png, info, layout.PaletteAlpha.data(),
            static_cast<int>(layout.PaletteAlpha.size()), nullptr);
    if (layout.GrayKey) {
        png_color_16 key{};
        key.gray = layout.GrayKeyValue;
        // A null alpha array with a colour key writes a gray-key tRNS instead of palette alpha.
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    // Texts registered before png_write_info are written ahead of the image data.
    if (!b.Before.empty())
        png_set_text(png, info, b.Before.data(), static_cast<int>(b.Before.size()));
    png_write_info(png, info);
    png_write_image(png, b.Rows.data());
    // Texts registered after the rows go out with png_write_end, behind the image data.
    if (!b.After.empty())
        png_set_text(png, info, b.After.data(), static_cast<int>(b.After.size()));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Takes the spec by value so the row pointers in b point into this copy, which lives until the
// build ends; on a libpng failure a test failure is recorded and the partial bytes are still
// returned.
std::string MakePng(TPngSpec layout)
{
    TPngBuild b;
    for (TBytes& row : layout.Rows)
        b.Rows.push_back(row.data());
    b.Before = ToPngTexts(layout.TextsBefore);
    b.After = ToPngTexts(layout.TextsAfter);
    EXPECT_TRUE(RunPngBuild(layout, b));
    return b.Out;
}

// ------------------------------------------------ tests

TEST(TVCLBitmapEx, NewPictureIsEmptyWithAlphaAndQuality80)
{
    // A new picture starts empty, yet with AlphaDefined set and JPEG quality 80.
    const TVCLBitmapEx pic;
    EXPECT_TRUE(pic.Empty());
    EXPECT_TRUE(pic.AlphaDefined);
    EXPECT_EQ(pic.JpegQuality, 80);
    EXPECT_TRUE(pic.PngAuthor.empty());
    EXPECT_TRUE(pic.TgaAuthor.empty());
}

TEST(TVCLBitmapEx, SetSizeMakesArgbPictureOrEmpty)
{
    TVCLBitmapEx pic;
    // Cleared first so the check below shows SetSize turning it back on.
    pic.AlphaDefined = false;
    pic.SetSize(5, 3);
    EXPECT_EQ(pic.Width(), 5);
    EXPECT_EQ(pic.Height(), 3);
    EXPECT_EQ(pic.Image.format(), QImage::Format_ARGB32);
    EXPECT_TRUE(pic.AlphaDefined);
    // A zero width gives an empty picture, not a 0 x 3 one.
    pic.SetSize(0, 3);
    EXPECT_TRUE(pic.Empty());
}

TEST_F(PictureFiles, JpegLoadsOpaqueWithCloseColours)
{
    TVCLBitmapEx pic = Gradient(16, 16);
    // Quality 95 keeps the colour error within the tolerance of 10 used below.
    pic.JpegQuality = 95;
    pic.SaveToFile(Path("tex.jpg"));

    TVCLBitmapEx back;
    back.LoadFromFile(Path("tex.jpg"));
    ASSERT_EQ(back.Width(), 16);
    ASSERT_EQ(back.Height(), 16);
    EXPECT_EQ(back.Image.format(), QImage::Format_ARGB32);
    // JPEG has no alpha, so a loaded JPEG reports AlphaDefined false and every pixel opaque.
    EXPECT_FALSE(back.AlphaDefined);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const QRgb a = pic.Image.pixel(x, y);
            const QRgb b = back.Image.pixel(x, y);
            ASSERT_EQ(qAlpha(b), 255) << x << "," << y;
            EXPECT_NEAR(qRed(a), qRed(b), 10);
            EXPECT_NEAR(qGreen(a), qGreen(b), 10);
            EXPECT_NEAR(qBlue(a), qBlue(b), 10);
        }
    }
}

TEST_F(PictureFiles, JpegQualityControlsFileSize)
{
    TVCLBitmapEx pic = Gradient(64, 64);
    // Scattered white pixels, where (x*7 + y*13) % 5 is zero, add fine detail so the quality
    // setting visibly changes the size.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if ((x * 7 + y * 13) % 5 == 0)
                pic.Image.setPixel(x, y, qRgba(255, 255, 255, 255));
    std::string low;
    std::string high;
    pic.JpegQuality = 10;
    ASSERT_TRUE(pic.SaveToBytes("a.jpg", low));
    pic.JpegQuality = 95;
    ASSERT_TRUE(pic.SaveToBytes("a.jpg", high));
    // Quality 10 must give less than half the bytes of quality 95.
    EXPECT_LT(low.size(), high.size() / 2);
}

TEST_F(PictureFiles, GrayscaleJpegFillsAllThreeChannels)
{
    // A one-channel JPEG written at quality 100 through Qt, not through the class, exercises the
    // gray-to-RGB path on load.
    QImage gray(4, 2, QImage::Format_Grayscale8);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            gray.scanLine(y)[x] = static_cast<uchar>(60 * x + 10 * y);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(100);
    ASSERT_TRUE(writer.write(gray)) << writer.errorString().toStdString();

    TVCLBitmapEx pic;
    // The name only picks the format, here from the .jpeg extension.
    ASSERT_TRUE(pic.LoadFromBytes("g.jpeg", std::string_view(bytes.constData(), bytes.size())));
    ASSERT_EQ(pic.Width(), 4);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            const QRgb p = pic.Image.pixel(x, y);
            EXPECT_EQ(qRed(p), qGreen(p));
            EXPECT_EQ(qRed(p), qBlue(p));
            // 60x + 10y is the gray written, 0 to 190; JPEG rounding is allowed 3 levels.
            EXPECT_NEAR(qRed(p), 60 * x + 10 * y, 3);
            EXPECT_EQ(qAlpha(p), 255);
        }
    }
}

// 16 x 8 pixels, eight colour bars two pixels wide, stored as inverted CMYK with an
// Adobe marker as Photoshop writes it.
TEST_F(PictureFiles, AdobeCmykJpegBecomesRgb)
{
    TVCLBitmapEx pic;
    pic.LoadFromFile(ORIVEN_TEST_DATA "/picture_cmyk_adobe.jpg");
    ASSERT_EQ(pic.Width(), 16);
    ASSERT_EQ(pic.Height(), 8);
    EXPECT_FALSE(pic.AlphaDefined);
    const QRgb bars[8] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255),
        qRgb(0, 0, 0), qRgb(200, 100, 50), qRgb(255, 255, 0), qRgb(30, 60, 90)};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        // Each bar is two columns wide, so column 2i lies in bar i; row 4 keeps away from the top
        // and bottom edges.
        const QRgb p = pic.Image.pixel(2 * i, 4);
        EXPECT_NEAR(qRed(p), qRed(bars[i]), 8);
        EXPECT_NEAR(qGreen(p), qGreen(bars[i]), 8);
        EXPECT_NEAR(qBlue(p), qBlue(bars[i]), 8);
        EXPECT_EQ(qAlpha(p), 255);
    }
}

TEST_F(PictureFiles, FormatFollowsExtensionWhateverItsCase)
{
    TVCLBitmapEx pic = Gradient(3, 2);
    pic.PngAuthor = "me";
    // An upper-case extension must still select PNG; bytes 1 to 3 of a PNG are the letters PNG.
    pic.SaveToFile(Path("wood.PNG"));
    const std::string bytes = ReadWholeFile(Path("wood.PNG"));
    ASSERT_EQ(bytes.substr(1, 3), "PNG");

    TVCLBitmapEx back;
    back.LoadFromFile(Path("wood.PNG"));
    EXPECT_EQ(back.Image, pic.Image);
    EXPECT_EQ(back.PngAuthor, "me");

    // Each mixed-case name must produce its format's signature at the start of the output and load
    // back at 3 x 2.
    const struct {
        const char* Name;
        const char* Magic;
    } cases[] = {{"a.JpG", "\xFF\xD8"}, {"a.Jpeg", "\xFF\xD8"}, {"a.pSd", "8BPS"}, {"a.BMP", "BM"},
        {"a.pNg", "\x89PNG"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string out;
        ASSERT_TRUE(pic.SaveToBytes(c.Name, out));
        EXPECT_EQ(out.substr(0, std::string(c.Magic).size()), c.Magic);
        TVCLBitmapEx loaded;
        ASSERT_TRUE(loaded.LoadFromBytes(c.Name, out));
        EXPECT_EQ(loaded.Width(), 3);
        EXPECT_EQ(loaded.Height(), 2);
    }
}

TEST_F(PictureFiles, UnknownExtensionReadsAndWritesNothing)
{
    // A PNG in disguise: the name, not the content, picks the format.
    Gradient(3, 2).SaveToFile(Path("real.png"));
    QFile::copy(QString::fromStdString(Path("real.png")), QString::fromStdString(Path("wood.gif")));

    // A new picture stays empty when the extension is unknown.
    TVCLBitmapEx empty;
    empty.LoadFromFile(Path("wood.gif"));
    EXPECT_TRUE(empty.Empty());

    TVCLBitmapEx pic = Sentinel();
    pic.PngAuthor = "old";
    pic.TgaAuthor = "old";
    // An existing picture keeps its image and alpha flag, yet both author fields are cleared by
    // the attempt.
    pic.LoadFromFile(Path("wood.gif"));
    ExpectSamePicture(pic, Sentinel());
    EXPECT_TRUE(pic.PngAuthor.empty());
    EXPECT_TRUE(pic.TgaAuthor.empty());
    // A name with no extension is treated like an unknown one.
    pic.LoadFromFile(Path("no extension"));
    ExpectSamePicture(pic, Sentinel());

    // Saving under an unknown or missing extension writes no file, and SaveToBytes reports false.
    pic.SaveToFile(Path("out.gif"));
    pic.SaveToFile(Path("out"));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("out.gif"))));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("out"))));
    std::string bytes;
    EXPECT_FALSE(pic.SaveToBytes("x.gif", bytes));
}

TEST_F(PictureFiles, PngRoundTripKeepsAuthorAndAlpha)
{
    // Alpha values 0, 77, 255 and 1 check that alpha survives exactly, including fully and nearly
    // transparent pixels, with the colour under them unchanged.
    const TPixels pixels = {{qRgba(1, 2, 3, 0), qRgba(250, 128, 7, 77)},
        {qRgba(0, 0, 0, 255), qRgba(255, 255, 255, 1)}};
    for (const bool alpha : {true, false}) {
        SCOPED_TRACE(alpha ? "RGBA" : "RGB");
        TVCLBitmapEx pic = MakePicture(pixels, alpha);
        pic.PngAuthor = "ROSKA PROJECT";
        pic.SaveToFile(Path("p.png"));
        const std::string bytes = ReadWholeFile(Path("p.png"));
        const std::vector<TChunk> chunks = PngChunks(bytes);
        ASSERT_FALSE(chunks.empty());
        ASSERT_EQ(chunks[0].Type, "IHDR");
        // Inside IHDR data, byte 8 is the bit depth, 9 the colour type and 12 the interlace
        // method.
        EXPECT_EQ(chunks[0].Data[8], 8);             // bit depth
        EXPECT_EQ(chunks[0].Data[9], alpha ? 6 : 2); // RGBA : RGB
        EXPECT_EQ(chunks[0].Data[12], 0);            // not interlaced

        TVCLBitmapEx back;
        // A stale TGA author must be cleared by a PNG load.
        back.TgaAuthor = "stale";
        back.LoadFromFile(Path("p.png"));
        EXPECT_EQ(back.PngAuthor, "ROSKA PROJECT");
        EXPECT_TRUE(back.TgaAuthor.empty());
        EXPECT_EQ(back.AlphaDefined, alpha);
        // Without alpha the loaded pixels keep their colour but are forced opaque, hence the OR
        // with 0xFF000000.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                EXPECT_EQ(
                    back.Image.pixel(x, y), alpha ? pixels[y][x] : pixels[y][x] | 0xFF000000u);
    }
}

TEST_F(PictureFiles, PngAuthorIsWrittenAsLatin1)
{
    // A UTF-8 author is stored as Latin-1 bytes and read back as UTF-8; a character outside
    // Latin-1 becomes a question mark.
    const struct {
        std::string Written;
        std::string Stored; // Latin-1 bytes in the chunk
        std::string Read;
    } cases[] = {
        {"", "", ""},
        {"ROSKA PROJECT Ver.3.0", "ROSKA PROJECT Ver.3.0", "ROSKA PROJECT Ver.3.0"},
        {"Zo\xC3\xAB \xC3\x98", "Zo\xEB \xD8", "Zo\xC3\xAB \xC3\x98"},
        {"\xE7\x8C\xAB!", "?!", "?!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Written);
        TVCLBitmapEx pic = Gradient(2, 2);
        pic.PngAuthor = c.Written;
        std::string bytes;
        ASSERT_TRUE(pic.SaveToBytes("a.png", bytes));
        // Exactly one tEXt chunk is written, even for an empty author.
        int authors = 0;
        for (const TChunk& chunk : PngChunks(bytes)) {
            if (chunk.Type != "tEXt")
                continue;
            ++authors;
            // tEXt data is the keyword, a NUL separator, then the text; the 7-byte string keeps
            // that NUL.
            EXPECT_EQ(chunk.Data, std::string("Author", 7) + c.Stored);
        }
        EXPECT_EQ(authors, 1);
        TVCLBitmapEx back;
        ASSERT_TRUE(back.LoadFromBytes("a.png", bytes));
        EXPECT_EQ(back.PngAuthor, c.Read);
    }
}

TEST_F(PictureFiles, WrittenPngHasNoColourCorrectionChunks)
{
    for (const bool alpha : {true, false}) {
        TVCLBitmapEx pic = Gradient(5, 4);
        pic.AlphaDefined = alpha;
        std::string bytes;
        ASSERT_TRUE(pic.SaveToBytes("a.png", bytes));
        std::vector<std::string> types;
        for (const TChunk& chunk : PngChunks(bytes))
            types.push_back(chunk.Type);
        // IHDR, the author tEXt, at least one IDAT and IEND make four chunks at the least.
        ASSERT_GE(types.size(), 4u);
        EXPECT_EQ(types.front(), "IHDR");
        EXPECT_EQ(types.back(), "IEND");
        // Without these chunks a reader has no gamma or colour profile to apply to the stored
        // values.
        for (const std::string& t : types) {
            EXPECT_NE(t, "gAMA");
            EXPECT_NE(t, "sRGB");
            EXPECT_NE(t, "cHRM");
            EXPECT_NE(t, "iCCP");
        }
    }
}

TEST_F(PictureFiles, PngAuthorIsTheLastAuthorTextChunk)
{
    const std::string utf8 = "th\xC3\xAFrd";
    struct TCase {
        const char* Name;
        std::vector<TPngText> Before;
        std::vector<TPngText> After;
        std::string Author;
    };
    // Only uncompressed tEXt chunks with the exact keyword Author count, and the last one in the
    // file wins, even behind the image data; zTXt and iTXt entries and a lower-case keyword are
    // ignored, and Latin-1 text loads as UTF-8.
    const TCase cases[] = {
        {"two tEXt",
            {{PNG_TEXT_COMPRESSION_NONE, "Author", "first"},
                {PNG_TEXT_COMPRESSION_NONE, "Title", "t"},
                {PNG_TEXT_COMPRESSION_NONE, "Author", "second"}},
            {}, "second"},
        {"tEXt then zTXt",
            {{PNG_TEXT_COMPRESSION_NONE, "Author", "first"},
                {PNG_TEXT_COMPRESSION_zTXt, "Author", "zipped"}},
            {}, "first"},
        {"tEXt then iTXt",
            {{PNG_TEXT_COMPRESSION_NONE, "Author", "first"},
                {PNG_ITXT_COMPRESSION_NONE, "Author", utf8}},
            {{PNG_ITXT_COMPRESSION_zTXt, "Author", "zipped international"}}, "first"},
        {"iTXt and zTXt only", {{PNG_ITXT_COMPRESSION_NONE, "Author", utf8}},
            {{PNG_TEXT_COMPRESSION_zTXt, "Author", "zipped"}}, ""},
        {"behind the image data wins", {{PNG_TEXT_COMPRESSION_NONE, "Author", "first"}},
            {{PNG_TEXT_COMPRESSION_NONE, "Comment", "c"},
                {PNG_TEXT_COMPRESSION_NONE, "Author", "third"}},
            "third"},
        {"Latin-1 tEXt", {{PNG_TEXT_COMPRESSION_NONE, "Author", "Zo\xEB"}}, {}, "Zo\xC3\xAB"},
        {"other keywords only",
            {{PNG_TEXT_COMPRESSION_NONE, "author", "lower case"},
                {PNG_TEXT_COMPRESSION_NONE, "Title", "t"}},
            {}, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPngSpec layout;
        // Two rows of three RGB bytes for the default 2 x 2 spec; pixel (1,1) is the last three
        // bytes of the second row.
        layout.Rows = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
        layout.TextsBefore = c.Before;
        layout.TextsAfter = c.After;
        TVCLBitmapEx pic;
        // Starts stale so a file without a counting chunk must clear the author.
        pic.PngAuthor = "stale";
        ASSERT_TRUE(pic.LoadFromBytes("a.png", MakePng(layout)));
        EXPECT_EQ(pic.PngAuthor, c.Author);
        EXPECT_EQ(pic.Image.pixel(1, 1), qRgba(10, 11, 12, 255));
    }
}

TEST_F(PictureFiles, PngOfEveryKindBecomesArgb)
{
    const QRgb red = qRgba(255, 0, 0, 255);
    const QRgb green = qRgba(0, 255, 0, 255);
    const QRgb blue = qRgba(0, 0, 255, 255);
    const auto gray = [](int g, int a = 255) { return qRgba(g, g, g, a); };
    struct TCase {
        const char* Name;
        TPngSpec Layout;
        bool AlphaDefined;
        TPixels Pixels;
    };
    std::vector<TCase> cases;
    // One spec is reused with a field changed per case; s = TPngSpec() resets it between colour
    // types.
    TPngSpec s;
    s.ColorType = PNG_COLOR_TYPE_GRAY;
    s.BitDepth = 1;
    // At 1 bit the high bit is the first pixel: 0x80 is white then black, 0x40 black then white.
    s.Rows = {{0x80}, {0x40}};
    cases.push_back({"gray 1 bit", s, false, {{gray(255), gray(0)}, {gray(0), gray(255)}}});
    s.BitDepth = 4;
    // At 4 bits 0xF0 gives 15 then 0 and 0x08 gives 0 then 8; gray scales by 17, so 8 becomes 136.
    s.Rows = {{0xF0}, {0x08}};
    cases.push_back({"gray 4 bits", s, false, {{gray(255), gray(0)}, {gray(0), gray(136)}}});
    s.BitDepth = 8;
    s.Rows = {{10, 200}, {0, 255}};
    cases.push_back({"gray", s, false, {{gray(10), gray(200)}, {gray(0), gray(255)}}});
    // Key 10 makes the pixel of value 10 transparent and turns AlphaDefined on, while the others
    // stay opaque.
    s.GrayKey = true;
    s.GrayKeyValue = 10;
    cases.push_back({"gray with tRNS", s, true, {{gray(10, 0), gray(200)}, {gray(0), gray(255)}}});
    s = TPngSpec();
    s.ColorType = PNG_COLOR_TYPE_GRAY_ALPHA;
    s.Rows = {{10, 20, 30, 40}, {50, 60, 70, 80}};
    cases.push_back(
        {"gray alpha", s, true, {{gray(10, 20), gray(30, 40)}, {gray(50, 60), gray(70, 80)}}});
    s = TPngSpec();
    s.ColorType = PNG_COLOR_TYPE_PALETTE;
    s.Palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    s.Rows = {{0, 1}, {2, 0}};
    cases.push_back({"palette", s, false, {{red, green}, {blue, red}}});
    // One tRNS entry covers index 0 only, so red gets alpha 128 while green and blue stay opaque.
    s.PaletteAlpha = {128};
    cases.push_back({"palette with tRNS", s, true,
        {{qRgba(255, 0, 0, 128), green}, {blue, qRgba(255, 0, 0, 128)}}});
    s = TPngSpec();
    s.BitDepth = 16;
    // 16-bit samples are big-endian pairs and load as their high byte: 0x8080 gives 128 and 0x0101
    // gives 1.
    s.Rows = {{0xFF, 0xFF, 0, 0, 0x80, 0x80, 0, 0, 0xFF, 0xFF, 1, 1},
        {0x20, 0x20, 0x40, 0x40, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
    cases.push_back({"rgb 16 bits", s, false,
        {{qRgba(255, 0, 128, 255), qRgba(0, 255, 1, 255)},
            {qRgba(32, 64, 0, 255), qRgba(255, 255, 255, 255)}}});
    s = TPngSpec();
    s.ColorType = PNG_COLOR_TYPE_RGB_ALPHA;
    s.Rows = {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 16}};
    cases.push_back({"rgba", s, true,
        {{qRgba(1, 2, 3, 4), qRgba(5, 6, 7, 8)}, {qRgba(9, 10, 11, 12), qRgba(13, 14, 15, 16)}}});
    s = TPngSpec();
    s.Width = 3;
    s.Height = 3;
    // Adam7 stores pixels in passes; the spec's rows stay in plain order because png_write_image
    // interlaces them itself.
    s.Interlace = PNG_INTERLACE_ADAM7;
    TPixels interlaced(3);
    for (int y = 0; y < 3; ++y) {
        s.Rows.emplace_back();
        for (int x = 0; x < 3; ++x) {
            // Each pixel is 50x, 60y, 7, so a misplaced row or column shows.
            s.Rows.back().insert(s.Rows.back().end(),
                {static_cast<std::uint8_t>(50 * x), static_cast<std::uint8_t>(60 * y), 7});
            interlaced[y].push_back(qRgba(50 * x, 60 * y, 7, 255));
        }
    }
    cases.push_back({"interlaced rgb", s, false, interlaced});

    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TVCLBitmapEx pic;
        ASSERT_TRUE(pic.LoadFromBytes("a.png", MakePng(c.Layout)));
        EXPECT_EQ(pic.Image.format(), QImage::Format_ARGB32);
        EXPECT_EQ(pic.AlphaDefined, c.AlphaDefined);
        EXPECT_EQ(PixelsOf(pic), c.Pixels);
    }
}

TEST_F(PictureFiles, PngWithHostileSizeIsRefused)
{
    // A valid 2 x 2 PNG whose header is rewritten with each large size and a matching CRC.
    std::string small;
    ASSERT_TRUE(Gradient(2, 2).SaveToBytes("a.png", small));
    for (const auto& size : {std::pair<std::uint32_t, std::uint32_t>{30000, 30000}, {60000, 2},
             {20000, 3000}, {4000, 4000}}) {
        SCOPED_TRACE(std::to_string(size.first) + " x " + std::to_string(size.second));
        TVCLBitmapEx pic = Sentinel();
        EXPECT_THROW(
            pic.LoadFromBytes("a.png", WithPngSize(small, size.first, size.second)), TScError);
        // The refusal must come before the picture is touched.
        ExpectSamePicture(pic, Sentinel());
    }
    // A text chunk claiming 1.6 GB right behind the header.
    std::string lying = small;
    // Inserted at 33, right after the 8-byte signature and the 25-byte IHDR chunk, so the reader
    // meets the oversized length before any image data.
    lying.insert(33, std::string("\x63\0\0\x0AtEXtAuthor\0abc\0\0\0\0", 22));
    TVCLBitmapEx pic = Sentinel();
    try {
        pic.LoadFromBytes("a.png", lying);
        ADD_FAILURE() << "read";
    } catch (const TScError& e) {
        EXPECT_NE(std::string(e.what()).find("truncated"), std::string::npos) << e.what();
    }
    ExpectSamePicture(pic, Sentinel());
}

TEST_F(PictureFiles, BmpRoundTripWithAndWithoutAlpha)
{
    // Alpha values include 0 and 1, so a 32-bit BMP must keep alpha exactly.
    const TPixels pixels = {{qRgba(1, 2, 3, 0), qRgba(250, 128, 7, 77), qRgba(9, 8, 7, 255)},
        {qRgba(0, 0, 0, 255), qRgba(255, 255, 255, 1), qRgba(4, 5, 6, 200)}};
    for (const bool alpha : {true, false}) {
        SCOPED_TRACE(alpha ? "32 bits" : "24 bits");
        MakePicture(pixels, alpha).SaveToFile(Path("b.bmp"));
        const std::string bytes = ReadWholeFile(Path("b.bmp"));
        ASSERT_GT(bytes.size(), 30u);
        EXPECT_EQ(bytes.substr(0, 2), "BM");
        // Byte 28 is the BMP bit count: 32 with alpha, 24 without.
        EXPECT_EQ(static_cast<std::uint8_t>(bytes[28]), alpha ? 32 : 24);

        TVCLBitmapEx back;
        back.LoadFromFile(Path("b.bmp"));
        EXPECT_EQ(back.AlphaDefined, alpha);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(
                    back.Image.pixel(x, y), alpha ? pixels[y][x] : pixels[y][x] | 0xFF000000u);
    }
}

TEST_F(PictureFiles, BmpRowsStoredTopDownReadLikeBottomUp)
{
    // Three columns leave rows of 24-bit pixels padded.
    const TPixels pixels = {{qRgba(1, 2, 3, 0), qRgba(250, 128, 7, 77), qRgba(9, 8, 7, 255)},
        {qRgba(0, 0, 0, 255), qRgba(255, 255, 255, 1), qRgba(4, 5, 6, 200)},
        {qRgba(90, 80, 70, 255), qRgba(11, 22, 33, 44), qRgba(200, 100, 50, 150)}};
    for (const bool alpha : {false, true}) {
        SCOPED_TRACE(alpha ? "32 bits" : "24 bits");
        // Expected pixels are forced opaque when alpha is off, as a 24-bit file loads.
        TPixels expected = pixels;
        for (auto& row : expected)
            for (QRgb& p : row)
                p = alpha ? p : p | 0xFF000000u;
        std::string bottomUp;
        ASSERT_TRUE(MakePicture(pixels, alpha).SaveToBytes("b.bmp", bottomUp));
        for (const bool topDown : {false, true}) {
            SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
            TVCLBitmapEx pic;
            // TopDownBmp rewrites the saved bottom-up file in top-down row order; both must load
            // to the same pixels.
            pic.LoadFromBytes("b.bmp", topDown ? TopDownBmp(bottomUp) : bottomUp);
            EXPECT_EQ(PixelsOf(pic), expected);
            EXPECT_EQ(pic.AlphaDefined, alpha);
        }
    }
}

TEST_F(PictureFiles, DamagedTopDownBmpIsRefused)
{
    std::string bottomUp;
    ASSERT_TRUE(Gradient(3, 3).SaveToBytes("b.bmp", bottomUp));
    const std::string topDown = TopDownBmp(bottomUp);
    // Offset 22 is the BMP height field; a negative height marks top-down rows, so -4 claims four
    // rows where the data has three.
    const auto withHeight = [&topDown](std::int32_t height) {
        std::string bytes = topDown;
        SetBmpField(bytes, 22, static_cast<std::uint32_t>(height));
        return bytes;
    };
    // Gradient keeps alpha, so rows hold 3 x 4 = 12 bytes and cutting 12 removes one row; -30001
    // is refused by size with 3 x 30001 in the message, and INT_MIN, whose negation does not fit
    // an int, must be reported as damaged.
    const struct {
        const char* Name;
        std::string Bytes;
        const char* Reason;
    } cases[] = {
        {"a row short", topDown.substr(0, topDown.size() - 12), "truncated"},
        {"a byte short", topDown.substr(0, topDown.size() - 1), "truncated"},
        {"taller than its data", withHeight(-4), "truncated"},
        {"taller than any picture", withHeight(-30001), "3 x 30001"},
        {"the height that has no positive", withHeight(INT_MIN), "damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TVCLBitmapEx pic = Sentinel();
        try {
            pic.LoadFromBytes("d.bmp", c.Bytes);
            ADD_FAILURE() << "read";
        } catch (const TScError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Reason), std::string::npos) << e.what();
        }
        ExpectSamePicture(pic, Sentinel());
    }
}

TEST_F(PictureFiles, TgaKeepsAuthorAndAlphaFlag)
{
    for (const bool alpha : {true, false}) {
        SCOPED_TRACE(alpha);
        TVCLBitmapEx pic = Gradient(3, 2);
        pic.AlphaDefined = alpha;
        pic.TgaAuthor = "ROSKA PROJECT Ver.3.0";
        pic.SaveToFile(Path("t.tga"));
        TVCLBitmapEx back;
        back.PngAuthor = "stale";
        back.LoadFromFile(Path("t.tga"));
        // TGA keeps its own author field, and the load clears a stale PNG author.
        EXPECT_EQ(back.TgaAuthor, "ROSKA PROJECT Ver.3.0");
        EXPECT_TRUE(back.PngAuthor.empty());
        // The alpha flag survives a TGA round trip; without it the pixel loads opaque.
        EXPECT_EQ(back.AlphaDefined, alpha);
        EXPECT_EQ(back.Image.pixel(2, 1),
            alpha ? pic.Image.pixel(2, 1) : pic.Image.pixel(2, 1) | 0xFF000000u);
    }
}

TEST_F(PictureFiles, PsdRoundTripAndRefusedPsd)
{
    TVCLBitmapEx pic = Gradient(4, 3);
    pic.SaveToFile(Path("p.psd"));
    TVCLBitmapEx back;
    back.LoadFromFile(Path("p.psd"));
    // The PSD written here carries no alpha, so the loaded picture reports none and its pixels are
    // opaque.
    EXPECT_FALSE(back.AlphaDefined);
    EXPECT_EQ(back.Image.pixel(3, 2), pic.Image.pixel(3, 2) | 0xFF000000u);

    // Indexed colour: mode 2 with a 768-byte colour table.
    std::string indexed("8BPS\0\1\0\0\0\0\0\0\0\1\0\0\0\1\0\0\0\1\0\x08\0\x02\0\0\x03\0", 30);
    indexed += std::string(768, '\0') + std::string(10, '\0') + "\x05";
    TVCLBitmapEx kept = Sentinel();
    try {
        // An unsupported colour mode must be refused with the PSD prefix and file name, leaving
        // the picture as it was.
        kept.LoadFromBytes("i.psd", indexed);
        ADD_FAILURE() << "an indexed-colour file was read";
    } catch (const TScError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Cannot read PSD file \"i.psd\": ", 0), 0u)
            << e.what();
    }
    ExpectSamePicture(kept, Sentinel());
}

TEST_F(PictureFiles, ReadErrorsNameTheFileAndKeepThePicture)
{
    // Each format gets bytes it cannot read, including an empty PNG, and every message must begin
    // with the format, the quoted file name and a colon.
    const struct {
        const char* Name;
        const char* Prefix;
        std::string Bytes;
    } cases[] = {
        {"x.png", "Cannot read PNG file", "not a png at all"},
        {"x.jpg", "Cannot read JPEG file", "\xFF\xD8\xFF garbage"},
        {"x.bmp", "Cannot read BMP file", "BM" + std::string(60, '\xFF')},
        {"x.psd", "Cannot read PSD file", "8BPX"},
        {"x.tga", "Cannot read TGA file", std::string(10, '\0')},
        {"x.png", "Cannot read PNG file", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TVCLBitmapEx pic = Sentinel();
        pic.PngAuthor = "a";
        try {
            pic.LoadFromBytes(c.Name, c.Bytes);
            ADD_FAILURE() << "no error";
        } catch (const TScError& e) {
            EXPECT_EQ(
                std::string(e.what()).rfind(std::string(c.Prefix) + " \"" + c.Name + "\": ", 0), 0u)
                << e.what();
        }
        ExpectSamePicture(pic, Sentinel());
    }
    TVCLBitmapEx pic = Sentinel();
    // A missing file raises TScError as well, rather than leaving an empty picture.
    EXPECT_THROW(pic.LoadFromFile(Path("missing.png")), TScError);
    ExpectSamePicture(pic, Sentinel());
}

TEST_F(PictureFiles, SavingAnEmptyPictureRaises)
{
    // An empty picture cannot be saved in any format, and the attempt must leave no file behind.
    TVCLBitmapEx pic;
    for (const char* name : {"e.png", "e.jpg", "e.bmp", "e.psd", "e.tga"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(pic.SaveToFile(Path(name)), TScError);
        EXPECT_FALSE(QFile::exists(QString::fromStdString(Path(name))));
    }
}

// A file cut anywhere raises TScError and leaves the picture untouched.
TEST_F(PictureFiles, TruncatedFilesRaiseOrReadNeverCrash)
{
    struct TCase {
        std::string Name;
        std::string Bytes;
    };
    std::vector<TCase> cases;
    // Every format but TGA is saved with and without alpha; a progressive JPEG and an interlaced
    // PNG with a zTXt chunk behind the image data are added, since their data is laid out unlike
    // what the class writes.
    const TVCLBitmapEx source = Gradient(5, 4);
    for (const char* name : {"t.png", "t.jpg", "t.psd", "t.bmp"}) {
        for (const bool alpha : {true, false}) {
            TVCLBitmapEx pic = source;
            pic.AlphaDefined = alpha;
            std::string bytes;
            ASSERT_TRUE(pic.SaveToBytes(name, bytes));
            cases.push_back({name, bytes});
        }
    }
    QByteArray progressive;
    QBuffer buffer(&progressive);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    ASSERT_TRUE(writer.write(source.Image));
    cases.push_back({"p.jpg", progressive.toStdString()});
    TPngSpec interlaced;
    interlaced.Width = 5;
    interlaced.Height = 4;
    interlaced.Interlace = PNG_INTERLACE_ADAM7;
    // 5 pixels x 3 bytes = 15 bytes per row, all set to 77.
    interlaced.Rows.assign(4, TBytes(15, 77));
    interlaced.TextsAfter = {{PNG_TEXT_COMPRESSION_zTXt, "Author", "z"}};
    cases.push_back({"i.png", MakePng(interlaced)});

    for (const TCase& c : cases) {
        // Every prefix length from 0 to the full size is tried, so each case costs its byte count
        // plus one loads.
        for (std::size_t n = 0; n <= c.Bytes.size(); ++n) {
            SCOPED_TRACE(
                c.Name + " cut at " + std::to_string(n) + " of " + std::to_string(c.Bytes.size()));
            TVCLBitmapEx pic = Sentinel();
            const std::string_view bytes = std::string_view(c.Bytes).substr(0, n);
            // Only the complete file must load, at 5 x 4.
            if (n == c.Bytes.size()) {
                ASSERT_TRUE(pic.LoadFromBytes(c.Name, bytes));
                EXPECT_EQ(pic.Width(), 5);
                EXPECT_EQ(pic.Height(), 4);
                continue;
            }
            // Any shorter prefix must throw and leave the Sentinel picture unchanged.
            ASSERT_THROW(pic.LoadFromBytes(c.Name, bytes), TScError);
            ExpectSamePicture(pic, Sentinel());
        }
    }
}

TEST(TVCLBitmapEx, MirrorAndFlipReverseRowsAndColumns)
{
    // Red holds x, green y and alpha 100 + x + 10y, so each pixel shows where it came from.
    TPixels pixels(3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            pixels[y].push_back(qRgba(x, y, 7, 100 + x + 10 * y));
    TVCLBitmapEx pic = MakePicture(pixels, true);
    pic.MirrorImage();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(pic.Image.pixel(x, y), pixels[y][3 - x]);
    // Mirroring twice must restore the original.
    pic.MirrorImage();
    EXPECT_EQ(PixelsOf(pic), pixels);

    // Flipping starts from the restored picture and reverses the rows.
    pic.FlipImage();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(pic.Image.pixel(x, y), pixels[2 - y][x]);

    // Mirror and flip on an empty picture must leave it empty without failing.
    TVCLBitmapEx empty;
    empty.MirrorImage();
    empty.FlipImage();
    EXPECT_TRUE(empty.Empty());
}

TEST(TVCLBitmapEx, ResizeImageToOwnSizeOrOfEmptyPictureDoesNothing)
{
    TVCLBitmapEx pic = Gradient(6, 5);
    // before shares pixel data with pic.Image; had ResizeImage written or replaced the image, Qt
    // would detach and the bits pointers would differ even with equal pixels.
    const QImage before = pic.Image;
    pic.ResizeImage(6, 5, TResampleFilter::Lanczos3);
    EXPECT_EQ(pic.Image, before);
    EXPECT_EQ(pic.Image.constBits(), before.constBits()) << "the pixels were rewritten";

    TVCLBitmapEx empty;
    // Resizing an empty picture leaves it empty rather than creating one.
    empty.ResizeImage(4, 4, TResampleFilter::Lanczos3);
    EXPECT_TRUE(empty.Empty());
}

TEST(TVCLBitmapEx, ResizeImageChangesSize)
{
    TVCLBitmapEx pic = Gradient(6, 5);
    // Shrinking one side while growing the other keeps the ARGB32 format.
    pic.ResizeImage(3, 9, TResampleFilter::Lanczos3);
    EXPECT_EQ(pic.Width(), 3);
    EXPECT_EQ(pic.Height(), 9);
    EXPECT_EQ(pic.Image.format(), QImage::Format_ARGB32);
    // A zero width empties the picture.
    pic.ResizeImage(0, 9, TResampleFilter::Lanczos3);
    EXPECT_TRUE(pic.Empty());
}

} // namespace
