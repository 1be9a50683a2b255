#include "TdsTestServer.h"

#include <csignal>
#include <memory>

#include <sys/prctl.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTest>
#include <QtGlobal>

#include "ScratchDatabase.h"
#include "SettingsFile.h"

namespace {

constexpr const char* kServer = QUILLORY_SOURCE_DIR "/scripts/tds-test-server";
constexpr const char* kCertificates = QUILLORY_SOURCE_DIR "/scripts/test-certificates";
constexpr int kStartMs = 30000;

std::string randomPassword()
{
    static const char kLetters[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string password = "Tds-";
    for (int i = 0; i < 16; ++i)
        password += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
    return password;
}

// A server that does not start leaves every test of the engine without its ground.
void runOrFail(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(kStartMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        qFatal("%s failed", qPrintable(program));
}

} // namespace

const char* EncryptionName(TdsTestServer::Encryption encryption)
{
    switch (encryption) {
    case TdsTestServer::Encryption::NotSupported:
        return "not-supported";
    case TdsTestServer::Encryption::Off:
        return "off";
    case TdsTestServer::Encryption::On:
        return "on";
    case TdsTestServer::Encryption::Required:
        return "required";
    }
    return "off";
}

TdsTestServer::TdsTestServer() : TdsTestServer(Options{}) {}

TdsTestServer::TdsTestServer(const Options& options)
    : m_login(options.login.value_or(Login{"sa", randomPassword()})),
      m_administrator(Login{"tds_administrator", randomPassword()})
{
    if (!m_folder.isValid())
        qFatal("no scratch folder for the TDS test server");
    // For a developer who wants to read what the server received and stored.
    if (qEnvironmentVariableIsSet("QUILLORY_KEEP_TDS_FOLDER")) {
        m_folder.setAutoRemove(false);
        qWarning("the TDS test server keeps its log and databases in %s",
                 qPrintable(m_folder.path()));
    }
    const QString folder = m_folder.path();
    runOrFail(kCertificates, {folder + "/certificates"});
    QStringList arguments{"--data",       folder + "/data",
                          "--port",       "0",
                          "--login",      QString::fromStdString(user() + ":" + password()),
                          "--encryption", EncryptionName(options.encryption),
                          "--log",        folder + "/log.jsonl",
                          "--faults",     folder + "/faults"};
    arguments << "--login"
              << QString::fromStdString(m_administrator.user + ":" + m_administrator.password);
    if (options.encryption != Encryption::NotSupported)
        arguments << "--certificate" << folder + "/certificates/" + options.certificate + ".pem"
                  << "--key" << folder + "/certificates/" + options.certificate + ".key";
    if (options.ignoreOdbcTextSize)
        arguments << "--ignore-odbc-textsize";
    if (options.cacheResults)
        arguments << "--cache-results";
    QDir().mkpath(folder + "/data");
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test program that dies takes its server with it.
    m_process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_arguments = arguments;
    start();
}

void TdsTestServer::start()
{
    m_process.start(kServer, m_arguments);
    const QRegularExpression ready("^listening on 127\\.0\\.0\\.1:(\\d+)$");
    for (;;) {
        if (!m_process.canReadLine() && !m_process.waitForReadyRead(kStartMs))
            qFatal("the TDS test server did not start");
        const auto match = ready.match(QString::fromUtf8(m_process.readLine()).trimmed());
        if (match.hasMatch()) {
            m_port = static_cast<unsigned short>(match.captured(1).toUInt());
            break;
        }
    }
    // Started again, it listens where the tests' settings point.
    m_arguments[m_arguments.indexOf("--port") + 1] = QString::number(m_port);
}

void TdsTestServer::stop()
{
    const auto downs = [this] {
        std::size_t count = 0;
        for (const QJsonObject& event : events("fault"))
            count += event.value("fault").toString() == "down" && event.contains("ended");
        return count;
    };
    const std::size_t before = downs();
    setFaults({"down"});
    if (!QTest::qWaitFor([&] { return downs() > before; }, kStartMs))
        qFatal("the TDS test server did not go down");
}

void TdsTestServer::crash()
{
    m_process.kill();
    m_process.waitForFinished();
}

void TdsTestServer::restart()
{
    setFaults({});
    if (m_process.state() == QProcess::NotRunning)
        start();
}

TdsTestServer::~TdsTestServer()
{
    m_process.terminate();
    if (!m_process.waitForFinished(10000))
        m_process.kill();
    m_process.waitForFinished();
}

unsigned short TdsTestServer::port() const
{
    return m_port;
}

std::string TdsTestServer::server() const
{
    return "127.0.0.1," + std::to_string(m_port);
}

std::string TdsTestServer::user() const
{
    return m_login.user;
}

std::string TdsTestServer::password() const
{
    return m_login.password;
}

QString TdsTestServer::storeOf(const std::string& database) const
{
    return m_folder.path() + "/data/" + QString::fromStdString(database) + ".sqlite";
}

QString TdsTestServer::certificateAuthority() const
{
    return m_folder.path() + "/certificates/ca.pem";
}

void TdsTestServer::createDatabase(const std::string& name) const
{
    _ConnectionPtr master =
        OpenConnection(FormatConnectionString(CString(server()), CString(m_administrator.user),
                                              CString(m_administrator.password), "master"));
    OpenRecordset(master, ("CREATE DATABASE [" + name + "]").c_str());
}

void TdsTestServer::setFaults(const QStringList& switches)
{
    QSaveFile file(m_folder.path() + "/faults");
    if (!file.open(QIODevice::WriteOnly) || file.write(switches.join('\n').toUtf8() + "\n") < 0 ||
        !file.commit())
        qFatal("could not write the TDS test server's faults");
}

std::vector<QJsonObject> TdsTestServer::events(const QString& type) const
{
    QFile log(m_folder.path() + "/log.jsonl");
    std::vector<QJsonObject> events;
    if (!log.open(QIODevice::ReadOnly))
        return events;
    for (const QByteArray& line : log.readAll().split('\n')) {
        const QJsonObject event = QJsonDocument::fromJson(line).object();
        if (!event.isEmpty() && (type.isEmpty() || event.value("event").toString() == type))
            events.push_back(event);
    }
    return events;
}

namespace {

std::unique_ptr<TdsTestServer>& engineServer()
{
    static std::unique_ptr<TdsTestServer> server;
    return server;
}

} // namespace

// Stopped with the application, while Qt can still wait for the process.
TdsTestServer& EngineTdsServer(const TdsTestServer::Options& options)
{
    std::unique_ptr<TdsTestServer>& server = engineServer();
    if (!server) {
        server = std::make_unique<TdsTestServer>(options);
        qAddPostRoutine([] { engineServer().reset(); });
    }
    return *server;
}
