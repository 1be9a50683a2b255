#pragma once

// One value written into the settings file's section by itself, as a test prepares a file or
// tries the profile writer; the program saves all four at once (SettingsSave.h).

#include "CString.h"

// False, leaving the file as it was, when the value cannot be written.
bool WriteSetting(const CString& filePath, const char* key, const CString& value);
