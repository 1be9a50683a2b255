// Start-up: the connection step's outcomes, and the run of the article window after it.

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "Dialog.h"
#include "DialogControl.h"
#include "EngineFacts.h"
#include "FileContents.h"
#include "MessageBoxRecorder.h"
#include "ProgramFolder.h"
#include "Quillory.h"
#include "QuilloryDlg.h"
#include "Resource.h"
#include "ScratchDatabase.h"
#include "SettingsFile.h"
#include "SharedObjects.h"
#include "SharedObjectsReset.h"
#include "TestRun.h"
#include "TypedLoginServer.h"

namespace {

QString settingsPath()
{
    return QString::fromStdString(SettingsFilePath(ProgramFolder()).str());
}

bool isOpen(const _ConnectionPtr& connection)
{
    return connection && connection->GetState() == adStateOpen;
}

// The box that start-up shows when it cannot connect: no owner, no icon.
const QString kConnectionFailed =
    "数据库连接失败 | 请检查系统配置信息 | no icon | OK | owner: none";

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void success();
    void readsEachKeyOfHandWrittenFile();
    void connectionNotCreated();
    void settingTheConnectionStringFails();
    void openFails_data();
    void openFails();
    void loginReachesTheServerAsWritten_data();
    void loginReachesTheServerAsWritten();
    void runShowsBoxThenWindowAndEnds();
    void editMenuReadsInChinese();

private:
    // Guards the tests against a real box that nothing would close; a test records its own.
    std::unique_ptr<MessageBoxRecorder> m_boxes;
    std::unique_ptr<ScratchDatabase> m_db;
};

void TestStartup::init()
{
    m_boxes = std::make_unique<MessageBoxRecorder>();
    ResetSharedObjects();
    QFile::remove(settingsPath());
    m_db = std::make_unique<ScratchDatabase>();
    AfxOleInit();
}

void TestStartup::cleanup()
{
    ResetSharedObjects();
    m_db.reset();
    QFile::remove(settingsPath());
    m_boxes.reset();
}

void TestStartup::success()
{
    m_db->writeSettingsFile(ProgramFolder());
    MessageBoxRecorder boxes;
    theApp.ConnectDatabase();

    QCOMPARE(boxes.lines, QStringList());
    QVERIFY(isOpen(g_pConnection));
    QVERIFY(bool(g_pCommand));
    QVERIFY(bool(g_pRecordset) && bool(g_pRecordset2));
    QCOMPARE(g_pRecordset->GetState(), long(adStateClosed));
    QCOMPARE(g_strServer.str(), m_db->server.str());
    QCOMPARE(g_strDatabase.str(), m_db->database.str());
    QCOMPARE(g_strUser.str(), m_db->user.str());
    QCOMPARE(g_strPassword.str(), m_db->password.str());
    // The shared objects carry statements.
    g_pRecordset->Open({"SELECT ID FROM Category", {}}, g_pConnection.GetInterfacePtr(),
                       adOpenKeyset, adLockOptimistic, adCmdText);
    QVERIFY(g_pRecordset->GetadoEOF());
}

void TestStartup::readsEachKeyOfHandWrittenFile()
{
    // In another order than the program writes them, each value its own; none reaches a
    // database.
    WriteFileBytes(settingsPath(), "[DatabaseConfig]\n"
                                   "PWD=password-text\n"
                                   "User=user-name\n"
                                   "Database=/nonexistent/database-name\n"
                                   "Server=/nonexistent/server-name\n");
    MessageBoxRecorder boxes;
    theApp.ConnectDatabase();

    QCOMPARE(boxes.lines, QStringList({kConnectionFailed}));
    QCOMPARE(g_strServer.str(), std::string("/nonexistent/server-name"));
    QCOMPARE(g_strDatabase.str(), std::string("/nonexistent/database-name"));
    QCOMPARE(g_strUser.str(), std::string("user-name"));
    QCOMPARE(g_strPassword.str(), std::string("password-text"));
    QCOMPARE(CString(g_pConnection->GetConnectionString()).str(),
             std::string("driver={SQL Server};SERVER=/nonexistent/server-name;UID=user-name;"
                         "PWD=password-text;DATABASE=/nonexistent/database-name"));
}

void TestStartup::connectionNotCreated()
{
    m_db->writeSettingsFile(ProgramFolder());
    CoUninitialize();
    MessageBoxRecorder boxes;
    theApp.ConnectDatabase();
    AfxOleInit();

    QCOMPARE(boxes.lines, QStringList({kConnectionFailed}));
    QVERIFY(!g_pConnection && !g_pCommand && !g_pRecordset && !g_pRecordset2);
    QCOMPARE(g_strDatabase.str(), m_db->database.str());
}

void TestStartup::settingTheConnectionStringFails()
{
    // Bytes that are not UTF-8 cannot become the component's wide text.
    WriteFileBytes(settingsPath(),
                   "[DatabaseConfig]\nServer=\xb7\xfe\xce\xf1\xc6\xf7\nDatabase=x\n");
    MessageBoxRecorder boxes;
    theApp.ConnectDatabase();

    QCOMPARE(boxes.lines, QStringList({kConnectionFailed}));
    QVERIFY(g_pConnection && !isOpen(g_pConnection));
    QCOMPARE(g_pConnection->GetConnectionString().length(), std::size_t(0));
    QVERIFY(!g_pCommand && !g_pRecordset && !g_pRecordset2);
}

void TestStartup::openFails_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("unknown database") << "database";
    if (ThisEngine().privateServer) {
        QTest::newRow("refused login") << "password";
        QTest::newRow("no server") << "server";
    }
}

void TestStartup::openFails()
{
    QFETCH(QString, failure);
    if (failure == "database")
        m_db->database = ThisEngine().missingDatabase;
    else if (failure == "password")
        m_db->password = "wrong password";
    else
        m_db->server = "/nonexistent/socket/folder";
    m_db->writeSettingsFile(ProgramFolder());
    MessageBoxRecorder boxes;
    theApp.ConnectDatabase();

    QCOMPARE(boxes.lines, QStringList({kConnectionFailed}));
    QVERIFY(g_pConnection && !isOpen(g_pConnection));
    QVERIFY(!g_pCommand && !g_pRecordset && !g_pRecordset2);
}

void TestStartup::loginReachesTheServerAsWritten_data()
{
    if (!ThisEngine().tdsTestServer)
        QSKIP("only the TDS test server shows what reached it of a login");
    AddTypedLoginRows();
}

// The login as a user wrote it into the settings file, the password in plain text, is what
// the server receives, whether it lets it in or not; one that FreeTDS would read otherwise is
// refused before anything reaches the server.
void TestStartup::loginReachesTheServerAsWritten()
{
    QFETCH(QStringList, typed);
    QFETCH(QString, serverPassword);
    QFETCH(bool, reaches);
    QFETCH(bool, connects);
    const TypedLoginServer server(typed, serverPassword);
    WriteFileBytes(settingsPath(), ("[DatabaseConfig]\nServer=" + server.server() + "\nDatabase=" +
                                    typed[0] + "\nUser=" + typed[1] + "\nPWD=" + typed[2] + "\n")
                                       .toUtf8());
    MessageBoxRecorder boxes;
    theApp.ConnectDatabase();

    if (connects) {
        QCOMPARE(boxes.lines, QStringList());
        QVERIFY(isOpen(g_pConnection));
    } else {
        QCOMPARE(boxes.lines, QStringList({kConnectionFailed}));
        QVERIFY(g_pConnection && !isOpen(g_pConnection));
    }
    QCOMPARE(server.receivedLogins(), reaches ? typed : QStringList());
    QCOMPARE(server.connected(), reaches);
}

void TestStartup::runShowsBoxThenWindowAndEnds()
{
    m_db->database = ThisEngine().missingDatabase;
    m_db->writeSettingsFile(ProgramFolder());
    MessageBoxRecorder boxes;
    CWnd* openWhileConnecting = reinterpret_cast<CWnd*>(1);
    bool articleWindowIsMainWhileLoading = false;
    boxes.onNext([&] { openWhileConnecting = GetActiveDialog(); });
    boxes.onNext(
        [&] { articleWindowIsMainWhileLoading = dynamic_cast<CQuilloryDlg*>(theApp.m_pMainWnd); });
    // Once the article window runs, close it by its close box.
    QTimer closer;
    closer.setInterval(10);
    connect(&closer, &QTimer::timeout, this, [&] {
        if (CWnd* window = GetActiveDialog()) {
            closer.stop();
            window->SendMessage(WM_CLOSE);
        }
    });
    closer.start();

    QCOMPARE(theApp.InitInstance(), FALSE);
    QCOMPARE(openWhileConnecting, nullptr);
    QCOMPARE(boxes.lines,
             QStringList({kConnectionFailed,
                          "tst_startup | 数据加载失败 | exclamation | OK | owner: CQuilloryDlg"}));
    QVERIFY(articleWindowIsMainWhileLoading);
    QCOMPARE(GetActiveDialog(), nullptr);
    QCOMPARE(theApp.m_pMainWnd, nullptr);
}

// Qt's own texts come in the interface's language, whatever the locale the test runs in: the
// entries of an edit's context menu, without their shortcuts, which the platform decides.
void TestStartup::editMenuReadsInChinese()
{
    m_db->writeSettingsFile(ProgramFolder());
    QStringList entries;
    QTimer opener;
    opener.setInterval(10);
    connect(&opener, &QTimer::timeout, this, [&] {
        CWnd* window = GetActiveDialog();
        if (!window)
            return;
        opener.stop();
        QWidget* edit = DialogControl(*window, IDC_EDIT_TITLE);
        QTest::mousePress(edit->window()->windowHandle(), Qt::RightButton, {},
                          edit->mapTo(edit->window(), edit->rect().center()));
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (const QAction* action : menu->actions())
                entries << action->text().section('\t', 0, 0);
            menu->close();
        }
        window->SendMessage(WM_CLOSE);
    });
    opener.start();

    QCOMPARE(theApp.InitInstance(), FALSE);
    QCOMPARE(entries, QStringList({"撤消(&U)", "重做(&R)", "", "剪切(&T)", "复制(&C)", "粘贴(&P)",
                                   "删除", "", "全选"}));
}

QUILLORY_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
