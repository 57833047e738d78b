/*
 * Runs the bake command: check the usage, load the settings, read every mesh of one file, bake
 * them all in memory, and only then write maps, object XML or a project. RunBake picks the output
 * kind from OUT's extension, fills TScBakeOptions from the options, and keeps one TBaked per mesh
 * part. A failure to read or bake raises TScError before any file exists. Maps and object XML get
 * their names from SingleFileNames, so several outputs share one base. Projects add each baked
 * part as an object whose map is named after its mesh through MapName. The names of written maps
 * and object XML files are printed on stdout, one per line.
 */
#include "app/cli/uCliBake.h"

#include "app/cli/uCliFiles.h"
#include "core/uFileUtil.h"
#include "core/uNumText.h"
#include "core/uScError.h"
#include "core/uSettings.h"
#include "project/uScBakedObjects.h"
#include "project/uScObjects.h"
#include "project/uScProjectXml.h"
#include "project/uScTextProject.h"
#include "sculptfiles/uScFileIO.h"
#include "sculptfiles/uScFileName.h"
#include "sculptfiles/uScMeshBake.h"
#include "sculptfiles/uScMeshImport.h"
#include "sculptfiles/uScObjectXml.h"

#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <string_view>

const char* const kBakeSummary = "bake a mesh file (OBJ, COLLADA, glTF, PLY, STL, FBX, ...)";

const char* const kBakeHelp =
    "Usage: oriven-cli bake [OPTIONS] MESH OUT\n"
    "\n"
    "Reads a mesh file of any format the assimp library reads (OBJ, COLLADA, glTF,\n"
    "GLB, PLY, STL, FBX, 3DS, ...) in its own axes and units, and bakes each of its\n"
    "meshes, placed by its node, into a sculpt grid: one object per mesh, or with\n"
    "--merge one object of them all. OUT's extension picks what is written:\n"
    "  .tga .png         sculpt maps; a file of several meshes gives one map a mesh,\n"
    "                    OUT-1.tga, OUT-2.tga, ..., renamed together\n"
    "  .xml              object XML files the same way, or with --project one\n"
    "                    project XML of every object\n"
    "  .txt              a HALKO text project with its TGA maps beside it\n"
    "In a project each object stands where its mesh stood: at the centre of the\n"
    "mesh's bounding box, as large as the box (metres, times --scale). Maps and\n"
    "object XML hold the shapes only, each stretched over the whole sculpt range.\n"
    "\n"
    "By UV, grid point (row r, column c) is the surface point at the texture\n"
    "coordinates (c / columns, r / rows), or, where no triangle holds them, the\n"
    "nearest point. By projection, it is the first surface that a ray of the\n"
    "stitching type's shape meets: a sphere's rays come from outside toward the\n"
    "centre, a cylinder's level toward the Z axis, a plane's from the front along +Y,\n"
    "a torus's go outward from the centre line of its tube; a ray that meets nothing\n"
    "takes the bounding shape's point (reported). A mesh without a triangle of any\n"
    "area and a file the reader refuses are errors (exit status 1, nothing written).\n"
    "\n"
    "Options:\n"
    "  --type TYPE       stitching type: sphere (default), torus, plane, cylinder\n"
    "  --size CxR        faces across x faces down, 4 to 256 each (default 32x32);\n"
    "                    a map holds 1024 faces: 32x32 64x16 128x8 256x4 16x64 8x128\n"
    "                    4x256\n"
    "  --by uv|projection  the way to bake (default: by UV when the texture\n"
    "                    coordinates cover the unit square, else by projection)\n"
    "  --merge           bake every mesh of the file as one object\n"
    "  --scale S         metres per unit of the mesh file (default 1)\n"
    "  --project         write a project XML for a .xml OUT\n"
    "  --tga-size 64|128 pixels per 32 faces of a written map (setting \"Tga Size\")\n"
    "  --overwrite       replace existing files (setting \"File OverWrite\")\n";

// These are the option names with their dashes, each marked with whether it takes a value.
// TCliArgs refuses any word outside this list.
std::vector<TCliOptionSpec> BakeOptions()
{
    return {{"--type", true}, {"--size", true}, {"--by", true}, {"--merge", false},
        {"--scale", true}, {"--project", false}, {"--tga-size", true}, {"--overwrite", false}};
}

namespace {

// The largest and smallest --scale: from kilometres per unit to micrometres.
constexpr double kMinBakeScale = 1e-6;
constexpr double kMaxBakeScale = 1e3;

// The kind is chosen once, from OUT's extension and --project. Each kind has its own write path at
// the end of RunBake.
enum class TBakeOut { Maps, ObjectXml, ProjectXml, TextProject };

// Keeps a part's mesh name beside its bake result, so the project step can name both the object
// and its map.
struct TBaked {
    std::string Name;
    TScBakeResult Result;
};

TBakeMethod ParseMethod(const std::string& text)
{
    // The match ignores letter case because of QString lower-casing, so "UV" and "Projection" are
    // accepted.
    const QString t = QString::fromStdString(text).toLower();
    if (t == u"uv")
        return TBakeMethod::ByUV;
    if (t == u"projection")
        return TBakeMethod::ByProjection;
    throw TCliUsageError("--by takes uv or projection, not \"" + text + "\"");
}

std::string BareBase(const std::string& path)
{
    // completeBaseName drops only the last extension: "cars/model.v2.obj" gives "model.v2". The
    // result names a merged object and the fallback map names.
    return QFileInfo(QString::fromStdString(path)).completeBaseName().toStdString();
}

// A mesh's name as the base of a map file: characters that no file name (on any
// system the maps travel to) may hold become "_"; blanks and dots at the ends go.
std::string MapName(const std::string& name)
{
    // Example: " .car:1. " becomes " .car_1. " and then "car_1". Bytes of 128 and above compare as
    // unsigned and are kept, so UTF-8 letters survive. A name made only of blanks and dots gives
    // an empty string, which RunBake replaces.
    std::string s;
    for (const char c : name)
        s += static_cast<unsigned char>(c) < ' ' ||
                std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos
            ? '_'
            : c;
    const std::size_t first = s.find_first_not_of(" .");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" .") - first + 1);
}

std::string Metres(const TDbl3D& size)
{
    // Each side is written in its shortest form, for example "2 x 0.5 x 1.25 m".
    return FormatShortest(size[0]) + " x " + FormatShortest(size[1]) + " x " +
        FormatShortest(size[2]) + " m";
}

void Out(const std::string& line)
{
    // The bytes are written as they are and flushed after every line, so a program reading the
    // pipe sees each name as soon as its file is written.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The names of the maps or object XML files: out for one, else one set
// OUT-1.ext, OUT-2.ext, ... moved on to a free base together.
std::vector<std::string> SingleFileNames(
    const std::string& out, const char* ext, std::size_t count, bool overwrite)
{
    // A single output keeps OUT, passed through RenamedOutput with the overwrite choice.
    if (count == 1)
        return {RenamedOutput(out, ext, overwrite)};
    std::vector<std::string> suffixes;
    // The suffixes "-1", "-2", ... follow part order, so the n-th baked part gets suffix n.
    for (std::size_t i = 1; i <= count; ++i)
        suffixes.push_back(std::to_string(i).insert(0, 1, '-'));
    // Save warnings are cleared before and after, so PrintWarnings shows only what AutoRenameSet
    // reported for this set. For example, out "tree.tga" with three meshes gives tree-1.tga to
    // tree-3.tga, all on the base AutoRenameSet returns.
    ClearSaveWarnings();
    const std::string base = AutoRenameSet(WithoutExt(out), suffixes, ext, overwrite);
    PrintWarnings(SaveWarningsSince(0));
    ClearSaveWarnings();
    std::vector<std::string> names;
    for (const std::string& s : suffixes)
        names.push_back(base + s + ext);
    return names;
}

} // namespace

int RunBake(const TCliArgs& args, const std::function<void()>& loadSettings)
{
    // The command needs exactly two positional arguments; any other count is a usage error.
    if (args.Positional().size() != 2)
        throw TCliUsageError("expected MESH OUT");
    const std::string& mesh = args.Positional()[0];
    const std::string& out = args.Positional()[1];
    // Extensions are compared in upper case, so "OUT.Tga" counts as a map. The written file still
    // gets a lower-case extension.
    const std::string ext = UpperExt(out);
    const bool toProject = args.Has("--project");
    TBakeOut kind = TBakeOut::Maps;
    if (ext == ".TGA" || ext == ".PNG")
        kind = TBakeOut::Maps;
    else if (ext == ".XML")
        kind = toProject ? TBakeOut::ProjectXml : TBakeOut::ObjectXml;
    else if (ext == ".TXT")
        kind = TBakeOut::TextProject;
    else
        throw TCliUsageError("OUT must end in .tga, .png, .xml or .txt: \"" + out + "\"");
    // --project only has a meaning for .xml. With a map output it is a usage error, and this is
    // checked before any option value is parsed.
    if (toProject && kind == TBakeOut::Maps)
        throw TCliUsageError(
            "--project writes project XML: OUT must end in .xml, not \"" + out + "\"");

    TScBakeOptions options;
    if (const auto v = args.Value("--type"))
        options.StitchType = ParseStitchArg(*v, false);
    if (const auto v = args.Value("--size"))
        ParseSizeArg(*v, kBakeMinFaces, kBakeMaxFaces, "--size", options.Columns, options.Rows);
    // Grid points are faces plus one, so the default of 32x32 faces is checked as 33x33 points.
    // Only maps and text projects, which write TGA maps, need a sculpt-map size. Object XML and
    // project XML accept any size in kBakeMinFaces .. kBakeMaxFaces.
    if ((kind == TBakeOut::Maps || kind == TBakeOut::TextProject) &&
        !IsSculptMapSize(options.Columns + 1, options.Rows + 1))
        throw TCliUsageError("a sculpt map image holds 1024 faces: --size must be 32x32, 64x16, "
                             "128x8, 256x4, 16x64, 8x128 or 4x256 for \"" +
            out + "\", not \"" + args.Value("--size").value_or("") + "\"");
    if (const auto v = args.Value("--by"))
        options.Method = ParseMethod(*v);
    if (const auto v = args.Value("--scale"))
        options.Scale = ParseDoubleArg(*v, kMinBakeScale, kMaxBakeScale, "--scale");
    // CheckTgaSize runs with the other usage checks before loadSettings, so wrong usage is
    // reported without touching the settings store. TgaSize and Overwrite need the loaded settings
    // and come after it.
    CheckTgaSize(args);
    loadSettings();
    const int tgaSize = TgaSize(args);
    const bool overwrite = Overwrite(args);

    // inputs records the mesh path, and every output name is passed to inputs.Refuse just before
    // it is written.
    RequireReadableFile(mesh);
    TCliInputs inputs;
    inputs.Add(mesh);
    std::vector<TScMeshPart> parts;
    // ReadMeshFile fills parts and reports through read. Its warnings are printed but do not stop
    // the bake.
    const TScReadResult read = ReadMeshFile(mesh, parts);
    if (!read.Read)
        throw TScError("cannot read \"" + mesh + "\": " + read.Reason);
    for (const std::string& w : read.Warnings)
        PrintWarning("\"" + mesh + "\": " + w);
    // Parts are merged only when there is more than one, and the merged object is named after the
    // mesh file's bare base.
    if (args.Has("--merge") && parts.size() > 1)
        parts = {MergeMeshParts(parts, BareBase(mesh))};

    // Everything is baked before anything is written, so that a part that
    // cannot be baked leaves no half set of files behind.
    std::vector<TBaked> baked;
    for (const TScMeshPart& part : parts) {
        const std::string quoted = "\"" + part.Name + "\"";
        try {
            // A TScError from the baker is rethrown with the part and the file named. No file has
            // been written yet at this point.
            baked.push_back({part.Name, BakeMeshPart(part, options)});
        } catch (const TScError& e) {
            throw TScError("cannot bake " + quoted + " of \"" + mesh + "\": " + e.what());
        }
        const TScBakeResult& r = baked.back().Result;
        // Misses only count for projection. Example: a 32x32-face size has 33 * 33 = 1089 grid
        // points.
        if (r.Method == TBakeMethod::ByProjection && r.Misses > 0)
            PrintWarning(std::to_string(r.Misses) + " of " +
                std::to_string((options.Columns + 1) * (options.Rows + 1)) + " grid points of " +
                quoted + " met no surface and lie on the bounding shape");
        // Only projects place objects at the mesh's real size, so only they warn when a size falls
        // outside kMinObjectScale .. kMaxObjectScale. Maps and object XML stretch the shape over
        // the sculpt range regardless.
        if ((kind == TBakeOut::ProjectXml || kind == TBakeOut::TextProject) &&
            !BakedSizeFits(r.Size))
            PrintWarning(quoted + " is " + Metres(r.Size) + "; an object's sides are " +
                FormatShortest(kMinObjectScale) + " to " + FormatShortest(kMaxObjectScale) +
                " m, so its size was clamped (see --scale)");
    }

    if (kind == TBakeOut::Maps || kind == TBakeOut::ObjectXml) {
        // The lower-case extension for the written files is chosen from the upper-case one
        // compared above.
        const char* fileExt = ext == ".TGA" ? ".tga" : ext == ".PNG" ? ".png" : ".xml";
        const std::vector<std::string> names =
            SingleFileNames(out, fileExt, baked.size(), overwrite);
        for (std::size_t i = 0; i < baked.size(); ++i) {
            // Refuse runs once renaming has settled the name and before anything is written under
            // it.
            inputs.Refuse(names[i]);
            const TScBakeResult& r = baked[i].Result;
            if (kind == TBakeOut::Maps)
                WriteSculptImage(names[i], r.Grid, tgaSize);
            else
                WriteObjectXml(names[i], r.StitchType, r.Grid);
            Out(names[i]);
        }
        // Maps and object XML end here; the remaining steps build and save a project.
        return kExitOk;
    }

    // A text project names each object by its map, so the maps take the meshes'
    // names (the same in project XML, where they name the prims).
    TScPrims prims;
    TScObjects project(prims, false);
    for (std::size_t i = 0; i < baked.size(); ++i) {
        // Fallback example: with out "scene.txt", a third part named "..." gets prim name
        // "scene-3" and map "scene-3.tga".
        std::string primName = MapName(baked[i].Name);
        if (primName.empty())
            primName = BareBase(out) + "-" + std::to_string(i + 1);
        AddBakedObject(project, baked[i].Name, primName + ".tga", baked[i].Result);
    }
    // The project is a single file, renamed the same way as a single map.
    const std::string name =
        RenamedOutput(out, kind == TBakeOut::ProjectXml ? ".xml" : ".txt", overwrite);
    inputs.Refuse(name);
    // Report turns the save's result into the command's exit status. The text project also
    // receives overwrite and the map size, because it writes TGA maps beside itself.
    if (kind == TBakeOut::ProjectXml)
        return Report(SaveXmlProject(project, name));
    return Report(SaveTextProject(project, name, overwrite, tgaSize));
}
