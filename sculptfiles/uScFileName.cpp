/*
 * Holds two pieces of process-wide state: the save warnings, one CR LF separated string that
 * renames and failed writes append to and ShowSaveWarnings hands to the reporter, and the path of
 * a private temporary folder. AutoRename and AutoRenameSet probe the file system for the first
 * free numbered name. CreateTempFolder must run before TempFileName can hand out files;
 * RemoveTempFolder deletes the folder's files and forgets the path.
 */
#include "sculptfiles/uScFileName.h"

#include "core/uNumText.h"
#include "core/uScError.h"
#include "core/uScReport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

namespace {

std::string gSaveWarnings;
std::string gTempFolder;

// A dangling symlink or a folder of that name counts as taken too: writing there
// would replace something the user did not ask to replace.
bool NameTaken(const std::string& name)
{
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as
    // existing.
    return std::filesystem::exists(std::filesystem::symlink_status(name, ec));
}

std::string WithoutFolder(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Pads to at least three digits: 5 -> "005", 42 -> "042"; 1000 stays "1000".
std::string ThreeDigits(int counter)
{
    std::string digits = std::to_string(counter);
    if (digits.size() < 3)
        digits.insert(0, 3 - digits.size(), '0');
    return digits;
}

} // namespace

std::string AutoRename(const std::string& baseName, const std::string& ext, bool overwrite)
{
    std::string name = baseName + ext;
    if (overwrite)
        return name;

    int counter = 0;
    bool suffixed = false;
    const std::size_t len = baseName.size();
    // A base ending in "_" and three digits numbering 1 or more counts on from that number:
    // "rock_005" starts at 5; "rock_000" has no suffix, so its renames become "rock_000_001".
    if (len > 4 && baseName[len - 4] == '_') {
        long long n = 0;
        if (ParseInt(std::string_view(baseName).substr(len - 3), n) && n > 0) {
            counter = static_cast<int>(n);
            suffixed = true;
        }
    }

    std::string base = baseName;
    bool changed = false;
    while (NameTaken(name)) {
        // The old suffix is cut once, before the first new one: a taken "rock_005.tga" becomes
        // "rock_006.tga", then "rock_007.tga", never "rock_005_006.tga".
        if (!changed && suffixed)
            base.resize(base.size() - 4);
        ++counter;
        name = base + "_" + ThreeDigits(counter) + ext;
        changed = true;
    }
    if (changed)
        AddSaveWarning(WithoutFolder(baseName) + " is Renamed to \"" + name + "\".");
    return name;
}

std::string AutoRenameSet(const std::string& baseName, const std::vector<std::string>& suffixes,
    const std::string& ext, bool overwrite)
{
    if (overwrite)
        return baseName;
    int counter = 0;
    std::string base = baseName;
    const std::size_t len = baseName.size();
    // Unlike AutoRename the old suffix is cut at once, but baseName itself is still tried first.
    if (len > 4 && baseName[len - 4] == '_') {
        long long n = 0;
        if (ParseInt(std::string_view(baseName).substr(len - 3), n) && n > 0) {
            counter = static_cast<int>(n);
            base.resize(len - 4);
        }
    }
    std::string candidate = baseName;
    const auto anyTaken = [&](const std::string& b) {
        for (const std::string& suffix : suffixes)
            if (NameTaken(b + suffix + ext))
                return true;
        return false;
    };
    // A base counts as taken when any file of the set exists: with suffixes "_a" and "_b", an
    // existing "rock_b.obj" moves both to "rock_001".
    while (anyTaken(candidate))
        candidate = base + "_" + ThreeDigits(++counter);
    if (candidate != baseName)
        for (const std::string& suffix : suffixes)
            AddSaveWarning(WithoutFolder(baseName + suffix) + " is Renamed to \"" + candidate +
                suffix + ext + "\".");
    return candidate;
}

const std::string& SaveWarnings()
{
    return gSaveWarnings;
}

void ClearSaveWarnings()
{
    gSaveWarnings.clear();
}

void AddSaveWarning(const std::string& line)
{
    if (!gSaveWarnings.empty())
        gSaveWarnings += "\r\n";
    gSaveWarnings += line;
}

std::vector<std::string> SaveWarningsSince(std::size_t mark)
{
    std::vector<std::string> lines;
    // A mark past the end, as after ClearSaveWarnings, restarts from the beginning.
    if (mark > gSaveWarnings.size())
        mark = 0;
    std::size_t p = mark;
    while (p < gSaveWarnings.size()) {
        std::size_t e = gSaveWarnings.find("\r\n", p);
        if (e == std::string::npos)
            e = gSaveWarnings.size();
        // A mark taken before AddSaveWarning sits on the separator the new line brings; the empty
        // piece there is skipped.
        if (e > p)
            lines.push_back(gSaveWarnings.substr(p, e - p));
        p = e + 2;
    }
    return lines;
}

void ShowSaveWarnings()
{
    if (gSaveWarnings.empty())
        return;
    // Cleared before showing so that a reporter that saves again starts afresh.
    const std::string text = std::move(gSaveWarnings);
    // A moved-from string has no guaranteed content, so it is cleared explicitly.
    gSaveWarnings.clear();
    Reporter().ShowWarnings(text);
}

const std::string& TempFolder()
{
    return gTempFolder;
}

void CreateTempFolder()
{
    // A folder that has vanished since is made anew under a fresh random name.
    if (!gTempFolder.empty() && QDir(QString::fromStdString(gTempFolder)).exists())
        return;
    // One folder per running editor, created owner-only with a random name: a fixed
    // name in a shared temporary folder could be planted by another user, and two
    // editors would empty each other's cache when the first one quits.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/ORIVEN-XXXXXX"));
    if (!dir.isValid())
        throw TScError("Cannot create the temporary folder in \"" + QDir::tempPath().toStdString() +
            "\": " + dir.errorString().toStdString());
    // Keeps the folder when dir is destroyed at the end of this function.
    dir.setAutoRemove(false);
    // The trailing "/" lets TempFileName append its file template directly.
    gTempFolder = dir.path().toStdString() + "/";
}

void RemoveTempFolder()
{
    if (gTempFolder.empty())
        return;
    QDir dir(QString::fromStdString(gTempFolder));
    if (dir.exists()) {
        const QStringList files =
            dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        // Only files directly inside are removed; rmdir then fails, unreported, if anything else
        // is left, and the path is forgotten either way.
        for (const QString& f : files)
            dir.remove(f);
        QDir().rmdir(dir.absolutePath());
    }
    gTempFolder.clear();
}

std::string TempFileName()
{
    if (gTempFolder.empty())
        return {};
    QTemporaryFile file(QString::fromStdString(gTempFolder) + QStringLiteral("ORVXXXXXX"));
    // Keeps the file on disk after close; open is what creates it, under a name made from the
    // ORVXXXXXX template.
    file.setAutoRemove(false);
    if (!file.open())
        return {};
    const std::string name = file.fileName().toStdString();
    file.close();
    return name;
}
