// The rendered texture pictures of the objects, kept by the name of their cache
// file in the temporary folder, so that an undo restore finds an object's picture
// again instead of decoding and tiling its texture anew.
//
// A picture stays in memory while an object shows it (the entry shares the
// object's pixels, so that costs nothing) and, once no object shows it any more,
// among the most recent kTextureCacheSpareBytes of such pictures. Its file is
// written only when it leaves memory and its texture file is gone (it could not
// be rendered again), or by FlushTextureCaches. Writing every picture at once
// cost about a third of opening a project of 32 textured objects.
//
// For the user-interface thread only.
#pragma once

#include <QImage>

#include <cstddef>
#include <string>

// Bytes of pictures kept in memory that no object shows: sixteen 1024 x 1024
// pictures, the renders a few texture changes or one replaced project leave.
inline constexpr std::size_t kTextureCacheSpareBytes = 64u << 20;

// Keeps image as the picture of cache file file (an existing file, usually still
// empty, made for it); textureFile is the picture it was rendered from.
void KeepTextureCache(const std::string& file, const QImage& image, const std::string& textureFile);

enum class TTextureCacheRead {
    Missing, // no file of that name
    Loaded,  // image holds the picture
    Invalid, // the file is not a cache of a width x height picture (image unchanged)
};
// The picture cached under file, from memory or from the file. An entry of
// memory counts only while its file exists: removing the temporary folder
// forgets the pictures cached in it.
TTextureCacheRead ReadTextureCache(const std::string& file, int width, int height, QImage& image);

// Writes every picture held in memory into its file and drops them from memory.
void FlushTextureCaches();
// Drops every picture held in memory without writing it.
void ForgetTextureCaches();
