#pragma once

#include "CString.h"

// Stores the password as the settings window does: in the protected form that "PWD" keeps,
// or, without a usable key, not at all.
bool WritePassword(const CString& filePath, const CString& password);
