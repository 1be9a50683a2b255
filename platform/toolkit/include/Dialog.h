#pragma once

// Modal dialogs built from a dialog template.

#include "Wnd.h"

class DialogWindow;

class CDialog : public CWnd
{
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    // Builds the window from its template, runs OnInitDialog and the window modally until
    // EndDialog; the window is gone when it returns.
    virtual std::intptr_t DoModal();
    // Builds and shows the window without a modal run, as a modeless dialog. EndDialog
    // destroys it, and a later Create builds it anew.
    BOOL Create();
    void EndDialog(int result);
    virtual BOOL OnInitDialog();

    // Runs the command of a click or a key: the message map's handler for the id, or for IDOK
    // OnOK and for IDCANCEL OnCancel. Enter gives IDOK (a focused push button is clicked
    // instead), Esc and the close box IDCANCEL.
    void RunCommand(int id);

protected:
    virtual void OnOK();
    virtual void OnCancel();
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Build(bool modal);
    // Takes the window off the open dialogs and from this object, which it no longer reaches.
    DialogWindow* Release();
    void Destroy();

    UINT m_templateId;
    CWnd* m_pParentWnd;
};

// The window that owns new message boxes: the topmost dialog that is open, or none.
CWnd* GetActiveDialog();
