#include "project/uScTextProject.h"

#include "core/uFileUtil.h"
#include "core/uNumText.h"
#include "core/uScError.h"
#include "project/uScProjectXml.h"
#include "sculptfiles/uScFileName.h"
#include "sculptfiles/uScObjectXml.h"
#include "sculptfiles/uScPrims.h"

#include <QFileInfo>
#include <QString>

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
template <class Fn> void ForEachLine(std::string_view text, Fn&& fn)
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

}  // namespace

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

std::string TextProjectRecord(const TScObject& obj)
{
    std::string out = WithoutExtension(WithoutFolder(obj.Prim().FileName));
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

void SaveTextProject(TScObjects& project, const std::string& fileName)
{
    project.PurgePrims();
    ClearSaveWarnings();
    const std::string folder = FolderOf(fileName);
    try {
        SeparateSharedMapNames(project.Prims(), folder);
        project.Prims().SaveAll(folder);
        std::string text;
        text.reserve(static_cast<std::size_t>(project.Count()) * 128);
        for (int i = 0; i < project.Count(); ++i) {
            text += TextProjectRecord(project[i]);
            text += kCrLf;
        }
        WriteFileAtomically(fileName, text);
    } catch (...) {
        // The prims may carry new names already; the warnings say which.
        project.RecomputeAll();
        ShowSaveWarnings();
        project.PurgePrims();
        throw;
    }
    project.RecomputeAll();
    ShowSaveWarnings();
    project.PurgePrims();
}

void LoadTextProject(TScObjects& project, const std::string& fileName)
{
    project.PurgePrims();
    if (!QFileInfo::exists(QString::fromStdString(fileName)))
        return;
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
    if (!anyRecord)
        return;

    project.ClearObjects();
    const std::string folder = FolderOf(fileName);
    TProjectLoadBudget budget;
    try {
        ForEachLine(text, [&](std::string_view line) {
            const std::vector<std::string> fields = SplitTextProjectLine(line);
            if (!IsRecord(fields))
                return true;
            const int before = project.Prims().Count();
            TScObject* obj = project.AddObject(fields[0], folder + fields[0] + ".tga", nullptr,
                                               StitchTypeFromName(fields[4]));
            if (!obj)
                return true;
            budget.Take(obj->Width(), obj->Height());
            if (project.Prims().Count() > before)
                budget.Take(obj->Width(), obj->Height());
            obj->Position = ParseAngleVector(fields[1], -10.0, 10.0);
            obj->SetScale(ParseAngleVector(fields[2], kMinObjectScale, kMaxObjectScale));
            obj->SetRotation(QuatFromEulerDeg(ParseAngleVector(fields[3], -360.0, 360.0)));
            return true;
        });
    } catch (...) {
        project.RecomputeAll();
        throw;
    }
    project.RecomputeAll();
}
