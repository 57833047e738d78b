/*
 * Runs the oriven-cli command line: RunCli guards RunChecked, which takes the help and settings
 * options given before the command word, finds the command in the table built by Commands(), and
 * parses the remaining words against that command's options plus --settings and --help. Each
 * runner checks its usage first, then calls LoadCliSettings on the shared TCliContext, then reads
 * its input through ReadProjectOrSculpt or the sculpt readers and prints the name of each file it
 * writes on standard output. The context's reporter is installed with SetReporter for the length
 * of one run and cleared again on every way out. Usage errors end in kExitUsage with a hint line;
 * any other exception reaching RunCli ends in kExitFailure.
 */
#include "app/cli/uCliCommands.h"

#include "app/cli/uCliArgs.h"
#include "app/cli/uCliBake.h"
#include "app/cli/uCliCheck.h"
#include "app/cli/uCliFiles.h"
#include "app/cli/uCliTransform.h"
#include "core/uFileUtil.h"
#include "core/uNumText.h"
#include "core/uScError.h"
#include "core/uSettings.h"
#include "edit/uTsuchiView.h"
#include "export/uScExport.h"
#include "project/uScObjects.h"
#include "project/uScProjectXml.h"
#include "project/uScTextProject.h"
#include "sculptfiles/uScFileIO.h"
#include "sculptfiles/uScFileName.h"
#include "sculptfiles/uScPrimitives.h"
#include "sculptfiles/uVCLBitmapEx.h"

#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <functional>
#include <new>
#include <optional>

namespace {

// Upper limit for each side of render's --size, so the largest picture is 8192 x 8192 pixels.
constexpr int kMaxRenderSide = 8192;
// Picture side used by render when --size is not given, giving 512 x 512.
constexpr int kDefaultRenderSide = 512;

// Settings are read only once a command line has passed its usage checks, so that
// wrong usage is reported as such whatever the settings file is like.
struct TCliContext {
    // Set by --settings before the command word and again by --settings after it; RunChecked
    // assigns the later one last, so it wins.
    std::optional<std::string> SettingsPath;
    // Handed to SetReporter while a command runs and withdrawn afterwards.
    TCliReporter Reporter;

    // The readability check comes first so that a missing settings file fails with a message
    // prefixed "settings: " instead of a generic error. LoadSettings runs either way, so without a
    // path the editor's own settings are read.
    void LoadCliSettings() const
    {
        if (SettingsPath) {
            try {
                RequireReadableFile(*SettingsPath);
            } catch (const TScError& e) {
                throw TScError(std::string("settings: ") + e.what());
            }
            SetSettingsFile(*SettingsPath);
        }
        LoadSettings();
    }
};

using TRunner = std::function<int(const TCliArgs&, TCliContext&)>;

// One row of the command table: the name matched against the command word, the summary line for
// the general help, and the text shown by --help.
struct TCommand {
    const char* Name;
    const char* Summary;
    const char* Help;
    // Options the parser accepts for this command; RunChecked adds --settings and --help to a
    // copy.
    std::vector<TCliOptionSpec> Options;
    TRunner Run;
};

// Writes the bytes as they are, with no newline added; callers append "\n" themselves where they
// need one.
void Out(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
}

// Counts only positional words, since options are kept apart by the parser; a wrong count becomes
// a usage error such as "expected IN OUT".
void ExpectArgs(const TCliArgs& args, std::size_t count, const char* usage)
{
    if (args.Positional().size() != count)
        throw TCliUsageError(std::string("expected ") + usage);
}

// Converts face counts to grid point counts before asking IsSculptMapSize: 32x32 faces are asked
// as 33x33 points.
bool IsMapFaceSize(int faceColumns, int faceRows)
{
    return IsSculptMapSize(faceColumns + 1, faceRows + 1);
}

// Only TGA and PNG outputs are held to sculpt map sizes; object XML may hold a grid of any size.
bool IsImageOutput(const std::string& out)
{
    const std::string ext = UpperExt(out);
    return ext == ".TGA" || ext == ".PNG";
}

// The text form rounds for reading; the JSON form gives every number exactly, as
// the shortest text that reads back as the same double.
constexpr int kTextDecimals = 6;

// Used for the text form of info; sep goes between the three values.
std::string Triple(const TDbl3D& v, const char* sep)
{
    return FormatFixed(v[0], kTextDecimals) + sep + FormatFixed(v[1], kTextDecimals) + sep +
        FormatFixed(v[2], kTextDecimals);
}

std::string JsonTriple(const TDbl3D& v)
{
    return "[" + FormatShortest(v[0]) + ", " + FormatShortest(v[1]) + ", " + FormatShortest(v[2]) +
        "]";
}

// A JSON string: the text as UTF-8 (bytes that are no UTF-8 become U+FFFD, so the
// output stays valid JSON whatever a hostile file names its objects).
std::string JsonString(const std::string& text)
{
    // Control characters other than those below, and multibyte sequences, pass through unchanged
    // after the round trip through QString.
    const QByteArray utf8 = QString::fromStdString(text).toUtf8();
    std::string out = "\"";
    for (char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        // Quote and backslash are the only printable bytes that JSON needs escaped.
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

// Keeps only the file name, so info does not print the folder a prim was loaded from.
std::string BareName(const std::string& path)
{
    return QFileInfo(QString::fromStdString(path)).fileName().toStdString();
}

// ---- info -------------------------------------------------------------------

std::string SculptInfoText(const std::string& path, TFileKind kind, const TSculptRead& r)
{
    // One block per file: the path on its own line, then indented fields ending in a newline, so
    // blocks can simply be joined.
    return path + "\n  kind: " + FileKindName(kind) + "\n  grid: " + std::to_string(r.Width) +
        " x " + std::to_string(r.Height) + "\n  stitching: " + StitchTypeUpperName(r.StitchType) +
        "\n  fallback: " + (r.Fallback ? "yes" : "no") + "\n";
}

// One array element, indented two spaces and without a trailing newline; RunInfo places the
// separators and brackets.
std::string SculptInfoJson(const std::string& path, TFileKind kind, const TSculptRead& r)
{
    return "  {\"file\": " + JsonString(path) + ", \"kind\": \"" + FileKindId(kind) +
        "\", \"width\": " + std::to_string(r.Width) + ", \"height\": " + std::to_string(r.Height) +
        ", \"stitching\": \"" + StitchTypeUpperName(r.StitchType) +
        "\", \"fallback\": " + (r.Fallback ? "true" : "false") + "}";
}

// Objects are numbered from 1 in the text. Rotation is turned from a quaternion into degrees about
// X, Y and Z.
std::string ProjectInfoText(const std::string& path, TFileKind kind, const TScObjects& project)
{
    std::string s = path + "\n  kind: " + FileKindName(kind) +
        "\n  objects: " + std::to_string(project.Count()) + "\n";
    for (int i = 0; i < project.Count(); ++i) {
        const TScObject& obj = project[i];
        const TScPrim& prim = obj.Prim();
        s += "  object " + std::to_string(i + 1) + ": " + obj.Name +
            "\n    prim: " + BareName(prim.FileName) + " (" + std::to_string(prim.Width) + " x " +
            std::to_string(prim.Height) + ", " + StitchTypeUpperName(prim.StitchType) + ")\n" +
            "    position: " + Triple(obj.Position, " ") + "\n    size: " + Triple(obj.Scale, " ") +
            "\n    rotation: " + Triple(QuatToEulerDeg(obj.Rotation), " ") + "\n";
    }
    return s;
}

std::string ProjectInfoJson(const std::string& path, TFileKind kind, const TScObjects& project)
{
    std::string s = "  {\"file\": " + JsonString(path) + ", \"kind\": \"" + FileKindId(kind) +
        "\", \"objects\": [";
    for (int i = 0; i < project.Count(); ++i) {
        const TScObject& obj = project[i];
        const TScPrim& prim = obj.Prim();
        // The first object gets only a line break before it; every later object also gets a comma.
        s += i ? ",\n    " : "\n    ";
        s += "{\"name\": " + JsonString(obj.Name) +
            ", \"prim\": " + JsonString(BareName(prim.FileName)) +
            ", \"width\": " + std::to_string(prim.Width) +
            ", \"height\": " + std::to_string(prim.Height) + ", \"stitching\": \"" +
            StitchTypeUpperName(prim.StitchType) + "\", \"position\": " + JsonTriple(obj.Position) +
            ", \"size\": " + JsonTriple(obj.Scale) +
            ", \"rotation\": " + JsonTriple(QuatToEulerDeg(obj.Rotation)) + "}";
    }
    // An empty project closes on the same line, giving "objects": [].
    return s + (project.Count() ? "\n  ]}" : "]}");
}

// Each file is handled on its own: a file that fails is reported on standard error and the loop
// goes on with the others. The exit status is kExitFailure if any file failed or was described by
// its fallback shape.
int RunInfo(const TCliArgs& args, TCliContext& ctx)
{
    const auto& files = args.Positional();
    if (files.empty())
        throw TCliUsageError("expected at least one FILE");
    const bool json = args.Has("--json");
    ctx.LoadCliSettings();

    bool allRead = true;
    std::vector<std::string> entries;
    for (const std::string& path : files) {
        try {
            RequireReadableFile(path);
            const TFileKind kind = DetectFileKind(path);
            // Sculpt kinds are read with the stitching detected from the file. A read that falls
            // back still yields an entry describing the fallback shape, but it counts as a
            // failure.
            if (IsSculptKind(kind)) {
                const TSculptRead r = ReadSculpt(path, stAutoDetect);
                if (r.Fallback) {
                    allRead = false;
                    PrintError("cannot read \"" + path + "\": " + r.Reason +
                        "; the fallback shape is described");
                }
                entries.push_back(
                    json ? SculptInfoJson(path, kind, r) : SculptInfoText(path, kind, r));
            } else {
                // Any other kind is loaded as a project into a fresh prim list.
                TScPrims prims;
                TScObjects project(prims, false);
                TCliInputs inputs;
                ReadProjectOrSculpt(project, path, inputs);
                entries.push_back(json ? ProjectInfoJson(path, kind, project)
                                       : ProjectInfoText(path, kind, project));
            }
        } catch (const TScError& e) {
            allRead = false;
            PrintError(e.what());
            // In text mode a failed file leaves only its stderr message; the JSON array gets an
            // error entry, so it keeps one entry per FILE.
            if (json)
                entries.push_back("  {\"file\": " + JsonString(path) +
                    ", \"error\": " + JsonString(e.what()) + "}");
        }
    }
    std::string out;
    if (json) {
        out = "[";
        for (std::size_t i = 0; i < entries.size(); ++i)
            out += (i ? ",\n" : "\n") + entries[i];
        // With no entries at all the output is "[]" followed by a newline.
        out += entries.empty() ? "]\n" : "\n]\n";
    } else {
        for (const std::string& e : entries)
            out += e;
    }
    Out(out);
    return allRead ? kExitOk : kExitFailure;
}

// ---- primitive, convert ------------------------------------------------------

std::string WriteGrid(const std::string& out, TStitchType stitchType, const TADbl3D& grid,
    bool overwrite, int tgaSize, const TCliInputs& inputs)
{
    // The prim applies the seams of the stitching type.
    const TScPrim prim(out, grid, stitchType);
    // The size check uses the prim's point counts less one, giving faces: 33x33 points are 32x32
    // faces (1024) and pass, while 33x17 points (512 faces) are refused for an image but could
    // still be written as object XML.
    if (IsImageOutput(out) && !IsMapFaceSize(prim.Width - 1, prim.Height - 1))
        throw TScError("cannot write \"" + out + "\": a grid of " + std::to_string(prim.Width) +
            " x " + std::to_string(prim.Height) +
            " points is no sculpt map size (1024 faces: 32x32, 64x16, 16x64, ...); "
            "write object XML instead");
    // The grid and stitch type come from the prim, so the seams it applied are what gets written.
    // The returned name is printed by the caller.
    return WriteSculpt(out, prim.StitchType, prim.Grid, overwrite, tgaSize, inputs);
}

// Every usage check (arguments, size, type, extension, map size, --tga-size) runs before the
// settings are loaded, so wrong usage gives exit status 2 whatever the settings file holds.
int RunPrimitive(const TCliArgs& args, TCliContext& ctx)
{
    ExpectArgs(args, 3, "SIZE TYPE OUT");
    const auto& p = args.Positional();
    int columns = 0;
    int rows = 0;
    ParseSizeArg(p[0], kPrimitiveMinFaces, kPrimitiveMaxFaces, "SIZE", columns, rows);
    TStitchType type = ParseStitchArg(p[1], false);
    const std::string& out = p[2];
    if (!IsSculptOutput(out))
        throw TCliUsageError("OUT must end in .tga, .png or .xml: \"" + out + "\"");
    // Mirrors the check in WriteGrid so that a wrong SIZE is reported as usage (exit 2) and not as
    // a failed write; 32x16 is refused for a .png but allowed for a .xml.
    if (IsImageOutput(out) && !IsMapFaceSize(columns, rows))
        throw TCliUsageError("a sculpt map image holds 1024 faces: SIZE must be 32x32, 64x16, "
                             "128x8, 256x4, 16x64, 8x128 or 4x256 for an image, not \"" +
            p[0] + "\"");
    CheckTgaSize(args);
    ctx.LoadCliSettings();

    TADbl3D grid;
    // MakePrimitive takes the size as text, rebuilt here from the parsed numbers.
    MakePrimitive(std::to_string(columns) + "x" + std::to_string(rows), type, grid);
    // A primitive reads no file, so the writer is given an empty input list.
    Out(WriteGrid(out, type, grid, Overwrite(args), TgaSize(args), TCliInputs()) + "\n");
    return kExitOk;
}

int RunConvert(const TCliArgs& args, TCliContext& ctx)
{
    ExpectArgs(args, 2, "IN OUT");
    const std::string& in = args.Positional()[0];
    const std::string& out = args.Positional()[1];
    if (!IsSculptOutput(out))
        throw TCliUsageError("OUT must end in .tga, .png or .xml: \"" + out + "\"");
    // Without --type the stitching is detected from the file.
    const TStitchType requested =
        args.Value("--type") ? ParseStitchArg(*args.Value("--type"), true) : stAutoDetect;
    CheckTgaSize(args);
    ctx.LoadCliSettings();

    // The third argument names the commands to use instead when IN is not a single sculpt file.
    // Per the help, a file that cannot be read is an error here and is never replaced by the
    // fallback shape.
    const TSculptRead r = ReadSculptInput(in, requested, "use the project or export command");
    TCliInputs inputs;
    // The input is recorded so the writer knows which file was read; the help promises that no
    // command writes over a file it reads.
    inputs.Add(in);
    // The stitch type is taken from the read result, so a detected type is the one written.
    Out(WriteGrid(out, r.StitchType, r.Grid, Overwrite(args), TgaSize(args), inputs) + "\n");
    return kExitOk;
}

// ---- project -----------------------------------------------------------------

// With "File OverWrite" on, the maps of a text project written into folder would
// replace any differing file of their name: refused for a file this command read,
// unless it holds the prim's grid already (and so is left as it is).
void RefuseMapsOverInputs(
    const TScObjects& project, const std::string& folder, const TCliInputs& inputs)
{
    // Each prim's map lands in folder with the last extension swapped for .tga: a prim
    // "maps/ball.png" with folder "/out/" targets "/out/ball.tga".
    for (int i = 0; i < project.Prims().Count(); ++i) {
        const TScPrim& prim = project.Prims()[i];
        const QString bare = QFileInfo(QString::fromStdString(prim.FileName)).completeBaseName();
        const std::string target = folder + bare.toStdString() + ".tga";
        // Only a target that is also one of the files read can be overwritten by this command.
        if (!inputs.Contains(target))
            continue;
        // The load is given a copy of the stitch type, so the prim itself is not changed.
        TStitchType type = prim.StitchType;
        TADbl3D grid;
        // A target that cannot be read, or whose grid differs, is refused. A target with an
        // identical grid would not change, so it is allowed.
        if (!LoadSculptFile(target, type, grid).Read || !SameGrid(grid, prim.Grid))
            inputs.Refuse(target);
    }
}

// IN may be a project or a single sculpt file. The output name is fixed before anything is written
// and checked against the files read.
int RunProject(const TCliArgs& args, TCliContext& ctx)
{
    ExpectArgs(args, 2, "IN OUT");
    const std::string& in = args.Positional()[0];
    const std::string& out = args.Positional()[1];
    const std::string ext = UpperExt(out);
    if (ext != ".XML" && ext != ".TXT")
        throw TCliUsageError(
            "OUT must end in .xml (project XML) or .txt (HALKO text): \"" + out + "\"");
    ctx.LoadCliSettings();

    TScPrims prims;
    TScObjects project(prims, false);
    TCliInputs inputs;
    ReadProjectOrSculpt(project, in, inputs);
    const bool overwrite = Overwrite(args);
    // The extension passed is in lower case whatever case OUT used.
    const std::string name = RenamedOutput(out, ext == ".XML" ? ".xml" : ".txt", overwrite);
    inputs.Refuse(name);
    // Project XML writes no map files, so the map check is needed only for the text form.
    if (ext == ".XML")
        return Report(SaveXmlProject(project, name));
    // Only with overwrite on can a map replace a file of its own name; without it, names move on
    // to numbered ones as the help describes.
    if (overwrite)
        RefuseMapsOverInputs(project,
            QFileInfo(QString::fromStdString(name)).absolutePath().toStdString() + "/", inputs);
    // The map size comes from the "Tga Size" setting; this command has no --tga-size option.
    return Report(SaveTextProject(project, name, overwrite, Settings.TgaSize));
}

// ---- export ------------------------------------------------------------------

int RunExport(const TCliArgs& args, TCliContext& ctx)
{
    // Option values are parsed and range-checked (angle 0 to 180, scale 1 to 64, optimize 0 to 2)
    // before the settings are read, so a bad value is a usage error.
    ExpectArgs(args, 2, "IN OUT.dae");
    const std::string& in = args.Positional()[0];
    const std::string& out = args.Positional()[1];
    if (UpperExt(out) != ".DAE")
        throw TCliUsageError("OUT must end in .dae: \"" + out + "\"");
    std::optional<double> hardAngle;
    std::optional<double> scale;
    std::optional<int> optimize;
    if (const auto v = args.Value("--hard-angle"))
        hardAngle = ParseDoubleArg(*v, 0.0, 180.0, "--hard-angle");
    if (const auto v = args.Value("--scale"))
        scale = ParseDoubleArg(*v, 1.0, 64.0, "--scale");
    if (const auto v = args.Value("--optimize"))
        optimize = ParseIntArg(*v, 0, 2, "--optimize");
    ctx.LoadCliSettings();
    // Options start from the "Collada" settings, and only the switches and values actually given
    // replace them; a Switch that was not given leaves its setting as it is.
    TColladaOptions options = ColladaOptionsFrom(Settings);
    options.OverWrite = Overwrite(args);
    if (const auto lod = args.Switch("--lod", "--no-lod"))
        options.SaveLOD = *lod;
    if (const auto physics = args.Switch("--physics", "--no-physics"))
        options.SavePhysics = *physics;
    if (const auto uploader = args.Switch("--uploader-names", "--no-uploader-names"))
        options.UploaderNames = *uploader;
    if (hardAngle)
        options.HardAngle = *hardAngle;
    if (scale)
        options.Scale = *scale;
    if (optimize)
        options.OptimizeMesh = OptimizeMeshFromSetting(*optimize);

    TScPrims prims;
    TScObjects project(prims, false);
    TCliInputs inputs;
    ReadProjectOrSculpt(project, in, inputs);
    // Save warnings are cleared on both sides of the export so that its warnings neither mix with
    // earlier ones nor stay behind afterwards.
    ClearSaveWarnings();
    // Report's value is the exit status of the command.
    const int rc = Report(ExportCollada(project, out, options));
    ClearSaveWarnings();
    return rc;
}

// ---- render ------------------------------------------------------------------

int RunRender(const TCliArgs& args, TCliContext& ctx)
{
    ExpectArgs(args, 2, "IN OUT.png");
    const std::string& in = args.Positional()[0];
    const std::string& out = args.Positional()[1];
    if (UpperExt(out) != ".PNG")
        throw TCliUsageError("OUT must end in .png: \"" + out + "\"");
    std::optional<int> side;
    int width = kDefaultRenderSide;
    int height = kDefaultRenderSide;
    double zoom = kDefaultViewZoom;
    int pointEdit = 0;
    // The side must lie within 0 to kViewSideCount - 1; the help lists six sides, 0 to 5.
    if (const auto v = args.Value("--side"))
        side = ParseIntArg(*v, 0, kViewSideCount - 1, "--side");
    if (const auto v = args.Value("--size"))
        ParseSizeArg(*v, 1, kMaxRenderSide, "--size", width, height);
    if (const auto v = args.Value("--zoom"))
        zoom = ParseDoubleArg(*v, 0.001, 1e7, "--zoom");
    // The object number runs from 1; 0, the default, means no object is put into point edit.
    if (const auto v = args.Value("--point-edit"))
        pointEdit = ParseIntArg(*v, 1, 1 << 20, "--point-edit");
    ctx.LoadCliSettings();

    TScPrims prims;
    TScObjects project(prims, false);
    TCliInputs inputs;
    ReadProjectOrSculpt(project, in, inputs);
    // This can only be checked after the read, once the object count is known: --point-edit 3 on a
    // two-object file is a usage error.
    if (pointEdit > project.Count())
        throw TCliUsageError("--point-edit " + std::to_string(pointEdit) + ": \"" + in + "\" has " +
            std::to_string(project.Count()) + " object(s)");

    // Without --side the view uses the "Tsuchi Mode" setting.
    SelectSide(side.value_or(Settings.TsuchiMode));
    if (pointEdit > 0) {
        for (int i = 0; i < project.Count(); ++i) {
            // Object N (index N - 1) becomes the only selected object and the only one in point
            // edit. It is made visible even if hidden, while the other objects keep their own
            // visibility.
            project[i].Selected = i == pointEdit - 1;
            project[i].PointEdit = i == pointEdit - 1;
            project[i].Visible = project[i].Visible || i == pointEdit - 1;
        }
    }
    // The selection and view state are brought up to date after the flags change and before
    // drawing.
    project.UpdateSelection();
    project.ViewChanged();

    TTsuchiView view;
    view.ViewZoom = zoom;
    view.DrawTsuchi(project, width, height);
    TVCLBitmapEx picture;
    // The drawn image is converted to ARGB32 for the bitmap writer.
    picture.Image = view.Image().convertToFormat(QImage::Format_ARGB32);
    picture.AlphaDefined = false;
    // The name is settled only at writing time and then checked against the files read, so the
    // picture cannot replace its own input.
    const std::string name = RenamedOutput(out, ".png", Overwrite(args));
    inputs.Refuse(name);
    picture.SaveToFile(name);
    Out(name + "\n");
    return kExitOk;
}

// ---- the command table and help ------------------------------------------------

const char* const kGeneralHelp =
    "Usage: oriven-cli [--settings FILE] COMMAND [OPTIONS] ARGUMENTS...\n"
    "\n"
    "Batch work on sculpt maps and projects with the editor's own readers and writers.\n"
    "\n"
    "Commands:\n"
    "%s"
    "\n"
    "Every command reads the editor's settings; --settings FILE reads another settings\n"
    "file (INI) instead, and command options override single settings. Every file\n"
    "written is listed on standard output; errors, renames and warnings go to\n"
    "standard error. No command replaces an existing file unless --overwrite or the\n"
    "\"File OverWrite\" setting says so (the name moves on to a free numbered name),\n"
    "and none writes over a file it reads. Exit status: 0 success, 1 a file could\n"
    "not be read or written, 2 wrong usage.\n"
    "\n"
    "Options take their value as the next word or after \"=\" (--zoom=64); \"--\" ends\n"
    "the options, for file names that begin with \"-\".\n"
    "\n"
    "Run \"oriven-cli COMMAND --help\" for the options of a command.\n";

// Appended to every command's help text, because --settings and --help are accepted after any
// command.
const char* const kSettingsHelp =
    "  --settings FILE   read the settings from FILE instead of the editor's settings\n"
    "  -h, --help        show this help\n";

const char* const kInfoHelp =
    "Usage: oriven-cli info [--json] FILE...\n"
    "\n"
    "Describes sculpt files (.tga .png .bmp .obj, object .xml): the file kind, the grid\n"
    "size (points across x points down), the stitching type and whether the file could\n"
    "not be read (fallback: the shape the editor would show instead). Describes project\n"
    "files (project .xml, HALKO text .txt): every object with its prim, position, size\n"
    "and rotation (degrees about X, Y, Z; JSON gives every number exactly). Exit\n"
    "status 1 when any file could not be read.\n"
    "\n"
    "Options:\n"
    "  --json            print a JSON array with one entry per FILE\n";

const char* const kPrimitiveHelp =
    "Usage: oriven-cli primitive SIZE TYPE OUT\n"
    "\n"
    "Writes a generated shape. SIZE is faces across x faces down (\"32x32\"; 1 to 256\n"
    "each, and 1024 faces in all for an image: 32x32 64x16 128x8 256x4 16x64 8x128\n"
    "4x256). TYPE is sphere, torus, plane or cylinder. OUT's extension picks the\n"
    "format: .tga or .png sculpt map, .xml object XML. An existing file is not\n"
    "replaced unless the \"File OverWrite\" setting is on: the name moves on to the next\n"
    "free numbered name, and the rename is reported.\n"
    "\n"
    "Options:\n"
    "  --tga-size 64|128 pixels per 32 faces of a written map (setting \"Tga Size\")\n"
    "  --overwrite       replace existing files (setting \"File OverWrite\")\n";

const char* const kConvertHelp =
    "Usage: oriven-cli convert [OPTIONS] IN OUT\n"
    "\n"
    "Reads any sculpt file (.tga .png .bmp .obj, object .xml) and writes it by OUT's\n"
    "extension: .tga or .png sculpt map, .xml object XML. A file that cannot be read\n"
    "is an error (the editor's fallback shape is never written in its place).\n"
    "\n"
    "Options:\n"
    "  --type TYPE       stitching type: sphere, torus, plane, cylinder, or auto\n"
    "                    (default: detected from the seams, or the object XML's own)\n"
    "  --tga-size 64|128 pixels per 32 faces of a written map (setting \"Tga Size\")\n"
    "  --overwrite       replace existing files (setting \"File OverWrite\")\n";

const char* const kProjectHelp =
    "Usage: oriven-cli project [OPTIONS] IN OUT\n"
    "\n"
    "Converts a project between project XML (.xml) and the HALKO text project (.txt),\n"
    "by OUT's extension. A text project's sculpt maps are written as TGA files beside\n"
    "it; maps that would replace a differing file move to numbered names (reported),\n"
    "and so does OUT. IN may also be a single sculpt file, which becomes a project of\n"
    "one object. Every object is kept (no \"Max Objects\" limit). A text project is\n"
    "not written when one of its maps cannot be, when a grid is no sculpt map size,\n"
    "or when it has no object (exit status 1).\n"
    "\n"
    "Options:\n"
    "  --overwrite       replace existing files (setting \"File OverWrite\")\n";

const char* const kExportHelp =
    "Usage: oriven-cli export [OPTIONS] IN OUT.dae\n"
    "\n"
    "Reads a project (or a single sculpt file as a project of one object) and writes\n"
    "the COLLADA documents: OUT.dae, or with levels of detail OUT-lowest.dae,\n"
    "OUT-low.dae, OUT-medium.dae and OUT-high.dae; with the physics shape also\n"
    "OUT-phisics.dae. Existing files are renamed as by the editor.\n"
    "\n"
    "Options (each overrides its \"Collada\" setting):\n"
    "  --lod, --no-lod           write the four levels of detail (\"Save LOD\")\n"
    "  --physics, --no-physics   write the physics box (\"Save Cube Phisics\")\n"
    "  --uploader-names, --no-uploader-names  name the files for the world's mesh\n"
    "                            uploader: OUT.dae, OUT_LOD2.dae (medium), OUT_LOD1.dae\n"
    "                            (low), OUT_LOD0.dae (lowest), OUT_PHYS.dae, renamed\n"
    "                            together (\"Uploader Names\")\n"
    "  --hard-angle DEG          0 to 180: sharper edges keep split normals\n"
    "  --optimize 0|1|2          mesh optimisation (\"Optimize Mesh\")\n"
    "  --scale S                 1 to 64: scale of the written mesh (\"Scale\")\n"
    "  --overwrite               replace existing files (\"File OverWrite\")\n";

const char* const kRenderHelp =
    "Usage: oriven-cli render [OPTIONS] IN OUT.png\n"
    "\n"
    "Draws a project or sculpt file as the TSUCHI view shows it and writes the\n"
    "picture as PNG. An existing OUT is not replaced unless the \"File OverWrite\"\n"
    "setting is on: the name moves on to the next free numbered name (reported).\n"
    "\n"
    "Options:\n"
    "  --side 0..5       viewing side: 0 front, 1 right, 2 below, 3 back, 4 left,\n"
    "                    5 above (default: the \"Tsuchi Mode\" setting)\n"
    "  --size WxH        picture size in pixels, up to 8192 each (default 512x512)\n"
    "  --zoom Z          pixels per metre (default 128)\n"
    "  --point-edit N    show the control points of object N (1 = the first object)\n"
    "  --overwrite       replace an existing picture (setting \"File OverWrite\")\n";

// The table is built once, on the first call; its order is the order of the general help listing.
// Transform and bake are given a callback so they can load the settings after their own checks.
// The check runner ignores the context, so LoadCliSettings is not called for it from here.
const std::vector<TCommand>& Commands()
{
    static const std::vector<TCommand> commands = {
        {"info", "describe sculpt files and projects", kInfoHelp, {{"--json", false}}, RunInfo},
        {"primitive", "write a sphere, torus, plane or cylinder", kPrimitiveHelp,
            {{"--tga-size", true}, {"--overwrite", false}}, RunPrimitive},
        {"convert", "convert a sculpt file to TGA, PNG or object XML", kConvertHelp,
            {{"--tga-size", true}, {"--type", true}, {"--overwrite", false}}, RunConvert},
        {"transform", kTransformSummary, kTransformHelp, TransformOptions(),
            [](const TCliArgs& a, TCliContext& c) {
                // RunTransform calls the callback itself, at the point it chooses.
                return RunTransform(a, [&c] { c.LoadCliSettings(); });
            }},
        {"project", "convert between project XML and HALKO text", kProjectHelp,
            {{"--overwrite", false}}, RunProject},
        {"export", "export COLLADA documents", kExportHelp,
            {{"--lod", false}, {"--no-lod", false}, {"--physics", false}, {"--no-physics", false},
                {"--uploader-names", false}, {"--no-uploader-names", false}, {"--hard-angle", true},
                {"--optimize", true}, {"--scale", true}, {"--overwrite", false}},
            RunExport},
        {"bake", kBakeSummary, kBakeHelp, BakeOptions(),
            [](const TCliArgs& a, TCliContext& c) {
                return RunBake(a, [&c] { c.LoadCliSettings(); });
            }},
        {"render", "draw the TSUCHI view into a PNG picture", kRenderHelp,
            {{"--side", true}, {"--size", true}, {"--zoom", true}, {"--point-edit", true},
                {"--overwrite", false}},
            RunRender},
        {"check", kCheckSummary, kCheckHelp, CheckOptions(),
            [](const TCliArgs& a, TCliContext&) { return RunCheck(a); }},
    };
    return commands;
}

// Builds the command list from the table: each name is padded to 12 columns ("info" gets 8
// spaces), and resize would cut off a longer name.
std::string GeneralHelp()
{
    std::string list;
    for (const TCommand& c : Commands()) {
        std::string name = c.Name;
        name.resize(12, ' ');
        list += "  " + name + c.Summary + "\n";
    }
    const std::string fmt = kGeneralHelp;
    // A plain text replacement, not printf, so a "%" in a summary is printed as it stands.
    const std::size_t at = fmt.find("%s");
    return fmt.substr(0, at) + list + fmt.substr(at + 2);
}

// The hint names the command when one is known: "render" gives Try "oriven-cli render --help".,
// and an empty command gives Try "oriven-cli --help"..
int UsageError(const std::string& message, const std::string& command)
{
    PrintError(message);
    std::fprintf(
        stderr, "Try \"oriven-cli %s--help\".\n", command.empty() ? "" : (command + " ").c_str());
    return kExitUsage;
}

int RunChecked(const std::vector<std::string>& args)
{
    TCliContext ctx;
    std::size_t i = 0;
    // Options before the command: the help, and the settings file for any command.
    for (; i < args.size() && args[i].size() > 1 && args[i][0] == '-'; ++i) {
        const std::string& a = args[i];
        if (a == "-h" || a == "--help") {
            Out(GeneralHelp());
            return kExitOk;
        }
        if (a == "--settings") {
            if (i + 1 >= args.size())
                return UsageError("option \"--settings\" needs a value", {});
            ctx.SettingsPath = args[++i];
        } else if (a.starts_with("--settings=")) {
            // 11 is the length of "--settings=", so the rest of the word is the path.
            ctx.SettingsPath = a.substr(11);
        } else {
            return UsageError("unknown option \"" + a + "\"", {});
        }
    }
    if (i >= args.size())
        return UsageError("no command given", {});
    const std::string& name = args[i];
    const TCommand* command = nullptr;
    // The whole table is scanned; the names are distinct, so at most one row matches.
    for (const TCommand& c : Commands())
        if (name == c.Name)
            command = &c;
    if (!command)
        return UsageError("unknown command \"" + name + "\"", {});

    // Works on a copy so the table itself stays unchanged.
    std::vector<TCliOptionSpec> specs = command->Options;
    specs.push_back({"--settings", true});
    specs.push_back({"--help", false});
    try {
        const TCliArgs parsed(
            std::vector<std::string>(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end()),
            specs);
        // Help after the command word is answered before the settings are read and before any
        // argument count is checked.
        if (parsed.Has("--help")) {
            Out(std::string(command->Help) + kSettingsHelp);
            return kExitOk;
        }
        // A --settings after the command word replaces one given before it.
        if (const auto s = parsed.Value("--settings"))
            ctx.SettingsPath = *s;
        // The reporter is withdrawn on the normal return and in both catch blocks, so it never
        // outlives ctx, even when an exception is rethrown.
        SetReporter(&ctx.Reporter);
        const int rc = command->Run(parsed, ctx);
        SetReporter(nullptr);
        return rc;
    } catch (const TCliUsageError& e) {
        SetReporter(nullptr);
        return UsageError(e.what(), name);
    } catch (...) {
        SetReporter(nullptr);
        throw;
    }
}

} // namespace

// The last catch-all of the program: any exception becomes a message on standard error and
// kExitFailure. bad_alloc is caught before std::exception, which it derives from, so memory
// exhaustion gets its own message.
int RunCli(const std::vector<std::string>& args)
{
    try {
        return RunChecked(args);
    } catch (const std::bad_alloc&) {
        PrintError("out of memory");
        return kExitFailure;
    } catch (const std::exception& e) {
        PrintError(e.what());
        return kExitFailure;
    } catch (...) {
        PrintError("unexpected error");
        return kExitFailure;
    }
}
