// oriven-cli: the editor's readers and writers as batch commands (info, primitive,
// convert, transform, project, export, bake, render, check). Results go to
// standard output; messages, renames and warnings to standard error.
#pragma once

#include <string>
#include <vector>

// Runs one command line (the words after the program name) and returns the exit
// status: kExitOk, kExitFailure when a file could not be read or written, or
// kExitUsage for wrong usage. Never throws.
int RunCli(const std::vector<std::string>& args);
