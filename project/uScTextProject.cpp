#include "project/uScTextProject.h"

#include "core/uFileUtil.h"
#include "core/uNumText.h"
#include "core/uScError.h"
#include "core/uScReport.h"
#include "project/uScProjectXml.h"
#include "sculptfiles/uScFileIO.h"
#include "sculptfiles/uScFileName.h"
#include "sculptfiles/uScObjectXml.h"
#include "sculptfiles/uScPrims.h"

#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <unordered_set>

namespace {

constexpr const char* kCrLf = "\r\n";

bool IsBlank(char c)
{
    return c >= 1 && c <= ' ';
}

std::string WithoutFolder(const std::string& path)
{
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string WithoutExtension(const std::string& name)
{
    const auto dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The folder of fileName as an absolute path ending with "/".
std::string FolderOf(const std::string& fileName)
{
    return QFileInfo(QString::fromStdString(fileName)).absolutePath().toStdString() + "/";
}

// A dangling link or a folder of that name counts as taken too.
bool NameTaken(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

std::string ThreeDigits(long long n)
{
    std::string digits = std::to_string(n);
    if (digits.size() < 3)
        digits.insert(0, 3 - digits.size(), '0');
    return digits;
}

// Every prim becomes folder + its base name + ".tga". Two prims with one base name
// (maps from two folders, or ball.png beside ball.tga) would land in one file, and
// with "File OverWrite" on the second would replace the first, leaving the first
// prim's objects on the wrong grid. The later prim moves to the next numbered name
// that no prim claims and no file holds; the move is a save warning like any rename.
void SeparateSharedMapNames(TScPrims& prims, const std::string& folder)
{
    std::unordered_set<std::string> claimed;
    for (int i = 0; i < prims.Count(); ++i)
        claimed.insert(WithoutExtension(WithoutFolder(prims[i].FileName)));
    std::unordered_set<std::string> used;
    for (int i = 0; i < prims.Count(); ++i) {
        TScPrim& prim = prims[i];
        const std::string base = WithoutExtension(WithoutFolder(prim.FileName));
        if (used.insert(base).second)
            continue;
        for (long long n = 1;; ++n) {
            const std::string candidate = base + "_" + ThreeDigits(n);
            if (claimed.count(candidate) || NameTaken(folder + candidate + ".tga"))
                continue;
            claimed.insert(candidate);
            used.insert(candidate);
            prim.FileName = candidate + ".tga";
            AddSaveWarning(base + " is Renamed to \"" + folder + prim.FileName + "\".");
            break;
        }
    }
}

void AppendVector(std::string& out, const TDbl3D& v)
{
    out += '<';
    AppendFixed(out, v[0], 8);
    out += ',';
    AppendFixed(out, v[1], 8);
    out += ',';
    AppendFixed(out, v[2], 8);
    out += '>';
}

// Calls fn(line) for every line of text; lines end at CR LF, CR or LF.
template <class Fn>
void ForEachLine(std::string_view text, Fn&& fn)
{
    std::size_t p = 0;
    const std::size_t n = text.size();
    while (p < n) {
        std::size_t e = p;
        while (e < n && text[e] != '\r' && text[e] != '\n')
            ++e;
        if (!fn(text.substr(p, e - p)))
            return;
        if (e < n && text[e] == '\r' && e + 1 < n && text[e + 1] == '\n')
            ++e;
        p = e + 1;
    }
}

bool IsRecord(const std::vector<std::string>& fields)
{
    return fields.size() > 4;
}

// Raises TScError naming what the text format cannot hold: no object at all (the
// reader takes a file without records for no project), a map name with a line
// break or NUL, or a grid that no sculpt map image holds.
void RequireTextProjectContent(const TScObjects& project)
{
    if (project.Count() == 0)
        throw TScError("There is no object to save.");
    for (int i = 0; i < project.Count(); ++i) {
        const TScObject& obj = project[i];
        const TScPrim& prim = obj.Prim();
        const std::string name = WithoutExtension(WithoutFolder(prim.FileName));
        if (name.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
            throw TScError("The object \"" + obj.Name +
                "\" cannot be saved in a text project: its sculpt map name holds a "
                "line break.");
        if (!IsSculptMapSize(prim.Width, prim.Height))
            throw TScError("The object \"" + obj.Name +
                "\" cannot be saved in a text project: its grid of " + std::to_string(prim.Width) +
                " x " + std::to_string(prim.Height) +
                " points is no sculpt map size (1024 faces: 32x32, 64x16, 16x64, ...).");
    }
}

} // namespace

std::vector<std::string> SplitTextProjectLine(std::string_view line)
{
    const auto nul = line.find('\0');
    if (nul != std::string_view::npos)
        line = line.substr(0, nul);
    std::vector<std::string> fields;
    const std::size_t n = line.size();
    std::size_t p = 0;
    while (p < n && IsBlank(line[p]))
        ++p;
    while (p < n) {
        std::string field;
        if (line[p] == '"') {
            // Up to the closing quote; a doubled quote stands for one. An unclosed
            // quote runs to the end of the line.
            ++p;
            while (p < n) {
                if (line[p] == '"') {
                    if (p + 1 < n && line[p + 1] == '"') {
                        field += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                field += line[p++];
            }
        } else {
            const std::size_t start = p;
            while (p < n && !IsBlank(line[p]) && line[p] != ':')
                ++p;
            field.assign(line.substr(start, p - start));
        }
        fields.push_back(std::move(field));
        while (p < n && IsBlank(line[p]))
            ++p;
        if (p < n && line[p] == ':') {
            if (p + 1 == n)
                fields.emplace_back();
            do
                ++p;
            while (p < n && IsBlank(line[p]));
        }
    }
    return fields;
}

std::string TextProjectField(std::string_view text)
{
    const bool plain = !text.empty() && text.front() != '"' &&
        std::none_of(
            text.begin(), text.end(), [](char c) { return c == ':' || c == '"' || IsBlank(c); });
    if (plain)
        return std::string(text);
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + '"';
}

std::string TextProjectRecord(const TScObject& obj)
{
    std::string out = TextProjectField(WithoutExtension(WithoutFolder(obj.Prim().FileName)));
    out += ':';
    AppendVector(out, obj.Position);
    out += ':';
    AppendVector(out, obj.Scale);
    out += ':';
    AppendVector(out, QuatToEulerDeg(obj.Rotation));
    out += ':';
    out += StitchTypeUpperName(obj.Prim().StitchType);
    return out;
}

TScWriteResult SaveTextProject(TScObjects& project, const std::string& fileName, bool overwrite,
    int tgaSize, const TProjectLimits& limits)
{
    TScWriteResult result;
    const std::size_t mark = SaveWarnings().size();
    project.PurgePrims();
    const std::string folder = FolderOf(fileName);
    try {
        // Nothing is written for a project that would not read back as it is.
        RequireTextProjectContent(project);
        RequireLoadable(project, limits);
        SeparateSharedMapNames(project.Prims(), folder);
        std::string failed;
        for (int i = 0; i < project.Prims().Count(); ++i) {
            TScWriteResult map =
                SaveToFolder(project.Prims()[i], folder, ".tga", overwrite, tgaSize);
            result.Written.insert(result.Written.end(), map.Written.begin(), map.Written.end());
            if (!map.Ok())
                failed += (failed.empty() ? "" : " ") + map.Error;
        }
        // The records would name maps that do not hold their grids.
        if (!failed.empty())
            throw TScError("The text project \"" + fileName + "\" was not written because " +
                "sculpt maps could not be written: " + failed);
        std::string text;
        text.reserve(static_cast<std::size_t>(project.Count()) * 128);
        for (int i = 0; i < project.Count(); ++i) {
            text += TextProjectRecord(project[i]);
            text += kCrLf;
        }
        // Only names of a path's length could make it reach the limit (see
        // kMaxTextRecordBytes); the maps are written by then.
        if (text.size() > kMaxTextProjectSize)
            throw TScError("The text project would be too large to load (" +
                std::to_string(text.size()) + " bytes, more than " +
                std::to_string(kMaxTextProjectSize) + ")." + kNotSavedTooLarge);
        WriteFileAtomically(fileName, text);
        result.Written.push_back(fileName);
    } catch (const std::exception& e) {
        result.Error = e.what();
    }
    // The prims may carry new names; the warnings say which.
    project.RecomputeAll();
    project.PurgePrims();
    result.Warnings = SaveWarningsSince(mark);
    return result;
}

TScReadResult LoadTextProject(
    TScObjects& project, const std::string& fileName, int maxObjects, const TProjectLimits& limits)
{
    TScReadResult result;
    project.PurgePrims();
    if (!QFileInfo::exists(QString::fromStdString(fileName))) {
        result.Fail("the file does not exist.");
        return result;
    }
    std::string_view text;
    const std::string bytes = ReadWholeFile(fileName, kMaxTextProjectSize);
    text = bytes;
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);

    bool anyRecord = false;
    ForEachLine(text, [&anyRecord](std::string_view line) {
        anyRecord = IsRecord(SplitTextProjectLine(line));
        return !anyRecord;
    });
    if (!anyRecord) {
        result.Fail("it holds no object of a text project.");
        return result;
    }
    // Five words make a record by their count alone. The reader forgives much in
    // a record (a map name split at a space shifts the fields, an unreadable
    // vector reads as its default), but a record without a single "<x,y,z>"
    // vector is no object of a text project, and such a file is refused with the
    // project left as it was.
    int lineNumber = 0;
    std::string wrong;
    ForEachLine(text, [&](std::string_view line) {
        ++lineNumber;
        const std::vector<std::string> fields = SplitTextProjectLine(line);
        if (!IsRecord(fields) ||
            std::any_of(fields.begin() + 1, fields.end(),
                [](const std::string& f) { return IsAngleVector(f); }))
            return true;
        constexpr std::size_t kShown = 60;
        wrong = "line " + std::to_string(lineNumber) + " is not an object of a text project: \"" +
            std::string(line.substr(0, kShown)) + (line.size() > kShown ? "..." : "") + "\".";
        return false;
    });
    if (!wrong.empty()) {
        result.Fail(wrong);
        return result;
    }

    project.ClearObjects();
    const std::string folder = FolderOf(fileName);
    TProjectLoadBudget budget(limits);
    int leftOut = 0;
    try {
        ForEachLine(text, [&](std::string_view line) {
            const std::vector<std::string> fields = SplitTextProjectLine(line);
            if (!IsRecord(fields))
                return true;
            const std::string mapFile = folder + fields[0] + ".tga";
            TScPrims& prims = project.Prims();
            TScPrim* prim = prims.FindByName(mapFile);
            if (!prim) {
                if (maxObjects > 0 && project.Count() >= maxObjects) {
                    ++leftOut;
                    Reporter().Beep();
                    return true;
                }
                // Read here rather than by the cache, which keeps no word of a map
                // that gave the fallback shape.
                TStitchType stitchType = StitchTypeFromName(fields[4]);
                TADbl3D grid;
                const TScReadResult map = LoadSculptFile(mapFile, stitchType, grid);
                if (!map.Read)
                    result.Warnings.push_back("The sculpt map \"" + mapFile +
                        "\" could not be read (" + map.Reason +
                        "); the 32x32 primitive stands in for it.");
                budget.TakePrim(grid.empty() ? 0 : static_cast<int>(grid.front().size()),
                    static_cast<int>(grid.size()));
                prims.AddLoaded(mapFile, stitchType, grid);
                prim = prims.FindByName(mapFile);
            }
            // Taken before the object is made; one the "Max Objects" limit leaves
            // out costs nothing.
            if (prim && (maxObjects <= 0 || project.Count() < maxObjects))
                budget.TakeObject(prim->Width, prim->Height);
            TScObject* obj = project.AddObject(fields[0], mapFile, prim, stSphere, maxObjects);
            if (!obj) {
                ++leftOut;
                return true;
            }
            obj->Position = ParseAngleVector(fields[1], -10.0, 10.0);
            obj->SetScale(ParseAngleVector(fields[2], kMinObjectScale, kMaxObjectScale));
            obj->SetRotation(QuatFromEulerDeg(ParseAngleVector(fields[3], -360.0, 360.0)));
            return true;
        });
    } catch (...) {
        project.RecomputeAll();
        throw;
    }
    if (leftOut > 0)
        result.Warnings.push_back(LeftOutWarning(leftOut, maxObjects));
    project.RecomputeAll();
    return result;
}

std::vector<std::string> TextProjectLeavesOut(const TScObjects& project)
{
    bool textures = false, locks = false, vertexLocks = false, names = false, archived = false;
    for (int i = 0; i < project.Count(); ++i) {
        const TScObject& obj = project[i];
        const TTexture& t = obj.Texture;
        textures = textures || !t.TextureFile.empty() || t.OffsetU != 0.0 || t.OffsetV != 0.0 ||
            t.RepeatU != 1.0 || t.RepeatV != 1.0 || t.FlipX || t.FlipY;
        locks = locks || obj.Locked;
        for (const std::vector<bool>& row : obj.PointLocked)
            for (const bool locked : row)
                vertexLocks = vertexLocks || locked;
        // A text project names each object after its sculpt map.
        names = names || obj.Name != WithoutExtension(WithoutFolder(obj.Prim().FileName));
        archived = archived || !obj.Archived;
    }
    std::vector<std::string> out;
    if (textures)
        out.push_back("textures");
    if (locks)
        out.push_back("object locks");
    if (vertexLocks)
        out.push_back("vertex locks");
    if (names)
        out.push_back("object names");
    if (archived)
        out.push_back("archive flags");
    return out;
}
