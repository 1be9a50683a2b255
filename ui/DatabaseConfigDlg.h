#pragma once

// The connection settings window: shows and saves the four settings of Login.ini and tests a
// connection with the values as typed, leaving the program's own connection alone.

#include "CString.h"
#include "Dialog.h"

class CDatabaseConfigDlg : public CDialog
{
public:
    explicit CDatabaseConfigDlg(CWnd* parent = nullptr);
    ~CDatabaseConfigDlg() override;

    CString m_strServer;
    CString m_strDatabase;
    CString m_strPassword;
    CString m_strUser;
    // Found once when the window opens; every read and write while it is open goes there.
    CString m_strAppDir;

protected:
    // The overrides of a dialog, declared in slot order as every window declares its own.
    const MessageMap& GetMessageMap() const override;
    void DoDataExchange(CDataExchange* exchange) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    void OnTestConnection();

private:
    // False when any of the four values, the password included, could not be stored.
    bool SaveSettings() const;
};
