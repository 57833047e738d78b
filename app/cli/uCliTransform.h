// oriven-cli transform: the editor's whole-grid commands and smoothing applied to a
// sculpt file from the command line, in the order of the options, on the whole
// grid (every vertex selected, none locked).
#pragma once

#include "app/cli/uCliArgs.h"

#include <functional>
#include <vector>

extern const char* const kTransformSummary;
extern const char* const kTransformHelp;
std::vector<TCliOptionSpec> TransformOptions();

// Runs the command on its parsed arguments. loadSettings reads the settings store;
// it is called once the usage has been checked. Wrong usage raises TCliUsageError,
// a file or grid the command cannot take TScError (exit status 1, nothing written).
int RunTransform(const TCliArgs& args, const std::function<void()>& loadSettings);
