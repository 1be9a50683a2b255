#pragma once

// The prompt box: a message box owned by the window that shows it, captioned "提示", with the
// information icon.

#include "Wnd.h"

// With OK only.
void ShowPrompt(CWnd& owner, const char* text);

// With Yes and No; true only for Yes.
bool ConfirmPrompt(CWnd& owner, const char* text);
