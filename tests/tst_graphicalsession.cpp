// The program started as a user starts it, as a process of its own: without a display and
// without a chosen platform it says in one line that it needs a graphical session and ends
// with status 1; on a chosen platform it comes up without a display.

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "TestRun.h"

namespace {

// What the program prints when it has nothing to open its windows on.
constexpr const char* kNoSession = "Quillory: needs a graphical session, but neither DISPLAY nor "
                                   "WAYLAND_DISPLAY is set\n";

// The first box of a program that finds no driver for its connection.
constexpr const char* kFirstWindow = "数据库连接失败\n";

} // namespace

class TestGraphicalSession : public QObject
{
    Q_OBJECT

private slots:
    void start_data();
    void start();
};

void TestGraphicalSession::start_data()
{
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("errors");
    QTest::newRow("no display, no platform")
        << QStringList() << QStringList() << 1 << QByteArray() << QByteArray(kNoSession);
    QTest::newRow("empty display names")
        << QStringList({"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="}) << QStringList() << 1
        << QByteArray() << QByteArray(kNoSession);
    QTest::newRow("offscreen platform chosen")
        << QStringList({"QT_QPA_PLATFORM=offscreen"}) << QStringList() << 0
        << QByteArray(kFirstWindow) << QByteArray();
    QTest::newRow("offscreen platform as an argument")
        << QStringList() << QStringList({"-platform", "offscreen"}) << 0 << QByteArray(kFirstWindow)
        << QByteArray();
}

void TestGraphicalSession::start()
{
    QFETCH(QStringList, variables);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, errors);
    // No driver is registered here, so that the connection fails at once and its box is the
    // first window; the plugin ends the program once it has shown one.
    QTemporaryDir noDrivers;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    environment.insert("ODBCSYSINI", noDrivers.path());
    environment.insert("QT_PLUGIN_PATH", QUILLORY_TEST_PLUGINS);
    environment.insert("QT_QPA_GENERIC_PLUGINS", "quilloryshownwindowexit");
    for (const QString& variable : variables)
        environment.insert(variable.section('=', 0, 0), variable.section('=', 1));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QUILLORY_PROGRAM, arguments);

    QVERIFY(program.waitForFinished(45000));
    const QByteArray errorLines = program.readAllStandardError();
    QCOMPARE(program.readAllStandardOutput(), output);
    if (!errors.isEmpty())
        QCOMPARE(errorLines, errors);
    else
        QVERIFY2(!errorLines.contains("graphical session"), errorLines.constData());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), status);
}

QUILLORY_TEST_MAIN(TestGraphicalSession)
#include "tst_graphicalsession.moc"
