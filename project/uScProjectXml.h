// The project XML file: every sculpt grid of a project's prim cache with all its
// vertices and every object with its transform, flags and texture settings, in one
// UTF-8 file. Textures stay outside and are named relative to the project file.
//
// These are the file operations of the project collection; they take the
// collection they work on.
#pragma once

#include "core/uScResult.h"
#include "project/uScObjectList.h"
#include "project/uScProjectLimits.h"

#include <cstddef>
#include <string>
#include <vector>

inline constexpr const char* kProjectXmlVersion = "ROSKA PROJECT Project DATA Ver 1.0";

// What a project XML file of a project holds, copied out of it: the grids of the
// prims its objects use, under the names the file gives them, and each object's
// element. Taking it is cheap next to building the text, which may then be done on
// another thread while the project goes on changing.
struct TProjectXmlSnapshot {
    struct TPrim {
        std::string Name;
        TStitchType StitchType = stSphere;
        TADbl3D Grid;
    };
    std::vector<TPrim> Prims;
    std::vector<std::string> Objects;
};

// The snapshot for a project file named fileName: texture names are relative to
// its folder, or with absoluteTextures full paths (for a copy kept elsewhere).
TProjectXmlSnapshot TakeProjectXmlSnapshot(
    const TScObjects& project, const std::string& fileName, bool absoluteTextures = false);
// The file's text: UTF-8 with byte order mark and CR LF line ends.
std::string ProjectXmlText(const TProjectXmlSnapshot& snapshot, const std::string& author = {});

// Writes project to fileName as UTF-8 with byte order mark and CR LF line ends,
// through a temporary file that replaces fileName only when complete. Prims no
// object uses are purged before and after. Names are escaped; two prims whose bare
// file names coincide are written under distinct names so that every object finds
// its own grid again. A texture picture that is missing keeps its reference. A
// project that LoadXmlProject with the same limits would refuse is not written:
// what is saved opens again. The result names the file written or says why it
// could not be.
TScWriteResult SaveXmlProject(TScObjects& project, const std::string& fileName,
    const std::string& author = {}, const TProjectLimits& limits = {});

// Replaces project by the file's prims and objects. Errors (unreadable or malformed
// file, wrong root or version, malformed booleans, sizes no sculpt grid has) are
// shown as "XML Read Error: " + reason and make the result's Reason, and so is a
// file beyond limits (larger than MaxXmlSize, or prims or objects beyond
// MaxLoadPoints grid points); a failing header or size leaves the project as it
// was, a later error keeps what was read. Objects
// whose prim is not in the file are left out, and so are the objects beyond
// maxObjects (0: no limit); missing texture pictures keep their reference. Each of
// these is a warning of the result. Textures are resolved against the project
// file's folder ("/" or "\" between folders); the current directory is not touched.
// Textures are then updated and all objects recomputed; a texture the picture
// loader cannot read raises its error after that.
TScReadResult LoadXmlProject(TScObjects& project, const std::string& fileName, int maxObjects = 0,
    const TProjectLimits& limits = {});

// The warning for objects a reader left out at the "Max Objects" limit.
std::string LeftOutWarning(int leftOut, int maxObjects);

// True when the file parses as XML, its root is "document" and the root's version
// is kProjectXmlVersion, and it is no larger than limits.MaxXmlSize. Reports nothing.
bool IsXmlProject(const std::string& fileName, const TProjectLimits& limits = {});
