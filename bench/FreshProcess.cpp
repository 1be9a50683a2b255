#include "FreshProcess.h"

#include <cstdio>
#include <stdexcept>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

namespace {

constexpr int kChildTimeoutMs = 120000;

void start(QProcess& child, const QString& program, const QStringList& arguments,
           const QStringList& environment)
{
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    for (const QString& each : environment)
        variables.insert(each.section('=', 0, 0), each.section('=', 1));
    child.setProcessEnvironment(variables);
    child.start(program, arguments);
}

void finish(QProcess& child, const QString& program)
{
    if (!child.waitForFinished(kChildTimeoutMs) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0)
        throw std::runtime_error(program.toStdString() +
                                 " failed: " + child.readAllStandardError().toStdString());
}

long statusKilobytes(const QByteArray& status, const QByteArray& key)
{
    for (const QByteArray& line : status.split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').front().toLong();
    }
    return 0;
}

} // namespace

QByteArray RunToEnd(const QString& program, const QStringList& arguments,
                    const QStringList& environment)
{
    QProcess child;
    start(child, program, arguments, environment);
    finish(child, program);
    return child.readAllStandardOutput();
}

TimedRun RunTimed(const QString& program, const QStringList& arguments,
                  const QStringList& environment, const QString& folder)
{
    QProcess child;
    child.setWorkingDirectory(folder);
    QElapsedTimer clock;
    clock.start();
    start(child, program, arguments, environment);
    finish(child, program);
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    return {ms, child.readAllStandardOutput()};
}

double FirstLoadMs(const CString& emptyConnection, const CString& connection)
{
    return RunToEnd(QCoreApplication::applicationFilePath(), {"--first-load"},
                    {"QUILLORY_BENCH_EMPTY=" + QString::fromStdString(emptyConnection.str()),
                     "QUILLORY_BENCH_CONNECTION=" + QString::fromStdString(connection.str())})
        .trimmed()
        .toDouble();
}

ResidentMemory MemoryAfterOpening(const CString& connection)
{
    const QList<QByteArray> lines =
        RunToEnd(QCoreApplication::applicationFilePath(), {"--memory"},
                 {"QUILLORY_BENCH_CONNECTION=" + QString::fromStdString(connection.str())})
            .trimmed()
            .split(' ');
    return {lines.value(0).toLong(), lines.value(1).toLong()};
}

void PrintResidentMemory()
{
    QFile file("/proc/self/status");
    file.open(QIODevice::ReadOnly);
    const QByteArray status = file.readAll();
    std::printf("%ld %ld\n", statusKilobytes(status, "VmHWM:"), statusKilobytes(status, "VmRSS:"));
}
