#pragma once

// The application object: start-up and the shared database connection.

#include "CString.h"
#include "WinApp.h"

class CQuilloryApp : public CWinApp
{
public:
    CQuilloryApp();
    ~CQuilloryApp() override;

    BOOL InitInstance() override;
    void ConnectDatabase();
    // The program folder: the executable's path up to and including its last '/', or empty.
    CString GetAppDirectory(const CString& executablePath) const;

protected:
    const MessageMap& GetMessageMap() const override;
};

extern CQuilloryApp theApp;
