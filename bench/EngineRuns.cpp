#include "EngineRuns.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

const char* const kEngines[] = {"sqlite", "postgresql"};

} // namespace

int RunEachEngine(const QString& rows)
{
    for (const char* engine : kEngines) {
        QTemporaryDir config;
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QUILLORY_TEST_ENGINE", engine);
        environment.insert("ODBCSYSINI", QString(QUILLORY_ODBC_INI_DIR) + "/" + engine);
        environment.insert("XDG_CONFIG_HOME", config.path());
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {"--engine", engine, rows});
        child.waitForFinished(-1);
        if (child.exitCode() != 0)
            return child.exitCode();
    }
    return 0;
}
