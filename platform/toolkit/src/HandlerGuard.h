#pragma once

// The safety net under the program's handlers (HandlerFailure.h).

#include <functional>

#include "WinTypes.h"

// Which handler ran, as the toolkit knows it: the dialog's template and the message that ran
// it, with the control it came from.
struct HandlerEvent
{
    UINT templateId;
    const char* message;
    int controlId = 0; // none
    int code = 0;      // a notification's code
};

// Runs the handler; false when an exception left it, whose line is written at once.
bool HandlerSucceeded(const HandlerEvent& event, const std::function<void()>& handler);
// The box that tells the user.
void ShowHandlerFailure();
// Runs the handler and shows its failure at once.
void RunHandler(const HandlerEvent& event, const std::function<void()>& handler);
