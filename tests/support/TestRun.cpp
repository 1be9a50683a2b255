#include "TestRun.h"

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include <QMetaMethod>
#include <QObject>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

namespace {

// The test functions, in the order QTest runs them: the private slots of the test's own class
// but for the fixtures and the data functions.
QStringList testFunctions(const QObject& test)
{
    const QMetaObject& type = *test.metaObject();
    const QStringList fixtures{"initTestCase", "cleanupTestCase", "init", "cleanup"};
    QStringList functions;
    for (int index = type.methodOffset(); index < type.methodCount(); ++index) {
        const QMetaMethod method = type.method(index);
        const QString name = QString::fromLatin1(method.name());
        if (method.methodType() == QMetaMethod::Slot && method.access() == QMetaMethod::Private &&
            method.parameterCount() == 0 && !fixtures.contains(name) && !name.endsWith("_data"))
            functions << name;
    }
    return functions;
}

// A second log of QTest's, which it writes whole before an exception leaves it, into a pipe
// rather than a file, where a test's file-size limit would stop it. The programs a test starts
// inherit the end that QTest writes to, so the log ends at a mark of its own, not at the end
// of the pipe.
class SecondLog
{
public:
    SecondLog()
    {
        if (pipe2(m_ends, O_CLOEXEC) != 0)
            return;
        m_reader = std::thread([this] {
            char block[4096];
            while (!m_text.ends_with(kEnd)) {
                const ssize_t got = read(m_ends[0], block, sizeof block);
                if (got <= 0)
                    return;
                m_text.append(block, std::size_t(got));
            }
        });
    }
    ~SecondLog()
    {
        text();
        close(m_ends[0]);
        close(m_ends[1]);
    }
    SecondLog(const SecondLog&) = delete;
    SecondLog& operator=(const SecondLog&) = delete;

    bool open() const
    {
        return m_reader.joinable();
    }
    // Where QTest writes it.
    QString path() const
    {
        return QString("/dev/fd/%1").arg(m_ends[1]);
    }
    // The function that the last verdict names, once QTest has stopped writing.
    QString lastFunction()
    {
        static const QRegularExpression verdict("^[A-Z!]+ *: \\w+::(\\w+)\\(");
        QString last;
        for (const QString& line : QString::fromStdString(text()).split('\n')) {
            const QRegularExpressionMatch match = verdict.match(line);
            if (match.hasMatch())
                last = match.captured(1);
        }
        return last;
    }

private:
    static constexpr std::string_view kEnd = "\n(end of the second log)\n";

    const std::string& text()
    {
        if (m_reader.joinable()) {
            // QTest's lines are all in the pipe before the mark, which the reader waits for.
            if (write(m_ends[1], kEnd.data(), kEnd.size()) != ssize_t(kEnd.size()))
                qFatal("the second log of the test run cannot be ended");
            m_reader.join();
        }
        return m_text;
    }

    int m_ends[2] = {-1, -1};
    std::thread m_reader;
    std::string m_text;
};

void reportEscaped()
{
    try {
        throw;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "The exception that left the test function: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "The exception that left the test function is no std::exception\n");
    }
}

} // namespace

int RunTests(QObject& test, int argc, char** argv)
{
    if (argc > 1)
        return QTest::qExec(&test, argc, argv);
    const QStringList functions = testFunctions(test);
    int failed = 0;
    qsizetype next = 0;
    for (;;) {
        SecondLog log;
        if (!log.open())
            return QTest::qExec(&test, argc, argv);
        const QStringList arguments =
            QStringList{QString::fromLocal8Bit(argv[0]), "-o", "-,txt", "-o", log.path() + ",txt"} +
            functions.mid(next);
        try {
            return failed + QTest::qExec(&test, arguments);
        } catch (...) {
            reportEscaped();
            ++failed;
        }
        // None after it, or a fixture of the whole run: nothing more can run.
        const qsizetype thrown = functions.indexOf(log.lastFunction());
        if (thrown < 0 || thrown + 1 >= functions.size())
            return failed;
        next = thrown + 1;
    }
}
