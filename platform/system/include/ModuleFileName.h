#pragma once

#include "WinTypes.h"

// The running executable's full path when module is null, cut to fit size bytes with its
// terminator; returns the number of bytes stored, or size when the path was cut.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
