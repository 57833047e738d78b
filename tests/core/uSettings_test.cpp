/*
 * Tests how the settings store loads, clamps, saves and locates its INI file, and how the
 * recent-projects list is updated. The fixture points the store at a fresh file in a temporary
 * folder and resets the global Settings to TSettings{} before each test. Tests write raw keys with
 * QSettings, then call LoadSettings, ClampSettings or SaveSettings and check the global Settings
 * or the file's text. ClampSettings also derives RotationStep from GridRadian, so TearDown clamps
 * again after restoring the saved globals.
 */
#include "core/uScError.h"
#include "core/uSettings.h"

#include <QFile>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace {

// Every test works on its own INI file in a temporary folder and restores the
// global settings and the store's location afterwards.
class SettingsTest : public ::testing::Test {
protected:
    // The store is redirected before any test body runs, so no load or save ever reads or writes
    // the per-user file. Settings is then reset so every test starts from the defaults.
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("ORIVEN1.ini"));
        SetSettingsFile(path_.toStdString());
        Settings = TSettings{};
    }
    void TearDown() override
    {
        // An empty path brings back the per-user location, as SettingsFileNamesTheStore shows.
        // Clamping after the restore recomputes derived values such as RotationStep from the
        // restored GridRadian.
        SetSettingsFile("");
        Settings = saved_;
        ClampSettings();
    }

    // Writes raw values into the store, as another program version or a user might.
    void Store(std::initializer_list<std::pair<const char*, QVariant>> values)
    {
        // This opens the same path that LoadSettings reads. sync flushes the values before the
        // test loads them. The status check stops a failed write from passing silently as a test
        // of the defaults; the ASSERT leaves only this helper.
        QSettings s(path_, QSettings::IniFormat);
        for (const auto& [key, value] : values)
            s.setValue(QString::fromLatin1(key), value);
        s.sync();
        ASSERT_EQ(QSettings::NoError, s.status());
    }

    QTemporaryDir dir_;
    QString path_;

private:
    // This is initialised when the fixture is constructed, before SetUp resets Settings, so it
    // holds the globals from before the test.
    TSettings saved_ = Settings;
};

// Compares every field with == and appends the name of each differing field to diff, separated by
// spaces; returns true when nothing differs. Doubles must match exactly, so a round trip has to
// reproduce every bit.
bool SameSettings(const TSettings& a, const TSettings& b, std::string& diff)
{
#define ORIVEN_CMP(f)                                                                              \
    if (!(a.f == b.f))                                                                             \
    diff += #f " "
    ORIVEN_CMP(PreViewVisible);
    ORIVEN_CMP(PreViewWidth);
    ORIVEN_CMP(ToolWidth);
    ORIVEN_CMP(TsuchiMode);
    ORIVEN_CMP(EditScaleFactor);
    ORIVEN_CMP(EditScaleMax);
    ORIVEN_CMP(EditScaleMin);
    ORIVEN_CMP(TsuchiSurface);
    ORIVEN_CMP(ViewLevel);
    ORIVEN_CMP(EditLevel);
    ORIVEN_CMP(PointerSize);
    ORIVEN_CMP(FileOverWrite);
    ORIVEN_CMP(ObjectResize);
    ORIVEN_CMP(PreViewPaneScaleFactor);
    ORIVEN_CMP(TgaSize);
    ORIVEN_CMP(GridWidth);
    ORIVEN_CMP(GridRadian);
    ORIVEN_CMP(RearrangeType);
    ORIVEN_CMP(GaussRadius);
    ORIVEN_CMP(CubeOnPreview);
    ORIVEN_CMP(SmartScrollBar);
    ORIVEN_CMP(MaximizeWithSymmetry);
    ORIVEN_CMP(MaxObjects);
    ORIVEN_CMP(VisibleObjectAlpha);
    ORIVEN_CMP(HardAngle);
    ORIVEN_CMP(Scale);
    ORIVEN_CMP(OptimizeMesh);
    ORIVEN_CMP(SaveOBJ2);
    ORIVEN_CMP(SaveLOD);
    ORIVEN_CMP(SaveCubePhisics);
    ORIVEN_CMP(UploaderNames);
    ORIVEN_CMP(AutosaveSeconds);
    ORIVEN_CMP(MaximizedWindow);
#undef ORIVEN_CMP
    return diff.empty();
}

// With no file at all, loading leaves each field at its TSettings{} default.
TEST_F(SettingsTest, EmptyStoreGivesTheDefaults)
{
    LoadSettings();
    const TSettings& s = Settings;
    EXPECT_TRUE(s.PreViewVisible);
    EXPECT_EQ(270, s.PreViewWidth);
    EXPECT_EQ(125, s.ToolWidth);
    EXPECT_EQ(0, s.TsuchiMode);
    EXPECT_EQ(1.15, s.EditScaleFactor);
    EXPECT_EQ(100000.0, s.EditScaleMax);
    EXPECT_EQ(64.0, s.EditScaleMin);
    EXPECT_TRUE(s.TsuchiSurface);
    EXPECT_EQ(1, s.ViewLevel);
    EXPECT_EQ(2, s.EditLevel);
    EXPECT_EQ(3, s.PointerSize);
    EXPECT_FALSE(s.FileOverWrite);
    EXPECT_TRUE(s.ObjectResize);
    EXPECT_EQ(1.2, s.PreViewPaneScaleFactor);
    EXPECT_EQ(64, s.TgaSize);
    EXPECT_EQ(0.25, s.GridWidth);
    EXPECT_EQ(36, s.GridRadian);
    EXPECT_EQ(1, s.RearrangeType);
    EXPECT_EQ(1.5, s.GaussRadius);
    EXPECT_FALSE(s.CubeOnPreview);
    EXPECT_FALSE(s.SmartScrollBar);
    EXPECT_FALSE(s.MaximizeWithSymmetry);
    EXPECT_EQ(32, s.MaxObjects);
    EXPECT_EQ(0.0, s.VisibleObjectAlpha);
    EXPECT_EQ(75.0, s.HardAngle);
    EXPECT_EQ(1.0, s.Scale);
    EXPECT_EQ(1, s.OptimizeMesh);
    EXPECT_TRUE(s.SaveOBJ2);
    EXPECT_FALSE(s.SaveLOD);
    EXPECT_TRUE(s.SaveCubePhisics);
    EXPECT_FALSE(s.UploaderNames);
    EXPECT_EQ(60, s.AutosaveSeconds);
    EXPECT_FALSE(s.MaximizedWindow);
    EXPECT_FALSE(QFile::exists(path_)); // loading never creates the store
}

// A key that is absent leaves the current value alone rather than restoring the default:
// PointerSize stays 7 and SaveLOD stays true.
TEST_F(SettingsTest, MissingValuesKeepTheCurrentValue)
{
    Store({{"Setup/Gauss Radius", 2.0}});
    Settings.PointerSize = 7;
    Settings.SaveLOD = true;
    LoadSettings();
    EXPECT_EQ(2.0, Settings.GaussRadius);
    EXPECT_EQ(7, Settings.PointerSize);
    EXPECT_TRUE(Settings.SaveLOD);
}

// Each case sets exactly one of intField and floatField, and the other is nullptr. expected is a
// double, so int results compare exactly. For example, PreView Width 20 rises to 100 and 501 falls
// to 500, while Tga Size 256 becomes 64 but 128 is kept. The value 2^32 + 128 must also give 64,
// not the 128 that cutting it to 32 bits would give.
TEST_F(SettingsTest, StoredValuesAreClampedOnLoad)
{
    struct Case {
        const char* key;
        QVariant stored;
        int TSettings::*intField;
        double TSettings::*floatField;
        double expected;
    } cases[] = {
        {"Setup/PreView Width", 500, &TSettings::PreViewWidth, nullptr, 500},
        {"Setup/PreView Width", 501, &TSettings::PreViewWidth, nullptr, 500},
        {"Setup/PreView Width", 20, &TSettings::PreViewWidth, nullptr, 100},
        {"Setup/Tga Size", 256, &TSettings::TgaSize, nullptr, 64},
        {"Setup/Tga Size", 128, &TSettings::TgaSize, nullptr, 128},
        {"Setup/Tga Size", 4294967424LL, &TSettings::TgaSize, nullptr,
            64}, // 2^32 + 128 must not wrap
        {"Setup/Max Objects", 40, &TSettings::MaxObjects, nullptr, 32},
        {"Setup/Max Objects", 0, &TSettings::MaxObjects, nullptr, 0},
        {"Setup/Max Objects", -3, &TSettings::MaxObjects, nullptr, 0},
        {"Setup/Edit Level", 4, &TSettings::EditLevel, nullptr, 4},
        {"Setup/Edit Level", 3, &TSettings::EditLevel, nullptr, 1},
        {"Setup/Tsuchi Mode", 9, &TSettings::TsuchiMode, nullptr, 5},
        {"Setup/Grid Radian", 0, &TSettings::GridRadian, nullptr, 1},
        {"Setup/Grid Radian", 1000, &TSettings::GridRadian, nullptr, 360},
        {"Collada/Optimize Mesh", 7, &TSettings::OptimizeMesh, nullptr, 2},
        {"Setup/Autosave Seconds", -5, &TSettings::AutosaveSeconds, nullptr, 0},
        {"Setup/Autosave Seconds", 0, &TSettings::AutosaveSeconds, nullptr, 0},
        {"Setup/Autosave Seconds", 86400, &TSettings::AutosaveSeconds, nullptr, 3600},
        {"Setup/Edit Scale Factor", 0.5, nullptr, &TSettings::EditScaleFactor, 1.0},
        {"Setup/Edit Scale Max", 5e6, nullptr, &TSettings::EditScaleMax, 1e6},
        {"Setup/Grid Width", 0.0001, nullptr, &TSettings::GridWidth, 0.001},
        {"Setup/Gauss Radius", -1.0, nullptr, &TSettings::GaussRadius, 0.0},
        {"Setup/Visible Object Alpha", 1.5, nullptr, &TSettings::VisibleObjectAlpha, 1.0},
        {"Collada/Hard Angle", 200.0, nullptr, &TSettings::HardAngle, 180.0},
        {"Collada/Scale", 0.0, nullptr, &TSettings::Scale, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.stored.toString().toStdString());
        // Removing the file and resetting Settings makes each case read only its own key against
        // the defaults. Without this, an earlier case's key or value would leak into later ones.
        QFile::remove(path_);
        Settings = TSettings{};
        Store({{c.key, c.stored}});
        LoadSettings();
        if (c.intField)
            EXPECT_EQ(c.expected, Settings.*c.intField);
        else
            EXPECT_EQ(c.expected, Settings.*c.floatField);
    }
}

// A stored View Level of 3 becomes 1 on its own, and the stored Edit Level of 4 is kept as it is.
TEST_F(SettingsTest, ViewLevelThreeBecomesOneAndLeavesEditLevel)
{
    Store({{"Setup/View Level", 3}, {"Setup/Edit Level", 4}});
    LoadSettings();
    EXPECT_EQ(1, Settings.ViewLevel);
    EXPECT_EQ(4, Settings.EditLevel);
}

// "wide", "nan", a comma decimal and "maybe" are all rejected, and those fields keep their
// defaults. "TRUE", the integer 1 and the text "0" are accepted as booleans.
TEST_F(SettingsTest, UnreadableValuesKeepTheCurrentValue)
{
    Store({{"Setup/PreView Width", "wide"}, {"Setup/Gauss Radius", "nan"},
        {"Setup/Grid Width", "0,1"}, {"Setup/Object Resize", "maybe"},
        {"Setup/File OverWrite", "TRUE"}, {"Setup/Smart ScrollBar", 1},
        {"Collada/Save OBJ2", "0"}});
    LoadSettings();
    EXPECT_EQ(270, Settings.PreViewWidth);
    EXPECT_EQ(1.5, Settings.GaussRadius);
    EXPECT_EQ(0.25, Settings.GridWidth);
    EXPECT_TRUE(Settings.ObjectResize);
    EXPECT_TRUE(Settings.FileOverWrite);
    EXPECT_TRUE(Settings.SmartScrollBar);
    EXPECT_FALSE(Settings.SaveOBJ2);
}

TEST_F(SettingsTest, ClampReplacesNaNWithTheDefault)
{
    // NaN does not compare within any range, so ClampSettings must replace it with the field's
    // default rather than with a bound.
    Settings.HardAngle = std::nan("");
    Settings.GridWidth = std::nan("");
    ClampSettings();
    EXPECT_EQ(75.0, Settings.HardAngle);
    EXPECT_EQ(0.25, Settings.GridWidth);
}

// RotationStep is in radians: 2π divided by the clamped GridRadian. For example, 36 gives 10°, 0
// clamps to 1 and gives 360°, and 720 clamps to 360 and gives 1°.
TEST_F(SettingsTest, RotationStepFollowsGridRadian)
{
    struct Case {
        int gridRadian;
        double stepDegrees;
    } cases[] = {{36, 10.0}, {360, 1.0}, {4, 90.0}, {0, 360.0}, {720, 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gridRadian);
        Settings.GridRadian = c.gridRadian;
        ClampSettings();
        EXPECT_NEAR(c.stepDegrees, RotationStep * 180.0 / std::numbers::pi, 1e-12);
    }
}

// Every field is given a non-default value, and the doubles include values such as 1/3 and
// 1.9999999999999998 that only survive an exact textual round trip.
TEST_F(SettingsTest, NonDefaultValuesRoundTrip)
{
    TSettings s;
    s.PreViewVisible = false;
    s.PreViewWidth = 123;
    s.ToolWidth = 101;
    s.TsuchiMode = 4;
    s.EditScaleFactor = 1.2345678901234567;
    s.EditScaleMax = 123456.789;
    s.EditScaleMin = 100.1;
    s.TsuchiSurface = false;
    s.ViewLevel = 4;
    s.EditLevel = 1;
    s.PointerSize = 17;
    s.FileOverWrite = true;
    s.ObjectResize = false;
    s.PreViewPaneScaleFactor = 1.9999999999999998;
    s.TgaSize = 128;
    s.GridWidth = 0.001;
    s.GridRadian = 7;
    s.RearrangeType = 2;
    s.GaussRadius = 0.1;
    s.CubeOnPreview = true;
    s.SmartScrollBar = true;
    s.MaximizeWithSymmetry = true;
    s.MaxObjects = 0;
    s.VisibleObjectAlpha = 1.0 / 3.0;
    s.HardAngle = 179.99;
    s.Scale = 63.5;
    s.OptimizeMesh = 0;
    s.SaveOBJ2 = false;
    s.SaveLOD = true;
    s.SaveCubePhisics = false;
    s.UploaderNames = true;
    s.AutosaveSeconds = 5;
    s.MaximizedWindow = false; // written from the argument instead
    Settings = s;
    // The argument true is what gets written as Maximized Window. The global field stays false,
    // which is why s.MaximizedWindow is set to true before the comparison.
    SaveSettings(true);
    EXPECT_FALSE(Settings.MaximizedWindow);

    Settings = TSettings{};
    LoadSettings();
    s.MaximizedWindow = true;
    std::string diff;
    EXPECT_TRUE(SameSettings(s, Settings, diff)) << diff;
    // GridRadian 7 loaded back yields RotationStep = 2π/7.
    EXPECT_NEAR(2 * std::numbers::pi / 7, RotationStep, 1e-15);

    // Written as text with "." (not as binary variants), under the documented names.
    QFile f(path_);
    // QSettings in INI format percent-encodes the spaces in key names, hence "Hard%20Angle". An
    // "@Variant" entry would mean a value was stored as a serialised variant rather than as plain
    // text.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString ini = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(ini.contains(QStringLiteral("[Setup]"))) << ini.toStdString();
    EXPECT_TRUE(ini.contains(QStringLiteral("[Collada]"))) << ini.toStdString();
    EXPECT_FALSE(ini.contains(QStringLiteral("@Variant"))) << ini.toStdString();
    EXPECT_TRUE(ini.contains(QStringLiteral("Hard%20Angle=179.99"))) << ini.toStdString();
    EXPECT_TRUE(ini.contains(QStringLiteral("PreView%20Visible=false"))) << ini.toStdString();
    EXPECT_TRUE(ini.contains(QStringLiteral("Maximized%20Window=true"))) << ini.toStdString();
    EXPECT_TRUE(ini.contains(QStringLiteral("Uploader%20Names=true"))) << ini.toStdString();
}

// SaveSettings clamps the globals themselves, not only what it writes: PreViewWidth becomes 500 in
// Settings, and View Level 3 is written as 1.
TEST_F(SettingsTest, SaveClampsFirst)
{
    Settings.PreViewWidth = 999;
    Settings.ViewLevel = 3;
    SaveSettings(false);
    EXPECT_EQ(500, Settings.PreViewWidth);
    QSettings s(path_, QSettings::IniFormat);
    EXPECT_EQ(500, s.value(QStringLiteral("Setup/PreView Width")).toInt());
    EXPECT_EQ(1, s.value(QStringLiteral("Setup/View Level")).toInt());
}

// A regular file where the folder should be makes the INI file impossible to create. A failed save
// must raise TScError instead of returning normally.
TEST_F(SettingsTest, SaveRaisesWhenTheStoreCannotBeWritten)
{
    // The store's folder is a plain file, so the INI file can never be created.
    const QString blocker = dir_.filePath(QStringLiteral("not-a-folder"));
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    SetSettingsFile((blocker + QStringLiteral("/ORIVEN1.ini")).toStdString());
    EXPECT_THROW(SaveSettings(false), TScError);
}

// While the fixture is active, SettingsFile returns the test path. After an empty path, it names
// the per-user file, whose path contains the project folder name and ORIVEN1.ini.
TEST_F(SettingsTest, SettingsFileNamesTheStore)
{
    EXPECT_EQ(path_.toStdString(), SettingsFile());
    SetSettingsFile("");
    const std::string user = SettingsFile();
    EXPECT_NE(std::string::npos, user.find("ROSKA PROJECT")) << user;
    EXPECT_NE(std::string::npos, user.find("ORIVEN1.ini")) << user;
}

} // namespace

// WithRecentProject returns a new list with the file at the front and any earlier copy of it
// removed, cut to the given count of 3. For example, adding /4 to /1 /2 /3 drops /3.
TEST(RecentProjects, NewestFirstOnceAndAtMostTheCount)
{
    struct TCase {
        const char* Name;
        std::vector<std::string> Before;
        std::string File;
        std::vector<std::string> After;
    };
    const TCase cases[] = {
        {"into an empty list", {}, "/a.xml", {"/a.xml"}},
        {"to the front", {"/a.xml", "/b.xml"}, "/c.xml", {"/c.xml", "/a.xml", "/b.xml"}},
        {"an entry moves up", {"/a.xml", "/b.xml", "/c.xml"}, "/c.xml",
            {"/c.xml", "/a.xml", "/b.xml"}},
        {"the oldest drops off", {"/1", "/2", "/3"}, "/4", {"/4", "/1", "/2"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(WithRecentProject(c.Before, c.File, 3), c.After);
    }
}
