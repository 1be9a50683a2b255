// FreeTDS as "SQL Server": the default port it is given, and the login time-out.

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include "Ado.h"
#include "ErrorOf.h"
#include "Listener.h"
#include "MessageBoxRecorder.h"
#include "ProgramFolder.h"
#include "Quillory.h"
#include "SettingsFile.h"
#include "SharedObjects.h"
#include "SharedObjectsReset.h"
#include "TdsLoginServer.h"

namespace {

void openWithServer(const std::string& server, long timeout, const CString& user = "sa",
                    const CString& password = "x", const CString& database = "master")
{
    _ConnectionPtr connection;
    connection.CreateInstance(CLSID_Connection);
    connection->PutConnectionTimeout(timeout);
    connection->PutConnectionString(
        _bstr_t(FormatConnectionString(CString(server), user, password, database)));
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
    void loginReachesTheServerOrIsRefused_data();
    void loginReachesTheServerOrIsRefused();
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

void TestFreeTds::loginReachesTheServerOrIsRefused_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("refused");
    const auto row = [](const char* name, const char* field, const QString& value, bool refused) {
        QTest::newRow(name) << QString(field) << value << refused;
    };
    row("user, plain", "user", "sa", false);
    row("user, another login in braces", "user", "x};UID=other;{", true);
    row("user, another login", "user", "x;UID=other", false);
    row("user, closing brace", "user", "a}b", false);
    row("user, braces", "user", "{x}", true);
    row("user, opening brace", "user", "a{b", false);
    row("user, blanks at the edges", "user", " x ", false);
    row("user, equals", "user", "UID=other", false);
    row("user, quotes", "user", "'x\" \"y'", false);
    row("password, closing brace", "password", "a}b", false);
    row("password, doubled closing brace", "password", "a}}b", false);
    row("password, closing brace and semicolon", "password", "a};b", true);
    row("password, closing brace at the end, blank", "password", "a} ", true);
    row("password, semicolon and braces", "password", "a;{b", false);
    row("password, equals", "password", "=a==b=", false);
    row("password, blanks", "password", "  a b  ", false);
    row("password, empty", "password", "", false);
    row("database, another database", "database", "x;DATABASE=other", false);
    row("database, closing brace", "database", "d}", false);
    row("database, quotes and blank", "database", "\"my db\"", false);
    // The login fields hold 128 characters; a longer value would reach the server cut.
    row("user, 128 characters", "user", QString(128, 'u'), false);
    row("user, 128 Chinese characters", "user", QString(128, QChar(0x7528)), false);
    row("user, 129 characters", "user", QString(129, 'u'), true);
    row("password, 129 characters", "password", QString(129, 'p'), true);
    row("database, 129 characters", "database", QString(129, 'd'), true);
}

void TestFreeTds::loginReachesTheServerOrIsRefused()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(bool, refused);
    TdsLoginServer server;
    QVERIFY(server.listening());
    const CString text(value.toStdString());
    const TdsLogin expected{field == "user" ? text.str() : "sa",
                            field == "password" ? text.str() : "secret",
                            field == "database" ? text.str() : "articles"};
    const HRESULT opened = ErrorOf([&] {
        openWithServer("127.0.0.1," + std::to_string(server.port()), 5, CString(expected.user),
                       CString(expected.password), CString(expected.database));
    });
    // The stand-in hangs up after the login, so no open succeeds.
    QVERIFY(FAILED(opened));
    if (refused) {
        QCOMPARE(opened, E_INVALIDARG);
        QVERIFY(server.logins().empty());
        return;
    }
    QVERIFY(opened != E_INVALIDARG);
    const std::vector<TdsLogin> logins = server.logins();
    QVERIFY(!logins.empty());
    for (const TdsLogin& login : logins) {
        QCOMPARE(QString::fromStdString(login.user), QString::fromStdString(expected.user));
        QCOMPARE(QString::fromStdString(login.password), QString::fromStdString(expected.password));
        QCOMPARE(QString::fromStdString(login.database), QString::fromStdString(expected.database));
    }
}

QTEST_GUILESS_MAIN(TestFreeTds)
#include "tst_freetds.moc"
