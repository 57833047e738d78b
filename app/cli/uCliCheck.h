// oriven-cli check: what the virtual world's viewer makes of sculpt maps from any
// tool, at each of its levels of detail, and what in a map changes the shape it
// shows.
#pragma once

#include "app/cli/uCliArgs.h"

#include <vector>

extern const char* const kCheckSummary;
extern const char* const kCheckHelp;
std::vector<TCliOptionSpec> CheckOptions();

// Exit status when a map checked would look different in the world.
inline constexpr int kExitShapeChanged = 3;

// Runs the command: kExitOk when no map has a problem, kExitShapeChanged when one
// has, kExitFailure when a file cannot be read (before the others). Wrong usage
// raises TCliUsageError.
int RunCheck(const TCliArgs& args);
