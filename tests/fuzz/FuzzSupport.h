#pragma once

// What the fuzz targets share.

#include <string>

// Ends the run with the input as a finding when condition does not hold.
void Check(bool condition);

// A folder of the run's own, removed when the run ends; in memory where the machine has it,
// since the profile writer flushes every file it writes.
std::string MakeScratchFolder();
