#include "DatabaseConfigDlg.h"

#include <string>

#include "Ado.h"
#include "AppDirectory.h"
#include "DatabaseObjects.h"
#include "FailureReport.h"
#include "LogCategories.h"
#include "MessageBox.h"
#include "Resource.h"
#include "SettingsFile.h"
#include "SettingsSave.h"
#include "SettingsStore.h"
#include "UserKeyFile.h"
#include "UserTexts.h"
#include "WaitCursor.h"

// What this window alone says to the user.
namespace Text {
constexpr const char* kConnected = "连接成功!";
constexpr const char* kConnectionFailed = "请检查系统配置信息,数据库连接失败!";
constexpr const char* kSaveFailed = "配置保存失败";
} // namespace Text

namespace {

constexpr const char* kSaving = "CDatabaseConfigDlg::OnOK";
constexpr const char* kTesting = "CDatabaseConfigDlg::OnTestConnection";

// The write that failed, with the system's word on why.
void reportWriteFailure(const CString& file, const std::string& why)
{
    const std::string cause = "cannot write " + file.str() + " (" + why + ")";
    ReportFailure(Log::kSettings, kSaving, cause.c_str());
}

} // namespace

CDatabaseConfigDlg::CDatabaseConfigDlg(CWnd* parent)
    : CDialog(IDD_DATABASECONFIG_DIALOG, parent), m_strServer(""), m_strDatabase(""),
      m_strPassword(""), m_strUser("")
{}

CDatabaseConfigDlg::~CDatabaseConfigDlg() = default;

// The window's own events and bound controls, in the form every window gives them.
const MessageMap& CDatabaseConfigDlg::GetMessageMap() const
{
    static const MessageMap map{
        MessageEntry::Clicked(IDC_BUTTON_TEST_CONNECTION, &CDatabaseConfigDlg::OnTestConnection),
    };
    return map;
}

void CDatabaseConfigDlg::DoDataExchange(CDataExchange* exchange)
{
    CDialog::DoDataExchange(exchange);
    DDX_Text(exchange, IDC_EDIT_SERVER, m_strServer);
    DDX_Text(exchange, IDC_EDIT_DATABASE, m_strDatabase);
    DDX_Text(exchange, IDC_EDIT_PASSWORD, m_strPassword);
    DDX_Text(exchange, IDC_EDIT_USER, m_strUser);
}

BOOL CDatabaseConfigDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_strAppDir = CurrentAppDirectory();
    const CString file = SettingsFileForReading(m_strAppDir);
    m_strServer = ReadSetting(file, Settings::kServerKey, Settings::kDefaultServer);
    m_strDatabase = ReadSetting(file, Settings::kDatabaseKey, Settings::kDefaultDatabase);
    m_strUser = ReadSetting(file, Settings::kUserKey, Settings::kDefaultUser);
    m_strPassword = ReadPassword(file);
    UpdateData(FALSE);
    return TRUE;
}

// A save that does not reach the file is reported and keeps the window open, so that what
// was typed is not lost to a window that closed as if it had been stored.
void CDatabaseConfigDlg::OnOK()
{
    UpdateData(TRUE);
    if (!SaveSettings()) {
        AfxMessageBox(Text::kSaveFailed);
        return;
    }
    CDialog::OnOK();
}

// Every value is checked, and the password protected, before anything is written, and the
// four are written into the file in one step: a save that cannot store one of them must not
// leave the others changed behind a report that nothing was saved. The protected form holds
// no line break. A failed step leaves its line.
bool CDatabaseConfigDlg::SaveSettings() const
{
    if (!SettingFitsTheFile(m_strServer) || !SettingFitsTheFile(m_strDatabase) ||
        !SettingFitsTheFile(m_strUser)) {
        ReportFailure(Log::kSettings, kSaving,
                      "a value holds a line break or a NUL, which the settings file cannot keep");
        return false;
    }
    std::string why;
    const auto storedPassword = ProtectPassword(m_strPassword, why);
    if (!storedPassword) {
        const std::string cause =
            "no usable key in " + UserKeyPath() + " to protect the password: " + why;
        ReportFailure(Log::kSettings, kSaving, cause.c_str());
        return false;
    }
    SettingsSave save(m_strAppDir);
    save.Write(Settings::kServerKey, m_strServer);
    save.Write(Settings::kDatabaseKey, m_strDatabase);
    save.Write(Settings::kUserKey, m_strUser);
    save.Write(Settings::kPasswordKey, *storedPassword);
    const bool written = save.Commit(&why);
    if (!written)
        reportWriteFailure(save.File(), why);
    return written;
}

// Objects of its own, so that the program's shared connection is never touched; they are
// released, and the test connection with them, when the handler ends.
void CDatabaseConfigDlg::OnTestConnection()
{
    const CWaitCursor wait;
    UpdateData(TRUE);
    _ConnectionPtr connection;
    _RecordsetPtr recordset;
    _RecordsetPtr recordset2;
    _CommandPtr command;
    try {
        const CString connectionString =
            FormatConnectionString(m_strServer, m_strUser, m_strPassword, m_strDatabase);
        OpenDatabaseObjects(connectionString, connection, command, recordset, recordset2);
        AfxMessageBox(Text::kConnected);
    } catch (const _com_error&) {
        ReportFailure(Log::kSettings, kTesting);
        AfxMessageBox(Text::kConnectionFailed);
    } catch (...) {
        ReportFailure(Log::kSettings, kTesting);
        AfxMessageBox(Text::kSystemError);
    }
}
