#pragma once

#include <string>

// Replaces the file at path with contents in one step: a temporary file in the same folder is
// written, flushed and renamed over the old one, keeping the old file's permission bits. On
// any failure the old file is left as it was and false is returned.
bool ReplaceFileAtomically(const std::string& path, const std::string& contents);
