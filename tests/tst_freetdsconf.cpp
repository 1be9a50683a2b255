// A server described in FreeTDS's own configuration, wherever FreeTDS finds the description and
// however its section's header is written, has its certificate checked at start-up as FreeTDS
// reads the description: one that another authority signed is refused, with the connection
// failure box and the cause on the standard error stream, before the password is sent; one
// that the described authority signed connects. The same holds for the settings window's
// 测试连接. The password database's home folder is a scratch folder of the test's own.

#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "Ado.h"
#include "ComObject.h"
#include "DatabaseConfigDlg.h"
#include "DialogControl.h"
#include "FileContents.h"
#include "Listener.h"
#include "LogRecorder.h"
#include "MessageBoxRecorder.h"
#include "ProgramFolder.h"
#include "Quillory.h"
#include "Resource.h"
#include "ScratchPasswordHome.h"
#include "SettingsFile.h"
#include "SharedObjectsReset.h"
#include "TdsTestServer.h"
#include "TestRun.h"

namespace {

constexpr const char* kCertificates = QUILLORY_SOURCE_DIR "/scripts/test-certificates";

// The home folder that the password database gives for the user, which FreeTDS reads
// ~/.freetds.conf from whatever HOME says.
QString databaseHome()
{
    return QFile::decodeName(getpwuid(geteuid())->pw_dir);
}

// Where the configuration goes for the row's "where": "FREETDSCONF" (the file it names),
// "FREETDS" (etc/freetds.conf in the folder it names), "HOME" (the folder HOME names, which
// FreeTDS does not read), each in the scratch folder; "home" (the password database's home).
QString placeConfiguration(const QString& where, const QString& folder)
{
    if (where == "FREETDSCONF") {
        qputenv("FREETDSCONF", QFile::encodeName(folder + "/freetds.conf"));
        return folder + "/freetds.conf";
    }
    if (where == "FREETDS") {
        QDir().mkpath(folder + "/etc");
        qputenv("FREETDS", QFile::encodeName(folder));
        return folder + "/etc/freetds.conf";
    }
    if (where == "HOME") {
        qputenv("HOME", QFile::encodeName(folder));
        return folder + "/.freetds.conf";
    }
    return databaseHome() + "/.freetds.conf";
}

// The rows of both tests: where the section is, its header, the host it gives (none when
// empty), the server in the settings ("%1" standing for the port), whether the section's "ca
// file" is the authority that signed the server's certificate, and whether the connection is
// made.
void addPlacementRows()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("signer");
    QTest::addColumn<bool>("connects");
    const auto row = [](const char* name, const char* where, const char* header, bool signer,
                        bool connects, const char* server = "127.0.0.1,%1",
                        const char* host = "127.0.0.1") {
        QTest::newRow(name) << QString(where) << QString(header) << QString(host) << QString(server)
                            << signer << connects;
    };
    const char* commented = "[127.0.0.1,%1] ; production";
    row("a comment after the header, another authority", "FREETDSCONF", commented, false, false);
    row("a comment after the header, the signer", "FREETDSCONF", commented, true, true);
    row("a comment after a tab, another authority", "FREETDSCONF", "[127.0.0.1,%1]\t# production",
        false, false);
    row("blanks around the header, another authority", "FREETDSCONF", "  [127.0.0.1,%1] \t", false,
        false);
    row("blanks around the header, the signer", "FREETDSCONF", "  [127.0.0.1,%1] \t", true, true);
    row("another letter case, another authority", "FREETDSCONF", "[LocalHost,%1]", false, false,
        "localhost,%1");
    row("another letter case, the signer", "FREETDSCONF", "[LocalHost,%1]", true, true,
        "localhost,%1");
    row("in the installation's folder, another authority", "FREETDS", commented, false, false);
    row("in the installation's folder, the signer", "FREETDS", commented, true, true);
    row("in the password database's home, another authority", "home", commented, false, false);
    row("in the password database's home, the signer", "home", commented, true, true);
    // No section for FreeTDS: the server is reached by its address, unchecked.
    row("blanks inside the brackets, another authority", "FREETDSCONF", "[ 127.0.0.1,%1 ]", false,
        true);
    // FreeTDS reads no section there: the server is reached by its address, unchecked.
    row("only where HOME points, another authority", "HOME", "[127.0.0.1,%1]", false, true);
    // FreeTDS answers for a section without a host as for none, so the server is reached by its
    // address, unchecked, as README says.
    row("a section without a host, another authority", "FREETDSCONF", commented, false, true,
        "127.0.0.1,%1", "");
}

// The settings, naming the server as given, "%1" standing for the port.
void writeSettings(const QString& server, const TdsTestServer& tds)
{
    WriteFileBytes(QString::fromStdString(SettingsFilePath(ProgramFolder()).str()),
                   QString("[DatabaseConfig]\nServer=%1\nDatabase=master\nUser=%2\nPWD=%3\n")
                       .arg(server.arg(tds.port()))
                       .arg(QString::fromStdString(tds.user()))
                       .arg(QString::fromStdString(tds.password()))
                       .toUtf8());
}

// Start-up connects and logs in once, or shows its box and its line, no login reaching the
// server.
void verifyStartup(bool connects, const TdsTestServer& tds)
{
    MessageBoxRecorder boxes;
    const LogRecorder log;

    theApp.ConnectDatabase();

    if (connects) {
        QCOMPARE(boxes.lines, QStringList());
        QCOMPARE(tds.events("login").size(), std::size_t(1));
        return;
    }
    QCOMPARE(boxes.lines,
             QStringList({"数据库连接失败 | 请检查系统配置信息 | no icon | OK | owner: none"}));
    QCOMPARE(log.lines("quillory.startup"),
             QStringList({"quillory.startup: CQuilloryApp::ConnectDatabase failed: _com_error: "
                          "0x80004005; SQLSTATE 08001, native error 0: [FreeTDS][SQL Server]Unable "
                          "to connect to data source; SQLSTATE 01000, native error 20002: "
                          "[FreeTDS][SQL Server]Adaptive Server connection failed"}));
    QVERIFY(tds.events("login").empty());
}

} // namespace

class TestFreeTdsConf : public QObject
{
    Q_OBJECT

public:
    static void initMain();

private slots:
    void initTestCase();
    void cleanup();
    void certificateIsCheckedAsFreeTdsReadsTheSection_data();
    void certificateIsCheckedAsFreeTdsReadsTheSection();
    void settingsWindowTestChecksTheCertificate_data();
    void settingsWindowTestChecksTheCertificate();
    void silentServerIsTriedOnce_data();
    void silentServerIsTriedOnce();
    void certificateMustNameTheHost_data();
    void certificateMustNameTheHost();

private:
    // Describes the server in the file as the row says: under its header, at its host, with the
    // signer of its certificate or another authority as the one to check it by.
    void describe(const QString& file, const TdsTestServer& tds) const;

    QTemporaryDir m_otherAuthority;
    ScratchPasswordHome m_home;
    QByteArray m_homeVariable;
};

void TestFreeTdsConf::initMain()
{
    ScratchPasswordHome::EnterOwnNamespaces();
}

void TestFreeTdsConf::initTestCase()
{
    AfxOleInit();
    QVERIFY(m_otherAuthority.isValid());
    QCOMPARE(QProcess::execute(kCertificates, {m_otherAuthority.path()}), 0);
    m_homeVariable = qgetenv("HOME");
    // Never the real home of whoever runs the test.
    if (m_home.bound())
        QCOMPARE(databaseHome(), m_home.path());
}

void TestFreeTdsConf::describe(const QString& file, const TdsTestServer& tds) const
{
    QFETCH(QString, header);
    QFETCH(QString, host);
    QFETCH(bool, signer);
    const QString authority =
        signer ? tds.certificateAuthority() : m_otherAuthority.filePath("ca.pem");
    const QString hostLine = host.isEmpty() ? QString() : QString("\thost = %1\n").arg(host);
    WriteFileBytes(file, QString("%1\n%2\tport = %3\n\tca file = %4\n")
                             .arg(header.arg(tds.port()), hostLine)
                             .arg(tds.port())
                             .arg(authority)
                             .toUtf8());
}

void TestFreeTdsConf::cleanup()
{
    ResetSharedObjects();
    QFile::remove(QString::fromStdString(SettingsFilePath(ProgramFolder()).str()));
    qunsetenv("FREETDSCONF");
    qunsetenv("FREETDS");
    qputenv("HOME", m_homeVariable);
    QFile::remove(m_home.path() + "/.freetds.conf");
}

void TestFreeTdsConf::certificateIsCheckedAsFreeTdsReadsTheSection_data()
{
    addPlacementRows();
}

void TestFreeTdsConf::certificateIsCheckedAsFreeTdsReadsTheSection()
{
    QFETCH(QString, where);
    QFETCH(QString, server);
    QFETCH(bool, connects);
    const TdsTestServer tds;
    QTemporaryDir folder;
    if (where == "home" && !m_home.bound())
        QSKIP(qPrintable(m_home.why()));
    describe(placeConfiguration(where, folder.path()), tds);
    writeSettings(server, tds);
    verifyStartup(connects, tds);
}

void TestFreeTdsConf::settingsWindowTestChecksTheCertificate_data()
{
    addPlacementRows();
}

// 测试连接 reaches the server through its section as start-up does.
void TestFreeTdsConf::settingsWindowTestChecksTheCertificate()
{
    QFETCH(QString, where);
    QFETCH(QString, server);
    QFETCH(bool, connects);
    const TdsTestServer tds;
    QTemporaryDir folder;
    if (where == "home" && !m_home.bound())
        QSKIP(qPrintable(m_home.why()));
    describe(placeConfiguration(where, folder.path()), tds);
    writeSettings(server, tds);
    CDatabaseConfigDlg window;
    window.Create();
    MessageBoxRecorder boxes;
    const LogRecorder log;

    ClickDialogControl(window, IDC_BUTTON_TEST_CONNECTION);

    window.EndDialog(IDCANCEL);
    if (connects) {
        QCOMPARE(boxes.lines,
                 QStringList({"tst_freetdsconf | 连接成功! | exclamation | OK | owner: "
                              "CDatabaseConfigDlg"}));
        QCOMPARE(log.lines("quillory.settings"), QStringList());
        QCOMPARE(tds.events("login").size(), std::size_t(1));
        return;
    }
    QCOMPARE(boxes.lines, QStringList({"tst_freetdsconf | 请检查系统配置信息,数据库连接失败! | "
                                       "exclamation | OK | owner: CDatabaseConfigDlg"}));
    QCOMPARE(log.lines("quillory.settings"),
             QStringList({"quillory.settings: CDatabaseConfigDlg::OnTestConnection failed: "
                          "_com_error: 0x80004005; SQLSTATE 08001, native error 0: [FreeTDS][SQL "
                          "Server]Unable to connect to data source; SQLSTATE 01000, native error "
                          "20002: [FreeTDS][SQL Server]Adaptive Server connection failed"}));
    QVERIFY(tds.events("login").empty());
}

void TestFreeTdsConf::silentServerIsTriedOnce_data()
{
    QTest::addColumn<QString>("section");
    QTest::newRow("no section") << "";
    QTest::newRow("a section") << "[127.0.0.1,%1]\n\thost = 127.0.0.1\n\tport = %1\n";
}

// A server that accepts and never answers is tried once, whether FreeTDS knows its section or
// not: the second way of naming it is tried only where FreeTDS tried no server, so the user
// waits the login time-out once.
void TestFreeTdsConf::silentServerIsTriedOnce()
{
    QFETCH(QString, section);
    Listener silent(0, Listener::Behaviour::StaySilent);
    QVERIFY(silent.listening());
    QTemporaryDir folder;
    const QString file = placeConfiguration("FREETDSCONF", folder.path());
    WriteFileBytes(file, section.arg(silent.port()).toUtf8());
    _ConnectionPtr connection;
    connection.CreateInstance(CLSID_Connection);
    connection->PutConnectionTimeout(2);
    connection->PutConnectionString(_bstr_t(FormatConnectionString(
        CString(QString("127.0.0.1,%1").arg(silent.port()).toUtf8().constData()), "sa", "x",
        "master")));

    try {
        connection->Open("", "", "", 0);
        QFAIL("a silent server cannot be logged into");
    } catch (const _com_error& error) {
        QVERIFY2(error.HasState("HYT00"), error.what());
    }

    QCOMPARE(silent.accepted(), 1);
}

void TestFreeTdsConf::certificateMustNameTheHost_data()
{
    QTest::addColumn<QString>("hostCheck");
    QTest::addColumn<bool>("connects");
    QTest::newRow("left to FreeTDS") << "" << false;
    QTest::newRow("yes") << "\tcheck certificate hostname = yes\n" << false;
    QTest::newRow("no") << "\tcheck certificate hostname = no\n" << true;
}

// A certificate that the described authority signed for another host is refused unless the
// section says not to check the host.
void TestFreeTdsConf::certificateMustNameTheHost()
{
    QFETCH(QString, hostCheck);
    QFETCH(bool, connects);
    TdsTestServer::Options options;
    options.certificate = "other";
    const TdsTestServer tds(options);
    QTemporaryDir folder;
    WriteFileBytes(placeConfiguration("FREETDSCONF", folder.path()),
                   QString("[127.0.0.1,%1]\n\thost = 127.0.0.1\n\tport = %1\n\tca file = %2\n%3")
                       .arg(tds.port())
                       .arg(tds.certificateAuthority(), hostCheck)
                       .toUtf8());
    writeSettings("127.0.0.1,%1", tds);
    verifyStartup(connects, tds);
}

QUILLORY_TEST_MAIN(TestFreeTdsConf)
#include "tst_freetdsconf.moc"
