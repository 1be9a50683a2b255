// FreeTDS as "SQL Server": the default port it is given, the login time-out, and the login as
// the TDS test server receives it: the values as typed, and never outside TLS.

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "Ado.h"
#include "DatabaseConfigDlg.h"
#include "DialogControl.h"
#include "EnvironmentValue.h"
#include "ErrorOf.h"
#include "FileContents.h"
#include "Listener.h"
#include "MessageBoxRecorder.h"
#include "ProgramFolder.h"
#include "Quillory.h"
#include "Resource.h"
#include "SettingsFile.h"
#include "SharedObjects.h"
#include "SharedObjectsReset.h"
#include "TdsTestServer.h"
#include "TestRun.h"

namespace {

// The server's name in the settings, and of its section in FreeTDS's configuration.
constexpr const char* kDescribedServer = "tds-test";

// Opens a connection and drops it again: the outcome is either a plain return or the _com_error
// thrown by Open, which callers catch or turn into an HRESULT. The default login serves the tests
// whose peer never gets as far as checking one.
void openWithServer(const std::string& server, long timeout, const CString& user = "sa",
                    const CString& password = "x", const CString& database = "master")
{
    _ConnectionPtr connection;
    connection.CreateInstance(CLSID_Connection);
    // Set before Open, the call whose waiting it has to limit.
    connection->PutConnectionTimeout(timeout);
    connection->PutConnectionString(
        _bstr_t(FormatConnectionString(CString(server), user, password, database)));
    connection->Open("", "", "", 0);
}

// Opens a connection to the server with its own login, by the server's name given.
HRESULT logIn(const TdsTestServer& server, const std::string& name)
{
    // The login is the one the server itself expects, so a failure comes from encryption or the
    // certificate, not from the credentials. The name is passed apart from the server because a
    // section of FreeTDS's configuration can stand for its address.
    return ErrorOf(
        [&] { openWithServer(name, 10, CString(server.user()), CString(server.password())); });
}

// Describes the server to FreeTDS in a configuration file in the folder, its certificate to be
// checked by the authorities' file; returns the configuration file.
QString describe(const QTemporaryDir& folder, const TdsTestServer& server,
                 const QString& authorities)
{
    const QString file = folder.filePath("freetds.conf");
    WriteFileBytes(file, QString("[%1]\n\thost = localhost\n\tport = %2\n\tca file = %3\n"
                                 "\tcheck certificate hostname = yes\n")
                             .arg(kDescribedServer)
                             .arg(server.port())
                             .arg(authorities)
                             .toUtf8());
    return file;
}

TdsTestServer::Options serverWithLogin(const QString& user, const QString& password)
{
    TdsTestServer::Options options;
    options.login = TdsTestServer::Login{user.toStdString(), password.toStdString()};
    return options;
}

HRESULT logInAs(const TdsTestServer& server, const QString& user, const QString& password,
                const QString& database)
{
    return ErrorOf([&] {
        openWithServer(server.server(), 10, CString(user.toStdString()),
                       CString(password.toStdString()), CString(database.toStdString()));
    });
}

// A field that the event lacks gives an empty string, so comparing it with a non-empty text fails
// the check instead of crashing.
QString text(const QJsonObject& event, const char* field)
{
    return event.value(field).toString();
}

} // namespace

class TestSqlServerLogin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void defaultsReachPort1433();
    void explicitPortIsKept();
    void timeoutHoldsAgainstSilentPeer();
    void loginReachesTheServer_data();
    void loginReachesTheServer();
    void loginIsRefused_data();
    void loginIsRefused();
    void loginTravelsOnlyInsideTls_data();
    void loginTravelsOnlyInsideTls();
    void certificateIsNotCheckedForAnUndescribedServer_data();
    void certificateIsNotCheckedForAnUndescribedServer();
    void certificateIsCheckedForADescribedServer();
    void certificateThatFailsTheCheckIsRefused_data();
    void certificateThatFailsTheCheckIsRefused();
    void serverWithoutEncryptionMeetsTheFailureBoxes();

private:
    static void addLoginColumns();
    static void addLoginRow(const char* name, const QString& field, const QString& value);
};

void TestSqlServerLogin::initTestCase()
{
    AfxOleInit();
    // A file left in the program's folder by an earlier run would replace the defaults that
    // defaultsReachPort1433 depends on.
    QFile::remove(QString::fromStdString(SettingsFilePath(ProgramFolder()).str()));
}

// Qt Test calls this after each test function and after each data row, failed ones included, so no
// row starts with the shared objects of the one before.
void TestSqlServerLogin::cleanup()
{
    ResetSharedObjects();
}

void TestSqlServerLogin::defaultsReachPort1433()
{
    // The port cannot be chosen freely here, since the default itself is under test; where another
    // program holds it, the test is skipped, not failed.
    Listener server(1433, Listener::Behaviour::CloseAtOnce);
    if (!server.listening())
        QSKIP("port 1433 is taken on this machine");
    ResetSharedObjects();
    // Has to exist before ConnectDatabase runs, so that the failure box is recorded.
    MessageBoxRecorder boxes;
    // No settings file: the loopback address, no port.
    theApp.ConnectDatabase();
    QVERIFY(server.accepted() >= 1);
    QCOMPARE(boxes.lines,
             QStringList({"数据库连接失败 | 请检查系统配置信息 | no icon | OK | owner: none"}));
}

void TestSqlServerLogin::explicitPortIsKept()
{
    // Port 0 lets the system pick a free port, which server.port() then reports.
    Listener server(0, Listener::Behaviour::CloseAtOnce);
    // Stands at the default port to count a connection that went there in spite of the port given.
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

void TestSqlServerLogin::timeoutHoldsAgainstSilentPeer()
{
    // The peer accepts the connection and then sends nothing, so the time-out has to cover the
    // wait for an answer, not just the making of the connection.
    Listener silent(0, Listener::Behaviour::StaySilent);
    QVERIFY(silent.listening());
    QElapsedTimer clock;
    clock.start();
    try {
        openWithServer("127.0.0.1," + std::to_string(silent.port()), 2);
        QFAIL("a silent peer cannot be logged into");
    } catch (const _com_error& error) {
        // HYT00 is ODBC's state for an expired time-out; any other error would mean that the open
        // failed for a different reason.
        QVERIFY2(error.HasState("HYT00"), error.what());
    }
    QVERIFY(silent.accepted() >= 1);
    // Far below the 200 s that the driver waits without a fixed protocol version.
    QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
}

// A row gives one of user, password and database; the others are the server's login "sa",
// "secret" and its database "master".
void TestSqlServerLogin::addLoginColumns()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("database");
}

void TestSqlServerLogin::addLoginRow(const char* name, const QString& field, const QString& value)
{
    QTest::newRow(name) << (field == "user" ? value : "sa")
                        << (field == "password" ? value : "secret")
                        << (field == "database" ? value : "master");
}

void TestSqlServerLogin::loginReachesTheServer_data()
{
    addLoginColumns();
    addLoginRow("user, plain", "user", "sa");
    addLoginRow("user, another login", "user", "x;UID=other");
    addLoginRow("user, closing brace", "user", "a}b");
    addLoginRow("user, opening brace", "user", "a{b");
    addLoginRow("user, blanks at the edges", "user", " x ");
    addLoginRow("user, equals", "user", "UID=other");
    addLoginRow("user, quotes", "user", "'x\" \"y'");
    addLoginRow("password, closing brace", "password", "a}b");
    addLoginRow("password, doubled closing brace", "password", "a}}b");
    addLoginRow("password, semicolon and braces", "password", "a;{b");
    addLoginRow("password, equals", "password", "=a==b=");
    addLoginRow("password, blanks", "password", "  a b  ");
    addLoginRow("password, empty", "password", "");
    addLoginRow("password, Chinese", "password", "密码;{=");
    addLoginRow("database, another database", "database", "x;DATABASE=other");
    addLoginRow("database, closing brace", "database", "d}");
    addLoginRow("database, quotes and blank", "database", "\"my db\"");
    addLoginRow("database, Chinese", "database", "文章;库");
    // The login fields hold 128 characters.
    addLoginRow("user, 128 characters", "user", QString(128, 'u'));
    addLoginRow("user, 128 Chinese characters", "user", QString(128, QChar(0x7528)));
}

// Each value reaches the server as typed: the server has the login of the row, and the
// database when the row names one.
void TestSqlServerLogin::loginReachesTheServer()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, database);
    const TdsTestServer server(serverWithLogin(user, password));
    if (database != "master")
        server.createDatabase(database.toStdString());
    const std::size_t loginsBefore = server.events("login").size();

    const HRESULT opened = logInAs(server, user, password, database);

    QCOMPARE(opened, S_OK);
    const std::vector<QJsonObject> logins = server.events("login");
    QCOMPARE(logins.size(), loginsBefore + 1);
    const QJsonObject& login = logins.back();
    QCOMPARE(text(login, "user"), user);
    QCOMPARE(text(login, "password"), password);
    QCOMPARE(text(login, "database"), database);
    QCOMPARE(login.value("encrypted").toBool(), true);
}

void TestSqlServerLogin::loginIsRefused_data()
{
    addLoginColumns();
    addLoginRow("user, another login in braces", "user", "x};UID=other;{");
    addLoginRow("user, braces", "user", "{x}");
    addLoginRow("password, closing brace and semicolon", "password", "a};b");
    addLoginRow("password, closing brace at the end, blank", "password", "a} ");
    // A value longer than the login fields' 128 characters would reach the server cut.
    addLoginRow("user, 129 characters", "user", QString(129, 'u'));
    addLoginRow("password, 129 characters", "password", QString(129, 'p'));
    addLoginRow("database, 129 characters", "database", QString(129, 'd'));
}

// A value that FreeTDS would read otherwise is refused before any connection.
void TestSqlServerLogin::loginIsRefused()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, database);
    const TdsTestServer server(serverWithLogin(user, password));
    const std::size_t connectionsBefore = server.events("connect").size();

    const HRESULT opened = logInAs(server, user, password, database);

    QCOMPARE(opened, E_INVALIDARG);
    QCOMPARE(server.events("connect").size(), connectionsBefore);
}

void TestSqlServerLogin::loginTravelsOnlyInsideTls_data()
{
    QTest::addColumn<TdsTestServer::Encryption>("answer");
    QTest::addColumn<bool>("connects");
    QTest::newRow("not supported") << TdsTestServer::Encryption::NotSupported << false;
    // A server that answers "off" still has to end up with full encryption: the test expects
    // "full" for each session, whichever of the three connecting answers was given.
    QTest::newRow("off") << TdsTestServer::Encryption::Off << true;
    QTest::newRow("on") << TdsTestServer::Encryption::On << true;
    QTest::newRow("required") << TdsTestServer::Encryption::Required << true;
}

// Whatever the server answers to the request for encryption, the login goes inside TLS or not
// at all; so does everything after it.
void TestSqlServerLogin::loginTravelsOnlyInsideTls()
{
    QFETCH(TdsTestServer::Encryption, answer);
    QFETCH(bool, connects);
    TdsTestServer::Options options;
    options.encryption = answer;
    const TdsTestServer server(options);

    const HRESULT opened = logIn(server, server.server());

    const std::vector<QJsonObject> sessions = server.events("tls");
    QVERIFY(!sessions.empty());
    if (!connects) {
        QVERIFY(FAILED(opened));
        // E_INVALIDARG would mean that the connection string was refused beforehand, and the
        // server's answer never put to the test.
        QVERIFY(opened != E_INVALIDARG);
        QCOMPARE(text(sessions.back(), "negotiated"), QString("none"));
        QVERIFY(server.events("login").empty());
        return;
    }
    QCOMPARE(opened, S_OK);
    // All sessions are checked, not just the last, and the equal count below leaves no session
    // without its login.
    for (const QJsonObject& session : sessions) {
        QCOMPARE(text(session, "negotiated"), QString("full"));
        QCOMPARE(text(session, "version"), QString("TLSv1.2"));
    }
    const std::vector<QJsonObject> logins = server.events("login");
    QCOMPARE(logins.size(), sessions.size());
    for (const QJsonObject& login : logins)
        QCOMPARE(login.value("encrypted").toBool(), true);
}

void TestSqlServerLogin::certificateIsNotCheckedForAnUndescribedServer_data()
{
    QTest::addColumn<QString>("certificate");
    QTest::newRow("not described, the host's") << "host";
    QTest::newRow("not described, another host's") << "other";
    QTest::newRow("not described, expired") << "expired";
}

// A certificate is checked only for a server that the user described to FreeTDS with the
// authorities to check it by.
void TestSqlServerLogin::certificateIsNotCheckedForAnUndescribedServer()
{
    QFETCH(QString, certificate);
    TdsTestServer::Options options;
    options.certificate = certificate;
    const TdsTestServer server(options);

    const HRESULT opened = logIn(server, server.server());

    QVERIFY(!server.events("connect").empty());
    QCOMPARE(opened, S_OK);
    QVERIFY(!server.events("login").empty());
}

// The server's section in FreeTDS's configuration, its "ca file" the tests' own authority.
void TestSqlServerLogin::certificateIsCheckedForADescribedServer()
{
    TdsTestServer::Options options;
    options.certificate = "host";
    const TdsTestServer server(options);
    QTemporaryDir folder;
    const EnvironmentValue described(
        "FREETDSCONF", QFile::encodeName(describe(folder, server, server.certificateAuthority())));

    const HRESULT opened = logIn(server, kDescribedServer);

    QVERIFY(!server.events("connect").empty());
    QCOMPARE(opened, S_OK);
    QVERIFY(!server.events("login").empty());
}

void TestSqlServerLogin::certificateThatFailsTheCheckIsRefused_data()
{
    QTest::addColumn<QString>("certificate");
    // The "ca file" of the server's section ("ca": the tests' own authority).
    QTest::addColumn<QString>("authorities");
    QTest::newRow("described, another host's") << "other"
                                               << "ca";
    QTest::newRow("described, expired") << "expired"
                                        << "ca";
    // The tests' own authority is none of the system's.
    QTest::newRow("described with the system's authorities") << "host"
                                                             << "system";
}

// Refused, the login is never sent.
void TestSqlServerLogin::certificateThatFailsTheCheckIsRefused()
{
    QFETCH(QString, certificate);
    QFETCH(QString, authorities);
    TdsTestServer::Options options;
    options.certificate = certificate;
    const TdsTestServer server(options);
    QTemporaryDir folder;
    const EnvironmentValue described(
        "FREETDSCONF",
        QFile::encodeName(describe(
            folder, server, authorities == "ca" ? server.certificateAuthority() : authorities)));

    const HRESULT opened = logIn(server, kDescribedServer);

    QVERIFY(!server.events("connect").empty());
    QVERIFY(FAILED(opened));
    QVERIFY(server.events("login").empty());
}

// Refused before the login: start-up shows its failure box, the settings window's test its own,
// and the server receives no login.
void TestSqlServerLogin::serverWithoutEncryptionMeetsTheFailureBoxes()
{
    TdsTestServer::Options options;
    options.encryption = TdsTestServer::Encryption::NotSupported;
    const TdsTestServer server(options);
    const QString settings = QString::fromStdString(SettingsFilePath(ProgramFolder()).str());
    WriteFileBytes(settings,
                   QByteArray::fromStdString("[DatabaseConfig]\nServer=" + server.server() +
                                             "\nDatabase=master\nUser=" + server.user() +
                                             "\nPWD=" + server.password() + "\n"));
    const auto removeSettings = qScopeGuard([&] { QFile::remove(settings); });
    MessageBoxRecorder boxes;

    theApp.ConnectDatabase();
    // Taking the lines has to empty the recorder as well, since the second comparison expects the
    // window's box alone.
    QCOMPARE(boxes.takeLines(),
             QStringList({"数据库连接失败 | 请检查系统配置信息 | no icon | OK | owner: none"}));
    CDatabaseConfigDlg window;
    window.Create();
    ClickDialogControl(window, IDC_BUTTON_TEST_CONNECTION);
    QCOMPARE(boxes.takeLines(),
             QStringList({"tst_sqlserverlogin | 请检查系统配置信息,数据库连接失败! | exclamation | "
                          "OK | owner: CDatabaseConfigDlg"}));
    window.EndDialog(IDCANCEL);
    // One from start-up and one from the window's button: both attempts reached the server and
    // stopped at the talk about encryption.
    QCOMPARE(server.events("prelogin").size(), std::size_t(2));
    QVERIFY(server.events("login").empty());
}

QUILLORY_TEST_MAIN(TestSqlServerLogin)
#include "tst_sqlserverlogin.moc"
