#pragma once

#include "CString.h"

// The folder of the running test program, where it finds its Login.ini.
CString ProgramFolder();
