// Start-up: the connection step's outcomes, and the run of the article window after it.

#include <QFile>
#include <QTest>
#include <QTimer>

#include "Dialog.h"
#include "FileContents.h"
#include "MessageBoxRecorder.h"
#include "ProgramFolder.h"
#include "Quillory.h"
#include "ScratchDatabase.h"
#include "SettingsFile.h"
#include "SharedObjects.h"
#include "SharedObjectsReset.h"

namespace {

QString settingsPath()
{
    return QString::fromStdString(SettingsFilePath(ProgramFolder()).str());
}

bool isOpen(const _ConnectionPtr& connection)
{
    return connection && connection->GetState() == adStateOpen;
}

void verifyConnectionFailureBox(const MessageBoxRecorder& boxes)
{
    QCOMPARE(boxes.calls.size(), std::size_t(1));
    const MessageBoxCall& box = boxes.calls.front();
    QCOMPARE(box.owner, nullptr);
    QCOMPARE(box.caption.str(), std::string("数据库连接失败"));
    QCOMPARE(box.text.str(), std::string("请检查系统配置信息"));
    QCOMPARE(box.type, MB_OK);
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void success();
    void connectionNotCreated();
    void settingTheConnectionStringFails();
    void openFails_data();
    void openFails();
    void runShowsBoxThenWindowAndEnds();

private:
    std::unique_ptr<ScratchDatabase> m_db;
};

void TestStartup::init()
{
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
}

void TestStartup::success()
{
    m_db->writeSettingsFile(ProgramFolder());
    MessageBoxRecorder boxes;
    theApp.ConnectDatabase();

    QVERIFY(boxes.calls.empty());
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

void TestStartup::connectionNotCreated()
{
    m_db->writeSettingsFile(ProgramFolder());
    CoUninitialize();
    MessageBoxRecorder boxes;
    theApp.ConnectDatabase();
    AfxOleInit();

    verifyConnectionFailureBox(boxes);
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

    verifyConnectionFailureBox(boxes);
    QVERIFY(g_pConnection && !isOpen(g_pConnection));
    QCOMPARE(g_pConnection->GetConnectionString().length(), std::size_t(0));
    QVERIFY(!g_pCommand && !g_pRecordset && !g_pRecordset2);
}

void TestStartup::openFails_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("unknown database") << "database";
    if (CurrentEngine() == Engine::PostgreSql) {
        QTest::newRow("refused login") << "password";
        QTest::newRow("no server") << "server";
    }
}

void TestStartup::openFails()
{
    QFETCH(QString, failure);
    if (failure == "database")
        m_db->database =
            CurrentEngine() == Engine::Sqlite ? "/nonexistent/folder/none.db" : "no_such_database";
    else if (failure == "password")
        m_db->password = "wrong password";
    else
        m_db->server = "/nonexistent/socket/folder";
    m_db->writeSettingsFile(ProgramFolder());
    MessageBoxRecorder boxes;
    theApp.ConnectDatabase();

    verifyConnectionFailureBox(boxes);
    QVERIFY(g_pConnection && !isOpen(g_pConnection));
    QVERIFY(!g_pCommand && !g_pRecordset && !g_pRecordset2);
}

void TestStartup::runShowsBoxThenWindowAndEnds()
{
    m_db->database =
        CurrentEngine() == Engine::Sqlite ? "/nonexistent/folder/none.db" : "no_such_database";
    m_db->writeSettingsFile(ProgramFolder());
    MessageBoxRecorder boxes;
    CWnd* openWhileConnecting = reinterpret_cast<CWnd*>(1);
    boxes.onNext([&] { openWhileConnecting = GetActiveDialog(); });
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
    QCOMPARE(boxes.calls.size(), std::size_t(2));
    QCOMPARE(boxes.calls[0].caption.str(), std::string("数据库连接失败"));
    QCOMPARE(boxes.calls[1].text.str(), std::string("数据加载失败"));
    QVERIFY(boxes.calls[1].owner != nullptr);
    QCOMPARE(GetActiveDialog(), nullptr);
    QCOMPARE(theApp.m_pMainWnd, nullptr);
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
