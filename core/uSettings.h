// The user's preferences: global values read by name everywhere, loaded once at
// start-up, clamped to their valid ranges and written back by the application.
#pragma once

#include <string>
#include <vector>

// The largest "Max Objects" value the Setup dialog offers and a stored value is
// clamped to; 0 means no limit.
inline constexpr int kMaxObjectsSetting = 32;

struct TSettings {
    // Section "Setup"
    bool PreViewVisible = true;
    int PreViewWidth = 270;
    int ToolWidth = 125;
    int TsuchiMode = 0;
    double EditScaleFactor = 1.15;
    double EditScaleMax = 100000.0;
    double EditScaleMin = 64.0;
    bool TsuchiSurface = true;
    int ViewLevel = 1;
    int EditLevel = 2;
    int PointerSize = 3;
    bool FileOverWrite = false;
    bool ObjectResize = true;
    double PreViewPaneScaleFactor = 1.2;
    int TgaSize = 64;
    double GridWidth = 0.25;
    int GridRadian = 36;
    int RearrangeType = 1;
    double GaussRadius = 1.5;
    bool CubeOnPreview = false;
    bool SmartScrollBar = false;
    bool MaximizeWithSymmetry = false;
    int MaxObjects = kMaxObjectsSetting;
    double VisibleObjectAlpha = 0.0;
    // Section "Collada"
    double HardAngle = 75.0;
    double Scale = 1.0;
    int OptimizeMesh = 1;
    bool SaveOBJ2 = true;
    bool SaveLOD = false;
    bool SaveCubePhisics = true;
    // Level-of-detail and physics files named for the world's mesh uploader
    // (model_LOD0.dae ... model_PHYS.dae) instead of "-lowest" ... "-phisics".
    bool UploaderNames = false;
    // Section "Setup": seconds between recovery copies of a project with unsaved
    // changes; 0 writes none.
    int AutosaveSeconds = 60;
    // Section "Setup": the 3D preview lights its objects ("Shaded" beside it).
    bool PreviewShaded = true;
    // Section "Setup", written last
    bool MaximizedWindow = false;
};

extern TSettings Settings;
// 2*pi / "Grid Radian", recomputed by ClampSettings.
extern double RotationStep;

// Reads every value from the store (missing values keep their current value), then clamps.
void LoadSettings();
void ClampSettings();
// Clamps, then writes every value; "Maximized Window" is written from `maximized`.
// Raises TScError when the store cannot be written.
void SaveSettings(bool maximized);

// The File menu's history, kept in the store's "History" section beside the
// settings: the recent project files, newest first, and the folder the file
// dialogs used last. Writing is best effort: a store that cannot be written
// keeps the old history, and the settings' own save reports the store.
std::vector<std::string> ReadRecentProjects();
void WriteRecentProjects(const std::vector<std::string>& files);
std::string ReadLastFolder();
void WriteLastFolder(const std::string& folder);
// files with file put first (once), at most count entries.
std::vector<std::string> WithRecentProject(
    std::vector<std::string> files, const std::string& file, std::size_t count);
inline constexpr std::size_t kRecentProjectCount = 8;

// The store is the INI file "ORIVEN1.ini" of organisation "ROSKA PROJECT" in the
// user's configuration folder. Tests and tools point it elsewhere with this
// (an empty path restores the user's file).
void SetSettingsFile(const std::string& path);
std::string SettingsFile();
