#include "sculptfiles/uScMeshImport.h"

#include "core/uNumText.h"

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
// reaches such checks (a cut PLY file fails one in the triangulation), so the
// check's exported entry point is replaced here: it raises instead, and the
// importer, which catches what its readers and steps raise, reports the file
// as unreadable.
namespace Assimp {
void aiAssertViolation(const char* failedExpression, const char*, int)
{
    throw std::runtime_error(
        std::string("the mesh reader failed its check \"") + failedExpression + "\"");
}
} // namespace Assimp

namespace {

// How much of a file is looked at for a PLY or OFF header: PLY headers are a few
// hundred bytes, and one that runs longer is left to the reader to refuse.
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

std::string PartName(const TInstance& inst, const aiMesh& mesh, std::size_t number)
{
    std::string name = inst.Node->mName.C_Str();
    if (name.empty())
        name = mesh.mName.C_Str();
    if (name.empty())
        return "Mesh " + std::to_string(number);
    if (inst.Node->mNumMeshes > 1)
        name += "-" + std::to_string(inst.MeshIndex + 1);
    return name;
}

// One instance as a part: only the vertices of kept triangles, renumbered in the
// order the triangles first use them.
TScMeshPart MakePart(const TInstance& inst, const aiMesh& mesh, std::size_t number,
    std::vector<std::string>& warnings)
{
    TScMeshPart part;
    part.Name = PartName(inst, mesh, number);
    std::vector<TDbl3D> placed(mesh.mNumVertices);
    for (unsigned i = 0; i < mesh.mNumVertices; ++i)
        placed[i] = Transform(inst.Global, mesh.mVertices[i]);
    const aiVector3D* uv = mesh.mTextureCoords[0];
    bool uvFinite = uv != nullptr;
    std::vector<std::int32_t> index(mesh.mNumVertices, -1);
    std::size_t leftOut = 0;
    part.Triangles.reserve(mesh.mNumFaces);
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
        const aiFace& face = mesh.mFaces[f];
        if (face.mNumIndices != 3 || !face.mIndices)
            continue;
        bool ok = true;
        for (int k = 0; k < 3; ++k)
            ok = ok && face.mIndices[k] < mesh.mNumVertices && Usable(placed[face.mIndices[k]]);
        if (!ok) {
            ++leftOut;
            continue;
        }
        std::array<std::int32_t, 3> tri{};
        for (int k = 0; k < 3; ++k) {
            const unsigned v = face.mIndices[k];
            if (index[v] < 0) {
                index[v] = static_cast<std::int32_t>(part.Positions.size());
                part.Positions.push_back(placed[v]);
                if (uv) {
                    const double u = uv[v].x, w = uv[v].y;
                    uvFinite = uvFinite && std::isfinite(u) && std::isfinite(w);
                    part.TexCoords.push_back({u, w});
                }
            }
            tri[static_cast<std::size_t>(k)] = index[v];
        }
        part.Triangles.push_back(tri);
    }
    if (leftOut > 0)
        warnings.push_back(std::to_string(leftOut) + " triangle(s) of " + Quoted(part.Name) +
            " with coordinates that are no finite numbers (or beyond " +
            FormatShortest(kMaxMeshCoordinate) + ") were left out");
    if (uv && !uvFinite && !part.Triangles.empty()) {
        part.TexCoords.clear();
        warnings.push_back("the texture coordinates of " + Quoted(part.Name) +
            " are no finite numbers and were left out");
    }
    return part;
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
    std::size_t number = 0;
    for (const TInstance& inst : instances) {
        const unsigned m = inst.Node->mMeshes[inst.MeshIndex];
        if (m >= scene->mNumMeshes || !IsTriangleMesh(scene->mMeshes[m]))
            continue;
        TScMeshPart part = MakePart(inst, *scene->mMeshes[m], ++number, result.Warnings);
        if (part.Triangles.empty())
            result.Warnings.push_back(
                Quoted(part.Name) + " has no usable triangle and was left out");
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

// ---- header checks ----

std::vector<std::string_view> Words(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t p = 0;
    while (p < line.size()) {
        while (p < line.size() && static_cast<unsigned char>(line[p]) <= ' ')
            ++p;
        const std::size_t start = p;
        while (p < line.size() && static_cast<unsigned char>(line[p]) > ' ')
            ++p;
        if (p > start)
            words.push_back(line.substr(start, p - start));
    }
    return words;
}

// The next line of text from `at` (without its end), and `at` moved past it;
// false when no line end follows within text.
bool NextLine(std::string_view text, std::size_t& at, std::string_view& line)
{
    const std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos)
        return false;
    line = text.substr(at, end - at);
    at = end + 1;
    return true;
}

// A count of decimal digits, saturated: a count too long for 64 bits is still
// far more than any file holds.
bool Count(std::string_view word, unsigned long long& n)
{
    if (word.empty())
        return false;
    n = 0;
    for (const char c : word) {
        if (c < '0' || c > '9')
            return false;
        const auto d = static_cast<unsigned long long>(c - '0');
        n = n > (std::numeric_limits<unsigned long long>::max() - d) / 10
            ? std::numeric_limits<unsigned long long>::max()
            : n * 10 + d;
    }
    return true;
}

int PlyTypeSize(std::string_view t)
{
    if (t == "char" || t == "uchar" || t == "int8" || t == "uint8")
        return 1;
    if (t == "short" || t == "ushort" || t == "int16" || t == "uint16")
        return 2;
    if (t == "int" || t == "uint" || t == "int32" || t == "uint32" || t == "float" ||
        t == "float32")
        return 4;
    if (t == "double" || t == "float64")
        return 8;
    return 0;
}

// min(a * b, cap) without overflow.
unsigned long long MulCapped(unsigned long long a, unsigned long long b, unsigned long long cap)
{
    if (a != 0 && b > cap / a)
        return cap;
    return std::min(a * b, cap);
}

std::string TooMuch(unsigned long long count, std::string_view what, std::size_t fileSize)
{
    return "the header announces " + std::to_string(count) + " " + std::string(what) +
        ", more than the file's " + std::to_string(fileSize) + " bytes can hold";
}

std::string TooManyFaces(unsigned long long faces, std::size_t maxTriangles)
{
    return "the file holds " + std::to_string(faces) + " faces; at most " +
        std::to_string(maxTriangles) + " triangles can be baked (reduce the mesh first)";
}

std::string PlyProblem(std::string_view head, std::size_t fileSize, std::size_t maxTriangles)
{
    struct TElement {
        std::string_view Name;
        unsigned long long Count = 0;
        unsigned long long MinBytes = 0;
    };
    std::size_t at = 0;
    std::string_view line;
    if (!NextLine(head, at, line))
        return {};
    bool ascii = true;
    bool ended = false;
    std::vector<TElement> elements;
    while (!ended && NextLine(head, at, line)) {
        const auto w = Words(line);
        if (w.empty())
            continue;
        ended = w[0] == "end_header";
        if (w[0] == "format" && w.size() >= 2) {
            ascii = w[1] == "ascii";
        } else if (w[0] == "element" && w.size() >= 3) {
            TElement e;
            e.Name = w[1];
            if (!Count(w[2], e.Count))
                return {};
            elements.push_back(e);
        } else if (w[0] == "property" && !elements.empty()) {
            // A scalar takes a digit and a blank as text, its size in binary; a list
            // at least its count.
            const bool list = w.size() >= 2 && w[1] == "list";
            const std::size_t type = list ? 2 : 1;
            // A type the reader may not know still takes a byte.
            const int size =
                std::max(PlyTypeSize(w.size() > type ? w[type] : std::string_view()), 1);
            elements.back().MinBytes += ascii ? 2 : static_cast<unsigned long long>(size);
        }
    }
    // The PLY reader of assimp 5.2 loops for ever on a header that ends before its
    // end_header line, so a header must end within the bytes looked at.
    if (!ended)
        return "the PLY header has no end_header line";
    const unsigned long long body = fileSize > at ? fileSize - at : 0;
    // The last value of an ASCII file needs no blank after it.
    const unsigned long long room = body + (ascii ? 1 : 0);
    unsigned long long need = 0;
    for (const TElement& e : elements) {
        if (e.Name == "face" && e.Count > maxTriangles)
            return TooManyFaces(e.Count, maxTriangles);
        // An element without properties still costs the reader an entry each.
        need += MulCapped(e.Count, std::max<unsigned long long>(e.MinBytes, 1), room + 1);
        if (need > room)
            return TooMuch(e.Count, std::string(e.Name) + " elements", fileSize);
    }
    return {};
}

std::string OffProblem(std::string_view head, std::size_t fileSize, std::size_t maxTriangles)
{
    std::size_t at = 0;
    std::string_view line;
    if (!NextLine(head, at, line))
        return {};
    auto words = Words(line);
    // "nOFF" files give the dimension of their vertices first, which may be
    // below three: they are left to the reader.
    if (words.empty() || !words[0].ends_with("OFF") || words[0].find('n') != std::string_view::npos)
        return {};
    words.erase(words.begin());
    // The counts follow on the same line or on the next line that is no comment.
    while (words.empty() || words[0].starts_with("#")) {
        if (!NextLine(head, at, line))
            return {};
        words = Words(line);
    }
    unsigned long long vertices = 0, faces = 0;
    if (words.size() < 2 || !Count(words[0], vertices) || !Count(words[1], faces))
        return {};
    if (faces > maxTriangles)
        return TooManyFaces(faces, maxTriangles);
    // "0 0 0" and a line end per vertex, a count and a line end per face.
    const unsigned long long room = (fileSize > at ? fileSize - at : 0) + 1;
    if (MulCapped(vertices, 6, room + 1) > room)
        return TooMuch(vertices, "vertices", fileSize);
    if (MulCapped(vertices, 6, room + 1) + MulCapped(faces, 2, room + 1) > room)
        return TooMuch(faces, "faces", fileSize);
    return {};
}

} // namespace

std::string MeshHeaderProblem(std::string_view head, std::size_t fileSize, std::size_t maxTriangles)
{
    // The PLY reader takes any file that begins with these three letters.
    const auto lower = [&head](std::size_t i) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(head[i])));
    };
    if (head.size() >= 3 && lower(0) == 'p' && lower(1) == 'l' && lower(2) == 'y')
        return PlyProblem(head, fileSize, maxTriangles);
    std::size_t p = 0;
    while (p < head.size() && p < 8 && std::isalnum(static_cast<unsigned char>(head[p])))
        ++p;
    if (p >= 3 && head.substr(p - 3, 3) == "OFF")
        return OffProblem(head, fileSize, maxTriangles);
    return {};
}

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
    if (size < 0 || static_cast<std::size_t>(size) > limits.MaxFileSize) {
        result.Fail("the file is larger than " + std::to_string(limits.MaxFileSize >> 20) + " MB");
        return result;
    }
    const QByteArray head = file.read(kHeaderBytes);
    file.close();
    if (const std::string problem = MeshHeaderProblem(
            std::string_view(head.constData(), static_cast<std::size_t>(head.size())),
            static_cast<std::size_t>(size), limits.MaxTriangles);
        !problem.empty()) {
        result.Fail(problem);
        return result;
    }
    Assimp::Importer importer;
    Configure(importer);
    const aiScene* scene = importer.ReadFile(fileName, kPostProcess);
    result = Convert(scene, importer, parts, limits);
    if (!result.Read)
        parts.clear();
    return result;
}

TScReadResult ReadMeshData(std::string_view bytes, const std::string& formatHint,
    std::vector<TScMeshPart>& parts, const TScMeshLimits& limits)
{
    parts.clear();
    TScReadResult result;
    if (bytes.size() > limits.MaxFileSize) {
        result.Fail("the file is larger than " + std::to_string(limits.MaxFileSize >> 20) + " MB");
        return result;
    }
    if (bytes.empty()) {
        result.Fail("the file is empty");
        return result;
    }
    if (const std::string problem =
            MeshHeaderProblem(bytes.substr(0, kHeaderBytes), bytes.size(), limits.MaxTriangles);
        !problem.empty()) {
        result.Fail(problem);
        return result;
    }
    Assimp::Importer importer;
    Configure(importer);
    const aiScene* scene =
        importer.ReadFileFromMemory(bytes.data(), bytes.size(), kPostProcess, formatHint.c_str());
    result = Convert(scene, importer, parts, limits);
    if (!result.Read)
        parts.clear();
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
