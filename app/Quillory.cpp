#include "Quillory.h"

#include <cerrno>
#include <string>

#include "Ado.h"
#include "AppDirectory.h"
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

// A settings file too long to be read whole is not read at all, and start-up goes on with every
// default; nothing else would tell the user why the settings were not taken.
void reportSettingsFileTooLong(const CString& file)
{
    const std::string cause = "cannot read " + file.str() +
                              ": it is longer than a settings file may be, so every setting "
                              "takes its default";
    ReportFailure(Log::kStartup, kConnecting, cause.c_str());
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
    try {
        const CString file = SettingsFileForReading(CurrentAppDirectory());
        errno = 0;
        g_strServer = ReadSetting(file, Settings::kServerKey, Settings::kDefaultServer);
        if (errno == EFBIG)
            reportSettingsFileTooLong(file);
        g_strDatabase = ReadSetting(file, Settings::kDatabaseKey, Settings::kDefaultDatabase);
        g_strUser = ReadSetting(file, Settings::kUserKey, Settings::kDefaultUser);
        g_strPassword = ReadPassword(file);
        const CString connectionString =
            FormatConnectionString(g_strServer, g_strUser, g_strPassword, g_strDatabase);

        OpenDatabaseObjects(connectionString, g_pConnection, g_pCommand, g_pRecordset,
                            g_pRecordset2);
    } catch (const _com_error&) {
        ReportFailure(Log::kStartup, kConnecting);
        MessageBoxA(nullptr, Text::kConnectionFailed, Text::kConnectionFailedCaption, MB_OK);
    } catch (...) {
        ReportFailure(Log::kStartup, kConnecting);
        AfxMessageBox(Text::kSystemError);
    }
}

CString CQuilloryApp::GetAppDirectory(const CString& executablePath) const
{
    return AppDirectoryOf(executablePath);
}
