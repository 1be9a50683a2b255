#pragma once

// Whether this user may create and replace files in a folder.

#include "CString.h"

// False for a folder that is missing, on a read-only file system, or closed to this user by
// its mode. Root, whom the system lets write anywhere, is judged by the mode alone: the owner's
// write bit when root owns the folder, else the group's or everyone's.
bool UserMayWriteFolder(const CString& folder);
