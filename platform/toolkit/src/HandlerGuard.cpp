/*
 * Runs a handler so that no exception leaves it: a failure is logged with the event that caused
 * it, and RunHandler() then shows the user a message box. The log category and box text are shared
 * by all handlers and hold defaults until AfxSetHandlerFailureReport() replaces them.
 */
#include "HandlerGuard.h"

#include <cstdio>

#include "HandlerFailure.h"
#include "MessageBox.h"

namespace {

struct HandlerFailureReport
{
    LogCategory category;
    const char* text;
};

HandlerFailureReport& report()
{
    static HandlerFailureReport given{LogCategory("default"), ""};
    return given;
}

// Written into room of its own: the line is made while an exception is being handled, where
// a failure to get memory would have nowhere to go.
void reportFailure(const HandlerEvent& event)
{
    char action[128];
    // Control 0 means none. Template 102 with WM_COMMAND from control 1 gives "dialog 102,
    // WM_COMMAND from control 1"; longer text is cut at 127 characters.
    if (event.controlId == 0)
        std::snprintf(action, sizeof action, "dialog %u, %s", event.templateId, event.message);
    else if (event.code == 0)
        std::snprintf(action, sizeof action, "dialog %u, %s from control %d", event.templateId,
                      event.message, event.controlId);
    else
        std::snprintf(action, sizeof action, "dialog %u, %s %d from control %d", event.templateId,
                      event.message, event.code, event.controlId);
    ReportFailure(report().category, action);
}

} // namespace

void AfxSetHandlerFailureReport(const LogCategory& category, const char* text)
{
    report() = {category, text};
}

bool HandlerSucceeded(const HandlerEvent& event, const std::function<void()>& handler)
{
    try {
        handler();
        return true;
    } catch (...) {
        // Must stay inside the catch block, because ReportFailure() describes the exception being
        // handled.
        reportFailure(event);
        return false;
    }
}

void ShowHandlerFailure()
{
    AfxMessageBox(report().text);
}

void RunHandler(const HandlerEvent& event, const std::function<void()>& handler)
{
    if (!HandlerSucceeded(event, handler))
        ShowHandlerFailure();
}
