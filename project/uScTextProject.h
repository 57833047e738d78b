// The HALKO text project, an exchange format shared with another sculpt tool: one
// line per object naming its sculpt map, with position, size, rotation and stitch
// type; the sculpt maps are TGA files beside the project file.
//
// These are file operations of the project collection; they take the collection
// they work on.
#pragma once

#include "core/uScResult.h"
#include "project/uScObjectList.h"
#include "project/uScProjectLimits.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Larger files are refused unread (a project of a thousand objects is about 120 KB).
inline constexpr std::size_t kMaxTextProjectSize = 16u << 20;
// The longest record the writer emits: a map name as long as a path, in quotes
// with every quote doubled; three vectors "<x,y,z>" of "%1.8f" numbers, none
// longer than "-360.00000000"; the longest stitch type name ("CYLINDER"); four
// ":" and CR LF.
inline constexpr std::size_t kMaxTextRecordBytes =
    2 * kMaxNameBytes + 2 + 3 * (2 + 3 * 13 + 2) + 8 + 4 + 2;
// The size limit holds the largest text project with the same headroom as the
// project XML many times over.
static_assert(
    kMaxTextProjectSize >= kProjectLimitHeadroom * kMaxObjectsSetting * kMaxTextRecordBytes);

// Writes every prim as a TGA sculpt map into the project file's folder (maps that
// hold the same grid already are not rewritten; with overwrite ("File OverWrite")
// off a differing file moves the map to a numbered name; maps are written with
// tgaSize, "Tga Size"), then one record per object, CR LF line ends, through a
// temporary file. Two prims that would land in one map
// file are kept apart by a numbered name. Nothing is written for a project
// without objects or with a grid no sculpt map holds; the project file is not
// written when a map could not be. The result lists the files written, the
// renames (also added to the save warnings) and the error. Nothing is written for
// a project that LoadTextProject with the same limits would refuse.
TScWriteResult SaveTextProject(TScObjects& project, const std::string& fileName, bool overwrite,
    int tgaSize, const TProjectLimits& limits = {});

// Replaces project by the file's objects when it holds at least one record (a line
// of five or more fields); otherwise, and when the file does not exist, the project
// stays as it was and the result says the file was not read. Each object takes its
// grid from field 0 + ".tga" in the project file's folder; a map that cannot be read
// gives the "32x32" primitive and a warning of the result. Objects beyond maxObjects
// (0: no limit) are left out with a warning. Raises TScError when the file cannot be
// read or asks for more than a load may allocate (limits.MaxLoadPoints grid points
// of prims, each map once, or of objects); objects read before that stay.
TScReadResult LoadTextProject(TScObjects& project, const std::string& fileName, int maxObjects = 0,
    const TProjectLimits& limits = {});

// What a text project of project would not hold, in the words the save question
// uses ("textures", "object locks", ...); empty when the text holds it all.
std::vector<std::string> TextProjectLeavesOut(const TScObjects& project);

// A field as the record writes it: in double quotes (a quote inside doubled) when
// it is empty or holds a blank, ":" or a quote, so that it reads back the same.
std::string TextProjectField(std::string_view text);
// The record line of obj (without line end).
std::string TextProjectRecord(const TScObject& obj);
// The fields of one line: split at ":" and at blanks, a field in double quotes is
// taken whole (a doubled quote inside stands for one); the line ends at a NUL.
std::vector<std::string> SplitTextProjectLine(std::string_view line);
