// File naming for saves (automatic renaming with a three-digit suffix, the save
// warnings shown when a save ends) and the program's private temporary folder.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The name to write for baseName + ext (ext with its dot). With overwrite ("File
// OverWrite") it is baseName + ext as it is; otherwise an existing file moves the
// name on to the next free three-digit suffix (rock_005 -> rock_006) and the
// rename is noted in the save warnings.
std::string AutoRename(const std::string& baseName, const std::string& ext, bool overwrite);
// The base for a set of files baseName + suffix + ext that must keep one base: the
// first base in AutoRename's order (baseName, then numbered) under which every
// file of the set is free; with overwrite, baseName. Each renamed file is noted in
// the save warnings.
std::string AutoRenameSet(const std::string& baseName, const std::vector<std::string>& suffixes,
    const std::string& ext, bool overwrite);

// The warnings collected during one save: lines separated by CR LF.
const std::string& SaveWarnings();
void ClearSaveWarnings();
void AddSaveWarning(const std::string& line);
// The lines added after SaveWarnings() had mark characters, one per entry.
std::vector<std::string> SaveWarningsSince(std::size_t mark);
// Shows the warnings in the warning box (through the reporter) when there are any,
// then clears them.
void ShowSaveWarnings();

// The private temporary folder, ending with "/"; empty while it is not created.
const std::string& TempFolder();
// Creates a new private folder (mode 0700, unique to this process) under the
// user's temporary folder; does nothing when it exists already. Raises TScError
// when it cannot be created.
void CreateTempFolder();
// Deletes the files directly in the temporary folder and the folder itself;
// failures are ignored.
void RemoveTempFolder();
// Creates a new empty file with a unique name in the temporary folder and returns
// its path; "" when the folder is not created or the file cannot be made.
std::string TempFileName();
