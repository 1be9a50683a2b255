#pragma once

// What the article commands do first: without the shared recordset, which start-up makes only
// with its connection, a command fails at once, as its statement would, and its line says that
// there is no connection and why.

#include "FailureReport.h"

// False, after the line in the window's category under the command's name and the application
// message box "操作失败", when start-up made no shared recordset.
bool SharedRecordsetAtHand(const LogCategory& category, const char* command);
