#pragma once

#include <string>

#include "WinTypes.h"

// The running executable's full path when module is null, cut to fit size bytes with its
// terminator; returns the number of bytes stored, or size when the path was cut. On failure
// (a module other than the executable, or a path that cannot be had) the buffer holds the
// empty text, if it has room for the terminator, and 0 is returned.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);

// The running executable's whole path, taken into a buffer of PATH_MAX bytes; empty when the
// path cannot be had whole, since a path cut to fit names some other file or folder.
std::string ExecutablePath();

// The executable's file name without its folder and its extension (cut at the last dot), as a
// program that names itself no otherwise is known; empty with no path.
std::string ExecutableTitle();
