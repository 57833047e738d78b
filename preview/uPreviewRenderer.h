// Draws a TPreviewScene with OpenGL through Qt: textured meshes with alpha
// blending, lit by a light at the eye or unlit, the lit translucent room cube and
// the root's axes. GL objects follow the scene lazily and are shared: one vertex
// buffer per geometry version, one index buffer per shared triangle list and one
// texture per distinct picture, each sent once and freed when no mesh shows it.
#pragma once

#include "preview/uPreviewScene.h"

#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class TPreviewRenderer : protected QOpenGLFunctions {
public:
    TPreviewRenderer();
    ~TPreviewRenderer();
    TPreviewRenderer(const TPreviewRenderer&) = delete;
    TPreviewRenderer& operator=(const TPreviewRenderer&) = delete;

    // Each of these needs the context current. Initialize raises TScError when the
    // shaders cannot be built.
    void Initialize();
    bool Initialized() const { return FInitialized; }
    // One frame into the bound framebuffer; pixel sizes, and the ratio of pixels to
    // the logical units the focal length is measured in.
    void Render(const TPreviewScene& scene, int pixelWidth, int pixelHeight, double pixelRatio);
    // Frees every GL object (before the context goes away).
    void Release();
    // Sends what changed in the scene since the last frame (Render does this first);
    // apart for callers that time the uploads alone.
    void Upload(const TPreviewScene& scene);

    // Meshes whose cells would show smaller than a pixel are drawn through every
    // second, fourth, ... row and column of their vertices (the same vertices,
    // normals and picture): a 257 x 257 grid a few dozen pixels wide is otherwise
    // 131,072 triangles for a few hundred pixels. On unless switched off.
    void SetLevelOfDetail(bool on) { FLevelOfDetail = on; }
    // The step mesh k would be drawn with at that ratio of pixels to logical
    // pixels (the focal length's unit): 1, 2, 4, ...
    static int DetailStep(const TPreviewScene& scene, int k, double pixelRatio);
    // Triangles the last frame drew (opaque and see-through passes together).
    long long TrianglesDrawn() const { return FTrianglesDrawn; }

    // Counts since construction, so that callers can see what a frame re-sent.
    int TextureUploads() const { return FTextureUploads; }
    int GeometryUploads() const { return FGeometryUploads; }
    // The GL textures, vertex buffers and triangle lists held now.
    int TextureCount() const { return static_cast<int>(FTextures.size()); }
    int GeometryCount() const { return static_cast<int>(FGeometries.size()); }
    int TriangleListCount() const { return static_cast<int>(FTriangles.size()); }

private:
    struct TTriangles {
        GLuint IndexBuffer = 0;
        GLsizei IndexCount = 0;
        // Held so that the list's address, the key, is not taken by another list.
        std::shared_ptr<const std::vector<std::uint32_t>> List;
    };
    struct TGeometry {
        GLuint VertexBuffer = 0;
    };
    struct TTexture {
        GLuint Texture = 0;
        bool Translucent = false; // some pixel of the picture is not fully opaque
    };
    // What mesh k is drawn with (null until both are uploaded).
    struct TSlot {
        const TGeometry* Geometry = nullptr;
        const TTriangles* Triangles = nullptr;
        const TTexture* Texture = nullptr;
    };

    void UploadTexture(TTexture& texture, const QImage& picture);
    void FreeGeometry(TGeometry& geometry);
    void FreeTriangles(TTriangles& triangles);
    void FreeTexture(TTexture& texture);
    void SendLevel(int level, int width, int height, const void* pixels, bool allocate);
    void DrawAxes(const QMatrix4x4& mvp);
    void DrawCube(const QMatrix4x4& view, const QMatrix4x4& projection, GLenum cullFace);
    // The mesh's opaque fragments, or with seeThrough its translucent ones.
    void DrawMesh(const TSlot& slot, const TPreviewMesh& mesh, const QMatrix4x4& view,
        const QMatrix4x4& projection, bool seeThrough);

    void UploadMeshes(const TPreviewScene& scene, const std::vector<int>& steps);

    bool FInitialized = false;
    bool FLevelOfDetail = true;
    long long FTrianglesDrawn = 0;
    std::unique_ptr<QOpenGLShaderProgram> FMeshProgram;
    std::unique_ptr<QOpenGLShaderProgram> FCubeProgram;
    std::unique_ptr<QOpenGLShaderProgram> FLineProgram;
    GLuint FCubeBuffer = 0;
    GLuint FAxesBuffer = 0;
    GLsizei FCubeVertexCount = 0;
    GLsizei FAxesVertexCount = 0;
    std::unordered_map<std::uint64_t, TGeometry> FGeometries; // by GeometryVersion
    std::unordered_map<const void*, TTriangles> FTriangles;   // by the shared list
    std::unordered_map<qint64, TTexture> FTextures;           // by the picture's cacheKey
    std::vector<TSlot> FSlots;                                // one per mesh, by Upload
    std::vector<std::uint32_t> FLevels[2]; // reduced pictures, reused from upload to upload
    int FTextureUploads = 0;
    int FGeometryUploads = 0;
};
