/*
 * Loads and saves the settings through QSettings in INI format, either in the user's own store or
 * in a file set with SetSettingsFile. A table of entries ties each "Section/Name" key to one bool,
 * int or double member of the global Settings through a member pointer, and reading and writing
 * walk the same table. Every load and save passes through ClampSettings, which forces each value
 * into its range and recomputes RotationStep. The same store keeps the recent projects and the
 * last folder under History.
 */
#include "core/uSettings.h"

#include "core/uNumText.h"
#include "core/uScError.h"

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

TSettings Settings;
// Starts at 2π/36 (10 degrees) until ClampSettings recomputes it from GridRadian.
double RotationStep = 2.0 * std::numbers::pi / 36.0;

namespace {

// Empty: the user's own store.
std::string gSettingsFile;

enum class TKind { Bool, Int, Float };

struct TEntry {
    const char* section;
    const char* name;
    TKind kind;
    bool TSettings::*b = nullptr;
    int TSettings::*i = nullptr;
    double TSettings::*d = nullptr;
};

constexpr TEntry B(const char* s, const char* n, bool TSettings::*m)
{
    return {s, n, TKind::Bool, m, nullptr, nullptr};
}
constexpr TEntry I(const char* s, const char* n, int TSettings::*m)
{
    return {s, n, TKind::Int, nullptr, m, nullptr};
}
constexpr TEntry F(const char* s, const char* n, double TSettings::*m)
{
    return {s, n, TKind::Float, nullptr, nullptr, m};
}

// Reading order; the writer moves "Maximize With Symmetry" in front of "Cube on Preview".
const TEntry kEntries[] = {
    B("Setup", "PreView Visible", &TSettings::PreViewVisible),
    I("Setup", "PreView Width", &TSettings::PreViewWidth),
    I("Setup", "Tool Width", &TSettings::ToolWidth),
    I("Setup", "Tsuchi Mode", &TSettings::TsuchiMode),
    F("Setup", "Edit Scale Factor", &TSettings::EditScaleFactor),
    F("Setup", "Edit Scale Max", &TSettings::EditScaleMax),
    F("Setup", "Edit Scale Min", &TSettings::EditScaleMin),
    B("Setup", "TSUCHI Surface", &TSettings::TsuchiSurface),
    I("Setup", "View Level", &TSettings::ViewLevel),
    I("Setup", "Edit Level", &TSettings::EditLevel),
    I("Setup", "Pointer Size", &TSettings::PointerSize),
    B("Setup", "File OverWrite", &TSettings::FileOverWrite),
    B("Setup", "Object Resize", &TSettings::ObjectResize),
    F("Setup", "PreView Pane Scale Factor", &TSettings::PreViewPaneScaleFactor),
    I("Setup", "Tga Size", &TSettings::TgaSize),
    F("Setup", "Grid Width", &TSettings::GridWidth),
    I("Setup", "Grid Radian", &TSettings::GridRadian),
    I("Setup", "Rearrange Type", &TSettings::RearrangeType),
    F("Setup", "Gauss Radius", &TSettings::GaussRadius),
    B("Setup", "Cube on Preview", &TSettings::CubeOnPreview),
    B("Setup", "Smart ScrollBar", &TSettings::SmartScrollBar),
    B("Setup", "Maximize With Symmetry", &TSettings::MaximizeWithSymmetry),
    I("Setup", "Max Objects", &TSettings::MaxObjects),
    F("Setup", "Visible Object Alpha", &TSettings::VisibleObjectAlpha),
    F("Collada", "Hard Angle", &TSettings::HardAngle),
    F("Collada", "Scale", &TSettings::Scale),
    I("Collada", "Optimize Mesh", &TSettings::OptimizeMesh),
    B("Collada", "Save OBJ2", &TSettings::SaveOBJ2),
    B("Collada", "Save LOD", &TSettings::SaveLOD),
    B("Collada", "Save Cube Phisics", &TSettings::SaveCubePhisics),
    B("Collada", "Uploader Names", &TSettings::UploaderNames),
    I("Setup", "Autosave Seconds", &TSettings::AutosaveSeconds),
    B("Setup", "Preview Shaded", &TSettings::PreviewShaded),
    B("Setup", "Maximized Window", &TSettings::MaximizedWindow),
};

// A new store object is made on each call; it writes its pending changes when its owner destroys
// it.
std::unique_ptr<QSettings> OpenStore()
{
    if (gSettingsFile.empty())
        return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
            QStringLiteral("ROSKA PROJECT"), QStringLiteral("ORIVEN1"));
    return std::make_unique<QSettings>(QString::fromStdString(gSettingsFile), QSettings::IniFormat);
}

// The key is "Section/Name", e.g. "Setup/Tool Width", and QSettings keeps the part before the
// slash as an INI group.
QString Key(const TEntry& e)
{
    return QString::fromLatin1(e.section) + u'/' + QString::fromLatin1(e.name);
}

// A value the store holds but that does not read as the entry's type is treated
// like a missing one: it keeps the current value instead of becoming 0 or false.
void ReadEntry(const QSettings& store, const TEntry& e)
{
    const QVariant v = store.value(Key(e));
    if (!v.isValid())
        return;
    // The value is taken as trimmed text whatever type QSettings returns. A bool may therefore be
    // "true" or "TRUE" in any case, or any integer, where nonzero means true.
    const std::string text = v.toString().trimmed().toStdString();
    switch (e.kind) {
    case TKind::Bool: {
        const QString t = QString::fromStdString(text);
        long long n = 0;
        if (t.compare(u"true", Qt::CaseInsensitive) == 0)
            Settings.*e.b = true;
        else if (t.compare(u"false", Qt::CaseInsensitive) == 0)
            Settings.*e.b = false;
        else if (ParseInt(text, n))
            Settings.*e.b = n != 0;
        break;
    }
    case TKind::Int: {
        long long n = 0;
        // Saturated to int, so that the clamp (not a wrap-around) decides the value.
        if (ParseInt(text, n))
            Settings.*e.i = static_cast<int>(std::clamp<long long>(
                n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
        break;
    }
    case TKind::Float: {
        double d = 0;
        // ParseDouble refuses nan, inf and trailing text, so "1.5x" leaves the value as it was.
        if (ParseDouble(text, d))
            Settings.*e.d = d;
        break;
    }
    }
}

void WriteEntry(QSettings& store, const TEntry& e)
{
    switch (e.kind) {
    case TKind::Bool:
        store.setValue(Key(e), Settings.*e.b);
        break;
    case TKind::Int:
        store.setValue(Key(e), Settings.*e.i);
        break;
    case TKind::Float:
        // QSettings writes a double as the shortest text that reads back to the same
        // value, with "." whatever the locale.
        store.setValue(Key(e), Settings.*e.d);
        break;
    }
}

void ClampInt(int& v, int lo, int hi)
{
    v = std::clamp(v, lo, hi);
}

// A NaN would survive std::clamp; it gets the table default instead.
void ClampFloat(double& v, double lo, double hi, double fallback)
{
    v = std::isnan(v) ? fallback : std::clamp(v, lo, hi);
}

// Only 1, 2 or 4 are kept; any other level, e.g. 3, becomes 1 rather than its nearest neighbour.
void ClampLevel(int& v)
{
    if (v != 1 && v != 2 && v != 4)
        v = 1;
}

} // namespace

void ClampSettings()
{
    // A fresh TSettings gives the defaults that replace a NaN.
    const TSettings def;
    TSettings& s = Settings;
    // The range the Setup dialog offers: what it accepts is what a load keeps.
    ClampInt(s.PreViewWidth, 100, 500);
    ClampInt(s.ToolWidth, 100, 125);
    ClampInt(s.TsuchiMode, 0, 5);
    ClampFloat(s.EditScaleFactor, 1.0, 2.0, def.EditScaleFactor);
    ClampFloat(s.EditScaleMax, 10000.0, 1000000.0, def.EditScaleMax);
    ClampFloat(s.EditScaleMin, 32.0, 128.0, def.EditScaleMin);
    ClampLevel(s.ViewLevel);
    ClampLevel(s.EditLevel);
    ClampInt(s.PointerSize, 1, 20);
    ClampFloat(s.PreViewPaneScaleFactor, 1.0, 2.0, def.PreViewPaneScaleFactor);
    // Only 64 and 128 are kept; any other size, even 256, becomes 64.
    if (s.TgaSize != 128)
        s.TgaSize = 64;
    ClampFloat(s.GridWidth, 0.001, 0.25, def.GridWidth);
    ClampInt(s.GridRadian, 1, 360);
    ClampInt(s.RearrangeType, 0, 2);
    ClampFloat(s.GaussRadius, 0.0, 2.5, def.GaussRadius);
    ClampInt(s.MaxObjects, 0, kMaxObjectsSetting);
    ClampFloat(s.VisibleObjectAlpha, 0.0, 1.0, def.VisibleObjectAlpha);
    ClampFloat(s.HardAngle, 0.0, 180.0, def.HardAngle);
    ClampFloat(s.Scale, 1.0, 64.0, def.Scale);
    ClampInt(s.OptimizeMesh, 0, 2);
    // An hour at most: a longer wait is no recovery copy any more.
    ClampInt(s.AutosaveSeconds, 0, 3600);
    // GridRadian is already clamped to 1..360, so the divisor is never zero; e.g. 36 gives a step
    // of π/18 (10 degrees).
    RotationStep = 2.0 * std::numbers::pi / s.GridRadian;
}

// Keys missing or unreadable in the store keep whatever Settings held before; the clamp then
// applies to all values.
void LoadSettings()
{
    const auto store = OpenStore();
    for (const TEntry& e : kEntries)
        ReadEntry(*store, e);
    ClampSettings();
}

void SaveSettings(bool maximized)
{
    // Clamped first, so the store never receives a value that a later load would change.
    ClampSettings();
    const auto store = OpenStore();
    // The MaximizeWithSymmetry entry is found first, so that it can be written just before
    // CubeOnPreview and skipped at its own place in the table.
    const TEntry* symmetry = nullptr;
    for (const TEntry& e : kEntries)
        if (e.b == &TSettings::MaximizeWithSymmetry)
            symmetry = &e;
    for (const TEntry& e : kEntries) {
        if (&e == symmetry)
            continue;
        if (e.b == &TSettings::CubeOnPreview)
            WriteEntry(*store, *symmetry);
        // MaximizedWindow is stored from the argument, not from Settings, which is left unchanged.
        if (e.b == &TSettings::MaximizedWindow)
            store->setValue(Key(e), maximized);
        else
            WriteEntry(*store, e);
    }
    // sync writes the file now, so that a failure shows in status and is raised here instead of
    // being lost when the store is destroyed.
    store->sync();
    if (store->status() != QSettings::NoError)
        throw TScError(
            "The settings could not be written to \"" + store->fileName().toStdString() + "\".");
}

void SetSettingsFile(const std::string& path)
{
    gSettingsFile = path;
}

// Opens a store only to learn the path it uses.
std::string SettingsFile()
{
    return OpenStore()->fileName().toStdString();
}

std::vector<std::string> ReadRecentProjects()
{
    const auto store = OpenStore();
    std::vector<std::string> files;
    // Empty names are dropped, and at most kRecentProjectCount are kept, in stored order.
    for (const QString& f : store->value(QStringLiteral("History/Recent Projects")).toStringList())
        if (!f.isEmpty() && files.size() < kRecentProjectCount)
            files.push_back(f.toStdString());
    return files;
}

void WriteRecentProjects(const std::vector<std::string>& files)
{
    QStringList list;
    for (const std::string& f : files)
        list << QString::fromStdString(f);
    const auto store = OpenStore();
    store->setValue(QStringLiteral("History/Recent Projects"), list);
}

std::string ReadLastFolder()
{
    return OpenStore()->value(QStringLiteral("History/Last Folder")).toString().toStdString();
}

void WriteLastFolder(const std::string& folder)
{
    OpenStore()->setValue(QStringLiteral("History/Last Folder"), QString::fromStdString(folder));
}

// Removes every copy of file already in the list, then puts file at the front and cuts the list to
// count; e.g. {a,b,c} with b and count 2 gives {b,a}.
std::vector<std::string> WithRecentProject(
    std::vector<std::string> files, const std::string& file, std::size_t count)
{
    std::erase(files, file);
    files.insert(files.begin(), file);
    if (files.size() > count)
        files.resize(count);
    return files;
}
