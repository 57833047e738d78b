#include "sculptfiles/uVCLBitmapEx.h"

#include "core/uFileUtil.h"
#include "core/uScError.h"
#include "sculptfiles/uVCLPSD.h"
#include "sculptfiles/uVCLProc.h"
#include "sculptfiles/uVCLTGA.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QString>

// libjpeg's and libpng's headers need <cstdio> and <csetjmp> first.
#include <csetjmp>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

// libjpeg and libpng report errors by calling back into us, and the only safe way
// out of their C frames is longjmp (a C++ exception must not unwind them). Each
// codec therefore keeps everything that has a destructor in a state record owned by
// the caller, and the function that calls setjmp holds no such object itself, so a
// longjmp skips no destructor. The caller turns a failure into TScError.

namespace {

enum class TPictureFormat { None, Jpeg, Png, Psd, Bmp, Tga };

TPictureFormat FormatOf(const std::string& fileName)
{
    const std::string ext = UpperExt(fileName);
    if (ext == ".JPG" || ext == ".JPEG")
        return TPictureFormat::Jpeg;
    if (ext == ".PNG")
        return TPictureFormat::Png;
    if (ext == ".PSD")
        return TPictureFormat::Psd;
    if (ext == ".BMP")
        return TPictureFormat::Bmp;
    if (ext == ".TGA")
        return TPictureFormat::Tga;
    return TPictureFormat::None;
}

const char* FormatName(TPictureFormat format)
{
    switch (format) {
    case TPictureFormat::Jpeg:
        return "JPEG";
    case TPictureFormat::Png:
        return "PNG";
    case TPictureFormat::Psd:
        return "PSD";
    case TPictureFormat::Bmp:
        return "BMP";
    case TPictureFormat::Tga:
        return "TGA";
    case TPictureFormat::None:
        break;
    }
    return "";
}

// Limits for pictures read from files: 256 MB of ARGB pixels is far beyond any
// texture and keeps a hostile header from making us allocate gigabytes.
constexpr std::uint32_t kMaxSide = 30000;
constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 26;

bool SizeAllowed(std::uint64_t width, std::uint64_t height)
{
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
        width * height <= kMaxPixels;
}

std::string SizeRefusal(std::uint64_t width, std::uint64_t height)
{
    return "the picture size " + std::to_string(width) + " x " + std::to_string(height) +
        " is not supported.";
}

// Library messages come without a final full stop; ours have one.
std::string Sentence(std::string text)
{
    if (text.empty())
        return "unknown error.";
    if (text.back() != '.' && text.back() != '!')
        text += '.';
    return text;
}

struct TDecoded {
    QImage Image;
    bool AlphaDefined = false;
    std::string PngAuthor;
    std::string TgaAuthor;
};

// ---------------------------------------------------------------- JPEG

// A progressive file may have any number of scans, each a pass over the whole
// picture; real encoders write a dozen at most.
constexpr int kMaxJpegScans = 100;
// Coefficient buffers of progressive files are allocated up front from the header.
constexpr long kMaxJpegMemory = 512L << 20;

struct TJpegError {
    jpeg_error_mgr Manager; // first, so that cinfo->err points at the whole record
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

[[noreturn]] void JpegFail(j_common_ptr cinfo, const char* message)
{
    auto* err = reinterpret_cast<TJpegError*>(cinfo->err);
    std::snprintf(err->Message, sizeof err->Message, "%s", message);
    std::longjmp(err->Jump, 1);
}

// Kept apart so that the message string is gone before the jump.
[[noreturn]] void JpegFailSize(j_common_ptr cinfo, std::uint64_t width, std::uint64_t height)
{
    char message[JMSG_LENGTH_MAX];
    std::snprintf(message, sizeof message, "%s", SizeRefusal(width, height).c_str());
    JpegFail(cinfo, message);
}

[[noreturn]] void JpegErrorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<TJpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->Message);
    std::longjmp(err->Jump, 1);
}

// Warnings about slightly damaged data are common in real files and harmless, but
// a file that ends early would be padded with grey: that one is an error.
void JpegEmitMessage(j_common_ptr cinfo, int level)
{
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF)
        JpegErrorExit(cinfo);
}

void JpegProgress(j_common_ptr cinfo)
{
    if (cinfo->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxJpegScans)
        JpegFail(cinfo, "the file has too many scans");
}

void InitJpegError(TJpegError& err)
{
    jpeg_std_error(&err.Manager);
    err.Manager.error_exit = JpegErrorExit;
    err.Manager.emit_message = JpegEmitMessage;
    err.Message[0] = '\0';
}

struct TJpegDecodeState {
    jpeg_decompress_struct Info{};
    TJpegError Error;
    jpeg_progress_mgr Progress{};
    QImage Image;
};

void JpegRowToArgb(
    const JSAMPLE* src, std::uint8_t* dst, int width, J_COLOR_SPACE space, bool adobeCmyk)
{
    for (int x = 0; x < width; ++x, dst += 4) {
        if (space == JCS_GRAYSCALE) {
            dst[0] = dst[1] = dst[2] = src[x];
        } else if (space == JCS_CMYK) {
            // Adobe writes CMYK inverted (255 = no ink); other writers do not.
            const JSAMPLE* p = src + 4 * x;
            const int k = adobeCmyk ? p[3] : 255 - p[3];
            for (int c = 0; c < 3; ++c) {
                const int v = adobeCmyk ? p[c] : 255 - p[c];
                dst[2 - c] = static_cast<std::uint8_t>((v * k + 127) / 255);
            }
        } else {
            const JSAMPLE* p = src + 3 * x;
            dst[0] = p[2];
            dst[1] = p[1];
            dst[2] = p[0];
        }
        dst[3] = 255;
    }
}

// No object with a destructor lives in this frame (see the top of the file).
bool RunJpegDecode(TJpegDecodeState& s, const unsigned char* data, std::size_t size)
{
    InitJpegError(s.Error);
    s.Info.err = &s.Error.Manager;
    if (setjmp(s.Error.Jump)) {
        jpeg_destroy_decompress(&s.Info);
        return false;
    }
    jpeg_create_decompress(&s.Info);
    s.Info.mem->max_memory_to_use = kMaxJpegMemory;
    s.Progress.progress_monitor = JpegProgress;
    s.Info.progress = &s.Progress;
    jpeg_mem_src(&s.Info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&s.Info, TRUE);
    if (!SizeAllowed(s.Info.image_width, s.Info.image_height))
        JpegFailSize(
            reinterpret_cast<j_common_ptr>(&s.Info), s.Info.image_width, s.Info.image_height);
    switch (s.Info.jpeg_color_space) {
    case JCS_GRAYSCALE:
        s.Info.out_color_space = JCS_GRAYSCALE;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        s.Info.out_color_space = JCS_CMYK;
        break;
    default:
        s.Info.out_color_space = JCS_RGB;
        break;
    }
    jpeg_start_decompress(&s.Info);
    const int components = s.Info.out_color_space == JCS_GRAYSCALE ? 1
        : s.Info.out_color_space == JCS_CMYK                       ? 4
                                                                   : 3;
    if (s.Info.output_components != components)
        JpegFail(reinterpret_cast<j_common_ptr>(&s.Info), "unexpected colour layout");
    const int width = static_cast<int>(s.Info.output_width);
    JSAMPARRAY row = (*s.Info.mem->alloc_sarray)(
        reinterpret_cast<j_common_ptr>(&s.Info), JPOOL_IMAGE, s.Info.output_width * components, 1);
    s.Image = QImage(width, static_cast<int>(s.Info.output_height), QImage::Format_ARGB32);
    if (s.Image.isNull())
        JpegFail(
            reinterpret_cast<j_common_ptr>(&s.Info), "there is not enough memory for the picture");
    while (s.Info.output_scanline < s.Info.output_height) {
        const int y = static_cast<int>(s.Info.output_scanline);
        if (jpeg_read_scanlines(&s.Info, row, 1) != 1)
            JpegFail(reinterpret_cast<j_common_ptr>(&s.Info), "the file is truncated");
        JpegRowToArgb(
            row[0], s.Image.scanLine(y), width, s.Info.out_color_space, s.Info.saw_Adobe_marker);
    }
    jpeg_finish_decompress(&s.Info);
    jpeg_destroy_decompress(&s.Info);
    return true;
}

TDecoded DecodeJpeg(std::string_view bytes)
{
    TJpegDecodeState s;
    if (!RunJpegDecode(s, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()))
        throw TScError(Sentence(s.Error.Message));
    TDecoded d;
    d.Image = std::move(s.Image);
    return d;
}

struct TJpegEncodeState {
    jpeg_compress_struct Info{};
    TJpegError Error;
    unsigned char* Output = nullptr; // malloc'd by libjpeg's memory destination
    unsigned long OutputSize = 0;
};

bool RunJpegEncode(TJpegEncodeState& s, const QImage& image, int quality)
{
    InitJpegError(s.Error);
    s.Info.err = &s.Error.Manager;
    if (setjmp(s.Error.Jump)) {
        jpeg_destroy_compress(&s.Info);
        return false;
    }
    jpeg_create_compress(&s.Info);
    jpeg_mem_dest(&s.Info, &s.Output, &s.OutputSize);
    s.Info.image_width = static_cast<JDIMENSION>(image.width());
    s.Info.image_height = static_cast<JDIMENSION>(image.height());
    s.Info.input_components = 3;
    s.Info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&s.Info);
    jpeg_set_quality(&s.Info, quality, TRUE);
    jpeg_start_compress(&s.Info, TRUE);
    JSAMPARRAY row = (*s.Info.mem->alloc_sarray)(
        reinterpret_cast<j_common_ptr>(&s.Info), JPOOL_IMAGE, s.Info.image_width * 3, 1);
    while (s.Info.next_scanline < s.Info.image_height) {
        const std::uint8_t* src = image.constScanLine(static_cast<int>(s.Info.next_scanline));
        JSAMPLE* dst = row[0];
        for (int x = 0; x < image.width(); ++x, src += 4, dst += 3) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
        jpeg_write_scanlines(&s.Info, row, 1);
    }
    jpeg_finish_compress(&s.Info);
    jpeg_destroy_compress(&s.Info);
    return true;
}

std::string EncodeJpeg(const QImage& image, int quality)
{
    TJpegEncodeState s;
    const bool ok = RunJpegEncode(s, image, std::clamp(quality, 1, 100));
    std::string out;
    if (ok && s.Output)
        out.assign(reinterpret_cast<const char*>(s.Output), s.OutputSize);
    std::free(s.Output);
    if (!ok)
        throw TScError(Sentence(s.Error.Message));
    return out;
}

// ---------------------------------------------------------------- PNG

// Text chunks (zTXt and iTXt are inflated into memory) and other ancillary chunks
// larger than this are dropped with a warning.
constexpr png_alloc_size_t kMaxPngChunk = 8u << 20;
// Deflate cannot expand data more than 1032 times (258-byte matches in 2 bits).
constexpr std::uint64_t kMaxDeflateRatio = 1032;

struct TPngError {
    char Message[256] = {};
};

void PngErrorFn(png_structp png, png_const_charp message)
{
    auto* err = static_cast<TPngError*>(png_get_error_ptr(png));
    std::snprintf(err->Message, sizeof err->Message, "%s", message);
    png_longjmp(png, 1);
}

void PngWarningFn(png_structp, png_const_charp)
{
}

struct TPngReadState {
    TPngError Error;
    const unsigned char* Data = nullptr;
    std::size_t Size = 0;
    std::size_t Pos = 0;
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    QImage Image;
    bool AlphaDefined = false;
    std::string Author;
};

void PngReadFn(png_structp png, png_bytep out, png_size_t count)
{
    auto* s = static_cast<TPngReadState*>(png_get_io_ptr(png));
    if (count > s->Size - s->Pos)
        png_error(png, "the file is truncated");
    std::memcpy(out, s->Data + s->Pos, count);
    s->Pos += count;
}

[[noreturn]] void PngFail(TPngReadState& s, const char* message)
{
    png_error(s.Png, message);
}

// Kept apart so that the message string is gone before the jump.
[[noreturn]] void PngFailSize(TPngReadState& s, std::uint64_t width, std::uint64_t height)
{
    char message[128];
    std::snprintf(message, sizeof message, "%s", SizeRefusal(width, height).c_str());
    PngFail(s, message);
}

// No object with a destructor lives in this frame (see the top of the file).
bool RunPngDecode(TPngReadState& s)
{
    s.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s.Error, PngErrorFn, PngWarningFn);
    if (s.Png)
        s.Info = png_create_info_struct(s.Png);
    if (!s.Png || !s.Info) {
        png_destroy_read_struct(&s.Png, &s.Info, nullptr);
        std::snprintf(s.Error.Message, sizeof s.Error.Message, "not enough memory");
        return false;
    }
    if (setjmp(png_jmpbuf(s.Png))) {
        png_destroy_read_struct(&s.Png, &s.Info, nullptr);
        return false;
    }
    png_set_user_limits(s.Png, kMaxSide, kMaxSide);
    png_set_chunk_malloc_max(s.Png, kMaxPngChunk);
    png_set_read_fn(s.Png, &s, PngReadFn);
    png_read_info(s.Png, s.Info);

    const png_uint_32 width = png_get_image_width(s.Png, s.Info);
    const png_uint_32 height = png_get_image_height(s.Png, s.Info);
    if (!SizeAllowed(width, height))
        PngFailSize(s, width, height);
    const std::uint64_t pixelBits = std::uint64_t{width} * height *
        png_get_bit_depth(s.Png, s.Info) * png_get_channels(s.Png, s.Info);
    if (pixelBits / 8 > kMaxDeflateRatio * s.Size)
        PngFail(s, "the file is too short for its picture size");
    const int colorType = png_get_color_type(s.Png, s.Info);
    s.AlphaDefined =
        (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(s.Png, s.Info, PNG_INFO_tRNS) != 0;

    // Whatever the file holds, rows arrive as 8-bit B, G, R, A.
    png_set_expand(s.Png);
    png_set_scale_16(s.Png);
    png_set_gray_to_rgb(s.Png);
    png_set_bgr(s.Png);
    png_set_filler(s.Png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(s.Png);
    png_read_update_info(s.Png, s.Info);
    if (png_get_rowbytes(s.Png, s.Info) != std::size_t{width} * 4)
        PngFail(s, "unexpected pixel layout");

    s.Image = QImage(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32);
    if (s.Image.isNull())
        PngFail(s, "there is not enough memory for the picture");
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < static_cast<int>(height); ++y)
            png_read_row(s.Png, s.Image.scanLine(y), nullptr);
    // Passing the same info record collects the text chunks behind the image data
    // after those in front of it, so the list is in file order.
    png_read_end(s.Png, s.Info);

    png_textp texts = nullptr;
    const int count = png_get_text(s.Png, s.Info, &texts, nullptr);
    for (int i = 0; i < count; ++i) {
        // The author is a tEXt chunk's (Latin-1) text: zTXt and iTXt entries of the
        // same keyword are other chunks and do not count, or a later one would
        // change the channel layout a sculpt map is read with.
        if (texts[i].compression != PNG_TEXT_COMPRESSION_NONE ||
            std::strcmp(texts[i].key, "Author") != 0 || !texts[i].text)
            continue;
        s.Author = QString::fromLatin1(texts[i].text).toStdString();
    }
    png_destroy_read_struct(&s.Png, &s.Info, nullptr);
    return true;
}

// libpng allocates a text chunk's buffer from its length field before reading the
// data (libpng 1.6.39 did so for a tEXt chunk claiming 1.6 GB despite
// png_set_chunk_malloc_max), so a chunk claiming more bytes than the file holds is
// turned away before libpng sees it.
void CheckPngChunkLengths(std::string_view bytes)
{
    constexpr std::size_t kSignature = 8;
    if (bytes.size() < kSignature ||
        png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, kSignature) != 0)
        throw TScError("it is not a PNG file.");
    std::size_t pos = kSignature;
    while (pos < bytes.size()) {
        if (bytes.size() - pos < 12)
            throw TScError("the file is truncated.");
        const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data() + pos);
        const std::uint64_t length =
            std::uint64_t{p[0]} << 24 | std::uint64_t{p[1]} << 16 | std::uint64_t{p[2]} << 8 | p[3];
        if (length > bytes.size() - pos - 12)
            throw TScError("the file is truncated.");
        if (std::memcmp(p + 4, "IEND", 4) == 0)
            return;
        pos += 12 + static_cast<std::size_t>(length);
    }
}

TDecoded DecodePng(std::string_view bytes)
{
    CheckPngChunkLengths(bytes);
    TPngReadState s;
    s.Data = reinterpret_cast<const unsigned char*>(bytes.data());
    s.Size = bytes.size();
    if (!RunPngDecode(s))
        throw TScError(Sentence(s.Error.Message));
    TDecoded d;
    d.Image = std::move(s.Image);
    d.AlphaDefined = s.AlphaDefined;
    d.PngAuthor = std::move(s.Author);
    return d;
}

struct TPngWriteState {
    TPngError Error;
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    std::string Output;
    QByteArray Author; // Latin-1, as tEXt requires
    png_text Text{};
};

void PngWriteFn(png_structp png, png_bytep data, png_size_t count)
{
    auto* s = static_cast<TPngWriteState*>(png_get_io_ptr(png));
    bool appended = true;
    try {
        s->Output.append(reinterpret_cast<const char*>(data), count);
    } catch (const std::bad_alloc&) {
        appended = false;
    }
    if (!appended)
        png_error(png, "not enough memory");
}

void PngFlushFn(png_structp)
{
}

// No object with a destructor lives in this frame (see the top of the file).
bool RunPngEncode(TPngWriteState& s, const QImage& image, bool withAlpha)
{
    s.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &s.Error, PngErrorFn, PngWarningFn);
    if (s.Png)
        s.Info = png_create_info_struct(s.Png);
    if (!s.Png || !s.Info) {
        png_destroy_write_struct(&s.Png, &s.Info);
        std::snprintf(s.Error.Message, sizeof s.Error.Message, "not enough memory");
        return false;
    }
    if (setjmp(png_jmpbuf(s.Png))) {
        png_destroy_write_struct(&s.Png, &s.Info);
        return false;
    }
    png_set_write_fn(s.Png, &s, PngWriteFn, PngFlushFn);
    png_set_IHDR(s.Png, s.Info, static_cast<png_uint_32>(image.width()),
        static_cast<png_uint_32>(image.height()), 8,
        withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(s.Png, 9);
    // No gAMA, sRGB, cHRM or iCCP: viewers would colour-correct the sculpt data.
    static char authorKey[] = "Author";
    s.Text.compression = PNG_TEXT_COMPRESSION_NONE;
    s.Text.key = authorKey;
    s.Text.text = s.Author.data();
    s.Text.text_length = static_cast<std::size_t>(s.Author.size());
    png_set_text(s.Png, s.Info, &s.Text, 1);
    png_write_info(s.Png, s.Info);
    png_set_bgr(s.Png);
    if (!withAlpha)
        png_set_filler(s.Png, 0, PNG_FILLER_AFTER); // drops the A byte
    for (int y = 0; y < image.height(); ++y)
        png_write_row(s.Png, image.constScanLine(y));
    png_write_end(s.Png, nullptr);
    png_destroy_write_struct(&s.Png, &s.Info);
    return true;
}

std::string EncodePng(const QImage& image, bool withAlpha, const std::string& author)
{
    TPngWriteState s;
    s.Author = QString::fromStdString(author).toLatin1();
    if (!RunPngEncode(s, image, withAlpha))
        throw TScError(Sentence(s.Error.Message));
    return std::move(s.Output);
}

// ---------------------------------------------------------------- BMP

std::uint32_t GetLE(std::string_view bytes, std::size_t pos, int count)
{
    std::uint32_t v = 0;
    for (int i = count; i-- > 0;)
        v = v << 8 | static_cast<std::uint8_t>(bytes[pos + static_cast<std::size_t>(i)]);
    return v;
}

// Qt's reader pads a short uncompressed file with whatever the picture memory held,
// so a file whose rows are not all there is turned away first. Run-length files
// cannot be measured up front; Qt clears their picture before decoding.
void CheckBmpDataPresent(std::string_view bytes)
{
    if (bytes.size() < 18)
        return; // Qt refuses it
    const std::uint32_t offset = GetLE(bytes, 10, 4);
    const std::uint32_t infoSize = GetLE(bytes, 14, 4);
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint32_t bits = 0;
    std::uint32_t compression = 0;
    if (infoSize == 12 && bytes.size() >= 26) {
        width = GetLE(bytes, 18, 2);
        height = GetLE(bytes, 20, 2);
        bits = GetLE(bytes, 24, 2);
    } else if (infoSize >= 40 && bytes.size() >= 34) {
        width = static_cast<std::uint64_t>(
            std::abs(static_cast<std::int64_t>(static_cast<std::int32_t>(GetLE(bytes, 18, 4)))));
        height = static_cast<std::uint64_t>(
            std::abs(static_cast<std::int64_t>(static_cast<std::int32_t>(GetLE(bytes, 22, 4)))));
        bits = GetLE(bytes, 28, 2);
        compression = GetLE(bytes, 30, 4);
    } else {
        return;
    }
    const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
    if (!uncompressed || bits == 0 || bits > 32)
        return;
    const std::uint64_t stride = (width * bits + 31) / 32 * 4;
    if (offset + stride * height > bytes.size())
        throw TScError("the file is truncated.");
}

TDecoded DecodeBmp(std::string_view bytes)
{
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    // The extension decides the format: a PNG named .bmp is not a Windows bitmap.
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    if (!reader.canRead())
        throw TScError("it is not a Windows bitmap.");
    QSize size = reader.size();
    // A negative height field marks rows stored top-down. Qt reads both row orders
    // but reports the field as it stands; INT_MIN has no positive counterpart and
    // stays refused.
    if (size.width() >= 0 && size.height() < 0 && size.height() != INT_MIN)
        size.setHeight(-size.height());
    if (!size.isValid())
        throw TScError("it is not a Windows bitmap or it is damaged.");
    if (!SizeAllowed(
            static_cast<std::uint64_t>(size.width()), static_cast<std::uint64_t>(size.height())))
        throw TScError(SizeRefusal(
            static_cast<std::uint64_t>(size.width()), static_cast<std::uint64_t>(size.height())));
    CheckBmpDataPresent(bytes);
    TDecoded d;
    if (!reader.read(&d.Image) || d.Image.isNull())
        throw TScError(Sentence(reader.errorString().toStdString()));
    d.AlphaDefined = d.Image.hasAlphaChannel();
    return d;
}

void PutLE(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}

// Qt's BMP writer only writes 24 bits; a picture with alpha is written with 32 bits
// and a version 4 header whose alpha mask makes readers keep the alpha.
std::string EncodeBmp(const QImage& image, bool withAlpha)
{
    const std::uint64_t width = static_cast<std::uint64_t>(image.width());
    const std::uint64_t height = static_cast<std::uint64_t>(image.height());
    const std::uint64_t stride = withAlpha ? width * 4 : (width * 3 + 3) / 4 * 4;
    const std::uint32_t infoSize = withAlpha ? 108 : 40;
    const std::uint32_t offset = 14 + infoSize;
    const std::uint64_t fileSize = offset + stride * height;
    if (fileSize > 0xFFFFFFFFu)
        throw TScError("the picture is too large for a Windows bitmap.");
    std::string out;
    out.reserve(static_cast<std::size_t>(fileSize));
    out += "BM";
    PutLE(out, static_cast<std::uint32_t>(fileSize), 4);
    PutLE(out, 0, 4);
    PutLE(out, offset, 4);
    PutLE(out, infoSize, 4);
    PutLE(out, static_cast<std::uint32_t>(width), 4);
    PutLE(out, static_cast<std::uint32_t>(height), 4); // positive: rows bottom-up
    PutLE(out, 1, 2);
    PutLE(out, withAlpha ? 32 : 24, 2);
    PutLE(out, withAlpha ? 3 : 0, 4); // BI_BITFIELDS : BI_RGB
    PutLE(out, static_cast<std::uint32_t>(stride * height), 4);
    PutLE(out, 2835, 4); // 72 dpi
    PutLE(out, 2835, 4);
    PutLE(out, 0, 4);
    PutLE(out, 0, 4);
    if (withAlpha) {
        PutLE(out, 0x00FF0000u, 4);
        PutLE(out, 0x0000FF00u, 4);
        PutLE(out, 0x000000FFu, 4);
        PutLE(out, 0xFF000000u, 4);
        PutLE(out, 0x73524742u, 4); // LCS_sRGB
        out.append(36 + 12, '\0');  // endpoints and gamma, unused with sRGB
    }
    for (std::uint64_t row = height; row-- > 0;) {
        const auto* src = reinterpret_cast<const char*>(image.constScanLine(static_cast<int>(row)));
        if (withAlpha) {
            out.append(src, static_cast<std::size_t>(width * 4));
            continue;
        }
        for (std::uint64_t x = 0; x < width; ++x)
            out.append(src + 4 * x, 3);
        out.append(static_cast<std::size_t>(stride - width * 3), '\0');
    }
    return out;
}

// ---------------------------------------------------------------- PSD, TGA

TDecoded DecodePsdPicture(std::string_view bytes)
{
    TDecoded d;
    std::string reason;
    if (!DecodePsd(bytes, d.Image, d.AlphaDefined, &reason))
        throw TScError(reason);
    return d;
}

TDecoded DecodeTgaPicture(std::string_view bytes)
{
    TDecoded d;
    d.TgaAuthor = DecodeTga(bytes, d.Image, d.AlphaDefined);
    return d;
}

TDecoded DecodeByFormat(TPictureFormat format, std::string_view bytes)
{
    switch (format) {
    case TPictureFormat::Jpeg:
        return DecodeJpeg(bytes);
    case TPictureFormat::Png:
        return DecodePng(bytes);
    case TPictureFormat::Psd:
        return DecodePsdPicture(bytes);
    case TPictureFormat::Bmp:
        return DecodeBmp(bytes);
    case TPictureFormat::Tga:
        return DecodeTgaPicture(bytes);
    case TPictureFormat::None:
        break;
    }
    return {};
}

} // namespace

void TVCLBitmapEx::SetSize(int width, int height)
{
    if (width <= 0 || height <= 0) {
        Image = QImage();
    } else {
        Image = QImage(width, height, QImage::Format_ARGB32);
        // Cleared so that no stale memory ever reaches a file or the screen.
        Image.fill(0u);
    }
    AlphaDefined = true;
}

void TVCLBitmapEx::LoadFromFile(const std::string& fileName)
{
    PngAuthor.clear();
    TgaAuthor.clear();
    if (FormatOf(fileName) == TPictureFormat::None)
        return;
    LoadFromBytes(fileName, ReadWholeFile(fileName));
}

bool TVCLBitmapEx::LoadFromBytes(const std::string& fileName, std::string_view bytes)
{
    PngAuthor.clear();
    TgaAuthor.clear();
    const TPictureFormat format = FormatOf(fileName);
    if (format == TPictureFormat::None)
        return false;
    TDecoded d;
    try {
        d = DecodeByFormat(format, bytes);
    } catch (const TScError& e) {
        throw TScError(std::string("Cannot read ") + FormatName(format) + " file \"" + fileName +
            "\": " + e.what());
    }
    if (d.Image.format() != QImage::Format_ARGB32)
        d.Image.convertTo(QImage::Format_ARGB32);
    if (d.Image.isNull())
        throw TScError(std::string("Cannot read ") + FormatName(format) + " file \"" + fileName +
            "\": there is not enough memory for the picture.");
    if (!d.AlphaDefined) {
        for (int y = 0; y < d.Image.height(); ++y) {
            std::uint8_t* p = d.Image.scanLine(y);
            for (int x = 0; x < d.Image.width(); ++x)
                p[4 * x + 3] = 255;
        }
    }
    Image = std::move(d.Image);
    AlphaDefined = d.AlphaDefined;
    PngAuthor = std::move(d.PngAuthor);
    TgaAuthor = std::move(d.TgaAuthor);
    return true;
}

bool TVCLBitmapEx::SaveToBytes(const std::string& fileName, std::string& bytes)
{
    const TPictureFormat format = FormatOf(fileName);
    if (format == TPictureFormat::None)
        return false;
    const std::string what =
        std::string("Cannot write ") + FormatName(format) + " file \"" + fileName + "\": ";
    if (Empty())
        throw TScError(what + "the picture is empty.");
    if (Image.format() != QImage::Format_ARGB32)
        Image.convertTo(QImage::Format_ARGB32);
    try {
        switch (format) {
        case TPictureFormat::Jpeg:
            bytes = EncodeJpeg(Image, JpegQuality);
            break;
        case TPictureFormat::Png:
            bytes = EncodePng(Image, AlphaDefined, PngAuthor);
            break;
        case TPictureFormat::Psd:
            bytes = EncodePsd(Image);
            break;
        case TPictureFormat::Bmp:
            bytes = EncodeBmp(Image, AlphaDefined);
            break;
        case TPictureFormat::Tga:
            bytes = EncodeTga(Image, TgaAuthor, AlphaDefined);
            break;
        case TPictureFormat::None:
            break;
        }
    } catch (const TScError& e) {
        throw TScError(what + e.what());
    }
    return true;
}

void TVCLBitmapEx::SaveToFile(const std::string& fileName)
{
    std::string bytes;
    if (SaveToBytes(fileName, bytes))
        WriteFileAtomically(fileName, bytes);
}

void TVCLBitmapEx::ResizeImage(int newWidth, int newHeight, TResampleFilter filter)
{
    if (Empty() || Image.depth() != 32 || (newWidth == Width() && newHeight == Height()))
        return;
    if (newWidth <= 0 || newHeight <= 0) {
        Image = QImage();
        return;
    }
    if (Image.format() != QImage::Format_ARGB32)
        Image.convertTo(QImage::Format_ARGB32);
    Image = ResizeImage32(Image, newWidth, newHeight, filter);
}

void TVCLBitmapEx::MirrorImage()
{
    if (Empty())
        return;
    if (Image.format() != QImage::Format_ARGB32)
        Image.convertTo(QImage::Format_ARGB32);
    for (int y = 0; y < Image.height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(Image.scanLine(y));
        std::reverse(row, row + Image.width());
    }
}

void TVCLBitmapEx::FlipImage()
{
    if (Empty())
        return;
    const auto rowBytes = static_cast<std::size_t>(Image.width()) * 4;
    if (Image.format() != QImage::Format_ARGB32)
        Image.convertTo(QImage::Format_ARGB32);
    for (int top = 0, bottom = Image.height() - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(
            Image.scanLine(top), Image.scanLine(top) + rowBytes, Image.scanLine(bottom));
}
