#pragma once

// The safety net under the program's handlers. An exception must not leave a handler for the
// event loop, which cannot carry one: it stops here, whatever its type, the user is told with
// the application message box "SYS Error", and the window goes on.

#include <functional>

// Runs the handler; false when an exception left it.
bool HandlerSucceeded(const std::function<void()>& handler);
void ReportHandlerFailure();
// Runs the handler and reports its failure at once.
void RunHandler(const std::function<void()>& handler);
