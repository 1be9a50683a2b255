#pragma once

// The program's resources, for the toolkit's AfxSetResourceHandle.

#include "ResourceModule.h"

const ResourceModule& ProgramResources();
