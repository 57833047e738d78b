// The recovery copy: a project XML file of the whole project with one more element
// at the end of the document, which records the project's own file name, whether
// the project had unsaved changes, when the copy was taken, and a check of every
// byte before it. A project reader ignores the element, so a copy opens as a
// project too; the check tells a whole copy from a damaged one.
#pragma once

#include "project/uScProjectXml.h"

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr const char* kRecoveryElement = "oriven_recovery";

struct TRecoveryInfo {
    // The project's file; empty for a project that was never saved.
    std::string ProjectFile;
    // The project had changes its file does not hold.
    bool Modified = true;
    // When the snapshot was taken: milliseconds since 1970-01-01 UTC.
    std::int64_t TimeMs = 0;
    int Objects = 0;
};

struct TRecoverySnapshot {
    TProjectXmlSnapshot Project;
    TRecoveryInfo Info;
};

// Copies what the recovery copy holds out of project; cheap enough for the
// user-interface thread. Texture names are full paths, since the copy does not
// live beside the project. info.Objects is set from the project.
TRecoverySnapshot TakeRecoverySnapshot(const TScObjects& project, TRecoveryInfo info);
// The copy's bytes.
std::string RecoveryCopyText(const TRecoverySnapshot& snapshot);
// Writes the copy to path through a temporary file renamed into place; raises
// TScError with the reason when it cannot (the previous copy is kept then).
void WriteRecoveryCopy(const TRecoverySnapshot& snapshot, const std::string& path);

// The record of a copy's bytes; raises TScError saying what is wrong when the
// bytes are no whole recovery copy (cut short, changed, or no copy at all).
TRecoveryInfo ParseRecoveryCopy(std::string_view bytes);
// ParseRecoveryCopy of the file's bytes; raises TScError when it cannot be read.
TRecoveryInfo ReadRecoveryCopy(const std::string& path);
