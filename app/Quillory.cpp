#include "Quillory.h"

#include <string>

#include "Ado.h"
#include "AppDirectory.h"
#include "ConnectionFailure.h"
#include "DatabaseObjects.h"
#include "FailureReport.h"
#include "LogCategories.h"
#include "MessageBox.h"
#include "QuilloryDlg.h"
#include "SettingsFile.h"
#include "SettingsStore.h"
#include "SharedObjects.h"
#include "UiLanguage.h"
#include "UserTexts.h"

// What start-up alone says to the user.
namespace Text {
constexpr const char* kConnectionFailedCaption = "数据库连接失败";
constexpr const char* kConnectionFailed = "请检查系统配置信息";
} // namespace Text

namespace {

// The language of the interface, Chinese (PRC) as in the version resource, for the texts that
// the toolkit supplies itself: an edit's context menu reads in it whatever the user's locale.
constexpr char16_t kInterfaceLanguages[] = u"zh-CN\0";
constexpr const char* kConnecting = "CQuilloryApp::ConnectDatabase";

// A setting that start-up cannot take as the file holds it, which nothing else would tell the
// user: a file too long to be read, which every key then says alike and is told once, or a
// value that no driver can be given.
class SettingCauses
{
public:
    void tell(const std::string& cause)
    {
        if (cause.empty() || cause == m_told)
            return;
        ReportFailure(Log::kStartup, kConnecting, cause.c_str());
        m_told = cause;
    }

private:
    std::string m_told;
};

// The line, and the cause kept for the commands that will find no connection.
void reportConnectionFailure()
{
    const std::string cause = CurrentFailureCause();
    ReportFailure(Log::kStartup, kConnecting, cause.c_str());
    KeepConnectionFailure(cause);
}

} // namespace

CQuilloryApp theApp;

CQuilloryApp::CQuilloryApp() = default;

CQuilloryApp::~CQuilloryApp() = default;

const MessageMap& CQuilloryApp::GetMessageMap() const
{
    static const MessageMap map{MessageEntry::Command(ID_HELP, &CWinApp::OnHelp)};
    return map;
}

BOOL CQuilloryApp::InitInstance()
{
    ULONG languages = 0;
    SetThreadPreferredUILanguages(MUI_LANGUAGE_NAME, kInterfaceLanguages, &languages);
    AfxOleInit();
    ConnectDatabase();
    CQuilloryDlg dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}

void CQuilloryApp::ConnectDatabase()
{
    // A cause belongs to the step that found it.
    KeepConnectionFailure({});
    try {
        const CString file = SettingsFileForReading(CurrentAppDirectory());
        SettingCauses causes;
        std::string cause;
        g_strServer = ReadSetting(file, Settings::kServerKey, Settings::kDefaultServer, &cause);
        causes.tell(cause);
        g_strDatabase =
            ReadSetting(file, Settings::kDatabaseKey, Settings::kDefaultDatabase, &cause);
        causes.tell(cause);
        g_strUser = ReadSetting(file, Settings::kUserKey, Settings::kDefaultUser, &cause);
        causes.tell(cause);
        g_strPassword = ReadPassword(file, &cause);
        causes.tell(cause);
        const CString connectionString =
            FormatConnectionString(g_strServer, g_strUser, g_strPassword, g_strDatabase);

        OpenDatabaseObjects(connectionString, g_pConnection, g_pCommand, g_pRecordset,
                            g_pRecordset2);
    } catch (const _com_error&) {
        reportConnectionFailure();
        MessageBoxA(nullptr, Text::kConnectionFailed, Text::kConnectionFailedCaption, MB_OK);
    } catch (...) {
        reportConnectionFailure();
        AfxMessageBox(Text::kSystemError);
    }
}

CString CQuilloryApp::GetAppDirectory(const CString& executablePath) const
{
    return AppDirectoryOf(executablePath);
}
