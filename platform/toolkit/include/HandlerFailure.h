#pragma once

// An exception must not leave one of the program's handlers for the event loop, which cannot
// carry one: the toolkit stops it there, whatever its type, writes its line (FailureReport.h)
// in the program's category, shows the application message box with the program's text, and
// the window goes on. The program gives both once at start; until it does, the line goes to
// the default category and the box has no text.

#include "FailureReport.h"

void AfxSetHandlerFailureReport(const LogCategory& category, const char* text);
