#include "preview/uPreviewRenderer.h"

#include "core/uScError.h"

#include <QMatrix3x3>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <unordered_set>

namespace {

// GLSL 1.20 runs on every desktop context Qt gives a QOpenGLWidget (compatibility
// profiles included), which is what the preview gets from Mesa's llvmpipe too.
const char* const kMeshVertexShader = R"(#version 120
attribute vec3 aPosition;
attribute vec2 aTexCoord;
attribute vec3 aNormal;
uniform mat4 uMvp;
uniform mat4 uModelView;
uniform mat3 uNormalMatrix;
varying vec2 vTexCoord;
varying vec3 vPosition;
varying vec3 vNormal;
void main()
{
    // Pictures go up top row first, so the picture's bottom (V = 0) is t = 1.
    vTexCoord = vec2(aTexCoord.x, 1.0 - aTexCoord.y);
    vPosition = (uModelView * vec4(aPosition, 1.0)).xyz;
    vNormal = uNormalMatrix * aNormal;
    gl_Position = uMvp * vec4(aPosition, 1.0);
}
)";

// uDim is the alpha of the faint black laid over objects that are not selected
// (0 for the selected ones). Only fragments with an alpha in [uAlphaFrom,
// uAlphaTo) are drawn: each pass of a mesh takes its own range (see DrawMesh).
// Shaded, a white light at the eye lights both sides of the surface alike; a
// vertex without a normal (all its triangles without area) takes the full light.
const char* const kMeshFragmentShader = R"(#version 120
uniform sampler2D uTexture;
uniform vec4 uDiffuse;
uniform float uDim;
uniform float uAlphaFrom;
uniform float uAlphaTo;
uniform bool uShaded;
uniform float uAmbient;
varying vec2 vTexCoord;
varying vec3 vPosition;
varying vec3 vNormal;
void main()
{
    vec4 picture = texture2D(uTexture, vTexCoord);
    vec4 colour = vec4(picture.rgb * (1.0 - uDim), uDim + picture.a * (1.0 - uDim)) * uDiffuse;
    if (colour.a < uAlphaFrom || colour.a >= uAlphaTo)
        discard;
    if (uShaded) {
        float light = 1.0;
        float length2 = dot(vNormal, vNormal);
        if (length2 > 1e-12)
            light = uAmbient + (1.0 - uAmbient) *
                abs(dot(vNormal * inversesqrt(length2), normalize(-vPosition)));
        colour.rgb *= light;
    }
    gl_FragColor = colour;
}
)";

// Half a step of 8-bit alpha above 0 and below 255: what lies below the first is
// clear, what lies above the second opaque.
constexpr float kClearBelow = 0.5f / 255.0f;
constexpr float kOpaqueAbove = 254.5f / 255.0f;
constexpr float kAboveAnyAlpha = 2.0f;

const char* const kCubeVertexShader = R"(#version 120
attribute vec3 aPosition;
attribute vec3 aNormal;
uniform mat4 uMvp;
uniform mat4 uModelView;
uniform mat3 uNormalMatrix;
varying vec3 vPosition;
varying vec3 vNormal;
void main()
{
    vPosition = (uModelView * vec4(aPosition, 1.0)).xyz;
    vNormal = uNormalMatrix * aNormal;
    gl_Position = uMvp * vec4(aPosition, 1.0);
}
)";

// A white point light at the eye (the light rides with the camera), constant
// attenuation 1, no specular; the side seen from inside the room is the front.
const char* const kCubeFragmentShader = R"(#version 120
uniform vec4 uFrontAmbient;
uniform vec4 uFrontDiffuse;
uniform vec4 uFrontEmission;
uniform vec4 uBackAmbient;
uniform vec4 uBackDiffuse;
uniform vec4 uBackEmission;
uniform float uSceneAmbient;
varying vec3 vPosition;
varying vec3 vNormal;
void main()
{
    vec3 n = normalize(vNormal);
    vec4 ambient = uFrontAmbient;
    vec4 diffuse = uFrontDiffuse;
    vec4 emission = uFrontEmission;
    if (!gl_FrontFacing) {
        n = -n;
        ambient = uBackAmbient;
        diffuse = uBackDiffuse;
        emission = uBackEmission;
    }
    vec3 toLight = normalize(-vPosition);
    float lambert = max(dot(n, toLight), 0.0);
    vec3 rgb = emission.rgb + ambient.rgb * uSceneAmbient + diffuse.rgb * lambert;
    gl_FragColor = vec4(clamp(rgb, 0.0, 1.0), diffuse.a);
}
)";

const char* const kLineVertexShader = R"(#version 120
attribute vec3 aPosition;
attribute vec3 aColour;
uniform mat4 uMvp;
varying vec3 vColour;
void main()
{
    vColour = aColour;
    gl_Position = uMvp * vec4(aPosition, 1.0);
}
)";

const char* const kLineFragmentShader = R"(#version 120
varying vec3 vColour;
void main()
{
    gl_FragColor = vec4(vColour, 1.0);
}
)";

struct TLitVertex {
    float Position[3];
    float Normal[3];
};

struct TLineVertex {
    float Position[3];
    float Colour[3];
};

std::unique_ptr<QOpenGLShaderProgram> BuildProgram(const char* vertex, const char* fragment)
{
    auto program = std::make_unique<QOpenGLShaderProgram>();
    if (!program->addShaderFromSourceCode(QOpenGLShader::Vertex, vertex) ||
        !program->addShaderFromSourceCode(QOpenGLShader::Fragment, fragment) || !program->link())
        throw TScError("The 3D preview cannot build its shaders: " + program->log().toStdString());
    return program;
}

// The room cube in root space: six faces whose front side looks into the room.
std::vector<TLitVertex> CubeVertices()
{
    const float h = static_cast<float>(kPreviewCubeEdge / 2.0);
    std::vector<TLitVertex> out;
    for (int axis = 0; axis < 3; ++axis)
        for (const float side : {-1.0f, 1.0f}) {
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            std::array<QVector3D, 4> corner;
            const float us[4] = {-h, h, h, -h}, vs[4] = {-h, -h, h, h};
            for (int i = 0; i < 4; ++i) {
                corner[static_cast<std::size_t>(i)][axis] = side * h;
                corner[static_cast<std::size_t>(i)][u] = us[i];
                corner[static_cast<std::size_t>(i)][v] = vs[i];
            }
            QVector3D inward;
            inward[axis] = -side;
            // Counter-clockwise seen from the inside, where the normal points.
            const QVector3D turn =
                QVector3D::crossProduct(corner[1] - corner[0], corner[2] - corner[0]);
            if (QVector3D::dotProduct(turn, inward) < 0.0f)
                std::swap(corner[1], corner[3]);
            for (const int i : {0, 1, 2, 0, 2, 3}) {
                const QVector3D& p = corner[static_cast<std::size_t>(i)];
                out.push_back({{p.x(), p.y(), p.z()}, {inward.x(), inward.y(), inward.z()}});
            }
        }
    return out;
}

// The root's axes to the room's walls: X red, Y green, Z blue, the negative
// halves in half tone.
std::vector<TLineVertex> AxesVertices()
{
    const float h = static_cast<float>(kPreviewCubeEdge / 2.0);
    std::vector<TLineVertex> out;
    for (int axis = 0; axis < 3; ++axis) {
        float colour[3] = {0.0f, 0.0f, 0.0f};
        colour[axis] = 1.0f;
        float end[3] = {0.0f, 0.0f, 0.0f};
        end[axis] = h;
        out.push_back({{0.0f, 0.0f, 0.0f}, {colour[0], colour[1], colour[2]}});
        out.push_back({{end[0], end[1], end[2]}, {colour[0], colour[1], colour[2]}});
        end[axis] = -h;
        out.push_back({{0.0f, 0.0f, 0.0f}, {colour[0] / 2, colour[1] / 2, colour[2] / 2}});
        out.push_back({{end[0], end[1], end[2]}, {colour[0] / 2, colour[1] / 2, colour[2] / 2}});
    }
    return out;
}

// Frees and drops the entries of map whose keys are not in used.
template <class Map, class Free>
void FreeUnused(Map& map, const std::unordered_set<typename Map::key_type>& used, Free free)
{
    for (auto it = map.begin(); it != map.end();)
        if (!used.count(it->first)) {
            free(it->second);
            it = map.erase(it);
        } else {
            ++it;
        }
}

const void* Offset(std::size_t bytes)
{
    return reinterpret_cast<const void*>(bytes);
}

} // namespace

TPreviewRenderer::TPreviewRenderer() = default;

// GL objects can only go while their context is current; the owner calls Release
// at that time (the preview widget does so before its own context goes).
TPreviewRenderer::~TPreviewRenderer() = default;

void TPreviewRenderer::Initialize()
{
    if (FInitialized)
        return;
    initializeOpenGLFunctions();
    FMeshProgram = BuildProgram(kMeshVertexShader, kMeshFragmentShader);
    FCubeProgram = BuildProgram(kCubeVertexShader, kCubeFragmentShader);
    FLineProgram = BuildProgram(kLineVertexShader, kLineFragmentShader);

    const std::vector<TLitVertex> cube = CubeVertices();
    glGenBuffers(1, &FCubeBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, FCubeBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(cube.size() * sizeof(TLitVertex)),
        cube.data(), GL_STATIC_DRAW);
    FCubeVertexCount = static_cast<GLsizei>(cube.size());

    const std::vector<TLineVertex> axes = AxesVertices();
    glGenBuffers(1, &FAxesBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, FAxesBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(axes.size() * sizeof(TLineVertex)),
        axes.data(), GL_STATIC_DRAW);
    FAxesVertexCount = static_cast<GLsizei>(axes.size());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    FInitialized = true;
}

void TPreviewRenderer::Release()
{
    if (!FInitialized)
        return;
    // Nothing is in use: every buffer and texture goes.
    FreeUnused(FGeometries, {}, [this](TGeometry& g) { FreeGeometry(g); });
    FreeUnused(FTriangles, {}, [this](TTriangles& t) { FreeTriangles(t); });
    FreeUnused(FTextures, {}, [this](TTexture& t) { FreeTexture(t); });
    FSlots.clear();
    glDeleteBuffers(1, &FCubeBuffer);
    glDeleteBuffers(1, &FAxesBuffer);
    FCubeBuffer = FAxesBuffer = 0;
    FMeshProgram.reset();
    FCubeProgram.reset();
    FLineProgram.reset();
    FInitialized = false;
}

namespace {

// The rounded mean of four pixels, channels summed in 16-bit lanes, two
// channels per word.
inline std::uint32_t Mean4(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d)
{
    constexpr std::uint32_t kLanes = 0x00FF00FFu;
    constexpr std::uint32_t kRound = 0x00020002u;
    const std::uint32_t even = (a & kLanes) + (b & kLanes) + (c & kLanes) + (d & kLanes);
    const std::uint32_t odd =
        ((a >> 8) & kLanes) + ((b >> 8) & kLanes) + ((c >> 8) & kLanes) + ((d >> 8) & kLanes);
    return (((even + kRound) >> 2) & kLanes) | ((((odd + kRound) >> 2) & kLanes) << 8);
}

// Whether some pixel of an ARGB32 picture is not fully opaque.
bool HasTranslucentPixel(const QImage& picture)
{
    const std::size_t count =
        static_cast<std::size_t>(picture.width()) * static_cast<std::size_t>(picture.height());
    const std::uint32_t* p = reinterpret_cast<const std::uint32_t*>(picture.constBits());
    // ANDed in blocks so that the loop stays branch-free; most pictures are opaque
    // and are read to the end anyway.
    constexpr std::size_t kBlock = 4096;
    for (std::size_t i = 0; i < count; i += kBlock) {
        const std::size_t end = std::min(count, i + kBlock);
        std::uint32_t all = 0xFFFFFFFFu;
        for (std::size_t j = i; j < end; ++j)
            all &= p[j];
        if ((all >> 24) != 0xFFu)
            return true;
    }
    return false;
}

// One level of the reduced pictures: each pixel the mean of a 2 x 2 block of the
// level above. 2x + 1 stays inside even for odd sizes (whose last row or column
// is left out); only a size of 1 takes its one pixel twice.
void HalveLevel(const std::uint32_t* src, int width, int height, std::uint32_t* dst, int newWidth,
    int newHeight)
{
    const std::size_t nextRow = height > 1 ? static_cast<std::size_t>(width) : 0;
    for (int y = 0; y < newHeight; ++y) {
        const std::uint32_t* row0 = src + static_cast<std::size_t>(2 * y) * width;
        const std::uint32_t* row1 = row0 + nextRow;
        std::uint32_t* out = dst + static_cast<std::size_t>(y) * newWidth;
        if (width == 1) {
            out[0] = Mean4(row0[0], row0[0], row1[0], row1[0]);
            continue;
        }
        for (int x = 0; x < newWidth; ++x)
            out[x] = Mean4(row0[2 * x], row0[2 * x + 1], row1[2 * x], row1[2 * x + 1]);
    }
}

} // namespace

void TPreviewRenderer::SendLevel(
    int level, int width, int height, const void* pixels, bool allocate)
{
    // ARGB32 keeps each pixel as one 32-bit 0xAARRGGBB word, which is BGRA with the
    // reversed packed type on every byte order.
    // The unsized GL_RGBA lets the driver keep the pixels as they come (BGRA), so
    // that llvmpipe copies rows instead of swizzling every pixel.
    if (allocate)
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, width, height, 0, GL_BGRA,
            GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
    else
        glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, width, height, GL_BGRA,
            GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
}

void TPreviewRenderer::UploadTexture(TTexture& texture, const QImage& picture)
{
    // Read before the upload, which then finds the pixels in the cache.
    texture.Translucent = HasTranslucentPixel(picture);
    // Objects often fill only a few dozen pixels while their pictures are 1024
    // wide; without the reduced levels the 2-pixel grid lines would flicker away.
    // They are made here rather than by glGenerateMipmap, which on the software
    // renderer costs several times more.
    glGenTextures(1, &texture.Texture);
    glBindTexture(GL_TEXTURE_2D, texture.Texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    int width = picture.width(), height = picture.height();
    SendLevel(0, width, height, picture.constBits(), true);
    const std::uint32_t* src = reinterpret_cast<const std::uint32_t*>(picture.constBits());
    int level = 0;
    while (width > 1 || height > 1) {
        const int newWidth = std::max(1, width / 2), newHeight = std::max(1, height / 2);
        std::vector<std::uint32_t>& dst = FLevels[static_cast<std::size_t>(level % 2)];
        dst.resize(static_cast<std::size_t>(newWidth) * static_cast<std::size_t>(newHeight));
        HalveLevel(src, width, height, dst.data(), newWidth, newHeight);
        ++level;
        SendLevel(level, newWidth, newHeight, dst.data(), true);
        src = dst.data();
        width = newWidth;
        height = newHeight;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, level);
    ++FTextureUploads;
}

void TPreviewRenderer::FreeGeometry(TGeometry& geometry)
{
    glDeleteBuffers(1, &geometry.VertexBuffer);
    geometry = TGeometry{};
}

void TPreviewRenderer::FreeTriangles(TTriangles& triangles)
{
    glDeleteBuffers(1, &triangles.IndexBuffer);
    triangles = TTriangles{};
}

void TPreviewRenderer::FreeTexture(TTexture& texture)
{
    glDeleteTextures(1, &texture.Texture);
    texture = TTexture{};
}

void TPreviewRenderer::Upload(const TPreviewScene& scene)
{
    UploadMeshes(scene, {});
}

int TPreviewRenderer::DetailStep(const TPreviewScene& scene, int k, double pixelRatio)
{
    const TPreviewMesh& mesh = scene.Form(k);
    // A step thins both directions: the one with fewer cells, whose cells are the
    // larger, decides.
    const int cells = std::min(mesh.VertexColumns, mesh.VertexRows) - 1;
    if (cells < 16 || mesh.Radius <= 0.0f)
        return 1;
    const QVector3D scale = mesh.Scale;
    const double radius =
        mesh.Radius * std::max({std::abs(scale.x()), std::abs(scale.y()), std::abs(scale.z())});
    const QVector3D centre = (scene.ViewMatrix() * TPreviewScene::RootMatrix()).map(mesh.Position);
    // The nearest the mesh can come to the eye; a mesh around or behind the eye
    // keeps every triangle.
    const double nearest = centre.length() - radius;
    if (!(nearest > kPreviewNearPlane) || !std::isfinite(nearest))
        return 1;
    // The focal length is in logical pixels; the frame has pixelRatio pixels to one.
    const double ratio = pixelRatio > 0.0 ? pixelRatio : 1.0;
    const double across = 2.0 * radius * scene.GLCamera1.FocalLength * ratio / nearest;
    // A cell of the grid spans about across / cells pixels at most where the mesh
    // is flat and faces the eye; round sheets (a sphere's cells run round it) have
    // larger ones (up to about three times). Coarser steps keep a cell under half
    // a pixel by that measure and the grid at least 16 cells across.
    constexpr double kCellPixels = 0.5;
    int step = 1;
    while (across * (step * 2) / cells <= kCellPixels && cells / (step * 2) >= 16)
        step *= 2;
    return step;
}

void TPreviewRenderer::UploadMeshes(const TPreviewScene& scene, const std::vector<int>& steps)
{
    if (!FInitialized)
        Initialize();
    const int count = scene.FormCount();
    FSlots.assign(static_cast<std::size_t>(count), TSlot{});
    std::unordered_set<std::uint64_t> geometryUsed;
    std::unordered_set<const void*> trianglesUsed;
    std::unordered_set<qint64> textureUsed;
    for (int k = 0; k < count; ++k) {
        const TPreviewMesh& mesh = scene.Form(k);
        TSlot& slot = FSlots[static_cast<std::size_t>(k)];
        auto [geometry, newGeometry] = FGeometries.try_emplace(mesh.GeometryVersion);
        if (newGeometry) {
            TGeometry& g = geometry->second;
            glGenBuffers(1, &g.VertexBuffer);
            glBindBuffer(GL_ARRAY_BUFFER, g.VertexBuffer);
            glBufferData(GL_ARRAY_BUFFER,
                static_cast<GLsizeiptr>(mesh.Vertices.size() * sizeof(TPreviewVertex)),
                mesh.Vertices.data(), GL_STATIC_DRAW);
            ++FGeometryUploads;
        }
        geometryUsed.insert(mesh.GeometryVersion);
        slot.Geometry = &geometry->second;
        const int step =
            static_cast<std::size_t>(k) < steps.size() ? steps[static_cast<std::size_t>(k)] : 1;
        std::shared_ptr<const std::vector<std::uint32_t>> list = mesh.Indices;
        if (step > 1 && list)
            list = GridTriangles(mesh.VertexColumns, mesh.VertexRows, step);
        if (list) {
            auto [triangles, newTriangles] = FTriangles.try_emplace(list.get());
            if (newTriangles) {
                TTriangles& t = triangles->second;
                t.List = list;
                glGenBuffers(1, &t.IndexBuffer);
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, t.IndexBuffer);
                glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                    static_cast<GLsizeiptr>(t.List->size() * sizeof(std::uint32_t)), t.List->data(),
                    GL_STATIC_DRAW);
                t.IndexCount = static_cast<GLsizei>(t.List->size());
            }
            trianglesUsed.insert(list.get());
            slot.Triangles = &triangles->second;
        }
        // Equal cache keys mean the very same pixels: such a picture is sent once,
        // however many objects show it.
        if (mesh.Texture.isNull())
            continue;
        const qint64 key = mesh.Texture.cacheKey();
        auto [texture, newTexture] = FTextures.try_emplace(key);
        if (newTexture)
            UploadTexture(texture->second, mesh.Texture);
        textureUsed.insert(key);
        slot.Texture = &texture->second;
    }
    // What no mesh shows any more goes (unordered_map keeps the addresses of the
    // entries that stay, which the slots point at).
    FreeUnused(FGeometries, geometryUsed, [this](TGeometry& g) { FreeGeometry(g); });
    FreeUnused(FTriangles, trianglesUsed, [this](TTriangles& t) { FreeTriangles(t); });
    FreeUnused(FTextures, textureUsed, [this](TTexture& t) { FreeTexture(t); });
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void TPreviewRenderer::DrawAxes(const QMatrix4x4& mvp)
{
    FLineProgram->bind();
    FLineProgram->setUniformValue("uMvp", mvp);
    const int position = FLineProgram->attributeLocation("aPosition");
    const int colour = FLineProgram->attributeLocation("aColour");
    glBindBuffer(GL_ARRAY_BUFFER, FAxesBuffer);
    glEnableVertexAttribArray(static_cast<GLuint>(position));
    glEnableVertexAttribArray(static_cast<GLuint>(colour));
    glVertexAttribPointer(static_cast<GLuint>(position), 3, GL_FLOAT, GL_FALSE, sizeof(TLineVertex),
        Offset(offsetof(TLineVertex, Position)));
    glVertexAttribPointer(static_cast<GLuint>(colour), 3, GL_FLOAT, GL_FALSE, sizeof(TLineVertex),
        Offset(offsetof(TLineVertex, Colour)));
    glDrawArrays(GL_LINES, 0, FAxesVertexCount);
    glDisableVertexAttribArray(static_cast<GLuint>(position));
    glDisableVertexAttribArray(static_cast<GLuint>(colour));
    FLineProgram->release();
}

void TPreviewRenderer::DrawCube(
    const QMatrix4x4& view, const QMatrix4x4& projection, GLenum cullFace)
{
    const QMatrix4x4 modelView = view * TPreviewScene::RootMatrix();
    FCubeProgram->bind();
    FCubeProgram->setUniformValue("uMvp", projection * modelView);
    FCubeProgram->setUniformValue("uModelView", modelView);
    FCubeProgram->setUniformValue("uNormalMatrix", modelView.normalMatrix());
    FCubeProgram->setUniformValue("uFrontAmbient", kPreviewCubeFront.Ambient);
    FCubeProgram->setUniformValue("uFrontDiffuse", kPreviewCubeFront.Diffuse);
    FCubeProgram->setUniformValue("uFrontEmission", kPreviewCubeFront.Emission);
    FCubeProgram->setUniformValue("uBackAmbient", kPreviewCubeBack.Ambient);
    FCubeProgram->setUniformValue("uBackDiffuse", kPreviewCubeBack.Diffuse);
    FCubeProgram->setUniformValue("uBackEmission", kPreviewCubeBack.Emission);
    FCubeProgram->setUniformValue("uSceneAmbient", kPreviewSceneAmbient);
    const int position = FCubeProgram->attributeLocation("aPosition");
    const int normal = FCubeProgram->attributeLocation("aNormal");
    glBindBuffer(GL_ARRAY_BUFFER, FCubeBuffer);
    glEnableVertexAttribArray(static_cast<GLuint>(position));
    glEnableVertexAttribArray(static_cast<GLuint>(normal));
    glVertexAttribPointer(static_cast<GLuint>(position), 3, GL_FLOAT, GL_FALSE, sizeof(TLitVertex),
        Offset(offsetof(TLitVertex, Position)));
    glVertexAttribPointer(static_cast<GLuint>(normal), 3, GL_FLOAT, GL_FALSE, sizeof(TLitVertex),
        Offset(offsetof(TLitVertex, Normal)));
    glEnable(GL_CULL_FACE);
    glCullFace(cullFace);
    glDrawArrays(GL_TRIANGLES, 0, FCubeVertexCount);
    glDisable(GL_CULL_FACE);
    glDisableVertexAttribArray(static_cast<GLuint>(position));
    glDisableVertexAttribArray(static_cast<GLuint>(normal));
    FCubeProgram->release();
}

void TPreviewRenderer::DrawMesh(const TSlot& slot, const TPreviewMesh& mesh, const QMatrix4x4& view,
    const QMatrix4x4& projection, bool seeThrough)
{
    if (!slot.Geometry || !slot.Triangles || !slot.Texture || slot.Triangles->IndexCount == 0)
        return;
    // The opaque pass draws the fully opaque fragments and writes depth; the
    // see-through pass draws the rest of them, or all of a ghost, which has no
    // opaque pass. Clear fragments would change nothing but the depth; neither
    // pass draws them.
    const bool ghost = mesh.DiffuseAlpha < 1.0f;
    FMeshProgram->setUniformValue("uAlphaFrom", seeThrough ? kClearBelow : kOpaqueAbove);
    FMeshProgram->setUniformValue("uAlphaTo", seeThrough && !ghost ? kOpaqueAbove : kAboveAnyAlpha);
    const QMatrix4x4 modelView = view * TPreviewScene::RootMatrix() * mesh.Matrix();
    FMeshProgram->setUniformValue("uMvp", projection * modelView);
    FMeshProgram->setUniformValue("uModelView", modelView);
    FMeshProgram->setUniformValue("uNormalMatrix", modelView.normalMatrix());
    FMeshProgram->setUniformValue("uDiffuse", QVector4D(1.0f, 1.0f, 1.0f, mesh.DiffuseAlpha));
    FMeshProgram->setUniformValue(
        "uDim", mesh.Dimmed ? static_cast<float>(kPreviewUnselectedShade) / 255.0f : 0.0f);
    const int position = FMeshProgram->attributeLocation("aPosition");
    const int texCoord = FMeshProgram->attributeLocation("aTexCoord");
    const int normal = FMeshProgram->attributeLocation("aNormal");
    glBindTexture(GL_TEXTURE_2D, slot.Texture->Texture);
    glBindBuffer(GL_ARRAY_BUFFER, slot.Geometry->VertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, slot.Triangles->IndexBuffer);
    glEnableVertexAttribArray(static_cast<GLuint>(position));
    glEnableVertexAttribArray(static_cast<GLuint>(texCoord));
    glVertexAttribPointer(static_cast<GLuint>(position), 3, GL_FLOAT, GL_FALSE,
        sizeof(TPreviewVertex), Offset(offsetof(TPreviewVertex, X)));
    glVertexAttribPointer(static_cast<GLuint>(texCoord), 2, GL_FLOAT, GL_FALSE,
        sizeof(TPreviewVertex), Offset(offsetof(TPreviewVertex, U)));
    // Unshaded, the compiler may drop the normal; its location is then -1.
    if (normal >= 0) {
        glEnableVertexAttribArray(static_cast<GLuint>(normal));
        glVertexAttribPointer(static_cast<GLuint>(normal), 3, GL_FLOAT, GL_FALSE,
            sizeof(TPreviewVertex), Offset(offsetof(TPreviewVertex, NX)));
    }
    glDrawElements(GL_TRIANGLES, slot.Triangles->IndexCount, GL_UNSIGNED_INT, nullptr);
    FTrianglesDrawn += slot.Triangles->IndexCount / 3;
    glDisableVertexAttribArray(static_cast<GLuint>(position));
    glDisableVertexAttribArray(static_cast<GLuint>(texCoord));
    if (normal >= 0)
        glDisableVertexAttribArray(static_cast<GLuint>(normal));
}

void TPreviewRenderer::Render(
    const TPreviewScene& scene, int pixelWidth, int pixelHeight, double pixelRatio)
{
    if (!FInitialized)
        Initialize();
    std::vector<int> steps;
    if (FLevelOfDetail)
        for (int k = 0; k < scene.FormCount(); ++k)
            steps.push_back(DetailStep(scene, k, pixelRatio));
    UploadMeshes(scene, steps);
    FTrianglesDrawn = 0;
    const double ratio = pixelRatio > 0.0 ? pixelRatio : 1.0;
    const QMatrix4x4 projection = scene.ProjectionMatrix(pixelWidth / ratio, pixelHeight / ratio);
    const QMatrix4x4 view = scene.ViewMatrix();
    const QMatrix4x4 viewProjection = projection * view;

    glViewport(0, 0, pixelWidth, pixelHeight);
    const float grey = kPreviewBackground / 255.0f;
    glClearColor(grey, grey, grey, 1.0f);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);

    DrawAxes(viewProjection * TPreviewScene::RootMatrix());

    // Destination alpha stays 1 so that the frame is opaque wherever it is shown.
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);

    // What is opaque first and into the depth buffer; everything see-through after
    // it without writing depth, from back to front: the room's far walls, the
    // see-through objects, then the near walls. An object whose picture has clear or
    // translucent parts takes part in both: its opaque parts hide what lies behind
    // them whatever the order of the objects, and the rest is blended in its turn.
    FMeshProgram->bind();
    FMeshProgram->setUniformValue("uTexture", 0);
    FMeshProgram->setUniformValue("uShaded", scene.Shaded);
    FMeshProgram->setUniformValue("uAmbient", kPreviewShadedAmbient);
    std::vector<int> seeThrough;
    for (int k = 0; k < scene.FormCount(); ++k) {
        const TPreviewMesh& mesh = scene.Form(k);
        const TSlot& slot = FSlots[static_cast<std::size_t>(k)];
        // A diffuse alpha of 0 would leave every pixel as it is.
        if (!mesh.Visible || mesh.DiffuseAlpha <= 0.0f)
            continue;
        if (mesh.DiffuseAlpha >= 1.0f)
            DrawMesh(slot, mesh, view, projection, false);
        if (slot.Texture && (mesh.DiffuseAlpha < 1.0f || slot.Texture->Translucent))
            seeThrough.push_back(k);
    }
    FMeshProgram->release();

    // See-through objects are ordered against the room's walls by where their
    // centres are: behind the room, inside it, or between it and the eye.
    const QVector3D eye = scene.GLCamera1.Position;
    const QMatrix4x4 root = TPreviewScene::RootMatrix();
    const float half = static_cast<float>(kPreviewCubeEdge / 2.0);
    const float roomDistance = (root.map(QVector3D()) - eye).length();
    const auto distance = [&](int k) { return (root.map(scene.Form(k).Position) - eye).length(); };
    std::stable_sort(seeThrough.begin(), seeThrough.end(),
        [&](int a, int b) { return distance(a) > distance(b); });
    std::vector<int> behind, inside, before;
    for (const int k : seeThrough) {
        const QVector3D c = scene.Form(k).Position;
        if (std::abs(c.x()) <= half && std::abs(c.y()) <= half && std::abs(c.z()) <= half)
            inside.push_back(k);
        else if (distance(k) < roomDistance)
            before.push_back(k);
        else
            behind.push_back(k);
    }
    const auto drawSeeThrough = [&](const std::vector<int>& list) {
        if (list.empty())
            return;
        FMeshProgram->bind();
        for (const int k : list)
            DrawMesh(FSlots[static_cast<std::size_t>(k)], scene.Form(k), view, projection, true);
        FMeshProgram->release();
    };
    glDepthMask(GL_FALSE);
    drawSeeThrough(behind);
    DrawCube(view, projection, GL_BACK);
    drawSeeThrough(inside);
    DrawCube(view, projection, GL_FRONT);
    drawSeeThrough(before);

    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
}
