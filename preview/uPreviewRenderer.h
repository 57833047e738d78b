// Draws a TPreviewScene with OpenGL through Qt: unlit textured meshes with alpha
// blending, the lit translucent room cube and the root's axes. GL objects follow
// the scene lazily: a mesh's buffers are re-sent when its geometry version changes
// and its texture only when its composed picture is another one.
#pragma once

#include "preview/uPreviewScene.h"

#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>

#include <cstdint>
#include <memory>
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

    // Counts since construction, so that callers can see what a frame re-sent.
    int TextureUploads() const { return FTextureUploads; }
    int GeometryUploads() const { return FGeometryUploads; }

private:
    struct TSlot {
        GLuint VertexBuffer = 0;
        GLuint IndexBuffer = 0;
        GLuint Texture = 0;
        std::uint64_t Geometry = 0; // GeometryVersion in the buffers
        GLsizei IndexCount = 0;
        bool HasPicture = false;
        qint64 Picture = 0; // cacheKey of the uploaded picture
        int TextureWidth = 0;
        int TextureHeight = 0;
        bool Translucent = false; // some pixel of the picture is not fully opaque
    };

    void UploadTexture(TSlot& slot, const QImage& picture);
    void SendLevel(int level, int width, int height, const void* pixels, bool allocate);
    void DrawAxes(const QMatrix4x4& mvp);
    void DrawCube(const QMatrix4x4& view, const QMatrix4x4& projection, GLenum cullFace);
    // The mesh's opaque fragments, or with seeThrough its translucent ones.
    void DrawMesh(const TSlot& slot, const TPreviewMesh& mesh, const QMatrix4x4& viewProjection,
        bool seeThrough);

    bool FInitialized = false;
    std::unique_ptr<QOpenGLShaderProgram> FMeshProgram;
    std::unique_ptr<QOpenGLShaderProgram> FCubeProgram;
    std::unique_ptr<QOpenGLShaderProgram> FLineProgram;
    GLuint FCubeBuffer = 0;
    GLuint FAxesBuffer = 0;
    GLsizei FCubeVertexCount = 0;
    GLsizei FAxesVertexCount = 0;
    std::vector<TSlot> FSlots;
    std::vector<std::uint32_t> FLevels[2]; // reduced pictures, reused from upload to upload
    int FTextureUploads = 0;
    int FGeometryUploads = 0;
};
