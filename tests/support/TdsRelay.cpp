#include "TdsRelay.h"

#include <csignal>

#include <sys/prctl.h>

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace {

constexpr const char* kRelay = QUILLORY_SOURCE_DIR "/scripts/tds-relay";
constexpr int kStartMs = 30000;

} // namespace

TdsRelay::TdsRelay(const TdsTestServer& server, const Options& options)
{
    if (!m_folder.isValid())
        qFatal("no scratch folder for the TDS relay");
    QStringList arguments{"--to", QString::number(server.port()), "--record", m_folder.path()};
    if (options.clientEncryption)
        arguments << "--client-encryption" << EncryptionName(*options.clientEncryption);
    if (options.serverEncryption)
        arguments << "--server-encryption" << EncryptionName(*options.serverEncryption);
    if (options.answerLogin)
        arguments << "--answer-login";
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test program that dies takes its relay with it.
    m_process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process.start(kRelay, arguments);
    const QRegularExpression ready("^listening on 127\\.0\\.0\\.1:(\\d+)$");
    for (;;) {
        if (!m_process.canReadLine() && !m_process.waitForReadyRead(kStartMs))
            qFatal("the TDS relay did not start");
        const auto match = ready.match(QString::fromUtf8(m_process.readLine()).trimmed());
        if (match.hasMatch()) {
            m_port = static_cast<unsigned short>(match.captured(1).toUInt());
            return;
        }
    }
}

TdsRelay::~TdsRelay()
{
    m_process.terminate();
    if (!m_process.waitForFinished(10000))
        m_process.kill();
    m_process.waitForFinished();
}

std::string TdsRelay::server() const
{
    return "127.0.0.1," + std::to_string(m_port);
}

QByteArray TdsRelay::fromClient() const
{
    QFile file(m_folder.path() + "/from-client");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
