#pragma once

// Message boxes. Every box of the program passes through one seam, which a test may take
// over to record each box and answer it.

#include <functional>

#include "CString.h"
#include "WinStyles.h"

class CWnd;

struct MessageBoxCall
{
    CWnd* owner; // null for an ownerless box
    CString text;
    CString caption;
    UINT type; // buttons and icon, MB_ flags
};

using MessageBoxHook = std::function<int(const MessageBoxCall&)>;

// Routes every box to hook instead of the screen; an empty hook restores the screen.
void SetMessageBoxHook(MessageBoxHook hook);

// The application message box: the application name as caption, the exclamation icon when
// none is given, owned by the active window.
int AfxMessageBox(const char* text, UINT type = MB_OK);

// A box with the owner, caption and type given; owner may be null.
int MessageBoxA(CWnd* owner, const char* text, const char* caption, UINT type);
