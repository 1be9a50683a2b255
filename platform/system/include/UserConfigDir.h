#pragma once

// Where per-user files live: $XDG_CONFIG_HOME, else ~/.config. It stands in for the Windows
// directory, where a bare profile file name is looked up.

#include <string>

std::string UserConfigDir();

// A bare file name is resolved in the configuration folder; any other path is kept.
std::string ResolveProfilePath(const std::string& path);
