#include "project/uScProjectXml.h"

#include "core/uFileUtil.h"
#include "core/uNumText.h"
#include "core/uScError.h"
#include "core/uScReport.h"
#include "sculptfiles/uScObjectXml.h"
#include "sculptfiles/uScPrims.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

constexpr const char* kCrLf = "\r\n";
constexpr const char* kUtf8Bom = "\xEF\xBB\xBF";

bool Named(const pugi::xml_node& node, const char* name)
{
    return node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0;
}

// Project files may come from Windows, so both separators end a folder.
std::string WithoutFolder(const std::string& path)
{
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ---------------------------------------------------------------------------
// Writing

// The name each prim goes under in the file, one per prim in order. Objects find
// their prim again by this name, so the names must differ: prims from two folders
// may share a bare name, and the reader keeps only the first of two equal names.
// Later holders of a taken name get stem_n.ext.
std::vector<std::string> FilePrimNames(const std::vector<const TScPrim*>& prims)
{
    const std::size_t count = prims.size();
    std::vector<std::string> names(count);
    std::unordered_set<std::string> taken;
    for (std::size_t i = 0; i < count; ++i) {
        std::string bare = WithoutFolder(prims[i]->FileName);
        if (!bare.empty() && taken.insert(bare).second)
            names[i] = std::move(bare);
    }
    for (std::size_t i = 0; i < count; ++i) {
        std::string& name = names[i];
        if (!name.empty())
            continue;
        const std::string bare = WithoutFolder(prims[i]->FileName);
        const auto dot = bare.find_last_of('.');
        const std::string ext = dot == std::string::npos ? std::string() : bare.substr(dot);
        std::string stem = bare.substr(0, bare.size() - ext.size());
        if (stem.empty())
            stem = "noname";
        for (long long n = 1;; ++n) {
            std::string candidate = stem + "_" + std::to_string(n) + ext;
            if (taken.insert(candidate).second) {
                name = std::move(candidate);
                break;
            }
        }
    }
    return names;
}

// Replaces the name line of the element's texture block by name.
void SetTextureName(std::string& element, const std::string& name)
{
    const std::string_view open = "\r\n<texture>\r\n<name>";
    const std::string_view close = "</name>\r\n";
    const auto at = element.find(open);
    const auto end = at == std::string::npos ? at : element.find(close, at + open.size());
    if (end == std::string::npos)
        return;
    element.replace(
        at, end + close.size() - at, "\r\n<texture>\r\n" + XmlElement("name", name) + "\r\n");
}

// The object's element with its prim reference set to primName. The element comes
// from the object itself; only its one "sculpted_prim" line is replaced, which is
// safe because all text inside the element is escaped and so "<sculpted_prim>" (or
// "<texture>") can only be that tag.
std::string ObjectElement(const TScObject& obj, const std::string& projectFile,
    const std::string& primName, bool absoluteTextures)
{
    std::string text = obj.WriteXml(projectFile);
    const std::string_view tag = "\r\n<sculpted_prim>";
    const auto begin = text.find(tag);
    const auto end = begin == std::string::npos ? begin : text.find(kCrLf, begin + 2);
    if (end == std::string::npos)
        return text;
    text.replace(begin + 2, end - begin - 2, XmlElement("sculpted_prim", primName));
    const std::string& texture = obj.Texture.TextureFile;
    if (texture.empty())
        return text;
    const QString textureName = QString::fromStdString(texture);
    if (absoluteTextures) {
        SetTextureName(text, QFileInfo(textureName).absoluteFilePath().toStdString());
        return text;
    }
    // The object writes only pictures that exist; a missing one keeps its reference
    // here, since the picture may be copied in later and the export keeps it too.
    if (QFileInfo(textureName).isFile())
        return text;
    const QDir projectDir = QFileInfo(QString::fromStdString(projectFile)).absoluteDir();
    SetTextureName(
        text, projectDir.relativeFilePath(QFileInfo(textureName).absoluteFilePath()).toStdString());
    return text;
}

} // namespace

TProjectXmlSnapshot TakeProjectXmlSnapshot(
    const TScObjects& project, const std::string& fileName, bool absoluteTextures)
{
    // Only the prims some object uses, in cache order.
    const TScPrims& cache = project.Prims();
    std::unordered_set<const TScPrim*> used;
    for (int i = 0; i < project.Count(); ++i)
        used.insert(&project[i].Prim());
    std::vector<const TScPrim*> prims;
    prims.reserve(used.size());
    for (int k = 0; k < cache.Count(); ++k)
        if (used.count(&cache[k]))
            prims.push_back(&cache[k]);
    const std::vector<std::string> names = FilePrimNames(prims);
    std::unordered_map<const TScPrim*, const std::string*> nameOf;
    for (std::size_t k = 0; k < prims.size(); ++k)
        nameOf.emplace(prims[k], &names[k]);

    TProjectXmlSnapshot snapshot;
    snapshot.Prims.reserve(prims.size());
    for (std::size_t k = 0; k < prims.size(); ++k)
        snapshot.Prims.push_back({names[k], prims[k]->StitchType, prims[k]->Grid});
    snapshot.Objects.reserve(static_cast<std::size_t>(project.Count()));
    for (int i = 0; i < project.Count(); ++i) {
        const TScObject& obj = project[i];
        // A prim outside the cache keeps its own file name.
        const auto found = nameOf.find(&obj.Prim());
        const std::string primName =
            found != nameOf.end() ? *found->second : WithoutFolder(obj.Prim().FileName);
        snapshot.Objects.push_back(ObjectElement(obj, fileName, primName, absoluteTextures));
    }
    return snapshot;
}

std::string ProjectXmlText(const TProjectXmlSnapshot& snapshot, const std::string& author)
{
    std::size_t estimate = 256;
    for (const TProjectXmlSnapshot::TPrim& prim : snapshot.Prims) {
        // About 72 bytes per value line.
        const std::size_t rows = prim.Grid.size();
        const std::size_t columns = rows > 0 ? prim.Grid[0].size() : 0;
        estimate += rows * columns * 72 + 128;
    }
    for (const std::string& obj : snapshot.Objects)
        estimate += obj.size() + 2;

    std::string out;
    out.reserve(estimate);
    auto line = [&out](std::string_view s) {
        out += s;
        out += kCrLf;
    };
    out += kUtf8Bom;
    line("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    line(std::string("<document version=\"") + kProjectXmlVersion + "\">");
    line(XmlElement("author", author));
    if (!snapshot.Prims.empty()) {
        line(XmlOpen("sculpted_prims"));
        for (const TProjectXmlSnapshot::TPrim& prim : snapshot.Prims) {
            out += SculptedPrimXmlText(prim.Name, prim.StitchType, prim.Grid);
            out += kCrLf;
        }
        line(XmlClose("sculpted_prims"));
    }
    if (!snapshot.Objects.empty()) {
        line(XmlOpen("objects"));
        for (const std::string& obj : snapshot.Objects) {
            out += obj;
            out += kCrLf;
        }
        line(XmlClose("objects"));
    }
    line(XmlClose("document"));
    return out;
}

namespace {

// ---------------------------------------------------------------------------
// Reading

std::string ParseErrorText(const pugi::xml_parse_result& res, std::string_view bytes)
{
    const std::size_t offset =
        std::min(static_cast<std::size_t>(std::max<std::ptrdiff_t>(res.offset, 0)), bytes.size());
    const std::string_view before = bytes.substr(0, offset);
    const std::size_t line =
        static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')) + 1;
    const auto lastNl = before.find_last_of('\n');
    const std::size_t column = lastNl == std::string_view::npos ? offset + 1 : offset - lastNl;
    return std::string(res.description()) + " (line " + std::to_string(line) + ", column " +
        std::to_string(column) + ").";
}

// Parses bytes and returns the root after the two header tests; raises TScError
// with the message the user sees otherwise.
pugi::xml_node ParseProject(pugi::xml_document& doc, std::string_view bytes)
{
    const pugi::xml_parse_result res =
        doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto);
    if (!res)
        throw TScError(ParseErrorText(res, bytes));
    const pugi::xml_node root = doc.document_element();
    if (!root || std::strcmp(root.name(), "document") != 0)
        throw TScError("document not found.");
    if (std::strcmp(root.attribute("version").value(), kProjectXmlVersion) != 0)
        throw TScError("ROSKA header not found.");
    return root;
}

int IntAttribute(const pugi::xml_node& node, const char* name, int def)
{
    long long v = 0;
    if (!ParseInt(node.attribute(name).value(), v) || v < -1000000000LL || v > 1000000000LL)
        return def;
    return static_cast<int>(v);
}

std::string_view TrimBlanks(std::string_view t)
{
    while (!t.empty() && static_cast<unsigned char>(t.front()) <= ' ')
        t.remove_prefix(1);
    while (!t.empty() && static_cast<unsigned char>(t.back()) <= ' ')
        t.remove_suffix(1);
    return t;
}

bool SameText(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// "True" and "False" in any letter case, or a number (0 is false); anything else
// stops the reading.
bool ParseBool(const char* text)
{
    const std::string_view t = TrimBlanks(text);
    if (SameText(t, "true"))
        return true;
    if (SameText(t, "false"))
        return false;
    double v = 0;
    if (ParseDouble(t, v))
        return v != 0.0;
    // The message box shows the start of the text only.
    const std::string shown = t.size() > 64 ? std::string(t.substr(0, 64)) + "..." : std::string(t);
    throw TScError("'" + shown + "' is not a valid boolean value.");
}

TDbl3D ClampedTriple(const char* text, double lo, double hi)
{
    TDbl3D v = ParseTriple(text);
    for (double& c : v)
        c = std::clamp(c, lo, hi);
    return v;
}

// A texture name of the file, "/" or "\" between folders, as a full path: relative
// names are taken from the project file's folder.
std::string TexturePath(const QString& folder, std::string_view text)
{
    QString name = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    name.replace(QChar('\\'), QChar('/'));
    return QDir::cleanPath(QDir(folder).absoluteFilePath(name)).toStdString();
}

void ReadPrim(TScPrims& prims, const pugi::xml_node& element, TProjectLoadBudget& budget)
{
    std::string name;
    TStitchType stitchType = stSphere;
    int width = 33;
    int height = 33;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (Named(child, "name")) {
            name = child.child_value();
        } else if (Named(child, "object")) {
            stitchType = StitchTypeFromName(child.attribute("stitching_type").value());
            width = IntAttribute(child, "width", 33);
            height = IntAttribute(child, "height", 33);
        }
    }
    // Never allocate by an unchecked field; a grid needs two points per side.
    if (width < 2 || height < 2 || width > kMaxGridSide || height > kMaxGridSide)
        throw TScError("grid size " + std::to_string(width) + " x " + std::to_string(height) +
            " is out of range.");
    budget.TakePrim(width, height);
    TADbl3D grid;
    NewGrid(grid, width, height);
    for (pugi::xml_node vertex = element.first_child(); vertex; vertex = vertex.next_sibling()) {
        if (!Named(vertex, "vertex"))
            continue;
        for (pugi::xml_node value = vertex.first_child(); value; value = value.next_sibling()) {
            if (value.type() != pugi::node_element)
                continue;
            const int column = IntAttribute(value, "left", -1);
            const int row = IntAttribute(value, "top", -1);
            if (column >= 0 && column < width && row >= 0 && row < height)
                grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] =
                    ParseTriple(value.child_value());
        }
    }
    if (!name.empty())
        prims.AddLoaded(name, stitchType, grid);
}

struct TObjectRecord {
    std::string Name;
    std::string PrimName;
    bool Locked = false;
    bool Archived = true;
    TDbl3D Position{0.0, 0.0, 0.0};
    TDbl3D Scale{0.0, 0.0, 0.0};
    TDbl3D Rotation{0.0, 0.0, 0.0};
    std::string TextureFile;
    double OffsetU = 0.0, OffsetV = 0.0;
    double RepeatU = 1.0, RepeatV = 1.0;
    bool FlipX = false, FlipY = false;
};

void ReadTexture(TObjectRecord& rec, const pugi::xml_node& texture, const QString& folder)
{
    for (pugi::xml_node child = texture.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const char* name = child.name();
        if (std::strcmp(name, "name") == 0) {
            const char* text = child.child_value();
            if (*text)
                rec.TextureFile = TexturePath(folder, text);
        } else if (std::strcmp(name, "offset") == 0) {
            ParsePair(child.child_value(), -1.0, 1.0, 0.0, rec.OffsetU, rec.OffsetV);
        } else if (std::strcmp(name, "scale") == 0) {
            ParsePair(child.child_value(), 0.1, 4.0, 1.0, rec.RepeatU, rec.RepeatV);
        } else if (std::strcmp(name, "flipX") == 0) {
            rec.FlipX = ParseBool(child.child_value());
        } else if (std::strcmp(name, "flipY") == 0) {
            rec.FlipY = ParseBool(child.child_value());
        }
    }
}

// What one read gathers besides the objects: the result, the "Max Objects" limit
// and the objects it kept out.
struct TLoadState {
    TScReadResult Result;
    int MaxObjects = 0;
    int LeftOut = 0;
    // One object per grid size, without image, that takes each record's values
    // before they are copied into a new object on the record's prim, whose geometry
    // is then computed once, with the record's transform; a new object would
    // compute it at the origin first and again when placed.
    std::map<std::pair<int, int>, std::unique_ptr<TScObject>> Templates;
};

void ReadObject(TScObjects& project, const pugi::xml_node& element, const QString& folder,
    TProjectLoadBudget& budget, TLoadState& state)
{
    TObjectRecord rec;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const char* name = child.name();
        const char* text = child.child_value();
        if (std::strcmp(name, "name") == 0)
            rec.Name = text;
        else if (std::strcmp(name, "locked") == 0)
            rec.Locked = ParseBool(text);
        else if (std::strcmp(name, "archived") == 0)
            rec.Archived = ParseBool(text);
        else if (std::strcmp(name, "sculpted_prim") == 0)
            rec.PrimName = text;
        else if (std::strcmp(name, "position") == 0)
            rec.Position = ClampedTriple(text, -10.0, 10.0);
        else if (std::strcmp(name, "scale") == 0)
            rec.Scale = ClampedTriple(text, kMinObjectScale, kMaxObjectScale);
        else if (std::strcmp(name, "rotation") == 0)
            rec.Rotation = ClampedTriple(text, -360.0, 360.0);
        else if (std::strcmp(name, "texture") == 0)
            ReadTexture(rec, child, folder);
    }

    TScPrim* prim = project.Prims().FindByName(rec.PrimName);
    if (!prim) {
        state.Result.Warnings.push_back("The object \"" + rec.Name +
            "\" was left out: its sculpted prim \"" + rec.PrimName + "\" is not in the file.");
        return;
    }
    if (state.MaxObjects > 0 && project.Count() >= state.MaxObjects) {
        Reporter().Beep();
        ++state.LeftOut;
        return;
    }
    // The object's own points (world and view points of its prim's grid); the
    // prim itself was taken when it was read.
    budget.TakeObject(prim->Width, prim->Height);
    std::unique_ptr<TScObject>& slot = state.Templates[{prim->Width, prim->Height}];
    if (!slot)
        slot = std::make_unique<TScObject>(
            rec.PrimName, false, TScPrimHold::Take(project.Prims(), *prim));
    TScObject* values = slot.get();
    values->Name = rec.Name.empty() ? project.NewObjectName() : rec.Name;
    if (!rec.TextureFile.empty() && !QFileInfo(QString::fromStdString(rec.TextureFile)).isFile())
        state.Result.Warnings.push_back("The texture picture \"" + rec.TextureFile +
            "\" of the object \"" + rec.Name + "\" is missing.");
    values->Locked = rec.Locked;
    values->Archived = rec.Archived;
    values->Position = rec.Position;
    values->SetScale(rec.Scale);
    values->SetRotation(QuatFromEulerDeg(rec.Rotation));
    values->Texture.TextureFile = rec.TextureFile;
    values->Texture.OffsetU = rec.OffsetU;
    values->Texture.OffsetV = rec.OffsetV;
    values->Texture.RepeatU = rec.RepeatU;
    values->Texture.RepeatV = rec.RepeatV;
    values->Texture.FlipX = rec.FlipX;
    values->Texture.FlipY = rec.FlipY;
    project.AddObjectCopy(*values, *prim).Recompute();
}

// Prims first, then objects, whatever the order of the blocks in the file: objects
// refer to prims by name.
void ReadContent(TScObjects& project, const pugi::xml_node& root, const QString& folder,
    TLoadState& state, const TProjectLimits& limits)
{
    TProjectLoadBudget budget(limits);
    for (pugi::xml_node block = root.first_child(); block; block = block.next_sibling()) {
        if (!Named(block, "sculpted_prims"))
            continue;
        for (pugi::xml_node prim = block.first_child(); prim; prim = prim.next_sibling())
            if (Named(prim, "sculpted_prim"))
                ReadPrim(project.Prims(), prim, budget);
    }
    if (project.Prims().Count() == 0)
        return;
    for (pugi::xml_node block = root.first_child(); block; block = block.next_sibling()) {
        if (!Named(block, "objects"))
            continue;
        for (pugi::xml_node obj = block.first_child(); obj; obj = obj.next_sibling())
            if (Named(obj, "object"))
                ReadObject(project, obj, folder, budget, state);
    }
}

std::string TooLargeFileText(std::size_t size, std::size_t limit)
{
    return "(" + std::to_string(size) + " bytes, more than " + std::to_string(limit) + ").";
}

// The file's bytes, or TScError when there are more than limit.
std::string ReadProjectBytes(const std::string& fileName, std::size_t limit)
{
    const qint64 size = QFileInfo(QString::fromStdString(fileName)).size();
    if (size > 0 && static_cast<unsigned long long>(size) > limit)
        throw TScError("The project file is too large to load " +
            TooLargeFileText(static_cast<std::size_t>(size), limit));
    return ReadWholeFile(fileName, limit);
}

} // namespace

TScWriteResult SaveXmlProject(TScObjects& project, const std::string& fileName,
    const std::string& author, const TProjectLimits& limits)
{
    TScWriteResult result;
    project.PurgePrims();
    try {
        // A file the reader refuses would lose the project on the next open; the
        // open project, unsaved, is still whole.
        RequireLoadable(project, limits);
        const std::string text = ProjectXmlText(TakeProjectXmlSnapshot(project, fileName), author);
        if (text.size() > limits.MaxXmlSize)
            throw TScError("The project file would be too large to load " +
                TooLargeFileText(text.size(), limits.MaxXmlSize) + kNotSavedTooLarge);
        WriteFileAtomically(fileName, text);
        result.Written.push_back(fileName);
    } catch (const std::exception& e) {
        result.Error = e.what();
    }
    project.PurgePrims();
    return result;
}

TScReadResult LoadXmlProject(
    TScObjects& project, const std::string& fileName, int maxObjects, const TProjectLimits& limits)
{
    TLoadState state;
    state.MaxObjects = maxObjects;
    project.PurgePrims();
    // Relative texture names are resolved against the project's folder directly
    // rather than by changing the process's current directory.
    const QString folder = QFileInfo(QString::fromStdString(fileName)).absolutePath();
    try {
        const std::string bytes = ReadProjectBytes(fileName, limits.MaxXmlSize);
        pugi::xml_document doc;
        const pugi::xml_node root = ParseProject(doc, bytes);
        // Only now that the header is right is the open project given up.
        project.ClearObjects();
        ReadContent(project, root, folder, state, limits);
    } catch (const std::exception& e) {
        state.Result.Fail(e.what());
        Reporter().ShowMessage(std::string("XML Read Error: ") + e.what());
    }
    if (state.LeftOut > 0)
        state.Result.Warnings.push_back(LeftOutWarning(state.LeftOut, maxObjects));
    state.Templates.clear();
    // Every object computed its geometry when it was copied in; what is left is the
    // frame around them.
    project.UpdateFrame(true);
    project.UpdateTextures();
    return state.Result;
}

std::string LeftOutWarning(int leftOut, int maxObjects)
{
    return std::to_string(leftOut) + (leftOut == 1 ? " object was" : " objects were") +
        " left out at the \"Max Objects\" limit of " + std::to_string(maxObjects) + ".";
}

bool IsXmlProject(const std::string& fileName, const TProjectLimits& limits)
{
    try {
        const std::string bytes = ReadWholeFile(fileName, limits.MaxXmlSize);
        pugi::xml_document doc;
        ParseProject(doc, bytes);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
