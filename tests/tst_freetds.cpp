// FreeTDS as "SQL Server": the default port it is given, and the login time-out.

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include "Ado.h"
#include "Listener.h"
#include "MessageBoxRecorder.h"
#include "ProgramFolder.h"
#include "Quillory.h"
#include "SettingsFile.h"
#include "SharedObjects.h"
#include "SharedObjectsReset.h"

namespace {

void openWithServer(const std::string& server, long timeout)
{
    _ConnectionPtr connection;
    connection.CreateInstance(CLSID_Connection);
    connection->PutConnectionTimeout(timeout);
    connection->PutConnectionString(
        _bstr_t(FormatConnectionString(CString(server), "sa", "x", "master")));
    connection->Open("", "", "", 0);
}

} // namespace

class TestFreeTds : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void defaultsReachPort1433();
    void explicitPortIsKept();
    void timeoutHoldsAgainstSilentPeer();
};

void TestFreeTds::initTestCase()
{
    AfxOleInit();
    QFile::remove(QString::fromStdString(SettingsFilePath(ProgramFolder()).str()));
}

void TestFreeTds::cleanup()
{
    ResetSharedObjects();
}

void TestFreeTds::defaultsReachPort1433()
{
    Listener server(1433, Listener::Behaviour::CloseAtOnce);
    if (!server.listening())
        QSKIP("port 1433 is taken on this machine");
    ResetSharedObjects();
    MessageBoxRecorder boxes;
    // No settings file: the loopback address, no port.
    theApp.ConnectDatabase();
    QVERIFY(server.accepted() >= 1);
    QCOMPARE(boxes.calls.size(), std::size_t(1));
    QCOMPARE(boxes.calls.front().caption.str(), std::string("数据库连接失败"));
}

void TestFreeTds::explicitPortIsKept()
{
    Listener server(0, Listener::Behaviour::CloseAtOnce);
    Listener standard(1433, Listener::Behaviour::CloseAtOnce);
    QVERIFY(server.listening());
    try {
        openWithServer("127.0.0.1," + std::to_string(server.port()), 5);
        QFAIL("a server that hangs up cannot be logged into");
    } catch (const _com_error&) {
    }
    QVERIFY(server.accepted() >= 1);
    QCOMPARE(standard.accepted(), 0);
}

void TestFreeTds::timeoutHoldsAgainstSilentPeer()
{
    Listener silent(0, Listener::Behaviour::StaySilent);
    QVERIFY(silent.listening());
    QElapsedTimer clock;
    clock.start();
    try {
        openWithServer("127.0.0.1," + std::to_string(silent.port()), 2);
        QFAIL("a silent peer cannot be logged into");
    } catch (const _com_error& error) {
        QVERIFY2(error.HasState("HYT00"), error.what());
    }
    QVERIFY(silent.accepted() >= 1);
    // Far below the 200 s that the driver waits without a fixed protocol version.
    QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
}

QTEST_GUILESS_MAIN(TestFreeTds)
#include "tst_freetds.moc"
