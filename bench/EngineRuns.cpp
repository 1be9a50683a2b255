#include "EngineRuns.h"

#include <algorithm>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

struct EngineDrivers
{
    const char* engine;
    // The folder of its odbcinst.ini: SQL Server is reached through FreeTDS.
    const char* drivers;
};

const EngineDrivers kEngines[] = {
    {"sqlite", "sqlite"}, {"postgresql", "postgresql"}, {"sqlserver", "freetds"}};

int runEngine(const EngineDrivers& engine, const QString& rows)
{
    QTemporaryDir config;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QUILLORY_TEST_ENGINE", engine.engine);
    environment.insert("ODBCSYSINI", QString(QUILLORY_ODBC_INI_DIR) + "/" + engine.drivers);
    environment.insert("XDG_CONFIG_HOME", config.path());
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {"--engine", engine.engine, rows});
    child.waitForFinished(-1);
    return child.exitCode();
}

} // namespace

int RunEachEngine(const QString& rows, int largestOnSqlServer)
{
    for (const EngineDrivers& engine : kEngines) {
        const bool sqlServer = QString(engine.engine) == "sqlserver";
        if (sqlServer && largestOnSqlServer == 0)
            continue;
        const QString engineRows =
            sqlServer ? QString::number(std::min(rows.toInt(), largestOnSqlServer)) : rows;
        if (const int exitCode = runEngine(engine, engineRows); exitCode != 0)
            return exitCode;
    }
    return 0;
}
