/*
 * The "transform" command applies the editor's whole-grid operations to one sculpt file.
 * Operations are ordered by their last position on the command line. Every option value is parsed
 * once before loadSettings runs and before any file is read, so wrong usage stops early. The grid
 * then becomes the only prim of a one-object project with all points selected, because the
 * editor's commands act on the selection of the active object. CheckGridTakes runs before the
 * first operation, and the map-size check runs after the last. WriteSculpt writes the result,
 * refuses to overwrite the input, and the name written is printed on standard output.
 */
#include "app/cli/uCliTransform.h"

#include "app/cli/uCliFiles.h"
#include "core/uFileUtil.h"
#include "core/uScError.h"
#include "core/uSettings.h"
#include "edit/uScGridTransform.h"
#include "edit/uScSmooth.h"
#include "project/uScObjects.h"
#include "sculptfiles/uScFileIO.h"

#include <QString>

#include <algorithm>
#include <cstdio>

const char* const kTransformSummary = "flip, mirror, maximize, shift, turn or smooth a sculpt file";

const char* const kTransformHelp =
    "Usage: oriven-cli transform [OPTIONS] IN OUT\n"
    "\n"
    "Reads a sculpt file (.tga .png .bmp .obj, object .xml), applies the operations\n"
    "to the whole grid in the order they are given, and writes OUT by its extension:\n"
    ".tga or .png sculpt map, .xml object XML. Each operation is the editor's command\n"
    "on a grid with every vertex selected and none locked, and ends by clamping the\n"
    "points into the sculpt range and closing the seams. An operation given twice\n"
    "counts once, at its last place. An operation the grid cannot take (a quarter\n"
    "turn of a grid that is not a square torus or plane, a row shift of a sphere or\n"
    "cylinder) is an error: nothing is written and the exit status is 1.\n"
    "\n"
    "Operations (PLANE is xy, yz or zx):\n"
    "  --flip-h PLANE    reverse every row; xy, yz, zx negate X, Y, Z\n"
    "  --flip-v PLANE    reverse rows and columns; xy, yz, zx keep X, Y, Z and\n"
    "                    negate the two other axes\n"
    "  --mirror PLANE    rows before the middle row become the mirror image of the\n"
    "                    rows after it, through the plane (xy mirrors Z, yz X, zx Y)\n"
    "  --maximize        stretch each axis over the whole sculpt range\n"
    "  --offset X,Y      shift the columns by X and the rows by Y, wrapping around\n"
    "                    (Y only on a torus or plane)\n"
    "  --rotate 180|90   half turn, or quarter turn of a square torus or plane\n"
    "  --inside-out      reverse every row, turning the surface inside out\n"
    "  --smooth KIND     one pass of gauss, average, horizontal or vertical smoothing\n"
    "\n"
    "Options:\n"
    "  --symmetric, --no-symmetric  maximize to 0 .. 254 about 127, or to 0 .. 255\n"
    "                    (setting \"Maximize With Symmetry\")\n"
    "  --radius R        0 to 2.5: \"Gauss Radius\" of gauss smoothing for this run\n"
    "  --type TYPE       stitching type: sphere, torus, plane, cylinder, or auto\n"
    "                    (default: detected from the seams, or the object XML's own)\n"
    "  --tga-size 64|128 pixels per 32 faces of a written map (setting \"Tga Size\")\n"
    "  --overwrite       replace existing files (setting \"File OverWrite\")\n";

namespace {

// The operations, as their options are named.
const char* const kOperations[] = {"--flip-h", "--flip-v", "--mirror", "--maximize", "--offset",
    "--rotate", "--inside-out", "--smooth"};

// Only map outputs have a size limit; object XML takes any grid.
bool IsImageOutput(const std::string& out)
{
    const std::string ext = UpperExt(out);
    return ext == ".TGA" || ext == ".PNG";
}

// One operation as given. Value is empty for options that take none (--maximize, --inside-out).
struct TOperation {
    std::string Option;
    std::string Value;
};

QString Lower(const std::string& text)
{
    // Trimmed and lower-cased, so " XY " matches "xy".
    return QString::fromStdString(text).trimmed().toLower();
}

// The option name is passed only for the error message, so that --flip-h and --mirror each name
// themselves.
int ParsePlane(const std::string& text, const std::string& option)
{
    const QString t = Lower(text);
    if (t == u"xy")
        return kPlaneXY;
    if (t == u"yz")
        return kPlaneYZ;
    if (t == u"zx")
        return kPlaneZX;
    throw TCliUsageError(option + " takes the plane xy, yz or zx, not \"" + text + "\"");
}

TSmoothKind ParseSmoothKind(const std::string& text)
{
    const QString t = Lower(text);
    if (t == u"gauss")
        return skGauss;
    if (t == u"average")
        return skAverage;
    if (t == u"horizontal")
        return skHorizontal;
    if (t == u"vertical")
        return skVertical;
    throw TCliUsageError(
        "--smooth takes gauss, average, horizontal or vertical, not \"" + text + "\"");
}

TStitchType ParseType(const std::string& text)
{
    const QString t = Lower(text);
    if (t == u"sphere")
        return stSphere;
    if (t == u"torus")
        return stTorus;
    if (t == u"plane")
        return stPlane;
    if (t == u"cylinder")
        return stCylinder;
    // "auto" is stAutoDetect: the reader then goes by the seams or by the object XML's own type.
    if (t == u"auto")
        return stAutoDetect;
    throw TCliUsageError(
        "unknown stitching type \"" + text + "\" (sphere, torus, plane, cylinder, auto)");
}

// Shifts far beyond any grid side only wrap around; the bound keeps the text sane.
constexpr int kMaxShift = 1 << 20;

void ParseShift(const std::string& text, int& x, int& y)
{
    // Splits at the first comma: "3,-2" gives x 3 and y -2, while "3" alone is a usage error.
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos)
        throw TCliUsageError("--offset takes X,Y (two whole numbers), not \"" + text + "\"");
    x = ParseIntArg(text.substr(0, comma), -kMaxShift, kMaxShift, "--offset X");
    y = ParseIntArg(text.substr(comma + 1), -kMaxShift, kMaxShift, "--offset Y");
}

// True for a quarter turn (90), false for a half turn (180); any other text is a usage error.
bool QuarterTurn(const std::string& text)
{
    const QString t = Lower(text);
    if (t == u"90")
        return true;
    if (t == u"180")
        return false;
    throw TCliUsageError("--rotate takes 180 or 90, not \"" + text + "\"");
}

// The operations given, in the order of their last places on the command line.
std::vector<TOperation> Operations(const TCliArgs& args)
{
    // Collected in kOperations order, one entry per option, so an option given twice counts once.
    // The sort then moves each entry to its last place on the command line.
    std::vector<TOperation> ops;
    for (const char* name : kOperations)
        if (args.Has(name))
            ops.push_back({name, args.Value(name).value_or(std::string())});
    // Switch(b, a) tells whether b was given after a.
    std::sort(ops.begin(), ops.end(), [&args](const TOperation& a, const TOperation& b) {
        // The comparator puts a before b when b was given after a. A pair that Switch cannot order
        // counts as not before.
        return args.Switch(b.Option, a.Option).value_or(false);
    });
    return ops;
}

// Every value is checked before anything is read, so wrong usage never half-runs.
void CheckUsage(const TCliArgs& args, const std::vector<TOperation>& ops)
{
    // Each value is parsed and the result is thrown away; only the TCliUsageError of a bad value
    // matters here.
    if (ops.empty())
        throw TCliUsageError("no operation given (--flip-h, --mirror, --maximize, --smooth, ...)");
    for (const TOperation& op : ops) {
        if (op.Option == "--flip-h" || op.Option == "--flip-v" || op.Option == "--mirror") {
            ParsePlane(op.Value, op.Option);
        } else if (op.Option == "--offset") {
            int x = 0, y = 0;
            ParseShift(op.Value, x, y);
        } else if (op.Option == "--rotate") {
            QuarterTurn(op.Value);
        } else if (op.Option == "--smooth") {
            ParseSmoothKind(op.Value);
        }
    }
    if (const auto r = args.Value("--radius"))
        ParseDoubleArg(*r, 0.0, 2.5, "--radius");
    if (const auto t = args.Value("--type"))
        ParseType(*t);
    CheckTgaSize(args);
}

// Raises TScError for an operation the editor never offers for this grid.
void CheckGridTakes(const std::vector<TOperation>& ops, TStitchType type, int width, int height)
{
    // Uses the same OffsetChoices that decide what the editor offers, so the tool refuses what the
    // editor would not allow.
    const TOffsetChoices choices = OffsetChoices(type, width, height);
    const std::string shape = std::string(StitchTypeMixedName(type)) + " grid of " +
        std::to_string(width) + " x " + std::to_string(height) + " points";
    for (const TOperation& op : ops) {
        if (op.Option == "--rotate" && QuarterTurn(op.Value) && !choices.Rotate90)
            throw TScError("--rotate 90: a quarter turn needs a square torus or plane grid, "
                           "not a " +
                shape);
        // Only a non-zero row shift is refused: "--offset 3,0" passes on a sphere, while "3,1"
        // fails.
        if (op.Option == "--offset" && !choices.ShiftY) {
            int x = 0, y = 0;
            ParseShift(op.Value, x, y);
            if (y != 0)
                throw TScError("--offset: the rows of a " + shape + " cannot be shifted");
        }
    }
}

// Values were checked in CheckUsage, so parsing them again here cannot fail.
void Apply(TScObjects& project, const TOperation& op, bool symmetric, double radius)
{
    const std::string& o = op.Option;
    if (o == "--flip-h" || o == "--flip-v") {
        FlipGrid(project, o == "--flip-h" ? TGridSide::Horizontal : TGridSide::Vertical,
            ParsePlane(op.Value, o));
    } else if (o == "--mirror") {
        MirrorGrid(project, ParsePlane(op.Value, o));
    } else if (o == "--maximize") {
        MaximizeGrid(project, symmetric);
    } else if (o == "--offset") {
        int x = 0, y = 0;
        ParseShift(op.Value, x, y);
        OffsetGrid(project, x, y);
    } else if (o == "--rotate") {
        const bool quarter = QuarterTurn(op.Value);
        // The two flags are always opposite: "180" passes (true, false) and "90" passes (false,
        // true).
        RotateGrid(project, !quarter, quarter);
    } else if (o == "--inside-out") {
        InsideOutGrid(project);
    } else if (o == "--smooth") {
        SmoothActive(project, ParseSmoothKind(op.Value), radius);
    }
}

} // namespace

std::vector<TCliOptionSpec> TransformOptions()
{
    // The second field is true exactly for the options that the help shows with a value.
    return {{"--flip-h", true}, {"--flip-v", true}, {"--mirror", true}, {"--maximize", false},
        {"--offset", true}, {"--rotate", true}, {"--inside-out", false}, {"--smooth", true},
        {"--symmetric", false}, {"--no-symmetric", false}, {"--radius", true}, {"--type", true},
        {"--tga-size", true}, {"--overwrite", false}};
}

int RunTransform(const TCliArgs& args, const std::function<void()>& loadSettings)
{
    // Checks that need no settings and no file come first: the argument count, the output
    // extension, then every option value.
    if (args.Positional().size() != 2)
        throw TCliUsageError("expected IN OUT");
    const std::string& in = args.Positional()[0];
    const std::string& out = args.Positional()[1];
    if (!IsSculptOutput(out))
        throw TCliUsageError("OUT must end in .tga, .png or .xml: \"" + out + "\"");
    const std::vector<TOperation> ops = Operations(args);
    CheckUsage(args, ops);
    const TStitchType requested =
        args.Value("--type") ? ParseType(*args.Value("--type")) : stAutoDetect;
    // Settings are read only after the usage has passed. The settings-based values below come
    // after this call because they fall back to the store.
    loadSettings();
    const int tgaSize = TgaSize(args);
    const bool symmetric =
        args.Switch("--symmetric", "--no-symmetric").value_or(Settings.MaximizeWithSymmetry);
    const double radius = args.Value("--radius")
        ? ParseDoubleArg(*args.Value("--radius"), 0.0, 2.5, "--radius")
        : Settings.GaussRadius;

    TSculptRead r = ReadSculptInput(in, requested, "transform takes one sculpt file");
    // A grid with no rows, or an empty first row, leaves no point for any operation to act on.
    if (r.Grid.empty() || r.Grid[0].empty())
        throw TScError("cannot transform \"" + in + "\": the grid is empty");

    // The editor's commands act on the active object of a project, so the grid
    // becomes the prim of the one object of a project of its own.
    TScPrims prims;
    TScObjects project(prims, false);
    // The prim is named after the output path and found again by that name.
    prims.AddLoaded(out, r.StitchType, r.Grid);
    TScPrim* prim = prims.FindByName(out);
    // Checked on the prim's type and size before any operation runs, so a refused operation leaves
    // nothing half done and nothing written.
    CheckGridTakes(ops, prim->StitchType, prim->Width, prim->Height);
    // The first object is never over the "Max Objects" limit (0 means none).
    TScObject* obj = project.AddObject("transform", out, prim, prim->StitchType);
    if (obj == nullptr)
        throw TScError("cannot transform \"" + in + "\": no object could be made");
    // The object must be selected and in point editing with every point selected, or the commands
    // would act on no points.
    obj->Selected = true;
    obj->PointEdit = true;
    project.UpdateSelection();
    obj->SelectAllPoints(true);
    for (const TOperation& op : ops)
        Apply(project, op, symmetric, radius);

    // Checked after the operations, on the grid as it will be written: a map needs 1024 faces, so
    // the message points to object XML.
    if (IsImageOutput(out) && !IsSculptMapSize(prim->Width, prim->Height))
        throw TScError("cannot write \"" + out + "\": a grid of " + std::to_string(prim->Width) +
            " x " + std::to_string(prim->Height) +
            " points is no sculpt map size (1024 faces: 32x32, 64x16, 16x64, ...); "
            "write object XML instead");
    // Only the input is recorded; the output does not exist as an input.
    TCliInputs inputs;
    inputs.Add(in);
    const bool overwrite = Overwrite(args);
    const std::string written =
        WriteSculpt(out, prim->StitchType, prim->Grid, overwrite, tgaSize, inputs);
    // Exactly the name written, which may differ from OUT after renaming, followed by a line feed.
    std::fwrite(written.data(), 1, written.size(), stdout);
    std::fputc('\n', stdout);
    return kExitOk;
}
