/*
 * Helpers that the oriven-cli commands share for files and messages. Messages go to standard error
 * as single lines that begin with the program prefix. TCliInputs keeps the canonical paths of
 * every file a command reads, so that a write can refuse any of them. DetectFileKind sorts paths
 * by extension and, for ".xml", by whether the file is a project. The read helpers turn a reader's
 * fallback shape into an error rather than passing it on as data. WriteSculpt and RenamedOutput
 * clear the save warnings, run the automatic renaming, print only the warnings that the rename
 * produced, then clear them again.
 */
#include "app/cli/uCliFiles.h"

#include "app/cli/uCliArgs.h"
#include "core/uFileUtil.h"
#include "core/uScError.h"
#include "project/uScObjectList.h"
#include "project/uScProjectXml.h"
#include "project/uScTextProject.h"
#include "sculptfiles/uScFileIO.h"
#include "sculptfiles/uScFileName.h"
#include "sculptfiles/uScObjectXml.h"
#include "sculptfiles/uScPrims.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cstdio>

namespace {

// Prefix of every line written to standard error, so the tool's lines stand apart from those of
// other programs in a pipeline.
constexpr const char* kProgram = "oriven-cli: ";

// One line for a terminal: the libraries' texts may hold CR LF between sentences.
std::string OneLine(const std::string& text)
{
    // Carriage returns are dropped and line feeds become blanks, so "a.\r\nb." comes out as "a.
    // b.".
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\r')
            continue;
        out += c == '\n' ? ' ' : c;
    }
    return out;
}

// The extent of a file that is scanned for the project XML version when the file
// does not parse: a truncated project still names it in its first line.
constexpr std::size_t kProjectSniffBytes = 4096;

// Reads only the first kProjectSniffBytes bytes and looks for kProjectXmlVersion in them. A file
// that cannot be opened counts as no project, so it falls through to the object XML reader.
bool NamesProjectVersion(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(kProjectSniffBytes);
    return head.contains(kProjectXmlVersion);
}

// canonicalFilePath resolves links and relative parts but is empty for a file that does not exist;
// the absolute path stands in then. Two spellings of one existing file therefore compare equal.
std::string Canonical(const std::string& path)
{
    const QFileInfo info(QString::fromStdString(path));
    const QString canonical = info.canonicalFilePath();
    return (canonical.isEmpty() ? info.absoluteFilePath() : canonical).toStdString();
}

} // namespace

std::string WithoutExt(const std::string& path)
{
    // Cuts off as many characters as UpperExt returns, so "out/rock.png" gives "out/rock". A path
    // without an extension comes back whole.
    return path.substr(0, path.size() - UpperExt(path).size());
}

void PrintError(const std::string& text)
{
    // Flushed at once so that the message shows up before the process goes on or exits.
    std::fprintf(stderr, "%serror: %s\n", kProgram, OneLine(text).c_str());
    std::fflush(stderr);
}

void PrintWarning(const std::string& text)
{
    std::fprintf(stderr, "%swarning: %s\n", kProgram, OneLine(text).c_str());
    std::fflush(stderr);
}

void PrintNote(const std::string& text)
{
    std::fprintf(stderr, "%snote: %s\n", kProgram, OneLine(text).c_str());
    std::fflush(stderr);
}

// Empty entries are skipped, so a result that holds blank warnings prints nothing for them.
void PrintWarnings(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        if (!line.empty())
            PrintWarning(line);
}

// Ignored on purpose: printing here as well would show every reader message twice.
void TCliReporter::ShowMessage(const std::string&)
{
    // Readers give the same text in their results, which the commands print.
}

void TCliReporter::ShowWarnings(const std::string& text)
{
    // Splits the text at each line feed. The bound "start <= size" also visits the piece after the
    // last line feed. That piece is empty when the text ends in a line feed, and it is the whole
    // text when there is none. Empty pieces, and pieces that held only a carriage return, print
    // nothing.
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = OneLine(text.substr(start, end - start));
        if (!line.empty())
            PrintWarning(line);
        start = end + 1;
    }
}

// A terminal tool gives no bell; left empty so that readers calling Beep do nothing.
void TCliReporter::Beep()
{
}

void TCliInputs::Add(const std::string& path)
{
    // Only existing files are recorded; a path that is not there yet cannot be an input.
    if (QFileInfo::exists(QString::fromStdString(path)))
        FFiles.push_back(Canonical(path));
}

bool TCliInputs::Contains(const std::string& path) const
{
    // A path that does not exist is never an input, so a new output name always passes.
    if (!QFileInfo::exists(QString::fromStdString(path)))
        return false;
    const std::string c = Canonical(path);
    return std::find(FFiles.begin(), FFiles.end(), c) != FFiles.end();
}

void TCliInputs::Refuse(const std::string& path) const
{
    // Compared by canonical path, so "./a.tga" is refused when "a.tga" was read.
    if (Contains(path))
        throw TScError(
            "will not write \"" + path + "\": it is one of the files this command reads");
}

TFileKind DetectFileKind(const std::string& path)
{
    // Matches the upper-cased extension, so ".Png" and ".PNG" both give PngMap.
    const std::string ext = UpperExt(path);
    if (ext == ".TGA")
        return TFileKind::TgaMap;
    if (ext == ".PNG")
        return TFileKind::PngMap;
    if (ext == ".BMP")
        return TFileKind::BmpMap;
    if (ext == ".OBJ")
        return TFileKind::Obj;
    if (ext == ".TXT")
        return TFileKind::TextProject;
    if (ext == ".XML")
        return IsXmlProject(path) || NamesProjectVersion(path) ? TFileKind::ProjectXml
                                                               : TFileKind::ObjectXml;
    return TFileKind::Unknown;
}

bool IsSculptKind(TFileKind kind)
{
    switch (kind) {
    case TFileKind::TgaMap:
    case TFileKind::PngMap:
    case TFileKind::BmpMap:
    case TFileKind::Obj:
    case TFileKind::ObjectXml:
        return true;
    default:
        return false;
    }
}

bool IsProjectKind(TFileKind kind)
{
    return kind == TFileKind::ProjectXml || kind == TFileKind::TextProject;
}

// Words for people. The Unknown case breaks out of the switch so that it, and any value outside
// the enum, gives "unknown".
const char* FileKindName(TFileKind kind)
{
    switch (kind) {
    case TFileKind::TgaMap:
        return "TGA sculpt map";
    case TFileKind::PngMap:
        return "PNG sculpt map";
    case TFileKind::BmpMap:
        return "BMP sculpt map";
    case TFileKind::Obj:
        return "OBJ sculpt mesh";
    case TFileKind::ObjectXml:
        return "object XML";
    case TFileKind::ProjectXml:
        return "project XML";
    case TFileKind::TextProject:
        return "HALKO text project";
    case TFileKind::Unknown:
        break;
    }
    return "unknown";
}

// Fixed identifiers for machine-readable output; they must stay stable, unlike the names above.
const char* FileKindId(TFileKind kind)
{
    switch (kind) {
    case TFileKind::TgaMap:
        return "tga";
    case TFileKind::PngMap:
        return "png";
    case TFileKind::BmpMap:
        return "bmp";
    case TFileKind::Obj:
        return "obj";
    case TFileKind::ObjectXml:
        return "object-xml";
    case TFileKind::ProjectXml:
        return "project-xml";
    case TFileKind::TextProject:
        return "text-project";
    case TFileKind::Unknown:
        break;
    }
    return "unknown";
}

void RequireReadableFile(const std::string& path)
{
    const QString name = QString::fromStdString(path);
    const QFileInfo info(name);
    const std::string quoted = "\"" + path + "\"";
    if (!info.exists())
        throw TScError("cannot read " + quoted + ": no such file");
    if (info.isDir())
        throw TScError("cannot read " + quoted + ": it is a folder");
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        throw TScError("cannot read " + quoted + ": " + file.errorString().toStdString());
}

TSculptRead ReadSculpt(const std::string& path, TStitchType stitchType)
{
    // The loader may change r.StitchType (stAutoDetect becomes what the seams show). A type it
    // leaves beyond stCylinder is turned into stSphere.
    TSculptRead r;
    r.StitchType = stitchType;
    const TScReadResult result = LoadSculptFile(path, r.StitchType, r.Grid);
    if (r.StitchType > stCylinder)
        r.StitchType = stSphere;
    // Height counts rows and Width is the length of the first row; an empty grid gives 0 x 0.
    r.Height = static_cast<int>(r.Grid.size());
    r.Width = r.Grid.empty() ? 0 : static_cast<int>(r.Grid[0].size());
    r.Fallback = !result.Read;
    r.Reason = OneLine(result.Reason);
    return r;
}

// The checks run in a fixed order: a readable file, then a project (a usage error), then a kind
// that is no sculpt kind, then the reader's fallback. Only a real grid is returned.
TSculptRead ReadSculptInput(
    const std::string& path, TStitchType requested, const std::string& projectHint)
{
    RequireReadableFile(path);
    const TFileKind kind = DetectFileKind(path);
    if (IsProjectKind(kind))
        throw TCliUsageError("\"" + path + "\" is a project; " + projectHint);
    if (!IsSculptKind(kind))
        throw TScError(
            "cannot read \"" + path + "\": not a sculpt file (.tga .png .bmp .obj .xml)");
    TSculptRead r = ReadSculpt(path, requested);
    if (r.Fallback)
        throw TScError("cannot read \"" + path + "\": " + r.Reason);
    // Object XML names its own type; an explicit request still wins.
    if (requested != stAutoDetect)
        r.StitchType = requested;
    return r;
}

void ReadProjectOrSculpt(TScObjects& project, const std::string& path, TCliInputs& inputs)
{
    RequireReadableFile(path);
    // The project or sculpt file itself is recorded first, before any reader runs, so that it is
    // protected even if reading fails later.
    inputs.Add(path);
    const TFileKind kind = DetectFileKind(path);
    const std::string quoted = "\"" + path + "\"";
    // The limit 0 lifts "Max Objects": a batch run keeps every object.
    if (IsProjectKind(kind)) {
        // Batch work keeps every object: "Max Objects" is for the editor's window.
        const TScReadResult result = kind == TFileKind::ProjectXml
            ? LoadXmlProject(project, path, 0)
            : LoadTextProject(project, path, 0);
        if (!result.Read)
            throw TScError("cannot read " + quoted + ": " + OneLine(result.Reason));
        PrintWarnings(result.Warnings);
        // Every prim file and texture that the project names is also recorded, so that no output
        // can write over them.
        for (int i = 0; i < project.Prims().Count(); ++i)
            inputs.Add(project.Prims()[i].FileName);
        for (int i = 0; i < project.Count(); ++i)
            if (!project[i].Texture.TextureFile.empty())
                inputs.Add(project[i].Texture.TextureFile);
        return;
    }
    if (!IsSculptKind(kind))
        throw TScError("cannot read " + quoted +
            ": not a sculpt file or project (.tga .png .bmp .obj .xml .txt)");
    const TSculptRead r = ReadSculpt(path, stAutoDetect);
    if (r.Fallback)
        throw TScError("cannot read " + quoted + ": " + r.Reason);
    // The prim is stored under its path and looked up by that same name. The object takes the file
    // name without its last extension, so "maps/rock.v2.tga" gives "rock.v2".
    project.Prims().AddLoaded(path, r.StitchType, r.Grid);
    TScPrim* prim = project.Prims().FindByName(path);
    const std::string name =
        QFileInfo(QString::fromStdString(path)).completeBaseName().toStdString();
    if (!prim || !project.AddObject(name, path, prim, r.StitchType, 0))
        throw TScError("cannot make an object of " + quoted);
    // Computes the new object's derived data before any command uses the project.
    project.RecomputeAll();
}

bool IsSculptOutput(const std::string& out)
{
    const std::string ext = UpperExt(out);
    return ext == ".TGA" || ext == ".PNG" || ext == ".XML";
}

std::string WriteSculpt(const std::string& out, TStitchType stitchType, const TADbl3D& grid,
    bool overwrite, int tgaSize, const TCliInputs& inputs)
{
    const std::string ext = UpperExt(out);
    // Checked by the upper-cased extension; AutoRename gets the lower-case form, so "Rock.PNG" is
    // handled as "Rock" + ".png".
    if (ext != ".TGA" && ext != ".PNG" && ext != ".XML")
        throw TCliUsageError("cannot write \"" + out + "\": use a .tga, .png or .xml name");
    // Cleared first so that SaveWarningsSince(0) holds only this rename's warnings, and cleared
    // again after printing so that none leak into a later save.
    ClearSaveWarnings();
    // Renamed like every file the editor writes; the rename is a warning.
    const std::string name = AutoRename(WithoutExt(out),
        ext == ".TGA"       ? ".tga"
            : ext == ".PNG" ? ".png"
                            : ".xml",
        overwrite);
    PrintWarnings(SaveWarningsSince(0));
    ClearSaveWarnings();
    // Checked on the name after renaming, the one actually written.
    inputs.Refuse(name);
    if (ext == ".XML")
        WriteObjectXml(name, stitchType, grid);
    else
        WriteSculptImage(name, grid, tgaSize);
    return name;
}

int Report(const TScWriteResult& result)
{
    // The written files are listed even when the save failed, so that whatever did reach disk
    // shows on standard output before the error.
    PrintWarnings(result.Warnings);
    std::string list;
    for (const std::string& f : result.Written)
        list += f + "\n";
    std::fwrite(list.data(), 1, list.size(), stdout);
    if (!result.Ok()) {
        PrintError(result.Error);
        return kExitFailure;
    }
    return kExitOk;
}

// The same clear, rename, print and clear steps as in WriteSculpt, without its extension check or
// input guard, for outputs that the caller writes itself.
std::string RenamedOutput(const std::string& out, const char* ext, bool overwrite)
{
    ClearSaveWarnings();
    const std::string name = AutoRename(WithoutExt(out), ext, overwrite);
    PrintWarnings(SaveWarningsSince(0));
    ClearSaveWarnings();
    return name;
}
