// The kinds of lazy update the window requests of the 3D preview after its
// commands.
#pragma once

#include <cstdint>

// The lazy updates, each doing the work of those before it (a request replaces
// the one still pending; the window combines them first). The numbers are the
// ones the window's commands are described with.
enum class TPreviewUpdate : std::int8_t {
    None = -1,
    Textures = 0,  // texture refresh
    Selection = 1, // selected transforms, all textures
    Active = 2,    // the active object's texture and mesh
    Meshes = 3,    // every transform, mesh and texture
    Rebuild = 4,   // all children anew
};
