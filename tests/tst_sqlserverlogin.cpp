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

// A field that the event lacks gives an empty string, so comparing it with a non-empty text fails
// the check instead of crashing.
QString text(const QJsonObject& event, const char* field)
{
    return event.value(field).toString();
}

} // namespace

// Two kinds of peer are used: a bare Listener, where only the arrival of a connection or the
// waiting matters, and TdsTestServer, whose event log shows how far a login got.
class TestSqlServerLogin : public QObject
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
    void loginTravelsOnlyInsideTls_data();
    void loginTravelsOnlyInsideTls();
    void certificateIsCheckedForADescribedServer_data();
    void certificateIsCheckedForADescribedServer();
    void serverWithoutEncryptionMeetsTheFailureBoxes();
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

void TestSqlServerLogin::loginReachesTheServerOrIsRefused_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("refused");
    // The values follow the order of the columns above: field, value, refused.
    const auto row = [](const char* name, const char* field, const QString& value, bool refused) {
        QTest::newRow(name) << QString(field) << value << refused;
    };
    row("user, plain", "user", "sa", false);
    // Set between braces, this value would read {x};UID=other;{} and so end the name at x and add
    // a second UID. The next row has the semicolon without the closing brace and must arrive
    // whole, as one name.
    row("user, another login in braces", "user", "x};UID=other;{", true);
    row("user, another login", "user", "x;UID=other", false);
    row("user, closing brace", "user", "a}b", false);
    row("user, braces", "user", "{x}", true);
    row("user, opening brace", "user", "a{b", false);
    row("user, blanks at the edges", "user", " x ", false);
    row("user, equals", "user", "UID=other", false);
    row("user, quotes", "user", "'x\" \"y'", false);
    // These rows mark where a closing brace is refused: before a semicolon, as in "a};b", or
    // before a blank at the end, as in "a} ". In "a}b" and "a}}b" it must arrive as typed.
    row("password, closing brace", "password", "a}b", false);
    row("password, doubled closing brace", "password", "a}}b", false);
    row("password, closing brace and semicolon", "password", "a};b", true);
    row("password, closing brace at the end, blank", "password", "a} ", true);
    row("password, semicolon and braces", "password", "a;{b", false);
    row("password, equals", "password", "=a==b=", false);
    row("password, blanks", "password", "  a b  ", false);
    row("password, empty", "password", "", false);
    row("password, Chinese", "password", "密码;{=", false);
    row("database, another database", "database", "x;DATABASE=other", false);
    row("database, closing brace", "database", "d}", false);
    row("database, quotes and blank", "database", "\"my db\"", false);
    row("database, Chinese", "database", "文章;库", false);
    // The login fields hold 128 characters; a longer value would reach the server cut.
    row("user, 128 characters", "user", QString(128, 'u'), false);
    // The limit counts characters, not bytes: 128 of these take 384 bytes in UTF-8 and still have
    // to pass.
    row("user, 128 Chinese characters", "user", QString(128, QChar(0x7528)), false);
    row("user, 129 characters", "user", QString(129, 'u'), true);
    row("password, 129 characters", "password", QString(129, 'p'), true);
    row("database, 129 characters", "database", QString(129, 'd'), true);
}

// Each value reaches the server as typed, or the open is refused before any connection: the
// server has the login of the row, and the database when the row names one.
void TestSqlServerLogin::loginReachesTheServerOrIsRefused()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(bool, refused);
    const std::string typed = value.toStdString();
    // Only the field of the row takes the typed value; the other two keep plain ones, so a failure
    // points at that field.
    const std::string user = field == "user" ? typed : "sa";
    const std::string password = field == "password" ? typed : "secret";
    const std::string database = field == "database" ? typed : "master";
    TdsTestServer::Options options;
    options.login = TdsTestServer::Login{user, password};
    const TdsTestServer server(options);
    // An open that succeeds needs the database to exist; a refused name never gets to the server,
    // so nothing is made for it.
    if (field == "database" && !refused)
        server.createDatabase(database);
    // Counted after the database is made, so that whatever its making adds to the log stays out of
    // the comparisons below.
    const std::size_t connectionsBefore = server.events("connect").size();
    const std::size_t loginsBefore = server.events("login").size();

    const HRESULT opened = ErrorOf([&] {
        openWithServer(server.server(), 10, CString(user), CString(password), CString(database));
    });

    if (refused) {
        QCOMPARE(opened, E_INVALIDARG);
        QCOMPARE(server.events("connect").size(), connectionsBefore);
        return;
    }
    QCOMPARE(opened, S_OK);
    const std::vector<QJsonObject> logins = server.events("login");
    // Exactly one more login, which makes the last entry the one that this open sent.
    QCOMPARE(logins.size(), loginsBefore + 1);
    const QJsonObject& login = logins.back();
    QCOMPARE(text(login, "user"), QString::fromStdString(user));
    QCOMPARE(text(login, "password"), QString::fromStdString(password));
    QCOMPARE(text(login, "database"), QString::fromStdString(database));
    QCOMPARE(login.value("encrypted").toBool(), true);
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

void TestSqlServerLogin::certificateIsCheckedForADescribedServer_data()
{
    QTest::addColumn<QString>("certificate");
    // The "ca file" of the server's section in FreeTDS's configuration ("ca": the tests' own
    // authority); empty: no section.
    QTest::addColumn<QString>("authorities");
    QTest::addColumn<bool>("connects");
    const QString none;
    const QString ours = "ca";
    const QString systems = "system";
    // Without a section even an expired certificate or another host's is accepted; the same two
    // are refused once the server is described.
    QTest::newRow("not described, the host's") << "host" << none << true;
    QTest::newRow("not described, another host's") << "other" << none << true;
    QTest::newRow("not described, expired") << "expired" << none << true;
    QTest::newRow("described, the host's") << "host" << ours << true;
    QTest::newRow("described, another host's") << "other" << ours << false;
    QTest::newRow("described, expired") << "expired" << ours << false;
    // The tests' own authority is none of the system's.
    QTest::newRow("described with the system's authorities") << "host" << systems << false;
}

// A certificate is checked only for a server that the user described to FreeTDS with the
// authorities to check it by; refused, the login is never sent.
void TestSqlServerLogin::certificateIsCheckedForADescribedServer()
{
    QFETCH(QString, certificate);
    QFETCH(QString, authorities);
    QFETCH(bool, connects);
    TdsTestServer::Options options;
    options.certificate = certificate;
    const TdsTestServer server(options);
    QTemporaryDir folder;
    std::string name = server.server();
    if (!authorities.isEmpty()) {
        // "ca" is replaced by the path of the test authority's file, while "system" is written as
        // it stands, FreeTDS's word for the system's own authorities.
        const QString file = authorities == "ca" ? server.certificateAuthority() : authorities;
        WriteFileBytes(folder.filePath("freetds.conf"),
                       QString("[%1]\n\thost = localhost\n\tport = %2\n\tca file = %3\n"
                               "\tcheck certificate hostname = yes\n")
                           .arg(kDescribedServer)
                           .arg(server.port())
                           .arg(file)
                           .toUtf8());
        // FreeTDS takes the path of its configuration from this variable, so it must be set before
        // the open. The section's name then replaces the address, and host and port come from the
        // file.
        qputenv("FREETDSCONF", QFile::encodeName(folder.filePath("freetds.conf")));
        name = kDescribedServer;
    }
    // Runs on the early returns of failed checks too, and before the folder is deleted, being
    // declared after it. Otherwise the next row would be pointed at a file that is gone.
    const auto forgetDescription = qScopeGuard([] { qunsetenv("FREETDSCONF"); });

    const HRESULT opened = logIn(server, name);

    // Shows that the server was reached, so a failure below is not due to a wrong name or port.
    QVERIFY(!server.events("connect").empty());
    if (!connects) {
        QVERIFY(FAILED(opened));
        QVERIFY(server.events("login").empty());
        return;
    }
    QCOMPARE(opened, S_OK);
    QVERIFY(!server.events("login").empty());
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

// The last test creates a window, so this program needs the full application object, not the
// guiless one.
QTEST_MAIN(TestSqlServerLogin)
#include "tst_sqlserverlogin.moc"
