#pragma once

// A device context for painting a window, valid inside the window's paint handler.

#include "Wnd.h"

class CPaintDC
{
public:
    explicit CPaintDC(CWnd* window);
    HDC GetSafeHdc() const;
    BOOL DrawIcon(int x, int y, HICON icon);

private:
    CWnd* m_window;
};
