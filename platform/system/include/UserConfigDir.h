#pragma once

// Where per-user files live: $XDG_CONFIG_HOME, else ~/.config. It stands in for the Windows
// directory, where a bare profile file name is looked up.

#include <string>

std::string UserConfigDir();

// The running program's own folder there, for its per-user files and the user's key: named by
// the program once at start, and until then after its executable.
void SetProgramFolderName(const std::string& name);
std::string ProgramConfigDir();

// A bare file name is resolved in the configuration folder; any other path is kept.
std::string ResolveProfilePath(const std::string& path);
