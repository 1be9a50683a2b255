#pragma once

// Windows of the window toolkit: CWnd, the base of dialogs and controls.

#include <map>
#include <memory>

#include "CString.h"
#include "MessageMap.h"
#include "WinStyles.h"

struct HICON__;
using HICON = HICON__*;
using HCURSOR = HICON;
struct HDC__;
using HDC = HDC__*;

struct RECT
{
    LONG left = 0, top = 0, right = 0, bottom = 0;
    LONG Width() const;
    LONG Height() const;
};

class CWnd;

class CDataExchange
{
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate);
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
};

class CWnd : public CCmdTarget
{
public:
    CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;
    virtual ~CWnd();

    // Null when the window has no control with the id.
    CWnd* GetDlgItem(int id) const;
    int GetDlgItemText(int id, CString& text) const;
    void SetDlgItemText(int id, const char* text);
    void SetWindowText(const char* text);
    CString GetWindowText() const;

    DWORD GetStyle() const;
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    BOOL IsIconic() const;
    void GetClientRect(RECT* rect) const;
    HICON SetIcon(HICON icon, BOOL big);
    HICON GetIcon(BOOL big) const;

    // Runs the message map's handler for the message, or the default handling. A command
    // (WM_COMMAND) names its control and code in wParam, a notification (WM_NOTIFY) in the
    // NMHDR that lParam points to.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // A prompt box owned by this window.
    int MessageBox(const char* text, const char* caption = nullptr, UINT type = MB_OK);

    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange* exchange);

    struct Impl;
    Impl& impl() const;

protected:
    // What the toolkit does with a message the map leaves alone.
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Lets a control react to a style change.
    virtual void OnStyleChanged();
    void OnPaint();

private:
    friend void DDX_Control(CDataExchange* exchange, int id, CWnd& control);

    std::unique_ptr<Impl> m_impl;
    mutable std::map<int, std::unique_ptr<CWnd>> m_items;
};

int GetSystemMetrics(int index);

// Binds the control to a CWnd-derived member, once for each window: a dialog built anew binds
// its new controls.
void DDX_Control(CDataExchange* exchange, int id, CWnd& control);
// Carries the control's whole text to or from the member.
void DDX_Text(CDataExchange* exchange, int id, CString& value);
