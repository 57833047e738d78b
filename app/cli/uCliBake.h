// oriven-cli bake: the meshes of a file of another 3D tool (any format the assimp
// library reads) baked into sculpt maps, object XML, or a project of one object
// per mesh standing where the mesh stood.
#pragma once

#include "app/cli/uCliArgs.h"

#include <functional>
#include <vector>

extern const char* const kBakeSummary;
extern const char* const kBakeHelp;
std::vector<TCliOptionSpec> BakeOptions();

// Runs the command on its parsed arguments. loadSettings reads the settings store;
// it is called once the usage has been checked. Wrong usage raises TCliUsageError,
// a mesh that cannot be read or baked TScError (exit status 1, nothing written).
int RunBake(const TCliArgs& args, const std::function<void()>& loadSettings);
