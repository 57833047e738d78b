#include "project/uTextureCache.h"

#include "core/uFileUtil.h"
#include "core/uIndex.h"
#include "core/uScError.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// A cache file holds the picture's raw ARGB pixels behind a small header (magic,
// width, height, little-endian): compressing 1024 x 1024 pictures as PNG cost
// about 100 ms each.
constexpr char kTextureCacheMagic[4] = {'O', 'R', 'T', 'C'};
constexpr std::size_t kTextureCacheHeader = 12;

struct TEntry {
    QImage Image;
    std::string TextureFile;
    std::uint64_t Used = 0; // larger is more recent
};

// Only the user-interface thread renders and restores textures.
std::unordered_map<std::string, TEntry>& Entries()
{
    static std::unordered_map<std::string, TEntry> entries;
    return entries;
}

std::uint64_t NextUse()
{
    static std::uint64_t counter = 0;
    return ++counter;
}

void PutUInt32(std::string& bytes, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFFu));
}

std::uint32_t GetUInt32(const char* p)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

std::string TextureCacheBytes(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const std::size_t rowBytes = Idx(argb.width()) * 4;
    std::string bytes;
    bytes.reserve(kTextureCacheHeader + rowBytes * Idx(argb.height()));
    bytes.append(kTextureCacheMagic, 4);
    PutUInt32(bytes, static_cast<std::uint32_t>(argb.width()));
    PutUInt32(bytes, static_cast<std::uint32_t>(argb.height()));
    for (int y = 0; y < argb.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(argb.constScanLine(y)), rowBytes);
    return bytes;
}

bool FileExists(const std::string& file)
{
    return QFileInfo(QString::fromStdString(file)).isFile();
}

// Writes the picture into its file when the file still exists (it is gone with
// the temporary folder). A failed write leaves the file as it was, which a read
// then rejects, and the texture is rendered again.
void WriteEntry(const std::string& file, const TEntry& entry)
{
    if (!FileExists(file))
        return;
    try {
        WriteFileAtomically(file, TextureCacheBytes(entry.Image));
    } catch (const TScError&) {
    }
}

// Lets the oldest pictures that no object shows go until the rest fit into
// kTextureCacheSpareBytes. A picture whose texture file is gone is written to its
// file first: only the cache can show it again.
void TrimSpares()
{
    auto& entries = Entries();
    std::vector<std::unordered_map<std::string, TEntry>::iterator> spares;
    std::size_t bytes = 0;
    for (auto it = entries.begin(); it != entries.end(); ++it)
        if (it->second.Image.isDetached()) {
            spares.push_back(it);
            bytes += static_cast<std::size_t>(it->second.Image.sizeInBytes());
        }
    if (bytes <= kTextureCacheSpareBytes)
        return;
    std::sort(spares.begin(), spares.end(),
        [](const auto& a, const auto& b) { return a->second.Used < b->second.Used; });
    for (const auto& it : spares) {
        if (bytes <= kTextureCacheSpareBytes)
            break;
        bytes -= static_cast<std::size_t>(it->second.Image.sizeInBytes());
        if (!FileExists(it->second.TextureFile))
            WriteEntry(it->first, it->second);
        entries.erase(it);
    }
}

} // namespace

void KeepTextureCache(const std::string& file, const QImage& image, const std::string& textureFile)
{
    if (file.empty() || image.isNull())
        return;
    TEntry& entry = Entries()[file];
    entry.Image = image;
    entry.TextureFile = textureFile;
    entry.Used = NextUse();
    TrimSpares();
}

TTextureCacheRead ReadTextureCache(const std::string& file, int width, int height, QImage& image)
{
    auto& entries = Entries();
    if (!FileExists(file)) {
        entries.erase(file);
        return TTextureCacheRead::Missing;
    }
    if (const auto it = entries.find(file); it != entries.end()) {
        if (it->second.Image.width() == width && it->second.Image.height() == height) {
            image = it->second.Image;
            it->second.Used = NextUse();
            return TTextureCacheRead::Loaded;
        }
    }

    QFile in(QString::fromStdString(file));
    if (!in.open(QIODevice::ReadOnly))
        return TTextureCacheRead::Invalid;
    const std::size_t rowBytes = Idx(width) * 4;
    const QByteArray bytes = in.readAll();
    if (Idx(bytes.size()) != kTextureCacheHeader + rowBytes * Idx(height) ||
        !std::equal(kTextureCacheMagic, kTextureCacheMagic + 4, bytes.constData()) ||
        GetUInt32(bytes.constData() + 4) != static_cast<std::uint32_t>(width) ||
        GetUInt32(bytes.constData() + 8) != static_cast<std::uint32_t>(height))
        return TTextureCacheRead::Invalid;
    QImage cached(width, height, QImage::Format_ARGB32);
    if (cached.isNull())
        return TTextureCacheRead::Invalid;
    const char* p = bytes.constData() + kTextureCacheHeader;
    for (int y = 0; y < height; ++y, p += rowBytes)
        std::memcpy(cached.scanLine(y), p, rowBytes);
    image = std::move(cached);
    return TTextureCacheRead::Loaded;
}

void FlushTextureCaches()
{
    auto& entries = Entries();
    for (const auto& [file, entry] : entries)
        WriteEntry(file, entry);
    entries.clear();
}

void ForgetTextureCaches()
{
    Entries().clear();
}
