/*
 * Exercises the PSD reader and writer by building PSD byte streams in memory, passing them to
 * DecodePsd, and checking the decoded ARGB32 pixels and the alpha flag. TPsdFile holds the header
 * fields, the section payloads and the rows of each channel. BuildPsd writes it big-endian,
 * packing rows with PackRow or using hand-made PackedRows. The cases cover grayscale, RGB and
 * 1-bit bitmap modes with raw and PackBits data, refused files that return false with a reason,
 * and corrupt files that throw TScError. Failing cases compare the output image against Sentinel
 * to show it was left as it was.
 */
#include "sculptfiles/uVCLPSD.h"

#include "core/uScError.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<std::uint8_t>;
using TPlane = std::vector<TBytes>; // rows of one channel, as stored

// Appends the low 16 bits of v high byte first, so 0x0102 gives byte 1 then byte 2.
void Put16(std::string& out, unsigned v)
{
    out.push_back(static_cast<char>(v >> 8 & 0xFF));
    out.push_back(static_cast<char>(v & 0xFF));
}

// Writes a big-endian 32-bit value as two Put16 calls, high half first.
void Put32(std::string& out, std::uint32_t v)
{
    Put16(out, v >> 16);
    Put16(out, v & 0xFFFF);
}

// A straightforward PackBits encoder: runs of three or more become repeat packets.
TBytes PackRow(const TBytes& row)
{
    TBytes out;
    std::size_t i = 0;
    while (i < row.size()) {
        std::size_t run = 1;
        // Counts equal bytes starting at i, capped at 128 so that the header 257 - run stays
        // between 0x81 (128 copies) and 0xFE (3 copies).
        while (i + run < row.size() && run < 128 && row[i + run] == row[i])
            ++run;
        if (run >= 3) {
            // For example, four 9s give 257 - 4 = 253 = 0xFD, followed by the 9.
            out.push_back(static_cast<std::uint8_t>(257 - run));
            out.push_back(row[i]);
            i += run;
            continue;
        }
        // The literal grows until it reaches 128 bytes, the end of the row, or the start of three
        // equal bytes, which the next pass then emits as a run. Because run < 3, no triple starts
        // at i, so lit is at least 1.
        std::size_t lit = 0;
        while (i + lit < row.size() && lit < 128) {
            if (i + lit + 2 < row.size() && row[i + lit] == row[i + lit + 1] &&
                row[i + lit] == row[i + lit + 2])
                break;
            ++lit;
        }
        // A literal header is the count minus one: 0x00 means one byte and 0x7F means 128.
        out.push_back(static_cast<std::uint8_t>(lit - 1));
        out.insert(out.end(), row.begin() + static_cast<long>(i),
            row.begin() + static_cast<long>(i + lit));
        i += lit;
    }
    return out;
}

// The defaults describe an 8-bit RGB version-1 document with no colour, resource or layer data and
// raw pixels. The channel count written to the header is Planes.size(), so adding or dropping
// planes changes it.
struct TPsdFile {
    unsigned Version = 1;
    unsigned Depth = 8;
    unsigned Mode = 3;
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::string ColourData;
    std::string Resources;
    std::string Layers;
    // 0 writes raw rows. Any other value, including the 2 used by the zip case, writes the
    // PackBits layout.
    unsigned Compression = 0;
    // Holds one plane per channel, each made of rows of bytes. BuildPsd never checks them against
    // Width or Height, which lets corrupt cases write headers that disagree with the data.
    std::vector<TPlane> Planes;
    // Replaces the PackBits rows (channel-major) when not empty.
    std::vector<TBytes> PackedRows;
};

// Writes the signature, version, six reserved zero bytes, channel count, height, width, depth and
// mode, then the colour, resource and layer sections, each as a 32-bit length followed by its
// bytes, then the 16-bit compression code. The fixed header is 26 bytes, so with empty colour data
// the resource length occupies bytes 30 to 33.
std::string BuildPsd(const TPsdFile& f)
{
    std::string out = "8BPS";
    Put16(out, f.Version);
    out.append(6, '\0');
    Put16(out, static_cast<unsigned>(f.Planes.size()));
    Put32(out, f.Height);
    Put32(out, f.Width);
    Put16(out, f.Depth);
    Put16(out, f.Mode);
    Put32(out, static_cast<std::uint32_t>(f.ColourData.size()));
    out += f.ColourData;
    Put32(out, static_cast<std::uint32_t>(f.Resources.size()));
    out += f.Resources;
    Put32(out, static_cast<std::uint32_t>(f.Layers.size()));
    out += f.Layers;
    Put16(out, f.Compression);
    // Raw data is every row of plane 0, then plane 1 and so on, with no row lengths.
    if (f.Compression == 0) {
        for (const TPlane& plane : f.Planes)
            for (const TBytes& row : plane)
                out.append(row.begin(), row.end());
        return out;
    }
    // The PackBits layout puts every 16-bit packed row length first, channel-major, then every
    // packed row in the same order. Hand-made PackedRows therefore give channels × Height entries,
    // for example 6 for RgbFile.
    std::vector<TBytes> packed = f.PackedRows;
    if (packed.empty())
        for (const TPlane& plane : f.Planes)
            for (const TBytes& row : plane)
                packed.push_back(PackRow(row));
    for (const TBytes& row : packed)
        Put16(out, static_cast<unsigned>(row.size()));
    for (const TBytes& row : packed)
        out.append(row.begin(), row.end());
    return out;
}

// A 3 x 2 RGB file with the given extra channels after R, G, B.
TPsdFile RgbFile(unsigned compression, std::vector<TPlane> extra = {})
{
    TPsdFile f;
    f.Width = 3;
    f.Height = 2;
    f.Compression = compression;
    // The R, G and B planes hold 10 + i, 20 + i and 30 + i for pixel index i = 3y + x, so pixel
    // (2,1) decodes to (15,25,35).
    f.Planes = {
        {{10, 11, 12}, {13, 14, 15}}, {{20, 21, 22}, {23, 24, 25}}, {{30, 31, 32}, {33, 34, 35}}};
    for (TPlane& p : extra)
        f.Planes.push_back(std::move(p));
    return f;
}

// A 1×1 ARGB32 picture with a fixed fill. Failing decodes are compared against a fresh copy to
// show the output image was never written.
QImage Sentinel()
{
    QImage image(1, 1, QImage::Format_ARGB32);
    image.fill(0x12345678u);
    return image;
}

// One expected decode: the flag DecodePsd should report, and the pixels indexed [y][x].
struct TDecodeCase {
    const char* Name;
    TPsdFile File;
    bool AlphaDefined;
    std::vector<std::vector<QRgb>> Pixels; // [y][x]
};

// Each mode case is built twice, raw in the first pass of the loop and PackBits in the second.
std::vector<TDecodeCase> DecodeCases()
{
    std::vector<TDecodeCase> cases;
    const std::vector<std::vector<QRgb>> rgb = {
        {qRgba(10, 20, 30, 255), qRgba(11, 21, 31, 255), qRgba(12, 22, 32, 255)},
        {qRgba(13, 23, 33, 255), qRgba(14, 24, 34, 255), qRgba(15, 25, 35, 255)}};
    const std::vector<std::vector<QRgb>> rgba = {
        {qRgba(10, 20, 30, 0), qRgba(11, 21, 31, 128), qRgba(12, 22, 32, 255)},
        {qRgba(13, 23, 33, 1), qRgba(14, 24, 34, 2), qRgba(15, 25, 35, 3)}};
    // These values become the alpha byte of each pixel in rgba, for example 128 at (1,0).
    const TPlane alpha = {{0, 128, 255}, {1, 2, 3}};
    const TPlane spot = {{99, 99, 99}, {99, 99, 99}};
    for (const unsigned c : {0u, 1u}) {
        cases.push_back({"rgb", RgbFile(c), false, rgb});
        cases.push_back({"rgb+alpha", RgbFile(c, {alpha}), true, rgba});
        // The fifth channel, all 99, changes no pixel: the expected result is still rgba, so
        // channels after the fourth are ignored.
        cases.push_back({"rgb+alpha+spot", RgbFile(c, {alpha, spot}), true, rgba});

        TPsdFile gray;
        gray.Mode = 1;
        gray.Width = 3;
        gray.Height = 2;
        gray.Compression = c;
        // A single gray channel is copied into red, green and blue with opaque alpha.
        gray.Planes = {{{0, 100, 255}, {7, 7, 7}}};
        const std::vector<std::vector<QRgb>> grayPixels = {
            {qRgba(0, 0, 0, 255), qRgba(100, 100, 100, 255), qRgba(255, 255, 255, 255)},
            {qRgba(7, 7, 7, 255), qRgba(7, 7, 7, 255), qRgba(7, 7, 7, 255)}};
        cases.push_back({"gray", gray, false, grayPixels});
        TPsdFile grayAlpha = gray;
        grayAlpha.Planes.push_back(alpha);
        cases.push_back({"gray+alpha", grayAlpha, true,
            {{qRgba(0, 0, 0, 0), qRgba(100, 100, 100, 128), qRgba(255, 255, 255, 255)},
                {qRgba(7, 7, 7, 1), qRgba(7, 7, 7, 2), qRgba(7, 7, 7, 3)}}});

        // 10 pixels per row: two bytes, most significant bit first, set = black.
        TPsdFile bitmap;
        bitmap.Mode = 0;
        bitmap.Depth = 1;
        bitmap.Width = 10;
        bitmap.Height = 2;
        bitmap.Compression = c;
        // Row 0 has bits set for pixels 0 and 2 in the first byte and, through the second bit of
        // the second byte, pixel 9. Row 1 has pixels 7 and 8 set. The low six bits of each second
        // byte lie beyond width 10 and are ignored, which the 1s in 0b10111111 show.
        bitmap.Planes = {{{0b10100000, 0b01000000}, {0b00000001, 0b10111111}}};
        const QRgb k = qRgba(0, 0, 0, 255);
        const QRgb w = qRgba(255, 255, 255, 255);
        cases.push_back({"bitmap", bitmap, false,
            {{k, w, k, w, w, w, w, w, w, k}, {w, w, w, w, w, w, w, k, k, w}}});
    }
    return cases;
}

TEST(DecodePsd, ReadsCompositeOfEveryModeRawAndPackBits)
{
    for (const TDecodeCase& c : DecodeCases()) {
        SCOPED_TRACE(std::string(c.Name) + (c.File.Compression ? " packbits" : " raw"));
        QImage image;
        // The flag starts at the opposite of the expected value, so the check below proves
        // DecodePsd writes it.
        bool alphaDefined = !c.AlphaDefined;
        ASSERT_TRUE(DecodePsd(BuildPsd(c.File), image, alphaDefined));
        EXPECT_EQ(image.format(), QImage::Format_ARGB32);
        EXPECT_EQ(alphaDefined, c.AlphaDefined);
        ASSERT_EQ(image.height(), static_cast<int>(c.Pixels.size()));
        ASSERT_EQ(image.width(), static_cast<int>(c.Pixels[0].size()));
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                EXPECT_EQ(image.pixel(x, y), c.Pixels[y][x]) << "at " << x << "," << y;
    }
}

TEST(DecodePsd, SkipsResourcesAndLayerSectionsByLength)
{
    TPsdFile f = RgbFile(0);
    // A 16-byte resource block and 40 bytes of layer data must both be skipped by their length
    // fields. The literal passes its length because it contains zero bytes that would otherwise
    // end the string.
    f.Resources = std::string("8BIM\x03\xED\0\0\0\0\0\x04"
                              "ABCD",
        16);
    f.Layers = std::string(40, '\x7F');
    QImage image;
    bool alphaDefined = true;
    ASSERT_TRUE(DecodePsd(BuildPsd(f), image, alphaDefined));
    // A correct last pixel shows the data start was found after both sections.
    EXPECT_EQ(image.pixel(2, 1), qRgba(15, 25, 35, 255));
}

TEST(DecodePsd, PackBitsPacketsByHand)
{
    // Row of 8: literal (1 + 1 bytes), run of 257 - 0xFD = 4, literal of 2; the final
    // run of 129 (header 128) is cut at the end of the row.
    TPsdFile f;
    f.Mode = 1;
    f.Width = 8;
    f.Height = 2;
    f.Compression = 1;
    // These planes only set the channel count to 1; they are never packed, because PackedRows
    // replaces them.
    f.Planes = {{TBytes(8), TBytes(8)}};
    f.PackedRows = {{0x01, 5, 6, 0xFD, 9, 0x01, 1, 2}, {0x80, 42}};
    QImage image;
    bool alphaDefined = true;
    ASSERT_TRUE(DecodePsd(BuildPsd(f), image, alphaDefined));
    const int expected[2][8] = {{5, 6, 9, 9, 9, 9, 1, 2}, {42, 42, 42, 42, 42, 42, 42, 42}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(qRed(image.pixel(x, y)), expected[y][x]) << x << "," << y;
}

TEST(DecodePsd, RefusesUnsupportedFilesLeavingPictureUnchanged)
{
    struct TCase {
        const char* Name;
        std::string Bytes;
    };
    std::vector<TCase> cases;
    TPsdFile indexed = RgbFile(0);
    indexed.Mode = 2;
    // Mode 2 with one channel and a 768-byte colour table.
    indexed.Planes.resize(1);
    indexed.ColourData = std::string(768, '\x40');
    cases.push_back({"indexed colour", BuildPsd(indexed)});
    TPsdFile palette = RgbFile(0);
    // An RGB file that carries colour data is refused as well.
    palette.ColourData = std::string(768, '\x40');
    cases.push_back({"colour table", BuildPsd(palette)});
    TPsdFile cmyk = RgbFile(0);
    cmyk.Mode = 4;
    cases.push_back({"cmyk", BuildPsd(cmyk)});
    TPsdFile psb = RgbFile(0);
    psb.Version = 2;
    cases.push_back({"large document", BuildPsd(psb)});
    TPsdFile deep = RgbFile(0);
    deep.Depth = 16;
    cases.push_back({"16 bits", BuildPsd(deep)});
    TPsdFile oneBitRgb = RgbFile(0);
    oneBitRgb.Depth = 1;
    cases.push_back({"1-bit rgb", BuildPsd(oneBitRgb)});
    std::string badSignature = BuildPsd(RgbFile(0));
    // Changes the last byte of the signature.
    badSignature[3] = 'X';
    cases.push_back({"signature", badSignature});
    // Only the signature, with no header after it.
    cases.push_back({"short", "8BPS"});
    cases.push_back({"empty", ""});

    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QImage image = Sentinel();
        bool alphaDefined = true;
        std::string reason;
        // Refusals return false and fill the reason string instead of throwing.
        EXPECT_FALSE(DecodePsd(c.Bytes, image, alphaDefined, &reason));
        EXPECT_FALSE(reason.empty());
        EXPECT_EQ(image, Sentinel());
        EXPECT_TRUE(alphaDefined);
    }
}

TEST(DecodePsd, CorruptFilesRaiseAndLeavePictureUnchanged)
{
    struct TCase {
        const char* Name;
        std::string Bytes;
    };
    std::vector<TCase> cases;
    const std::string raw = BuildPsd(RgbFile(0));
    // Dropping the final byte leaves the last blue row one byte short.
    cases.push_back({"data cut short", raw.substr(0, raw.size() - 1)});
    TPsdFile zip = RgbFile(0);
    // BuildPsd still writes PackBits rows here, so only the compression code differs.
    zip.Compression = 2;
    cases.push_back({"zip compression", BuildPsd(zip)});
    TPsdFile zero = RgbFile(0);
    zero.Width = 0;
    cases.push_back({"zero width", BuildPsd(zero)});
    TPsdFile wide = RgbFile(0);
    wide.Width = 30001;
    cases.push_back({"too wide", BuildPsd(wide)});
    TPsdFile huge = RgbFile(0);
    huge.Width = 30000;
    huge.Height = 30000;
    cases.push_back({"huge", BuildPsd(huge)});
    TPsdFile big = RgbFile(0);
    big.Width = 8000;
    big.Height = 8000;
    // The header claims 8000×8000 but carries only the 18 data bytes of a 3×2 picture.
    cases.push_back({"big, little raw data", BuildPsd(big)});
    big.Compression = 1;
    cases.push_back({"big, little packed data", BuildPsd(big)});
    TPsdFile twoChannelRgb = RgbFile(0);
    // resize(2) drops the blue plane, so the header says two channels while the mode is RGB.
    twoChannelRgb.Planes.resize(2);
    cases.push_back({"rgb with two channels", BuildPsd(twoChannelRgb)});
    TPsdFile longResources = RgbFile(0);
    longResources.Resources = "xxxx";
    // With empty colour data the resource length is bytes 30 to 33, big-endian. Setting byte 33 to
    // 0x7F turns the length 4 into 127, which runs past the end of the file.
    std::string lying = BuildPsd(longResources);
    lying[33] = '\x7F'; // the resource length
    cases.push_back({"resource length past the end", lying});
    TPsdFile shortRow = RgbFile(1);
    // Each {0xFE, 1} is a run of 3 that fills a 3-byte row. Only the first row is short: 0x00 is a
    // one-byte literal.
    shortRow.PackedRows = {{0x00, 1}, {0xFE, 1}, {0xFE, 1}, {0xFE, 1}, {0xFE, 1}, {0xFE, 1}};
    cases.push_back({"packbits row too short", BuildPsd(shortRow)});
    TPsdFile cutLiteral = RgbFile(1);
    // 0x05 asks for a six-byte literal, but the row holds only one byte after it.
    cutLiteral.PackedRows = {{0x05, 1}, {0xFE, 1}, {0xFE, 1}, {0xFE, 1}, {0xFE, 1}, {0xFE, 1}};
    cases.push_back({"packbits literal past the row data", BuildPsd(cutLiteral)});
    TPsdFile cutRun = RgbFile(1);
    // After a one-byte literal, 0xFF asks for a run of two with no byte left to repeat.
    cutRun.PackedRows = {{0x00, 1, 0xFF}, {0xFE, 1}, {0xFE, 1}, {0xFE, 1}, {0xFE, 1}, {0xFE, 1}};
    cases.push_back({"packbits run without its byte", BuildPsd(cutRun)});

    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QImage image = Sentinel();
        bool alphaDefined = true;
        // Corrupt input throws TScError instead of returning false, and still leaves the image and
        // the flag untouched.
        EXPECT_THROW(DecodePsd(c.Bytes, image, alphaDefined), TScError);
        EXPECT_EQ(image, Sentinel());
        EXPECT_TRUE(alphaDefined);
    }
}

TEST(DecodePsd, PackBitsOverrunIsCutAtRowEnd)
{
    TPsdFile f = RgbFile(1);
    // Each row is 3 bytes; a run of 5 and a literal of 4 both overshoot.
    f.PackedRows = {{0xFC, 1}, {0x03, 1, 2, 3, 4}, {0xFE, 7}, {0xFE, 8}, {0xFE, 9}, {0xFE, 10}};
    QImage image;
    bool alphaDefined = true;
    ASSERT_TRUE(DecodePsd(BuildPsd(f), image, alphaDefined));
    // Tracing it: 0xFC is a run of 257 - 252 = 5 ones, cut to 1,1,1, and 0x03 is a four-byte
    // literal, cut to 1,2,3. The green rows are 7s and 8s and the blue rows 9s and 10s, giving
    // (1,7,9) at (0,0) and (3,8,10) at (2,1).
    EXPECT_EQ(image.pixel(0, 0), qRgba(1, 7, 9, 255));
    EXPECT_EQ(image.pixel(2, 1), qRgba(3, 8, 10, 255));
}

TEST(DecodePsd, EveryTruncatedPrefixIsRefusedOrRaises)
{
    for (const unsigned compression : {0u, 1u}) {
        // An alpha plane is added so that it can be cut too. n stops below whole.size(), so every
        // proper prefix is tried, the empty one included.
        const std::string whole = BuildPsd(RgbFile(compression, {{{0, 1, 2}, {3, 4, 5}}}));
        for (std::size_t n = 0; n < whole.size(); ++n) {
            SCOPED_TRACE(n);
            QImage image = Sentinel();
            bool alphaDefined = true;
            try {
                // Either outcome, false or TScError, is accepted, but the image must remain the
                // sentinel. The flag is not checked here.
                EXPECT_FALSE(DecodePsd(std::string_view(whole).substr(0, n), image, alphaDefined));
            } catch (const TScError&) {
            }
            EXPECT_EQ(image, Sentinel());
        }
    }
}

TEST(EncodePsd, WritesRawRgbCompositeThatReadsBack)
{
    // Alpha is 40x, so pixels at x = 1 and 2 are semi-transparent; the read-back below shows
    // whether the writer kept it.
    QImage src(3, 2, QImage::Format_ARGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            src.setPixel(x, y, qRgba(10 * x + y, 100 + x, 200 - y, 40 * x));
    const std::string bytes = EncodePsd(src);

    // 26 header bytes, three empty 4-byte section lengths and the 2-byte compression code make 40,
    // plus 3 channels × 3×2 raw bytes, for 58 in total.
    ASSERT_EQ(bytes.size(), 26u + 4 + 4 + 4 + 2 + 3 * 3 * 2);
    EXPECT_EQ(bytes.substr(0, 4), "8BPS");
    const auto at16 = [&](std::size_t i) {
        return static_cast<unsigned>(
            static_cast<std::uint8_t>(bytes[i]) << 8 | static_cast<std::uint8_t>(bytes[i + 1]));
    };
    EXPECT_EQ(at16(4), 1u);                                   // version
    EXPECT_EQ(at16(12), 3u);                                  // channels
    EXPECT_EQ(at16(22), 8u);                                  // depth
    EXPECT_EQ(at16(24), 3u);                                  // RGB
    EXPECT_EQ(at16(38), 0u);                                  // raw data
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[40]), 0);       // R of (0,0)
    // Data starts at byte 40 with the 6-byte red plane, so the green of (0,0) is at byte 46 and
    // equals 100 + 0.
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[40 + 6]), 100); // G of (0,0)

    QImage back;
    bool alphaDefined = true;
    ASSERT_TRUE(DecodePsd(bytes, back, alphaDefined));
    EXPECT_FALSE(alphaDefined);
    ASSERT_EQ(back.size(), src.size());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(back.pixel(x, y), src.pixel(x, y) | 0xFF000000u);
}

} // namespace
