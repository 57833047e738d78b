/*
 * Tests a TGA reader and writer by building files byte by byte and checking both directions. Small
 * helpers assemble the 18-byte header, an optional TGA 2.0 extension area and footer, and BGR or
 * BGRA pixel bytes, while Expected gives the QRgb the decoder should return for each stored pixel.
 * Writing tests compare EncodeTga output at exact offsets, and round-trip tests feed EncodeTga or
 * WriteTga output back through DecodeTga or ReadTga. Reading tests cover row orders, run-length
 * packets, skipped ID and colour-map bytes, and where the author string comes from. Failure tests
 * expect a TScError whose message names the cause, and DecodeError also expects a null image and
 * alphaUsed false.
 */
#include "sculptfiles/uVCLTGA.h"

#include "core/uScError.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Author written by most encode tests and expected back from decoding; at 21 characters it fits
// the 40-character limit tested below.
const std::string kAuthor = "ROSKA PROJECT Ver.3.0";
// Exact TScError messages the decoder raises for a rejected header and for data that ends before
// the last pixel.
const std::string kNotTga = "It is not TGA File.";
const std::string kTruncated = "TGA file is truncated.";

// --- Small TGA files assembled byte by byte -------------------------------------

void Append16(std::string& s, unsigned v)
{
    // Little-endian, low byte first: 0x1234 appends 0x34 and then 0x12, matching TGA byte order.
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}

void Append32(std::string& s, unsigned v)
{
    // Low half first, so the 32-bit value is little-endian as well.
    Append16(s, v & 0xFFFF);
    Append16(s, v >> 16);
}

// Field values for Header; the defaults describe a 1 x 1 uncompressed 24-bit true-colour picture
// stored top row first (descriptor bit 0x20).
struct THeaderFields {
    int idLength = 0;
    int colourMapType = 0;
    int imageType = 2;
    int mapLength = 0;
    int mapEntryBits = 0;
    int width = 1;
    int height = 1;
    int bitsPerPixel = 24;
    int descriptor = 0x20;
};

// Lays the fields out as the 18-byte TGA header with the colour-map start and both origins zero;
// the caller appends image ID, colour map and pixel bytes, in that order.
std::string Header(const THeaderFields& f)
{
    std::string s;
    s += static_cast<char>(f.idLength);
    s += static_cast<char>(f.colourMapType);
    s += static_cast<char>(f.imageType);
    Append16(s, 0); // first colour map entry
    Append16(s, static_cast<unsigned>(f.mapLength));
    s += static_cast<char>(f.mapEntryBits);
    Append16(s, 0); // x origin
    Append16(s, 0); // y origin
    Append16(s, static_cast<unsigned>(f.width));
    Append16(s, static_cast<unsigned>(f.height));
    s += static_cast<char>(f.bitsPerPixel);
    s += static_cast<char>(f.descriptor);
    return s;
}

// A TGA 2.0 tail: extension area with the author, then the footer.
std::string ExtensionAndFooter(std::size_t extensionOffset, const std::string& author)
{
    // The area's first word is its own size, 495, stored little-endian as 0xEF, 0x01; the author
    // field starts at offset 2.
    std::string ext(495, '\0');
    ext[0] = static_cast<char>(0xEF);
    ext[1] = 0x01;
    ext.replace(2, author.size(), author);
    std::string s = ext;
    // Footer: the 4-byte extension offset, a zero developer-directory offset, then the
    // 17-character signature and a closing NUL, 26 bytes in all.
    Append32(s, static_cast<unsigned>(extensionOffset));
    Append32(s, 0);
    s += std::string("TRUEVISION-XFILE.", 17);
    s += '\0';
    return s;
}

struct TPix {
    std::uint8_t b, g, r, a;
};

// TGA stores each pixel as blue, green, red, adding alpha as a fourth byte only at 32 bits.
std::string Stored(const TPix& p, int bitsPerPixel)
{
    std::string s{static_cast<char>(p.b), static_cast<char>(p.g), static_cast<char>(p.r)};
    if (bitsPerPixel == 32)
        s += static_cast<char>(p.a);
    return s;
}

// 24-bit pixels carry no alpha, so the decoder is expected to make them opaque.
QRgb Expected(const TPix& p, int bitsPerPixel)
{
    return qRgba(p.r, p.g, p.b, bitsPerPixel == 32 ? p.a : 255);
}

// Returns the author string DecodeTga reports, empty when the file has none.
std::string Decode(const std::string& bytes, QImage& image, bool& alphaUsed)
{
    return DecodeTga(bytes, image, alphaUsed);
}

// Runs the decoder and returns the TScError message, or "" when it succeeded.
std::string DecodeError(const std::string& bytes)
{
    // A failed read leaves no stale picture behind.
    QImage image(2, 2, QImage::Format_ARGB32);
    // Starts from a non-null image and alphaUsed true so the checks below can see that a failure
    // resets both.
    bool alphaUsed = true;
    try {
        DecodeTga(bytes, image, alphaUsed);
    } catch (const TScError& e) {
        EXPECT_TRUE(image.isNull());
        EXPECT_FALSE(alphaUsed);
        return e.what();
    }
    return {};
}

// Every channel, alpha included, varies with x and y, so a swapped channel, mirrored row or lost
// alpha changes some pixel; the masks keep each value within 0..255.
QImage Pattern(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y,
                qRgba((x * 4) & 0xFF, (y * 4) & 0xFF, (x * 7 + y * 13) & 0xFF,
                    (x * 5 + y * 3) & 0xFF));
    return image;
}

// Reads the little-endian 16-bit value at byte i of s.
std::uint16_t At16(const std::string& s, std::size_t i)
{
    return static_cast<std::uint16_t>(
        static_cast<std::uint8_t>(s[i]) | (static_cast<std::uint8_t>(s[i + 1]) << 8));
}

// --- Writing ----------------------------------------------------------------------

TEST(TgaWrite, Writes64x64TwentyFourBitFileByteForByte)
{
    const QImage image = Pattern(64, 64);
    const std::string file = EncodeTga(image, kAuthor, false);

    // 12307 = 18-byte header + 1 image-ID byte + 64 * 64 * 3 pixel bytes; the 495-byte extension
    // area and 26-byte footer follow.
    ASSERT_EQ(file.size(), 12307u + 495u + 26u);
    // ID length 1, no colour map, type 2, width and height 64 stored as 64, 0, 24 bits, descriptor
    // 0x20, then the single zero image-ID byte that puts the pixels at offset 19.
    const std::array<std::uint8_t, 19> header = {
        1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 64, 0, 64, 0, 24, 0x20, 0};
    for (std::size_t i = 0; i < header.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(static_cast<std::uint8_t>(file[i]), header[i]);
    }
    // Pixels from the top row down, blue, green, red.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const QRgb c = image.pixel(x, y);
            // Pixel (x, y) sits 3 * (64 * y + x) bytes after the pixel start.
            const std::size_t at = 19 + (static_cast<std::size_t>(y) * 64 + x) * 3;
            ASSERT_EQ(static_cast<std::uint8_t>(file[at]), qBlue(c)) << x << "," << y;
            ASSERT_EQ(static_cast<std::uint8_t>(file[at + 1]), qGreen(c)) << x << "," << y;
            ASSERT_EQ(static_cast<std::uint8_t>(file[at + 2]), qRed(c)) << x << "," << y;
        }

    // Extension area at 12307: size 495, author, stamp 12/30/1899 00:00:00, ratios n/10000.
    std::string ext(495, '\0');
    const auto put16 = [&ext](std::size_t at, unsigned v) {
        ext[at] = static_cast<char>(v & 0xFF);
        ext[at + 1] = static_cast<char>(v >> 8);
    };
    put16(0, 495);
    ext.replace(2, kAuthor.size(), kAuthor);
    // Date words for month, day and year at 367, 369 and 371; the time words from 373 stay zero.
    put16(367, 12);
    put16(369, 30);
    put16(371, 1899);
    // The words at 476 and 480 hold 10000; every other byte of the expected area not set here is
    // zero.
    put16(476, 10000);
    put16(480, 10000);
    EXPECT_EQ(file.substr(12307, 495), ext);
    // The date words are checked again as numbers so that a mismatch prints readable values
    // instead of a byte dump.
    EXPECT_EQ(At16(file, 12307 + 367), 12);
    EXPECT_EQ(At16(file, 12307 + 369), 30);
    EXPECT_EQ(At16(file, 12307 + 371), 1899);
    EXPECT_EQ(file.substr(12307 + 373, 6), std::string(6, '\0'));

    // The first four bytes, 0x13, 0x30, 0, 0, are 12307 little-endian and point back at the
    // extension area.
    const std::string footer = std::string("\x13\x30\0\0\0\0\0\0TRUEVISION-XFILE.\0", 26);
    EXPECT_EQ(file.substr(file.size() - 26), footer);
}

TEST(TgaWrite, ThirtyTwoBitFileKeepsAlphaAndMarksAlphaBits)
{
    const QImage image = Pattern(5, 3);
    // Empty author with alpha requested: the file holds 4 bytes per pixel.
    const std::string file = EncodeTga(image, "", true);
    ASSERT_EQ(file.size(), 19u + 5 * 3 * 4 + 495 + 26);
    EXPECT_EQ(static_cast<std::uint8_t>(file[16]), 32);
    // 0x28 = 0x20 for top row first plus 8 alpha bits in the low nibble.
    EXPECT_EQ(static_cast<std::uint8_t>(file[17]), 0x28);
    const QRgb c = image.pixel(4, 2);
    // Last pixel (4, 2): (2 * 5 + 4) * 4 = 56 bytes after offset 19.
    const std::size_t at = 19 + (2 * 5 + 4) * 4;
    EXPECT_EQ(static_cast<std::uint8_t>(file[at]), qBlue(c));
    EXPECT_EQ(static_cast<std::uint8_t>(file[at + 1]), qGreen(c));
    EXPECT_EQ(static_cast<std::uint8_t>(file[at + 2]), qRed(c));
    EXPECT_EQ(static_cast<std::uint8_t>(file[at + 3]), qAlpha(c));
}

TEST(TgaWrite, AuthorIsCutToFortyCharacters)
{
    const std::string longAuthor(50, 'A');
    const std::string file = EncodeTga(Pattern(2, 2), longAuthor, false);
    const std::size_t ext = 19 + 2 * 2 * 3;
    // Only the first 40 of the 50 characters are written, followed by a NUL, and the decoder
    // returns exactly those 40.
    EXPECT_EQ(file.substr(ext + 2, 41), std::string(40, 'A') + '\0');
    QImage back;
    bool alphaUsed = true;
    EXPECT_EQ(DecodeTga(file, back, alphaUsed), std::string(40, 'A'));
}

TEST(TgaWrite, OtherPixelFormatsWriteTheSameBytes)
{
    const QImage argb = Pattern(7, 4);
    for (const QImage::Format format :
        {QImage::Format_RGB32, QImage::Format_RGB888, QImage::Format_ARGB32_Premultiplied}) {
        SCOPED_TRACE(static_cast<int>(format));
        const QImage other = argb.convertToFormat(format);
        // The reference comes from the converted picture, not from argb, because RGB formats drop
        // alpha and premultiplication can round colours; the encoder must match what that format
        // turns into as ARGB32.
        const QImage reference = other.convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(EncodeTga(other, kAuthor, false), EncodeTga(reference, kAuthor, false));
        EXPECT_EQ(EncodeTga(other, kAuthor, true), EncodeTga(reference, kAuthor, true));
    }
}

TEST(TgaWrite, PicturesATgaFileCannotHoldAreRefused)
{
    EXPECT_THROW(EncodeTga(QImage(), kAuthor, false), TScError);
    // Width 65536 does not fit the 16-bit width field.
    EXPECT_THROW(EncodeTga(QImage(65536, 1, QImage::Format_ARGB32), kAuthor, false), TScError);
}

TEST(TgaWrite, WriteFailureRaisesAndKeepsNothingBehind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The parent folders do not exist, so the file cannot be created.
    const std::string path = dir.filePath("missing/folder/a.tga").toStdString();
    EXPECT_THROW(WriteTga(path, Pattern(4, 4), kAuthor, false), TScError);
    // No partly written file may remain at the path.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
}

// --- Round trips ------------------------------------------------------------------

TEST(TgaRoundTrip, FileReadsBackAuthorAndPixels)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("sculpt.tga").toStdString();
    const QImage image = Pattern(64, 64);
    // Writes over an existing file; the checks below pass only if the second picture fully
    // replaces it.
    WriteTga(path, Pattern(3, 3), "old", false); // replaced by the next write
    WriteTga(path, image, kAuthor, false);

    QImage back;
    bool alphaUsed = true;
    EXPECT_EQ(ReadTga(path, back, alphaUsed), kAuthor);
    EXPECT_FALSE(alphaUsed);
    ASSERT_EQ(back.format(), QImage::Format_ARGB32);
    ASSERT_EQ(back.size(), image.size());
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(back.pixel(x, y), image.pixel(x, y) | 0xFF000000u) << x << "," << y;
}

TEST(TgaRoundTrip, ThirtyTwoBitKeepsAlpha)
{
    const QImage image = Pattern(33, 17);
    QImage back;
    bool alphaUsed = false;
    EXPECT_EQ(Decode(EncodeTga(image, kAuthor, true), back, alphaUsed), kAuthor);
    // A 32-bit round trip must be exact, alpha included, and report alphaUsed.
    EXPECT_TRUE(alphaUsed);
    ASSERT_EQ(back.format(), QImage::Format_ARGB32);
    EXPECT_EQ(back, image);
}

TEST(TgaRoundTrip, MissingFileRaises)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage back = Pattern(2, 2);
    bool alphaUsed = true;
    EXPECT_THROW(ReadTga(dir.filePath("none.tga").toStdString(), back, alphaUsed), TScError);
    // The failed read also empties the picture that was there before.
    EXPECT_TRUE(back.isNull());
}

// --- Reading hand-made files ------------------------------------------------------

// A 3 x 2 picture; index = row * 3 + column, row 0 on top.
const std::array<TPix, 6> kPicture = {{{10, 20, 30, 40}, {11, 21, 31, 41}, {12, 22, 32, 42},
    {13, 23, 33, 43}, {14, 24, 34, 44}, {15, 25, 35, 45}}};

struct TLayoutCase {
    const char* name;
    int descriptor;
    std::array<int, 6> storedOrder; // picture indices in file order
};

// Descriptor bit 0x20 puts the top row first and 0x10 makes columns run right to left; storedOrder
// gives the picture index of each file pixel, e.g. bottom-up stores row 1 (indices 3..5) before
// row 0.
const TLayoutCase kLayouts[] = {
    {"top-down", 0x20, {0, 1, 2, 3, 4, 5}},
    {"bottom-up", 0x00, {3, 4, 5, 0, 1, 2}},
    {"top-down right-to-left", 0x30, {2, 1, 0, 5, 4, 3}},
    {"bottom-up right-to-left", 0x10, {5, 4, 3, 2, 1, 0}},
};

// Expects a 3 x 2 ARGB32 image with kPicture[i] at column i % 3, row i / 3.
void ExpectPicture(const QImage& image, int bitsPerPixel)
{
    ASSERT_EQ(image.format(), QImage::Format_ARGB32);
    ASSERT_EQ(image.width(), 3);
    ASSERT_EQ(image.height(), 2);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(image.pixel(i % 3, i / 3), Expected(kPicture[i], bitsPerPixel)) << "pixel " << i;
}

TEST(TgaRead, RawRowOrdersAndDirectionsReadToTheSamePicture)
{
    for (const int bits : {24, 32})
        for (const TLayoutCase& c : kLayouts) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(bits));
            THeaderFields f;
            f.width = 3;
            f.height = 2;
            f.bitsPerPixel = bits;
            // 32-bit files also declare 8 alpha bits in the descriptor's low nibble.
            f.descriptor = c.descriptor | (bits == 32 ? 8 : 0);
            std::string file = Header(f);
            for (const int i : c.storedOrder)
                file += Stored(kPicture[i], bits);
            QImage image;
            // alphaUsed starts opposite to the expected result so the check below sees the decoder
            // set it.
            bool alphaUsed = bits != 32;
            EXPECT_EQ(Decode(file, image, alphaUsed), "");
            EXPECT_EQ(alphaUsed, bits == 32);
            ExpectPicture(image, bits);
        }
}

TEST(TgaRead, RleRowOrdersAndDirectionsReadToTheSamePicture)
{
    for (const int bits : {24, 32})
        for (const TLayoutCase& c : kLayouts) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(bits));
            THeaderFields f;
            // Type 10 is run-length-encoded true colour.
            f.imageType = 10;
            f.width = 3;
            f.height = 2;
            f.bitsPerPixel = bits;
            // The alpha-bit count is left out here, yet 32-bit files are still expected to report
            // alphaUsed.
            f.descriptor = c.descriptor;
            // One literal packet of 4 pixels running across the row end, then two of 1.
            std::string file = Header(f) + '\x03';
            for (int k = 0; k < 4; ++k)
                file += Stored(kPicture[c.storedOrder[k]], bits);
            for (int k = 4; k < 6; ++k)
                file += '\x00' + Stored(kPicture[c.storedOrder[k]], bits);
            QImage image;
            bool alphaUsed = false;
            Decode(file, image, alphaUsed);
            EXPECT_EQ(alphaUsed, bits == 32);
            ExpectPicture(image, bits);
        }
}

// Width 8, height 4, top-down: literal 5 | run 10 (3 pixels before the row end) |
// literal 1 | run 6 | literal 4 across the row end | run 6.
struct TRleFixture {
    std::string file;
    std::vector<QRgb> expected; // row-major, top row first
};

TRleFixture MakeRleFile(int bits, int descriptor)
{
    // Pixel k has distinct channels, e.g. k = 6 gives blue 6, green 106, red 194 and alpha 42.
    const auto pix = [](int k) {
        return TPix{static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(100 + k),
            static_cast<std::uint8_t>(200 - k), static_cast<std::uint8_t>(7 * k)};
    };
    THeaderFields f;
    f.imageType = 10;
    f.width = 8;
    f.height = 4;
    f.bitsPerPixel = bits;
    f.descriptor = descriptor;
    TRleFixture r;
    r.file = Header(f);
    std::vector<QRgb> stored;
    // Literal packet: count - 1 with the high bit clear, then each pixel stored in full.
    const auto literal = [&](std::initializer_list<int> ks) {
        r.file += static_cast<char>(ks.size() - 1);
        for (const int k : ks) {
            r.file += Stored(pix(k), bits);
            stored.push_back(Expected(pix(k), bits));
        }
    };
    // Run packet: 0x80 | (count - 1), then one pixel that repeats count times; count must stay
    // within 1..128.
    const auto run = [&](int count, int k) {
        r.file += static_cast<char>(0x80 | (count - 1));
        r.file += Stored(pix(k), bits);
        stored.insert(stored.end(), static_cast<std::size_t>(count), Expected(pix(k), bits));
    };
    // 5 + 10 + 1 + 6 + 4 + 6 = 32 pixels, exactly 8 x 4.
    literal({1, 2, 3, 4, 5});
    run(10, 6);
    literal({7});
    run(6, 8);
    literal({9, 10, 11, 12});
    run(6, 13);
    r.expected = stored;
    // Bottom-up files store the top picture row last, so stored row 3 - y becomes expected row y.
    if ((descriptor & 0x20) == 0) // stored rows bottom-up
        for (int y = 0; y < 4; ++y)
            std::copy(stored.begin() + (3 - y) * 8, stored.begin() + (4 - y) * 8,
                r.expected.begin() + y * 8);
    return r;
}

TEST(TgaRead, RlePacketsContinueOnTheNextRow)
{
    for (const int bits : {24, 32})
        for (const int descriptor : {0x20, 0x00}) {
            SCOPED_TRACE(std::to_string(bits) + " bits, descriptor " + std::to_string(descriptor));
            const TRleFixture fx = MakeRleFile(bits, descriptor);
            QImage image;
            bool alphaUsed = false;
            Decode(fx.file, image, alphaUsed);
            ASSERT_EQ(image.size(), QSize(8, 4));
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 8; ++x)
                    EXPECT_EQ(image.pixel(x, y), fx.expected[static_cast<std::size_t>(y * 8 + x)])
                        << x << "," << y;
        }
    // The run of 10 in the top-down file: row 0 columns 5..7 and row 1 columns 0..6.
    const TRleFixture fx = MakeRleFile(24, 0x20);
    QImage image;
    bool alphaUsed = false;
    Decode(fx.file, image, alphaUsed);
    // The run pixel k = 6 is stored as blue 6, green 106, red 194.
    const QRgb runColour = qRgb(194, 106, 6);
    for (int x = 0; x < 8; ++x) {
        // The literal of 5 fills row 0 columns 0..4, so the run covers columns 5..7 and then its
        // remaining 7 pixels fill row 1 columns 0..6.
        EXPECT_EQ(image.pixel(x, 0) == runColour, x >= 5) << x;
        EXPECT_EQ(image.pixel(x, 1) == runColour, x <= 6) << x;
    }
}

TEST(TgaRead, PacketReachingPastTheLastPixelIsCut)
{
    THeaderFields f;
    f.imageType = 10;
    f.width = 2;
    f.height = 1;
    // 0x84 is a run of 5 pixels for a picture of 2; only the first two are used.
    const std::string run = Header(f) + "\x84\x01\x02\x03";                 // 5 pixels for 2
    // 0x04 announces a literal of 5, but only two 3-byte pixels follow; they fill the picture, so
    // decoding still succeeds.
    const std::string literal = Header(f) + "\x04\x01\x02\x03\x04\x05\x06"; // 2 of 5 present
    for (const std::string& file : {run, literal}) {
        QImage image;
        bool alphaUsed = false;
        Decode(file, image, alphaUsed);
        ASSERT_EQ(image.size(), QSize(2, 1));
        // Stored blue 1, green 2, red 3 reads back as red 3, green 2, blue 1.
        EXPECT_EQ(image.pixel(0, 0), qRgb(3, 2, 1));
    }
}

TEST(TgaRead, ImageIdAndColourMapAreSkipped)
{
    THeaderFields f;
    f.idLength = 5;
    f.colourMapType = 1;
    f.mapLength = 3;
    f.mapEntryBits = 15; // two bytes per entry
    f.width = 3;
    f.height = 2;
    // 5 ID bytes, then 3 map entries of 2 bytes each (6 bytes), before the pixels.
    std::string file = Header(f) + "ID..." + std::string(6, '\x7F');
    for (const TPix& p : kPicture)
        file += Stored(p, 24);
    QImage image;
    bool alphaUsed = false;
    Decode(file, image, alphaUsed);
    ExpectPicture(image, 24);

    // Without a colour map the map fields are not looked at.
    f.colourMapType = 0;
    // The header still claims 3 map entries of 15 bits, but with colour map type 0 no map bytes
    // follow.
    file = Header(f) + "ID...";
    for (const TPix& p : kPicture)
        file += Stored(p, 24);
    Decode(file, image, alphaUsed);
    ExpectPicture(image, 24);
}

TEST(TgaRead, AuthorComesOnlyFromAValidExtensionArea)
{
    THeaderFields f;
    // A 1 x 1 picture of 21 bytes, so an extension area appended directly starts at offset 21.
    const std::string body = Header(f) + "\x01\x02\x03";
    std::string badSignature = body + ExtensionAndFooter(body.size(), kAuthor);
    // size - 2 is the last signature character before the closing NUL.
    badSignature[badSignature.size() - 2] = '!';
    // In the last-but-one case the file is 21 + 495 + 26 = 542 bytes and the offset is 500, so the
    // 41-byte author field starting at 502 would end at 543, one byte past the end.
    const struct {
        const char* name;
        std::string file;
        std::string author;
    } cases[] = {
        {"TGA 2.0", body + ExtensionAndFooter(body.size(), kAuthor), kAuthor},
        {"40 characters", body + ExtensionAndFooter(body.size(), std::string(40, 'x')),
            std::string(40, 'x')},
        {"TGA 1.0, no footer", body, ""},
        {"extension offset 0", body + ExtensionAndFooter(0, kAuthor), ""},
        {"extension offset past the end", body + ExtensionAndFooter(1u << 20, kAuthor), ""},
        {"author field past the end",
            body + ExtensionAndFooter(body.size() + 495 + 26 - 42, kAuthor), ""},
        {"other signature", badSignature, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image;
        bool alphaUsed = false;
        EXPECT_EQ(Decode(c.file, image, alphaUsed), c.author);
        // The pixel decodes the same in every case; only the returned author differs.
        ASSERT_EQ(image.size(), QSize(1, 1));
        EXPECT_EQ(image.pixel(0, 0), qRgb(3, 2, 1));
    }
}

// --- Rejected and broken files -----------------------------------------------------

TEST(TgaRead, HeaderTestFailuresRaiseNotTga)
{
    // Builds a 2 x 2 header with one field changed plus 64 filler bytes, so any rejection comes
    // from the header, not from missing pixel data.
    const auto header = [](auto change) {
        THeaderFields f;
        f.width = 2;
        f.height = 2;
        change(f);
        return Header(f) + std::string(64, '\x10');
    };
    const struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"empty", ""},
        {"shorter than a header", Header(THeaderFields{}).substr(0, 17)},
        {"type 1 colour-mapped", header([](THeaderFields& f) {
             f.imageType = 1;
             f.colourMapType = 1;
             f.mapLength = 2;
             f.mapEntryBits = 24;
             f.bitsPerPixel = 8;
         })},
        {"type 3 grey", header([](THeaderFields& f) {
             f.imageType = 3;
             f.bitsPerPixel = 8;
         })},
        {"type 3 with 24 bits", header([](THeaderFields& f) { f.imageType = 3; })},
        {"type 11", header([](THeaderFields& f) { f.imageType = 11; })},
        {"16 bits", header([](THeaderFields& f) { f.bitsPerPixel = 16; })},
        {"colour map type 2", header([](THeaderFields& f) { f.colourMapType = 2; })},
        {"width 0", header([](THeaderFields& f) { f.width = 0; })},
        {"height 0", header([](THeaderFields& f) { f.height = 0; })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // IsTga and DecodeTga must agree on every rejected header.
        EXPECT_FALSE(IsTga(reinterpret_cast<const std::uint8_t*>(c.file.data()), c.file.size()));
        EXPECT_EQ(DecodeError(c.file), kNotTga);
    }

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile f(dir.filePath("grey.tga"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // cases[3] is the type 3 grey file; ReadTga must raise the same message as DecodeTga.
    f.write(cases[3].file.data(), static_cast<qint64>(cases[3].file.size()));
    f.close();
    QImage image;
    bool alphaUsed = false;
    try {
        ReadTga(f.fileName().toStdString(), image, alphaUsed);
        ADD_FAILURE() << "no error";
    } catch (const TScError& e) {
        EXPECT_EQ(std::string(e.what()), kNotTga);
    }
}

// Every prefix: a header cut short is not a TGA file, cut pixel data is truncated,
// and once the pixels are complete the picture reads (the author needs the footer).
void CheckEveryPrefix(const std::string& file, std::size_t pixelEnd, const QImage& expected)
{
    for (std::size_t n = 0; n <= file.size(); ++n) {
        SCOPED_TRACE(n);
        const std::string prefix = file.substr(0, n);
        QImage image;
        bool alphaUsed = false;
        std::string author;
        std::string error;
        try {
            author = DecodeTga(prefix, image, alphaUsed);
        } catch (const TScError& e) {
            error = e.what();
        }
        // Fewer than 18 bytes cannot hold the header.
        if (n < 18) {
            ASSERT_EQ(error, kNotTga);
        } else if (n < pixelEnd) {
            // The header is complete but the ID byte, a packet or the pixels are cut short.
            ASSERT_EQ(error, kTruncated);
            ASSERT_TRUE(image.isNull());
        } else {
            ASSERT_EQ(error, "");
            ASSERT_EQ(image, expected);
            // The extension area and footer are found only once the last byte is present.
            ASSERT_EQ(author, n == file.size() ? kAuthor : "");
        }
    }
}

TEST(TgaRead, EveryPrefixOfARawFileReadsOrFailsCleanly)
{
    for (const bool alpha : {false, true}) {
        SCOPED_TRACE(alpha);
        QImage picture = Pattern(6, 5);
        const std::string file = EncodeTga(picture, kAuthor, alpha);
        // A 24-bit file drops alpha, so the expected picture goes through RGB32 to become opaque.
        if (!alpha)
            picture = picture.convertToFormat(QImage::Format_RGB32)
                          .convertToFormat(QImage::Format_ARGB32);
        // Pixel data ends at 19 + 6 * 5 * 3 = 109 bytes without alpha and at 19 + 6 * 5 * 4 = 139
        // with it.
        CheckEveryPrefix(file, 19 + 6 * 5 * (alpha ? 4u : 3u), picture);
    }
}

TEST(TgaRead, EveryPrefixOfAnRleFileReadsOrFailsCleanly)
{
    for (const int bits : {24, 32}) {
        SCOPED_TRACE(bits);
        const TRleFixture fx = MakeRleFile(bits, 0x20);
        // The extension area starts right after the last RLE packet, and fx.file.size() marks
        // where the pixels end.
        const std::string file = fx.file + ExtensionAndFooter(fx.file.size(), kAuthor);
        QImage expected(8, 4, QImage::Format_ARGB32);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
                expected.setPixel(x, y, fx.expected[static_cast<std::size_t>(y * 8 + x)]);
        CheckEveryPrefix(file, fx.file.size(), expected);
    }
}

TEST(TgaRead, HugeDimensionsWithLittleDataFailWithoutAllocating)
{
    THeaderFields f;
    // 65535 x 65535 at 4 bytes per pixel comes to about 17 GB; with only 4 KB of data the decoder
    // must report truncation.
    f.width = 0xFFFF;
    f.height = 0xFFFF;
    f.bitsPerPixel = 32;
    EXPECT_EQ(DecodeError(Header(f) + std::string(4096, '\0')), kTruncated);
    f.imageType = 10;
    // Run packets of 128 pixels: 4096 bytes make at most 819 * 128 pixels.
    EXPECT_EQ(DecodeError(Header(f) + std::string(4096, '\xFF')), kTruncated);
    // An image ID or colour map longer than the file.
    f.width = 1;
    f.height = 1;
    // 200 ID bytes are claimed and only 100 are present.
    f.idLength = 200;
    EXPECT_EQ(DecodeError(Header(f) + std::string(100, '\0')), kTruncated);
    f.idLength = 0;
    f.colourMapType = 1;
    // 65535 entries of 4 bytes are claimed and only 100 bytes are present.
    f.mapLength = 0xFFFF;
    f.mapEntryBits = 32;
    EXPECT_EQ(DecodeError(Header(f) + std::string(100, '\0')), kTruncated);
}

TEST(TgaRead, PicturesBeyondTheSizeLimitAreRefused)
{
    // 16385 x 16384 run-length pixels fit in about 8 MB of packets but exceed 2^28 pixels.
    THeaderFields f;
    f.imageType = 10;
    f.width = 16385;
    f.height = 16384;
    // 16385 * 16384 = 268,451,840 pixels, 16,384 above 2^28; each 4-byte packet is a 128-pixel run
    // of one 24-bit pixel, and one spare packet is added.
    const std::string file = Header(f) + std::string((16385u * 16384u / 128u + 1) * 4, '\xFF');
    EXPECT_EQ(DecodeError(file), "TGA picture is too large.");
}

} // namespace
