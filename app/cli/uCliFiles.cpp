#include "app/cli/uCliFiles.h"

#include "app/cli/uCliArgs.h"
#include "core/uFileUtil.h"
#include "core/uScError.h"
#include "core/uSettings.h"
#include "project/uScObjectList.h"
#include "project/uScProjectXml.h"
#include "project/uScTextProject.h"
#include "sculptfiles/uScFileIO.h"
#include "sculptfiles/uScFileName.h"
#include "sculptfiles/uScObjectXml.h"
#include "sculptfiles/uScPrims.h"
#include "sculptfiles/uVCLBitmapEx.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstdio>

namespace {

constexpr const char* kProgram = "oriven-cli: ";

// One line for a terminal: the libraries' texts may hold CR LF between sentences.
std::string OneLine(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\r')
            continue;
        out += c == '\n' ? ' ' : c;
    }
    return out;
}

std::string WithoutExt(const std::string& path)
{
    return path.substr(0, path.size() - UpperExt(path).size());
}

// What a reader that fell back put in place of the file: the "32x32" primitive
// exactly as LoadSculptFile makes a generated shape.
bool IsPrimitive32(const TADbl3D& grid, TStitchType stitchType)
{
    TADbl3D g;
    LoadSculptFile("32x32", stitchType, g);
    return g == grid;
}

// Why a sculpt image gave the fallback: the picture loader's message, or the size.
std::string ImageFallbackReason(const std::string& path)
{
    TVCLBitmapEx bitmap;
    try {
        bitmap.LoadFromFile(path);
    } catch (const std::exception& e) {
        return OneLine(e.what());
    }
    if (bitmap.Empty())
        return "the picture is empty";
    return "a picture of " + std::to_string(bitmap.Width()) + " x " +
           std::to_string(bitmap.Height()) + " pixels is no sculpt map";
}

} // namespace

void PrintError(const std::string& text)
{
    std::fprintf(stderr, "%s%s\n", kProgram, OneLine(text).c_str());
    std::fflush(stderr);
}

void PrintNote(const std::string& text)
{
    std::fprintf(stderr, "%snote: %s\n", kProgram, OneLine(text).c_str());
    std::fflush(stderr);
}

void TCliReporter::ShowMessage(const std::string& text)
{
    ++FMessages;
    FLastMessage = text;
    PrintError(text);
}

void TCliReporter::ShowWarnings(const std::string& text)
{
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = OneLine(text.substr(start, end - start));
        if (!line.empty())
            std::fprintf(stderr, "%swarning: %s\n", kProgram, line.c_str());
        start = end + 1;
    }
    std::fflush(stderr);
}

void TCliReporter::Beep()
{
    // The only beep of the code the tool runs: an object refused at "Max Objects".
    if (FBeeps++ == 0)
        std::fprintf(stderr,
                     "%swarning: the \"Max Objects\" limit of %d objects was reached; "
                     "the objects beyond it were left out\n",
                     kProgram, Settings.MaxObjects);
}

TFileKind DetectFileKind(const std::string& path)
{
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
        return IsXmlProject(path) ? TFileKind::ProjectXml : TFileKind::ObjectXml;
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

TSculptRead ReadSculpt(const std::string& path, TFileKind kind, TStitchType stitchType,
                       TCliReporter& reporter)
{
    TSculptRead r;
    r.StitchType = stitchType;
    const int before = reporter.Messages();
    LoadSculptFile(path, r.StitchType, r.Grid);
    if (r.StitchType > stCylinder)
        r.StitchType = stSphere;
    r.Height = static_cast<int>(r.Grid.size());
    r.Width = r.Grid.empty() ? 0 : static_cast<int>(r.Grid[0].size());
    if (reporter.Messages() > before) {
        // The object XML reader has said why; it keeps what it read.
        r.Fallback = true;
        r.Reason = "the file could not be read completely";
    } else if (kind != TFileKind::ObjectXml &&
               (IsPrimitive32(r.Grid, stitchType) || IsPrimitive32(r.Grid, r.StitchType) ||
                IsPrimitive32(r.Grid, stSphere))) {
        // Image and OBJ readers fall back silently; a map that decodes to the
        // unquantised primitive is impossible, since every decoded channel is k / 128.
        r.Fallback = true;
        r.Reason = kind == TFileKind::Obj ? "no sculpt grid could be recovered from the OBJ mesh"
                                          : ImageFallbackReason(path);
    }
    return r;
}

bool IsFallbackPrim(const TScPrim& prim)
{
    TStitchType t = prim.StitchType;
    TADbl3D g;
    LoadSculptFile("32x32", t, g);
    const TScPrim expected("", g, t);
    return expected.Grid == prim.Grid;
}

void ReadProjectOrSculpt(TScObjects& project, const std::string& path, TCliReporter& reporter)
{
    RequireReadableFile(path);
    const TFileKind kind = DetectFileKind(path);
    const std::string quoted = "\"" + path + "\"";
    if (kind == TFileKind::ProjectXml) {
        const int before = reporter.Messages();
        LoadXmlProject(project, path);
        if (reporter.Messages() > before)
            throw TCliReportedError(path);
        return;
    }
    if (kind == TFileKind::TextProject) {
        LoadTextProject(project, path);
        if (project.Count() == 0)
            throw TScError("cannot read " + quoted + ": it holds no object of a text project");
        for (int i = 0; i < project.Prims().Count(); ++i) {
            const TScPrim& prim = project.Prims()[i];
            if (IsFallbackPrim(prim))
                PrintNote("the sculpt map \"" + prim.FileName +
                          "\" could not be read; the 32x32 primitive stands in for it");
        }
        return;
    }
    if (!IsSculptKind(kind))
        throw TScError("cannot read " + quoted +
                       ": not a sculpt file or project (.tga .png .bmp .obj .xml .txt)");
    const TSculptRead r = ReadSculpt(path, kind, stAutoDetect, reporter);
    if (r.Fallback) {
        if (kind == TFileKind::ObjectXml)
            throw TCliReportedError(path);
        throw TScError("cannot read " + quoted + ": " + r.Reason);
    }
    project.Prims().AddLoaded(path, r.StitchType, r.Grid);
    TScPrim* prim = project.Prims().FindByName(path);
    const std::string name = QFileInfo(QString::fromStdString(path)).completeBaseName().toStdString();
    if (!prim || !project.AddObject(name, path, prim, r.StitchType))
        throw TScError("cannot make an object of " + quoted);
    project.RecomputeAll();
}

bool IsSculptOutput(const std::string& out)
{
    const std::string ext = UpperExt(out);
    return ext == ".TGA" || ext == ".PNG" || ext == ".XML";
}

std::string WriteSculpt(const std::string& out, TStitchType stitchType, const TADbl3D& grid)
{
    const std::string ext = UpperExt(out);
    ClearSaveWarnings();
    std::string name;
    if (ext == ".TGA" || ext == ".PNG") {
        name = SaveSculptImage(out, grid);
        if (name.empty()) {
            const std::string why = SaveWarnings();
            ClearSaveWarnings();
            throw TScError(why.empty() ? "cannot write \"" + out + "\"" : why);
        }
    } else if (ext == ".XML") {
        // The object XML writer leaves renaming to its caller; the editor renames
        // every sculpt file it writes, so the tool does too.
        name = AutoRename(WithoutExt(out), ".xml");
        try {
            WriteObjectXml(name, stitchType, grid);
        } catch (...) {
            ShowSaveWarnings();
            throw;
        }
    } else {
        throw TCliUsageError("cannot write \"" + out + "\": use a .tga, .png or .xml name");
    }
    ShowSaveWarnings();
    return name;
}
