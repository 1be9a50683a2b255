#pragma once

#include <string>

// Copies the file at from over the file at to in one step, as an AtomicFileUpdate replaces it.
// Only a regular file is copied, opened without blocking, and only whole: one longer than a
// settings file may be read would be cut short. On any failure to is left as it was and false
// is returned.
bool CopyFileAtomically(const std::string& from, const std::string& to);
