#pragma once

// A start-up that fails at the driver, and the line that the component writes for it.

#include <QString>

#include "CString.h"

class ScratchDatabase;

// Writes start-up's settings for the scratch database with a login the engine refuses: the
// wrong password given; on SQLite, which has no logins, a database in a folder that does not
// exist.
void WriteRefusedSettings(ScratchDatabase& db, const CString& wrongPassword);

// The failure that the component reports for that start-up.
QString RefusedConnectionLine(const ScratchDatabase& db);
