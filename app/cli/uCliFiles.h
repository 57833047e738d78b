// The file side of oriven-cli: the reporter that turns the libraries' messages and
// save warnings into lines on standard error, the kinds of files the commands
// take, and reading and writing sculpt files and projects with the checks a
// batch tool needs (a fallback shape is never passed off as the file's content).
#pragma once

#include "core/uDbl3D.h"
#include "core/uScPrim.h"
#include "core/uScReport.h"
#include "core/uScResult.h"

#include <stdexcept>
#include <string>
#include <vector>

class TScObjects;

// The reporter of the tool: the readers' messages are in their results, which the
// commands print; save warnings shown through it go to standard error.
class TCliReporter final : public TScReporter {
public:
    void ShowMessage(const std::string& text) override;
    void ShowWarnings(const std::string& text) override;
    void Beep() override;
};

// Prints "oriven-cli: error: " (warning:, note:) + text on standard error, one
// line (line breaks in text become blanks).
void PrintError(const std::string& text);
void PrintWarning(const std::string& text);
void PrintNote(const std::string& text);
void PrintWarnings(const std::vector<std::string>& lines);

// The files a command reads, so that none of them is written over whatever the
// options say.
class TCliInputs {
public:
    // Adds path when it exists.
    void Add(const std::string& path);
    bool Contains(const std::string& path) const;
    // Raises TScError when path is one of the inputs.
    void Refuse(const std::string& path) const;

private:
    std::vector<std::string> FFiles; // canonical paths
};

enum class TFileKind { TgaMap, PngMap, BmpMap, Obj, ObjectXml, ProjectXml, TextProject, Unknown };

// The kind by the extension; a ".xml" file is a project when it parses as one.
TFileKind DetectFileKind(const std::string& path);
bool IsSculptKind(TFileKind kind);
bool IsProjectKind(TFileKind kind);
// "TGA sculpt map", "project XML", ...
const char* FileKindName(TFileKind kind);
// "tga", "project-xml", ... (the JSON form).
const char* FileKindId(TFileKind kind);

// path without its extension (UpperExt's).
std::string WithoutExt(const std::string& path);

// Raises TScError ("cannot read ...: no such file", "... is a folder", ...) unless
// path names a regular file this process can open.
void RequireReadableFile(const std::string& path);

// A sculpt file as read, with whether the reader gave its fallback instead of the
// file's grid (an unreadable image or OBJ gives the "32x32" primitive, a broken
// object XML file what was read before the error) and why.
struct TSculptRead {
    TStitchType StitchType = stAutoDetect;
    TADbl3D Grid;
    int Width = 0;
    int Height = 0;
    bool Fallback = false;
    std::string Reason;
};

// Reads a sculpt file, asking for stitchType (stAutoDetect: by the seams). Raises
// TScError when the reader does.
TSculptRead ReadSculpt(const std::string& path, TStitchType stitchType);

// The one sculpt file a command reads: refuses a project (TCliUsageError, the
// message ending in projectHint, what to use instead), a file of no sculpt kind and
// a file whose reader gave its fallback (TScError). A stitching type requested
// explicitly wins over the one the file names.
TSculptRead ReadSculptInput(
    const std::string& path, TStitchType requested, const std::string& projectHint);

// Fills the empty project from a project file (without the "Max Objects" limit),
// or from a sculpt file as a project of one object named after the file, and adds
// every file read to inputs. Raises TScError when the file cannot be read; prints
// the reader's warnings (maps that gave the fallback, objects left out, missing
// pictures).
void ReadProjectOrSculpt(TScObjects& project, const std::string& path, TCliInputs& inputs);

// Writes a grid by out's extension: ".tga" and ".png" as a sculpt map of tgaSize
// ("Tga Size"), ".xml" as an object XML file, through the automatic renaming unless overwrite (a
// rename is printed as a warning). Returns the name written. Raises TScError when nothing could be
// written or the name is one of inputs.
std::string WriteSculpt(const std::string& out, TStitchType stitchType, const TADbl3D& grid,
    bool overwrite, int tgaSize, const TCliInputs& inputs);
// True for the extensions WriteSculpt takes.
bool IsSculptOutput(const std::string& out);

// Prints the lines of a save's result and returns the exit status: the files
// written on standard output, renames and warnings, then the error.
int Report(const TScWriteResult& result);

// The name a command writes for out: out itself, or with "File OverWrite" off and
// out taken, the next free numbered name (printed as a warning).
std::string RenamedOutput(const std::string& out, const char* ext, bool overwrite);
