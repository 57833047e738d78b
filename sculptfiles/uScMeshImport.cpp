#include "sculptfiles/uScMeshImport.h"

#include "core/uFileUtil.h"
#include "core/uNumText.h"
#include "core/uScError.h"
#include "sculptfiles/uScMeshFormats.h"

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

// Debian builds assimp with its internal checks on, and a failed check aborts the
// program by default; the hook to change that is not exported. A hostile file
// reaches such checks (through assimp's PLY reader a cut file failed one in the
// triangulation step), so the check's exported entry point is replaced here: it
// raises instead, and the importer, which catches what its readers and steps
// raise, reports the file as unreadable.
namespace Assimp {
void aiAssertViolation(const char* failedExpression, const char*, int)
{
    throw std::runtime_error(
        std::string("the mesh reader failed its check \"") + failedExpression + "\"");
}
} // namespace Assimp

namespace {

// How much of a file is looked at to tell a PLY file and to check an OFF header
// (a few dozen bytes).
constexpr std::size_t kHeaderBytes = 64 * 1024;

using TMatrix = std::array<double, 16>; // row-major, translation in the last column

TMatrix ToMatrix(const aiMatrix4x4& m)
{
    return {m.a1, m.a2, m.a3, m.a4, m.b1, m.b2, m.b3, m.b4, m.c1, m.c2, m.c3, m.c4, m.d1, m.d2,
        m.d3, m.d4};
}

TMatrix Multiply(const TMatrix& a, const TMatrix& b)
{
    TMatrix r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0.0;
            for (int k = 0; k < 4; ++k)
                s +=
                    a[static_cast<std::size_t>(i * 4 + k)] * b[static_cast<std::size_t>(k * 4 + j)];
            r[static_cast<std::size_t>(i * 4 + j)] = s;
        }
    return r;
}

// A point through the node transform. Scene-graph matrices are affine; a
// projective last row (which no mesh format means) is divided out like any other.
TDbl3D Transform(const TMatrix& m, const aiVector3D& v)
{
    const double x = v.x, y = v.y, z = v.z;
    const double w = m[12] * x + m[13] * y + m[14] * z + m[15];
    const double s = w == 1.0 ? 1.0 : 1.0 / w;
    return {(m[0] * x + m[1] * y + m[2] * z + m[3]) * s,
        (m[4] * x + m[5] * y + m[6] * z + m[7]) * s, (m[8] * x + m[9] * y + m[10] * z + m[11]) * s};
}

bool Usable(const TDbl3D& p)
{
    return std::abs(p[0]) <= kMaxMeshCoordinate && std::abs(p[1]) <= kMaxMeshCoordinate &&
        std::abs(p[2]) <= kMaxMeshCoordinate; // false for NaN too
}

std::string Quoted(const std::string& s)
{
    return "\"" + s + "\"";
}

struct TInstance {
    const aiNode* Node;
    unsigned MeshIndex; // index into the node's list
    TMatrix Global;
};

// Every (node, mesh) pair of the tree with the node's global transform, depth first
// in the file's order. Iterative, so that a hostile file's deep tree cannot
// exhaust the stack.
std::vector<TInstance> Instances(const aiScene& scene)
{
    std::vector<TInstance> out;
    std::vector<std::pair<const aiNode*, TMatrix>> stack;
    if (scene.mRootNode)
        stack.emplace_back(scene.mRootNode, ToMatrix(scene.mRootNode->mTransformation));
    while (!stack.empty()) {
        const auto [node, global] = stack.back();
        stack.pop_back();
        for (unsigned k = 0; k < node->mNumMeshes; ++k)
            out.push_back({node, k, global});
        for (unsigned c = node->mNumChildren; c-- > 0;) {
            const aiNode* child = node->mChildren[c];
            if (child)
                stack.emplace_back(child, Multiply(global, ToMatrix(child->mTransformation)));
        }
    }
    return out;
}

bool IsTriangleMesh(const aiMesh* mesh)
{
    return mesh && (mesh->mPrimitiveTypes & aiPrimitiveType_TRIANGLE) && mesh->mVertices &&
        mesh->mFaces;
}

// The node's name, else the mesh's; "" when neither has one (the names assimp
// makes up for a format's root node, "<PLYRoot>" and the like, count as none).
std::string PartName(const TInstance& inst, const aiMesh& mesh)
{
    const auto real = [](const aiString& s) {
        const std::string n = s.C_Str();
        return n.starts_with("<") && n.ends_with(">") ? std::string() : n;
    };
    std::string name = real(inst.Node->mName);
    if (name.empty())
        name = real(mesh.mName);
    if (!name.empty() && inst.Node->mNumMeshes > 1) {
        name += '-';
        name += std::to_string(inst.MeshIndex + 1);
    }
    return name;
}

// A part as read into the part it becomes: only the vertices of kept triangles,
// renumbered in the order the triangles first use them; triangles with a
// coordinate that is no finite number (or beyond kMaxMeshCoordinate) or with an
// index of no vertex left out, texture coordinates that are no finite numbers
// dropped, each with a warning.
TScMeshPart CleanPart(const TScMeshPart& raw, std::vector<std::string>& warnings)
{
    TScMeshPart part;
    part.Name = raw.Name;
    const std::size_t n = raw.Positions.size();
    const bool uv = !raw.TexCoords.empty() && raw.TexCoords.size() == n;
    bool uvFinite = true;
    std::vector<std::int32_t> index(n, -1);
    std::size_t leftOut = 0;
    part.Triangles.reserve(raw.Triangles.size());
    for (const auto& t : raw.Triangles) {
        bool ok = true;
        for (const std::int32_t i : t)
            ok = ok && i >= 0 && static_cast<std::size_t>(i) < n &&
                Usable(raw.Positions[static_cast<std::size_t>(i)]);
        if (!ok) {
            ++leftOut;
            continue;
        }
        std::array<std::int32_t, 3> tri{};
        for (std::size_t k = 0; k < 3; ++k) {
            const auto v = static_cast<std::size_t>(t[k]);
            if (index[v] < 0) {
                index[v] = static_cast<std::int32_t>(part.Positions.size());
                part.Positions.push_back(raw.Positions[v]);
                if (uv) {
                    const TDbl2D& c = raw.TexCoords[v];
                    uvFinite = uvFinite && std::isfinite(c[0]) && std::isfinite(c[1]);
                    part.TexCoords.push_back(c);
                }
            }
            tri[k] = index[v];
        }
        part.Triangles.push_back(tri);
    }
    const std::string name = part.Name.empty() ? std::string("the mesh") : Quoted(part.Name);
    if (leftOut > 0)
        warnings.push_back(std::to_string(leftOut) + " triangle(s) of " + name +
            " with coordinates that are no finite numbers (or beyond " +
            FormatShortest(kMaxMeshCoordinate) + ") were left out");
    if (uv && !uvFinite && !part.Triangles.empty()) {
        part.TexCoords.clear();
        warnings.push_back(
            "the texture coordinates of " + name + " are no finite numbers and were left out");
    }
    return part;
}

// One instance as a part, placed by its node.
TScMeshPart MakePart(const TInstance& inst, const aiMesh& mesh, std::vector<std::string>& warnings)
{
    TScMeshPart raw;
    raw.Name = PartName(inst, mesh);
    raw.Positions.resize(mesh.mNumVertices);
    for (unsigned i = 0; i < mesh.mNumVertices; ++i)
        raw.Positions[i] = Transform(inst.Global, mesh.mVertices[i]);
    if (const aiVector3D* uv = mesh.mTextureCoords[0]) {
        raw.TexCoords.resize(mesh.mNumVertices);
        for (unsigned i = 0; i < mesh.mNumVertices; ++i)
            raw.TexCoords[i] = {uv[i].x, uv[i].y};
    }
    raw.Triangles.reserve(mesh.mNumFaces);
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
        const aiFace& face = mesh.mFaces[f];
        if (face.mNumIndices != 3 || !face.mIndices)
            continue;
        std::array<std::int32_t, 3> tri{};
        for (std::size_t k = 0; k < 3; ++k)
            tri[k] = face.mIndices[k] < mesh.mNumVertices
                ? static_cast<std::int32_t>(face.mIndices[k])
                : -1;
        raw.Triangles.push_back(tri);
    }
    return CleanPart(raw, warnings);
}

// Names the parts that have none after fallback: the one such part by fallback
// alone, several by fallback and their number.
void NameParts(std::vector<TScMeshPart>& parts, const std::string& fallback)
{
    const auto unnamed = static_cast<std::size_t>(std::count_if(
        parts.begin(), parts.end(), [](const TScMeshPart& p) { return p.Name.empty(); }));
    std::size_t number = 0;
    for (TScMeshPart& p : parts)
        if (p.Name.empty())
            p.Name = unnamed == 1 ? fallback : fallback + " " + std::to_string(++number);
}

TScReadResult Convert(const aiScene* scene, const Assimp::Importer& importer,
    std::vector<TScMeshPart>& parts, const TScMeshLimits& limits)
{
    TScReadResult result;
    if (!scene) {
        const std::string reason = importer.GetErrorString();
        // A file of points or lines only (or nothing) loses every mesh to the
        // primitive sort, and the validation names an empty mesh obscurely.
        if (reason == "No meshes remaining" ||
            reason.find("contains no faces") != std::string::npos)
            result.Fail("the file holds no triangles");
        else
            result.Fail(reason.empty() ? "the file could not be read" : reason);
        return result;
    }
    const std::vector<TInstance> instances = Instances(*scene);
    std::size_t triangles = 0;
    std::size_t meshes = 0;
    for (const TInstance& inst : instances) {
        const unsigned m = inst.Node->mMeshes[inst.MeshIndex];
        if (m >= scene->mNumMeshes || !IsTriangleMesh(scene->mMeshes[m]))
            continue;
        triangles += scene->mMeshes[m]->mNumFaces;
        ++meshes;
    }
    if (triangles > limits.MaxTriangles) {
        result.Fail("the file holds " + std::to_string(triangles) + " triangles; at most " +
            std::to_string(limits.MaxTriangles) + " can be baked (reduce the mesh first)");
        return result;
    }
    if (meshes > limits.MaxParts) {
        result.Fail("the file holds " + std::to_string(meshes) + " meshes; at most " +
            std::to_string(limits.MaxParts) + " can be baked");
        return result;
    }
    for (const TInstance& inst : instances) {
        const unsigned m = inst.Node->mMeshes[inst.MeshIndex];
        if (m >= scene->mNumMeshes || !IsTriangleMesh(scene->mMeshes[m]))
            continue;
        TScMeshPart part = MakePart(inst, *scene->mMeshes[m], result.Warnings);
        if (part.Triangles.empty())
            result.Warnings.push_back(
                (part.Name.empty() ? std::string("a mesh") : Quoted(part.Name)) +
                " has no usable triangle and was left out");
        else
            parts.push_back(std::move(part));
    }
    if (parts.empty())
        result.Fail("the file holds no usable triangle");
    return result;
}

void Configure(Assimp::Importer& importer)
{
    // The file's own axes: a COLLADA document's up axis would otherwise turn the
    // scene. Its unit element, which says how long the file's unit is, stays in
    // the root transform, so sizes come out in metres.
    importer.SetPropertyBool(AI_CONFIG_IMPORT_COLLADA_IGNORE_UP_DIRECTION, true);
    // Parts are named as the user named the nodes, not by their document ids.
    importer.SetPropertyBool(AI_CONFIG_IMPORT_COLLADA_USE_COLLADA_NAMES, true);
    importer.SetPropertyInteger(
        AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
}

constexpr unsigned kPostProcess =
    aiProcess_Triangulate | aiProcess_SortByPType | aiProcess_ValidateDataStructure;

} // namespace

std::string MeshHeaderProblem(std::string_view head, std::size_t fileSize, std::size_t maxTriangles)
{
    if (IsPlyData(head))
        return PlyHeaderProblem(head, fileSize, maxTriangles);
    return OffHeaderProblem(head, fileSize, maxTriangles);
}

namespace {

TScReadResult ReadPly(
    std::string_view bytes, std::vector<TScMeshPart>& parts, const TScMeshLimits& limits)
{
    TScReadResult result;
    TScMeshPart raw;
    try {
        ReadPlyData(bytes, limits.MaxTriangles, raw);
    } catch (const TScError& e) {
        result.Fail(e.what());
        return result;
    }
    if (raw.Triangles.empty()) {
        result.Fail("the file holds no triangles");
        return result;
    }
    parts.push_back(CleanPart(raw, result.Warnings));
    if (parts.back().Triangles.empty()) {
        parts.clear();
        result.Fail("the file holds no usable triangle");
    }
    return result;
}

TScReadResult TooLarge(const TScMeshLimits& limits)
{
    TScReadResult result;
    result.Fail("the file is larger than " + std::to_string(limits.MaxFileSize >> 20) + " MB");
    return result;
}

} // namespace

TScReadResult ReadMeshFile(
    const std::string& fileName, std::vector<TScMeshPart>& parts, const TScMeshLimits& limits)
{
    parts.clear();
    TScReadResult result;
    QFile file(QString::fromStdString(fileName));
    if (QFileInfo(file).isDir()) {
        result.Fail("it is a folder");
        return result;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        result.Fail(file.errorString().toStdString());
        return result;
    }
    const qint64 size = file.size();
    if (size < 0 || static_cast<std::size_t>(size) > limits.MaxFileSize)
        return TooLarge(limits);
    const QByteArray head = file.read(kHeaderBytes);
    const std::string_view headView(head.constData(), static_cast<std::size_t>(head.size()));
    if (IsPlyData(headView) || UpperExt(fileName) == ".PLY") {
        file.seek(0);
        const QByteArray bytes = file.readAll();
        if (bytes.size() != size) {
            result.Fail(file.errorString().toStdString());
            return result;
        }
        result =
            ReadPly(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                parts, limits);
    } else {
        file.close();
        if (const std::string problem =
                MeshHeaderProblem(headView, static_cast<std::size_t>(size), limits.MaxTriangles);
            !problem.empty()) {
            result.Fail(problem);
            return result;
        }
        Assimp::Importer importer;
        Configure(importer);
        result = Convert(importer.ReadFile(fileName, kPostProcess), importer, parts, limits);
    }
    if (!result.Read)
        parts.clear();
    NameParts(parts, QFileInfo(QString::fromStdString(fileName)).completeBaseName().toStdString());
    return result;
}

TScReadResult ReadMeshData(std::string_view bytes, const std::string& formatHint,
    std::vector<TScMeshPart>& parts, const TScMeshLimits& limits)
{
    parts.clear();
    TScReadResult result;
    if (bytes.size() > limits.MaxFileSize)
        return TooLarge(limits);
    if (bytes.empty()) {
        result.Fail("the file is empty");
        return result;
    }
    if (IsPlyData(bytes) || UpperExt("." + formatHint) == ".PLY") {
        result = ReadPly(bytes, parts, limits);
    } else {
        if (const std::string problem =
                MeshHeaderProblem(bytes.substr(0, kHeaderBytes), bytes.size(), limits.MaxTriangles);
            !problem.empty()) {
            result.Fail(problem);
            return result;
        }
        Assimp::Importer importer;
        Configure(importer);
        result = Convert(importer.ReadFileFromMemory(
                             bytes.data(), bytes.size(), kPostProcess, formatHint.c_str()),
            importer, parts, limits);
    }
    if (!result.Read)
        parts.clear();
    NameParts(parts, "Mesh");
    return result;
}

TScMeshPart MergeMeshParts(const std::vector<TScMeshPart>& parts, const std::string& name)
{
    TScMeshPart merged;
    merged.Name = name;
    bool withUV = !parts.empty();
    std::size_t positions = 0, triangles = 0;
    for (const TScMeshPart& p : parts) {
        positions += p.Positions.size();
        triangles += p.Triangles.size();
        withUV = withUV && p.TexCoords.size() == p.Positions.size();
    }
    merged.Positions.reserve(positions);
    merged.Triangles.reserve(triangles);
    if (withUV)
        merged.TexCoords.reserve(positions);
    for (const TScMeshPart& p : parts) {
        const auto base = static_cast<std::int32_t>(merged.Positions.size());
        merged.Positions.insert(merged.Positions.end(), p.Positions.begin(), p.Positions.end());
        if (withUV)
            merged.TexCoords.insert(merged.TexCoords.end(), p.TexCoords.begin(), p.TexCoords.end());
        for (const auto& t : p.Triangles)
            merged.Triangles.push_back({t[0] + base, t[1] + base, t[2] + base});
    }
    return merged;
}

bool IsMeshFileName(const std::string& fileName)
{
    const std::string ext = QFileInfo(QString::fromStdString(fileName)).suffix().toStdString();
    if (ext.empty())
        return false;
    Assimp::Importer importer;
    return importer.IsExtensionSupported("." + ext);
}

std::string MeshFilePatterns()
{
    Assimp::Importer importer;
    std::string list;
    importer.GetExtensionList(list);
    std::replace(list.begin(), list.end(), ';', ' ');
    return list;
}
