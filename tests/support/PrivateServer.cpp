#include "PrivateServer.h"

#include <QDir>
#include <QProcess>
#include <QtGlobal>

namespace {

constexpr const char* kScript = QUILLORY_SOURCE_DIR "/scripts/private-postgres";
constexpr const char* kVariables[] = {"QUILLORY_TEST_PGHOST", "QUILLORY_TEST_PGUSER",
                                      "QUILLORY_TEST_PGPASSWORD"};

} // namespace

PrivateServer::PrivateServer()
    : m_folder(QDir::currentPath() + "/server-XXXXXX"), m_savedHost(qgetenv(kVariables[0])),
      m_savedUser(qgetenv(kVariables[1])), m_savedPassword(qgetenv(kVariables[2]))
{
    QByteArray output;
    run("start", &output);
    for (const QByteArray& line : output.split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            qputenv(line.left(equals).constData(), line.mid(equals + 1));
    }
}

PrivateServer::~PrivateServer()
{
    run("remove");
    qputenv(kVariables[0], m_savedHost);
    qputenv(kVariables[1], m_savedUser);
    qputenv(kVariables[2], m_savedPassword);
}

void PrivateServer::stop()
{
    run("stop");
}

void PrivateServer::crash()
{
    run("crash");
}

void PrivateServer::restart()
{
    run("restart");
}

// A server that does not start or stop leaves the test without its ground: it ends the run.
void PrivateServer::run(const char* action, QByteArray* output)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    script.start(kScript, {action, m_folder.path()});
    if (!script.waitForFinished(60000) || script.exitStatus() != QProcess::NormalExit ||
        script.exitCode() != 0)
        qFatal("private-postgres %s %s failed", action, qPrintable(m_folder.path()));
    if (output)
        *output = script.readAllStandardOutput();
}
