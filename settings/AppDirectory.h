#pragma once

// The program folder, where the settings file lives.

#include "CString.h"

// The executable's path up to and including its last '/', or empty.
CString AppDirectoryOf(const CString& executablePath);

// The running program's folder; empty when its path cannot be had whole.
CString CurrentAppDirectory();
