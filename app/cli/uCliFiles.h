// The file side of oriven-cli: the reporter that turns the libraries' messages and
// save warnings into lines on standard error, the kinds of files the commands
// take, and reading and writing sculpt files and projects with the checks a
// batch tool needs (a fallback shape is never passed off as the file's content).
#pragma once

#include "core/uDbl3D.h"
#include "core/uScPrim.h"
#include "core/uScReport.h"

#include <stdexcept>
#include <string>

class TScObjects;

// Prints messages and warnings on standard error, one line each, and counts the
// messages so that a command can tell that a reader complained.
class TCliReporter final : public TScReporter {
public:
    void ShowMessage(const std::string& text) override;
    void ShowWarnings(const std::string& text) override;
    void Beep() override;
    int Messages() const { return FMessages; }
    int Beeps() const { return FBeeps; }
    const std::string& LastMessage() const { return FLastMessage; }

private:
    std::string FLastMessage;
    int FMessages = 0;
    int FBeeps = 0;
};

// A failure whose message a reader has printed already: the command ends with
// kExitFailure without a second line.
class TCliReportedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Prints "oriven-cli: " + text on standard error (line breaks in text become blanks).
void PrintError(const std::string& text);
void PrintNote(const std::string& text);

enum class TFileKind { TgaMap, PngMap, BmpMap, Obj, ObjectXml, ProjectXml, TextProject, Unknown };

// The kind by the extension; a ".xml" file is a project when it parses as one.
TFileKind DetectFileKind(const std::string& path);
bool IsSculptKind(TFileKind kind);
bool IsProjectKind(TFileKind kind);
// "TGA sculpt map", "project XML", ...
const char* FileKindName(TFileKind kind);
// "tga", "project-xml", ... (the JSON form).
const char* FileKindId(TFileKind kind);

// Raises TScError ("cannot read ...: no such file", "... is a folder", ...) unless
// path names a regular file this process can open.
void RequireReadableFile(const std::string& path);

// A sculpt file as read, with whether the reader gave its fallback instead of the
// file's grid (an unreadable image or OBJ gives the "32x32" primitive, a broken
// object XML file what was read before the error) and why, when that is known.
struct TSculptRead {
    TStitchType StitchType = stAutoDetect;
    TADbl3D Grid;
    int Width = 0;
    int Height = 0;
    bool Fallback = false;
    std::string Reason;
};

// Reads a sculpt file of a sculpt kind, asking for stitchType (stAutoDetect: by the
// seams). Raises TScError when the reader does.
TSculptRead ReadSculpt(const std::string& path, TFileKind kind, TStitchType stitchType,
                       TCliReporter& reporter);

// True when prim holds exactly the "32x32" primitive of its stitching type, which
// is what a project reader puts in place of a sculpt map it could not read.
bool IsFallbackPrim(const TScPrim& prim);

// Fills the empty project from a project file, or from a sculpt file as a project
// of one object named after the file. Raises TScError when the file cannot be read,
// TCliReportedError when a reader has reported why already. Sculpt maps of a text
// project that could not be read get a note on standard error.
void ReadProjectOrSculpt(TScObjects& project, const std::string& path, TCliReporter& reporter);

// Writes a grid by out's extension: ".tga" and ".png" as a sculpt map (through the
// automatic renaming), ".xml" as an object XML file (renamed the same way). Shows
// the save warnings on standard error and returns the name written. Raises
// TScError when nothing could be written.
std::string WriteSculpt(const std::string& out, TStitchType stitchType, const TADbl3D& grid);
// True for the extensions WriteSculpt takes.
bool IsSculptOutput(const std::string& out);
