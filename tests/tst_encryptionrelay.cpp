// FreeTDS as "SQL Server" through a relay on the path to the server that rewrites the pre-login's
// encryption values: what crosses the relay in clear for a server in each encryption mode. The
// login, user name and password, never does, whatever the relay rewrites; the statements after
// it do where FreeTDS takes the answer as "the login alone inside TLS".

#include <utility>

#include <QFile>
#include <QScopeGuard>
#include <QTest>

#include "Ado.h"
#include "ComObject.h"
#include "ErrorOf.h"
#include "FileContents.h"
#include "LogRecorder.h"
#include "MessageBoxRecorder.h"
#include "ProgramFolder.h"
#include "Quillory.h"
#include "SettingsFile.h"
#include "SharedObjectsReset.h"
#include "SharedRecordset.h"
#include "Statements.h"
#include "TdsRelay.h"
#include "TdsTestServer.h"
#include "TestRun.h"

namespace {

using Encryption = TdsTestServer::Encryption;
using Rewrite = std::optional<Encryption>;

constexpr const char* kUser = "relay_user";
constexpr const char* kPassword = "Relay-Pw-7";
// The name of the category that the test adds, in the statement's values.
constexpr const char* kMarker = "Relay-marker-category";

QByteArray utf16(const char* text)
{
    const QString wide = QString::fromUtf8(text);
    return QByteArray(reinterpret_cast<const char*>(wide.utf16()), wide.size() * 2);
}

// The password as the login packet carries it: each byte's halves swapped, then XOR 0xA5.
const QByteArray kObfuscatedPassword =
    QByteArray::fromHex("80a5f3a563a5b3a532a577a5a0a5d2a577a5d6a5");

} // namespace

Q_DECLARE_METATYPE(Rewrite)

class TestEncryptionRelay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void whatCrossesTheRelayInClear_data();
    void whatCrossesTheRelayInClear();
    void loginNeverCrossesInClear_data();
    void loginNeverCrossesInClear();
};

void TestEncryptionRelay::initTestCase()
{
    AfxOleInit();
}

void TestEncryptionRelay::cleanup()
{
    ResetSharedObjects();
    QFile::remove(QString::fromStdString(SettingsFilePath(ProgramFolder()).str()));
}

void TestEncryptionRelay::whatCrossesTheRelayInClear_data()
{
    QTest::addColumn<Encryption>("mode");
    // What the server receives for the client's request, and the client for the server's answer.
    QTest::addColumn<Rewrite>("request");
    QTest::addColumn<Rewrite>("answer");
    // The relay answers the login and every request itself.
    QTest::addColumn<bool>("posesAsServer");
    QTest::addColumn<bool>("connects");
    QTest::addColumn<bool>("statementsInClear");
    const Rewrite kept;
    QTest::newRow("server off, nothing rewritten")
        << Encryption::Off << kept << kept << false << true << false;
    // The server leaves encryption to the client, which now asks for none: the login alone
    // goes inside TLS.
    QTest::newRow("server off, request rewritten to off")
        << Encryption::Off << Rewrite(Encryption::Off) << kept << false << true << true;
    QTest::newRow("server off, request rewritten to required")
        << Encryption::Off << Rewrite(Encryption::Required) << kept << false << true << false;
    QTest::newRow("server off, request rewritten to not supported")
        << Encryption::Off << Rewrite(Encryption::NotSupported) << kept << false << false << false;
    QTest::newRow("server on, request rewritten to off")
        << Encryption::On << Rewrite(Encryption::Off) << kept << false << true << false;
    QTest::newRow("server required, request rewritten to off")
        << Encryption::Required << Rewrite(Encryption::Off) << kept << false << true << false;
    QTest::newRow("server without encryption, request rewritten to off")
        << Encryption::NotSupported << Rewrite(Encryption::Off) << kept << false << false << false;
    QTest::newRow("server without encryption, answer rewritten to on")
        << Encryption::NotSupported << kept << Rewrite(Encryption::On) << false << false << false;
    // The login goes to the server inside TLS; the relay then acknowledges it in clear, as a
    // login-only session would, and FreeTDS sends it every statement, whatever the server's
    // own setting.
    QTest::newRow("server off, answer rewritten to off, the relay answers")
        << Encryption::Off << kept << Rewrite(Encryption::Off) << true << true << true;
    QTest::newRow("server required, answer rewritten to off, the relay answers")
        << Encryption::Required << kept << Rewrite(Encryption::Off) << true << true << true;
}

void TestEncryptionRelay::whatCrossesTheRelayInClear()
{
    QFETCH(Encryption, mode);
    QFETCH(Rewrite, request);
    QFETCH(Rewrite, answer);
    QFETCH(bool, posesAsServer);
    QFETCH(bool, connects);
    QFETCH(bool, statementsInClear);
    TdsTestServer::Options options;
    options.encryption = mode;
    options.login = TdsTestServer::Login{kUser, kPassword};
    const TdsTestServer server(options);
    const TdsRelay relay(server, {request, answer, posesAsServer});
    WriteFileBytes(QString::fromStdString(SettingsFilePath(ProgramFolder()).str()),
                   QByteArray("[DatabaseConfig]\nServer=") + relay.server().c_str() +
                       "\nDatabase=master\nUser=" + kUser + "\nPWD=" + kPassword + "\n");
    MessageBoxRecorder boxes;
    const LogRecorder log;

    theApp.ConnectDatabase();
    if (connects) {
        QCOMPARE(boxes.lines, QStringList());
        // Whether the server has such a table does not matter: the statement has crossed.
        ErrorOf([] { RunStatement(CategoryInsert(kMarker)); });
    } else {
        QCOMPARE(boxes.lines,
                 QStringList({"数据库连接失败 | 请检查系统配置信息 | no icon | OK | owner: none"}));
        const QStringList lines = log.lines("quillory.startup");
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.front().startsWith("quillory.startup: CQuilloryApp::ConnectDatabase failed: "
                                          "_com_error: 0x80004005; SQLSTATE 08001"),
                 qPrintable(lines.front()));
    }

    const QByteArray crossed = relay.fromClient();
    QVERIFY(!crossed.isEmpty());
    QVERIFY(!crossed.contains(utf16(kUser)));
    QVERIFY(!crossed.contains(utf16(kPassword)));
    QVERIFY(!crossed.contains(kObfuscatedPassword));
    QCOMPARE(crossed.contains(utf16(kMarker)), statementsInClear);
}

void TestEncryptionRelay::loginNeverCrossesInClear_data()
{
    QTest::addColumn<Encryption>("mode");
    QTest::addColumn<Rewrite>("request");
    QTest::addColumn<Rewrite>("answer");
    QTest::addColumn<bool>("posesAsServer");
    const std::pair<Encryption, const char*> values[] = {
        {Encryption::Off, "off"},
        {Encryption::On, "on"},
        {Encryption::NotSupported, "not supported"},
        {Encryption::Required, "required"}};
    const Rewrite kept;
    for (const auto& [mode, modeName] : values) {
        for (const auto& [value, valueName] : values) {
            const QByteArray server = QByteArray("server ") + modeName;
            QTest::newRow(server + ", request rewritten to " + valueName)
                << mode << Rewrite(value) << kept << false;
            QTest::newRow(server + ", answer rewritten to " + valueName)
                << mode << kept << Rewrite(value) << false;
            QTest::newRow(server + ", answer rewritten to " + valueName + ", the relay answers")
                << mode << kept << Rewrite(value) << true;
            QTest::newRow(server + ", both rewritten to " + valueName + ", the relay answers")
                << mode << Rewrite(value) << Rewrite(value) << true;
        }
    }
}

// Whatever the relay rewrites, for a server in each mode, neither the user name nor the
// password crosses it in clear, whether the connection is made or not. The connection is opened
// as the program opens it, with a short login time-out, since where the relay's rewrite leaves
// client and server each waiting for the other the login waits its whole time-out.
void TestEncryptionRelay::loginNeverCrossesInClear()
{
    QFETCH(Encryption, mode);
    QFETCH(Rewrite, request);
    QFETCH(Rewrite, answer);
    QFETCH(bool, posesAsServer);
    TdsTestServer::Options options;
    options.encryption = mode;
    options.login = TdsTestServer::Login{kUser, kPassword};
    const TdsTestServer server(options);
    const TdsRelay relay(server, {request, answer, posesAsServer});
    _ConnectionPtr connection;
    connection.CreateInstance(CLSID_Connection);
    connection->PutConnectionTimeout(2);
    connection->PutConnectionString(_bstr_t(
        FormatConnectionString(CString(relay.server().c_str()), kUser, kPassword, "master")));

    ErrorOf([&] { connection->Open("", "", "", 0); });

    const QByteArray crossed = relay.fromClient();
    QVERIFY(!crossed.isEmpty());
    QVERIFY(!crossed.contains(utf16(kUser)));
    QVERIFY(!crossed.contains(utf16(kPassword)));
    QVERIFY(!crossed.contains(kObfuscatedPassword));
}

QUILLORY_TEST_MAIN(TestEncryptionRelay)
#include "tst_encryptionrelay.moc"
