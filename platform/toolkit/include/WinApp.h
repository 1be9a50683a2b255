#pragma once

// The application object and the program's entry into the window toolkit.

#include <string>

#include "MessageMap.h"
#include "Wnd.h"

class CWinApp : public CCmdTarget
{
public:
    // Without a name the application is named after its executable: the file name without
    // folder and extension.
    explicit CWinApp(const char* appName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    HICON LoadIcon(UINT id) const;
    void OnHelp();

    const char* m_pszAppName;
    CWnd* m_pMainWnd = nullptr;

private:
    std::string m_appName;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();

// Starts the toolkit, runs the application object's InitInstance, and returns the exit status.
int AfxWinMain(int argc, char** argv);
