#pragma once

// The tables behind the program's resource module, one source file each.

#include "ResourceModule.h"

const DialogTemplate* ProgramDialogTemplate(UINT id);
std::span<const unsigned char> ProgramIcon(UINT id);
const VersionResource* ProgramVersion();
