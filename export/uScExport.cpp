/*
 * Writes a project as COLLADA documents. MakeColladaPlan first works out, from each object's
 * archived flag and texture file, the document id, the sorted texture list with unique image ids,
 * one material number per object and the object groups that become shared geometries.
 * WriteDocumentLines then walks that plan in a fixed order: effects, images, materials, one
 * geometry per group built through a reused TScMeshBuilder at the chosen level of detail, and one
 * scene node per group. ExportCollada drives the whole export. It renames the output files, writes
 * each level document and the physics box, and returns the files written, the save warnings added
 * since it started and any error, purging unused prims before and after.
 */
#include "export/uScExport.h"

#include "core/uScError.h"
#include "export/uScColladaGeometry.h"
#include "export/uScColladaWriter.h"
#include "export/uScMeshBuilder.h"
#include "export/uScPhysics.h"
#include "sculptfiles/uScFileName.h"

#include <QChar>
#include <QDir>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace {

// Textured objects use material numbers 0 .. T-1 and untextured ones follow from T, so number 3
// gives "material-3" in the effect, material and binding alike.
std::string MatName(int number)
{
    return "material-" + std::to_string(number);
}

// The first character of an ASCII id: "9abc" fails here while "_9abc" passes.
bool AsciiNameStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// Later characters also admit digits, "-" and "."; ":" is left out, so the result also holds as an
// NCName.
bool AsciiNameChar(char c)
{
    return AsciiNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Non-ASCII characters: the ranges XML 1.0 allows in names, narrowed to letters,
// digits and marks. The schema validator in use (libxml2) still checks names
// against the older, letter-based tables of XML 1.0, so punctuation and symbols
// that the newer ranges admit (full-width brackets, the ideographic space, emoji)
// would make the document invalid there.
bool UnicodeNameChar(char32_t u, bool first)
{
    // Every range ends at or below 0xFFFD, so a character outside the Basic Multilingual Plane is
    // never accepted. Combining marks 0x300-0x36F count only after the first character.
    const bool inRange = (u >= 0xC0 && u <= 0xD6) || (u >= 0xD8 && u <= 0xF6) ||
        (u >= 0xF8 && u <= 0x2FF) || (u >= 0x370 && u <= 0x37D) || (u >= 0x37F && u <= 0x1FFF) ||
        (u >= 0x2070 && u <= 0x218F) || (u >= 0x2C00 && u <= 0x2FEF) ||
        (u >= 0x3001 && u <= 0xD7FF) || (u >= 0xF900 && u <= 0xFDCF) ||
        (u >= 0xFDF0 && u <= 0xFFFD) || (u >= 0x300 && u <= 0x36F && !first);
    if (!inRange)
        return false;
    // The range test alone admits symbols, so the Unicode category decides: letters may stand
    // anywhere, while modifiers, decimal digits and marks may only follow.
    const QChar::Category cat = QChar::category(u);
    switch (cat) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Other:
        return true;
    case QChar::Letter_Modifier:
    case QChar::Number_DecimalDigit:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return !first;
    default:
        return false;
    }
}

// fileName without the extension of its file-name part.
std::string WithoutExtension(const std::string& fileName)
{
    // Only a dot after the last "/" counts: "out/model.dae" gives "out/model", while
    // "dir.v2/model" is returned whole.
    const auto slash = fileName.rfind('/');
    const auto dot = fileName.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return fileName;
    return fileName.substr(0, dot);
}

// The texture path as the image's init_from (a URI): backslashes already turned
// into "/"; control characters, which XML 1.0 cannot carry even escaped, are
// percent-encoded.
std::string ImagePath(std::string path)
{
    // Bytes of 0x80 and above pass unchanged, so UTF-8 names stay as they are; a tab (0x09)
    // becomes "%09".
    std::replace(path.begin(), path.end(), '\\', '/');
    std::string out;
    out.reserve(path.size());
    for (const char c : path) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// Texture names are compared as the platform's file system compares file names:
// exactly here, where "B.png" and "b.png" are two files. The list is ordered
// ignoring case, as the user reads it; names equal but for case keep a fixed order.
bool TextureBefore(const std::string& a, const std::string& b)
{
    // Case-insensitive order first, then byte order as the tie-break: "a.png" < "B.png" < "b.png".
    // Only identical strings compare equal, so std::unique drops exact duplicates only and
    // lower_bound finds each name's own entry.
    const int c =
        QString::compare(QString::fromStdString(a), QString::fromStdString(b), Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

// Effects come in material-number order: first the textured ones by texture index, then the
// untextured in Untextured order. That matches the materials written below and the numbers bound
// in the scene nodes.
void WriteDocumentLines(TColladaLines& lines, const TScObjects& project, const TColladaPlan& plan,
    int level, const TColladaOptions& options)
{
    const int textures = static_cast<int>(plan.Textures.size());
    WriteColladaHeader(lines, options.Author, ColladaCreationTime());

    WriteLibraryEffectsStart(lines);
    for (int i = 0; i < textures; ++i)
        WriteEffect(lines, MatName(i), plan.ImageIds[static_cast<std::size_t>(i)]);
    for (const int object : plan.Untextured)
        WriteEffect(lines, MatName(plan.Materials[static_cast<std::size_t>(object)]), "");
    WriteLibraryEffectsEnd(lines);

    if (textures > 0) {
        WriteLibraryImagesStart(lines);
        for (int i = 0; i < textures; ++i) {
            const std::string& path = plan.Textures[static_cast<std::size_t>(i)];
            // ImagePath still turns the backslashes into "/", but the user is warned that this
            // texture name will not preview.
            if (path.find('\\') != std::string::npos)
                AddSaveWarning("Warning: texture image: " + path + " can't preview.");
            WriteImage(lines, plan.ImageIds[static_cast<std::size_t>(i)], ImagePath(path));
        }
        WriteLibraryImagesEnd(lines);
    }

    WriteLibraryMaterialsStart(lines);
    for (int m = 0; m < plan.MaterialCount(); ++m)
        WriteMaterial(lines, MatName(m));
    WriteLibraryMaterialsEnd(lines);

    // One builder and one reduced grid serve every object: their memory is reused.
    TScMeshBuilder builder;
    TADbl3D reduced;
    WriteLibraryGeometriesStart(lines);
    for (std::size_t g = 0; g < plan.Groups.size(); ++g) {
        TColladaGeometry geometry;
        for (const int index : plan.Groups[g]) {
            const TScObject& obj = project[index];
            const TADbl3D& world = obj.WorldPoints;
            // The grid is rows of points, its width taken from the first row; an object with no
            // points gives 0 x 0.
            const int width = world.empty() ? 0 : static_cast<int>(world[0].size());
            const int height = static_cast<int>(world.size());
            const TADbl3D* grid = &world;
            int w = width, h = height;
            // When the level keeps the size, the world points are used directly and nothing is
            // resampled into the shared reduced grid.
            ExportLodGridSize(level, width, height, w, h);
            if (w != width || h != height) {
                ResampleGrid(reduced, world, width, height, w, h);
                grid = &reduced;
            }
            // Every object of the group is appended to the same geometry, each under its own
            // material name.
            AddSculptMesh(builder, geometry, *grid, w, h, obj.Prim().StitchType,
                MatName(plan.Materials[static_cast<std::size_t>(index)]), options.HardAngle,
                options.OptimizeMesh);
        }
        // Geometry ids come from the group index: DocId "model" and group 2 give "model-Mesh-2",
        // which the node below instances.
        WriteGeometry(lines, plan.DocId + "-Mesh-" + std::to_string(g), geometry);
    }
    WriteLibraryGeometriesEnd(lines);

    WriteVisualScenesStart(lines);
    // A single group's node takes the document id itself; with several groups the nodes are
    // "model-0", "model-1" and so on.
    const bool single = plan.Groups.size() == 1;
    for (std::size_t g = 0; g < plan.Groups.size(); ++g) {
        const std::string number = std::to_string(g);
        WriteNodeStart(lines, single ? plan.DocId : plan.DocId + "-" + number,
            plan.DocId + "-Mesh-" + number, options.Scale);
        // One binding per object of the group, carrying the object's image id, or "" when it has
        // no texture.
        for (const int index : plan.Groups[g])
            WriteInstanceMaterial(lines, MatName(plan.Materials[static_cast<std::size_t>(index)]),
                plan.ImageIdOf(index));
        WriteNodeEnd(lines);
    }
    WriteVisualScenesEnd(lines);
    WriteColladaFooter(lines);
}

// Prims no object uses are dropped when the export ends, however it ends.
class TPurgeAtEnd {
public:
    // Holds the project by reference, so the project must outlive the guard.
    explicit TPurgeAtEnd(TScObjects& project) : Project(project) { }
    // Runs on normal return and during stack unwinding alike.
    ~TPurgeAtEnd() { Project.PurgePrims(); }
    TPurgeAtEnd(const TPurgeAtEnd&) = delete;
    TPurgeAtEnd& operator=(const TPurgeAtEnd&) = delete;

private:
    TScObjects& Project;
};

} // namespace

// The static empty string gives the untextured case a reference that stays valid after the call
// returns.
const std::string& TColladaPlan::ImageIdOf(int object) const
{
    static const std::string kNone;
    const int m = Materials[static_cast<std::size_t>(object)];
    // Untextured objects have material numbers of T or more, past the end of ImageIds, and
    // unassigned ones have -1; both fall through to "".
    return m >= 0 && m < static_cast<int>(ImageIds.size()) ? ImageIds[static_cast<std::size_t>(m)]
                                                           : kNone;
}

void ExportLodGridSize(int level, int width, int height, int& newWidth, int& newHeight)
{
    // Example: a 33-point row reduced to 2 is raised to min(33, 5) = 5 points, which is four
    // quads. A 3-point row keeps min(3, 5) = 3, so the floor never exceeds the original size.
    LodGridSize(level, width, height, newWidth, newHeight);
    constexpr int kMinPoints = 5;
    newWidth = std::max(newWidth, std::min(width, kMinPoints));
    newHeight = std::max(newHeight, std::min(height, kMinPoints));
}

// Example with a group size of 8: archived flags {true, false, true, true} give {{0, 2, 3}, {1}}.
// Archived groups always come first.
std::vector<std::vector<int>> ColladaGroups(const std::vector<bool>& archived)
{
    std::vector<std::vector<int>> groups;
    const int count = static_cast<int>(archived.size());
    for (int i = 0; i < count; ++i) {
        if (!archived[static_cast<std::size_t>(i)])
            continue;
        // A new group starts only when the last one is full, so the ninth archived object opens a
        // second group.
        if (groups.empty() || groups.back().size() == static_cast<std::size_t>(kArchivedGroupSize))
            groups.emplace_back();
        groups.back().push_back(i);
    }
    for (int i = 0; i < count; ++i)
        if (!archived[static_cast<std::size_t>(i)])
            groups.push_back({i});
    return groups;
}

std::string ColladaTextureName(const std::string& textureFile, const std::string& documentFile)
{
    if (textureFile.empty())
        return {};
    const QFileInfo texture(QString::fromStdString(textureFile));
    // A relative name is returned untouched, with its separators as given.
    if (texture.isRelative())
        return textureFile;
    // relativeFilePath compares folders the way the platform does (ignoring case
    // where file names do), and names a texture on another drive by its full path.
    const QDir folder = QFileInfo(QString::fromStdString(documentFile)).absoluteDir();
    return folder.relativeFilePath(texture.absoluteFilePath()).toStdString();
}

std::string ColladaXmlId(std::string_view id)
{
    // Fast path: an id of valid ASCII name characters is returned byte for byte.
    if (!id.empty() && AsciiNameStart(id[0]) &&
        std::all_of(id.begin(), id.end(), [](char c) { return AsciiNameChar(c); }))
        return std::string(id);
    const QString text = QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size()));
    // Every character kept lies in the Basic Multilingual Plane, so it is one QChar.
    QString out;
    out.reserve(text.size() + 1);
    // Traces: "9abc" becomes "_9abc" because "9" may follow a name start; "a b" becomes "a_b"; a
    // character beyond 0xFFFF becomes a lone "_".
    for (const uint code : text.toUcs4()) {
        const auto u = static_cast<char32_t>(code);
        // "first" means nothing has been written yet, so after an inserted "_" the next character
        // counts as a later one.
        const bool first = out.isEmpty();
        const bool ok = u < 0x80
            ? (first ? AsciiNameStart(static_cast<char>(u)) : AsciiNameChar(static_cast<char>(u)))
            : UnicodeNameChar(u, first);
        if (!ok) {
            out += QLatin1Char('_');
            // A character that may follow but not begin a name keeps its place behind "_".
            const bool laterOk =
                u < 0x80 ? AsciiNameChar(static_cast<char>(u)) : UnicodeNameChar(u, false);
            if (!first || !laterOk)
                continue;
        }
        out += QChar(static_cast<char16_t>(u));
    }
    // Reached when the id is empty.
    if (out.isEmpty())
        out = QStringLiteral("_");
    return out.toStdString();
}

std::string ExportDocId(const std::string& baseName)
{
    return ColladaXmlId(ColladaDocId(baseName));
}

TColladaPlan MakeColladaPlan(const std::string& baseName, const std::string& fileName,
    const std::vector<bool>& archived, const std::vector<std::string>& textureFiles)
{
    TColladaPlan plan;
    // TexNames has one entry per object; objects beyond the end of textureFiles keep "" and count
    // as untextured.
    plan.DocId = ExportDocId(baseName);
    const std::size_t count = archived.size();
    plan.TexNames.resize(count);
    for (std::size_t i = 0; i < count && i < textureFiles.size(); ++i)
        plan.TexNames[i] = ColladaTextureName(textureFiles[i], fileName);

    for (const std::string& name : plan.TexNames)
        if (!name.empty())
            plan.Textures.push_back(name);
    // Sorting must come first: std::unique only merges adjacent equal names.
    std::sort(plan.Textures.begin(), plan.Textures.end(), TextureBefore);
    plan.Textures.erase(
        std::unique(plan.Textures.begin(), plan.Textures.end()), plan.Textures.end());

    // Two textures can give one id ("wood.png" and "wood.jpg"); an image id must be
    // unique in the document and each effect must find its own picture, so later
    // ones are numbered.
    std::unordered_set<std::string> taken;
    for (const std::string& texture : plan.Textures) {
        const std::string id = ColladaXmlId(MakeColladaId(texture));
        std::string unique = id;
        // The first taken id keeps its plain form; later clashes try "_2", "_3" and so on until
        // the set accepts one.
        for (int n = 2; !taken.insert(unique).second; ++n)
            unique = id + "_" + std::to_string(n);
        plan.ImageIds.push_back(unique);
    }

    plan.Groups = ColladaGroups(archived);
    plan.Materials.assign(count, -1);
    for (std::size_t i = 0; i < count; ++i) {
        if (plan.TexNames[i].empty())
            continue;
        // The name is in the list and only identical names compare equal, so lower_bound lands on
        // its exact entry.
        const auto at = std::lower_bound(
            plan.Textures.begin(), plan.Textures.end(), plan.TexNames[i], TextureBefore);
        plan.Materials[i] = static_cast<int>(at - plan.Textures.begin());
    }
    // Untextured objects are numbered in group order, not project order. Example with T = 2: an
    // archived untextured object 1 gets 2 before a loose untextured object 0, which gets 3.
    int next = static_cast<int>(plan.Textures.size());
    for (const auto& group : plan.Groups)
        for (const int index : group)
            if (plan.TexNames[static_cast<std::size_t>(index)].empty()) {
                plan.Materials[static_cast<std::size_t>(index)] = next++;
                plan.Untextured.push_back(index);
            }
    return plan;
}

TColladaPlan MakeColladaPlan(
    const TScObjects& project, const std::string& baseName, const std::string& fileName)
{
    std::vector<bool> archived;
    std::vector<std::string> textures;
    // Collects per-object inputs in project order, so plan indices equal project indices.
    for (int i = 0; i < project.Count(); ++i) {
        archived.push_back(project[i].Archived);
        textures.push_back(project[i].Texture.TextureFile);
    }
    return MakeColladaPlan(baseName, fileName, archived, textures);
}

TColladaOptions ColladaOptionsFrom(const TSettings& settings)
{
    TColladaOptions options;
    options.Scale = settings.Scale;
    options.HardAngle = settings.HardAngle;
    options.OptimizeMesh = OptimizeMeshFromSetting(settings.OptimizeMesh);
    options.SaveLOD = settings.SaveLOD;
    options.SavePhysics = settings.SaveCubePhisics;
    options.OverWrite = settings.FileOverWrite;
    options.UploaderNames = settings.UploaderNames;
    return options;
}

void WriteColladaDocument(const TScObjects& project, const std::string& baseName,
    const std::string& fileName, int level, const TColladaOptions& options)
{
    // The plan is rebuilt for each document because texture names are relative to that document's
    // own folder.
    const TColladaPlan plan = MakeColladaPlan(project, baseName, fileName);
    TColladaLines lines;
    // Out-of-range levels are pinned: 7 becomes 3 and -1 becomes 0.
    WriteDocumentLines(lines, project, plan, std::clamp(level, 0, kColladaLevels - 1), options);
    SaveColladaDocument(lines, fileName);
}

void WriteProjectPhysicsDocument(const TScObjects& project, const std::string& baseName,
    const std::string& fileName, const TColladaOptions& options)
{
    // The box starts empty rather than at +-20: objects placed beyond 20 m from the
    // origin must still lie inside it.
    constexpr double inf = std::numeric_limits<double>::infinity();
    TDbl3D minCorner{inf, inf, inf};
    TDbl3D maxCorner{-inf, -inf, -inf};
    // Bounds3D takes the maximum corner first.
    project.Bounds3D(maxCorner, minCorner);
    // With no points the minimum stays at +infinity and this test fails; written negated, it also
    // rejects NaN bounds.
    if (!(minCorner[0] <= maxCorner[0]))
        throw TScError("There is no object to export.");
    TPhysicsMesh mesh = PhysicsBox(minCorner, maxCorner);
    PreparePhysicsMesh(mesh);
    TColladaLines lines;
    WritePhysicsLines(
        lines, ExportDocId(baseName), mesh, options.Author, ColladaCreationTime(), options.Scale);
    SaveColladaDocument(lines, fileName);
}

TScWriteResult ExportCollada(
    TScObjects& project, const std::string& fileName, const TColladaOptions& options)
{
    TScWriteResult result;
    // Only the warnings added after this count are returned with this export.
    const std::size_t mark = SaveWarnings().size();
    // The purge before the writes and the guard's purge at scope exit bracket the export whichever
    // way it leaves.
    project.PurgePrims();
    const TPurgeAtEnd purge(project);
    try {
        if (project.Count() == 0)
            throw TScError("There is no object to export.");

        const std::string baseName = WithoutExtension(fileName);
        // The mesh uploader pairs the files of one model by their suffixes beside
        // the full-detail file, so the set is renamed as one and stays paired.
        std::string setBase = baseName;
        if (options.UploaderNames) {
            // The "" entry stands for the full-detail file itself.
            std::vector<std::string> suffixes{""};
            if (options.SaveLOD)
                suffixes.insert(suffixes.end(), {"_LOD0", "_LOD1", "_LOD2"});
            if (options.SavePhysics)
                suffixes.push_back("_PHYS");
            // One free base is chosen for every suffix, so for example "m" and "m_PHYS" stay
            // paired.
            setBase = AutoRenameSet(baseName, suffixes, ".dae", options.OverWrite);
        }
        // In uploader mode the set base is already free and the name is used as is; otherwise each
        // document is renamed on its own: "m.dae" gives "m-lowest.dae" and so on.
        const auto documentName = [&](const char* suffix, const char* uploaderSuffix) {
            return options.UploaderNames ? setBase + uploaderSuffix + ".dae"
                                         : AutoRename(baseName + suffix, ".dae", options.OverWrite);
        };
        if (options.SaveLOD) {
            static const struct {
                const char* Suffix;
                const char* UploaderSuffix;
                int Level;
            } kDocuments[] = {{"-lowest", "_LOD0", 3}, {"-low", "_LOD1", 2},
                {"-medium", "_LOD2", 1}, {"-high", "", 0}};
            for (const auto& doc : kDocuments) {
                const std::string name = documentName(doc.Suffix, doc.UploaderSuffix);
                WriteColladaDocument(project, baseName, name, doc.Level, options);
                // A name is recorded only after its document was written, so a failure leaves just
                // the finished files in the list.
                result.Written.push_back(name);
            }
        } else {
            const std::string name = documentName("", "");
            WriteColladaDocument(project, baseName, name, 0, options);
            result.Written.push_back(name);
        }
        if (options.SavePhysics) {
            const std::string name = documentName("-phisics", "_PHYS");
            WriteProjectPhysicsDocument(project, baseName, name, options);
            result.Written.push_back(name);
        }
    } catch (const std::exception& e) {
        // The first failing write stops the remaining documents; its message becomes the result's
        // error.
        result.Error = e.what();
    }
    // Collected after the try block, so warnings raised before a failure are returned as well.
    result.Warnings = SaveWarningsSince(mark);
    return result;
}
