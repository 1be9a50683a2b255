// Measures the article list and one article command at 1,000, 10,000 and 100,000 articles, on
// SQLite and on PostgreSQL through their ODBC drivers, beside a bare ODBC loop over the same
// query and a Qt model/view, and prints one table. Run by scripts/bench.
//
//   bench_articles                 runs every engine, each in a process of its own
//   bench_articles --engine NAME   one engine's rows of the table
//   bench_articles --memory        (internal) peak memory of the program after its list loads

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTemporaryDir>

#include "BareOdbcLoop.h"
#include "Quillory.h"
#include "QuilloryDlg.h"
#include "SampleArticles.h"
#include "ScratchDatabase.h"
#include "SharedObjects.h"
#include "SharedRecordset.h"
#include "Statements.h"

namespace {

constexpr int kRuns = 7;
constexpr int kWarmUps = 2;
const int kSizes[] = {1000, 10000, 100000};
const char* const kEngines[] = {"sqlite", "postgresql"};

// The median timing of each task in milliseconds, over kRuns rounds after kWarmUps; each
// round runs every task in turn, so that the machine's ups and downs fall on all of them.
std::vector<double> interleavedMediansMs(const std::vector<std::function<void()>>& tasks)
{
    for (int i = 0; i < kWarmUps; ++i) {
        for (const auto& task : tasks)
            task();
    }
    std::vector<std::vector<double>> times(tasks.size());
    for (int i = 0; i < kRuns; ++i) {
        for (std::size_t k = 0; k < tasks.size(); ++k) {
            QElapsedTimer clock;
            clock.start();
            tasks[k]();
            times[k].push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        }
    }
    std::vector<double> medians;
    for (std::vector<double>& each : times) {
        std::sort(each.begin(), each.end());
        medians.push_back(each[each.size() / 2]);
    }
    return medians;
}

std::string articleQuery()
{
    return CString(ArticleListQuery().text).str();
}

void connectSharedObjects(const CString& connectionString)
{
    g_pConnection = OpenConnection(connectionString);
    g_pRecordset.CreateInstance(CLSID_Recordset);
}

// The article list read by the component alone, every value turned into the text the window
// would be given; returns the bytes of those texts.
std::size_t componentAlone()
{
    RunStatement(ArticleListQuery());
    std::size_t bytes = 0;
    for (; !SharedRecordsetAtEnd(); MoveToNextRow()) {
        for (long column = 0; column < 5; ++column)
            bytes += static_cast<std::size_t>(FieldText(column).GetLength());
    }
    return bytes;
}

// What a Qt developer would write instead: QSqlQueryModel through the QODBC driver, shown
// in a QTableView, every row fetched and every value read.
class QtModelView
{
public:
    explicit QtModelView(const CString& connectionString)
        : m_database(QSqlDatabase::addDatabase("QODBC", "bench"))
    {
        m_database.setDatabaseName(QString::fromStdString(connectionString.str()));
        if (!m_database.open())
            throw std::runtime_error("QODBC could not connect");
        m_view.setModel(&m_model);
        m_view.show();
    }
    ~QtModelView()
    {
        m_model.clear();
        m_database.close();
        m_database = QSqlDatabase();
        QSqlDatabase::removeDatabase("bench");
    }

    void run()
    {
        m_model.setQuery(QString::fromStdString(articleQuery()), m_database);
        while (m_model.canFetchMore())
            m_model.fetchMore();
        qsizetype characters = 0;
        for (int row = 0; row < m_model.rowCount(); ++row) {
            for (int column = 0; column < m_model.columnCount(); ++column)
                characters += m_model.data(m_model.index(row, column)).toString().size();
        }
        QCoreApplication::processEvents();
        if (characters == 0)
            std::fputs("no rows read\n", stderr);
    }

private:
    QSqlDatabase m_database;
    QSqlQueryModel m_model;
    QTableView m_view;
};

long peakKilobytes(const CString& connectionString)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QUILLORY_BENCH_CONNECTION", QString::fromStdString(connectionString.str()));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {"--memory"});
    child.waitForFinished(-1);
    return child.readAllStandardOutput().trimmed().toLong();
}

int runMemory()
{
    connectSharedObjects(CString(qgetenv("QUILLORY_BENCH_CONNECTION").toStdString()));
    CQuilloryDlg window;
    window.Create();
    QCoreApplication::processEvents();
    QFile status("/proc/self/status");
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            std::printf("%s\n", line.mid(6).trimmed().split(' ').front().constData());
    }
    return 0;
}

int runEngine(const char* engine)
{
    const long emptyPeak = [] {
        ScratchDatabase empty;
        return peakKilobytes(empty.connectionString());
    }();
    for (const int size : kSizes) {
        ScratchDatabase db;
        FillSampleArticles(db, size);
        connectSharedObjects(db.connectionString());
        CQuilloryDlg window;
        window.Create();
        QCoreApplication::processEvents();

        BareOdbcLoop loop(db.connectionString().str());
        QtModelView modelView(db.connectionString());
        const int category = std::atoi(db.query("SELECT MIN(ID) FROM Category")[0][0]);
        std::size_t textBytes = 0;
        std::size_t wideCharacters = 0;
        int next = size;
        const std::vector<double> ms = interleavedMediansMs({
            [&] {
                window.LoadArticles();
                QCoreApplication::processEvents();
            },
            [&] { textBytes = componentAlone(); },
            [&] { wideCharacters = loop.run(articleQuery()); },
            [&] { modelView.run(); },
            [&] {
                ++next;
                RunStatement(ArticleInsert(SampleTitle(next), SampleBody(next), SampleAuthor(next),
                                           category));
                window.LoadArticles();
                QCoreApplication::processEvents();
            },
        });
        const double load = ms[0], component = ms[1], bare = ms[2], qt = ms[3], command = ms[4];
        const double text = static_cast<double>(textBytes) / 1e6;
        const double wideText = static_cast<double>(wideCharacters) * 2 / 1e6;
        const double peak =
            static_cast<double>(peakKilobytes(db.connectionString()) - emptyPeak) / 1e3;

        std::printf(
            "| %-10s | %7d | %8.1f | %8.1f | %8.1f | %8.1f | %8.1f | %4.2f | %4.2f | %4.2f | "
            "%4.2f | %6.1f | %6.1f | %6.1f | %4.2f | %4.2f |\n",
            engine, size, load, component, bare, qt, command, load / bare, component / bare,
            load / qt, command / bare, peak, text, wideText, peak / text, peak / wideText);
        std::fflush(stdout);
        g_pRecordset.Release();
        g_pConnection.Release();
    }
    return 0;
}

int runAll()
{
    std::printf(
        "Article list at scale, medians of %d rounds after %d to warm up, each round running\n"
        "every measurement in turn; times in ms, memory in MB.\n"
        "1 LoadArticles into the list, 2 the component alone, 3 a bare ODBC loop,\n"
        "4 Qt's QSqlQueryModel with a QTableView, every value read, 5 one insert and reload.\n"
        "peak: resident memory after LoadArticles above the program's with no rows;\n"
        "UTF-8, UTF-16: the bytes of the rows' texts in each encoding.\n\n",
        kRuns, kWarmUps);
    std::printf(
        "| engine     |    rows |        1 |        2 |        3 |        4 |        5 |  1/3 |  "
        "2/3 |  1/4 |  5/3 |   peak | UTF-8 | UTF-16 | peak/UTF-8 | peak/UTF-16 |\n");
    std::printf(
        "|------------|--------:|---------:|---------:|---------:|---------:|---------:|-----:|"
        "-----:|-----:|-----:|-------:|-------:|-------:|-----:|-----:|\n");
    std::fflush(stdout);
    for (const char* engine : kEngines) {
        QTemporaryDir config;
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QUILLORY_TEST_ENGINE", engine);
        environment.insert("ODBCSYSINI", QString(QUILLORY_ODBC_INI_DIR) + "/" + engine);
        environment.insert("XDG_CONFIG_HOME", config.path());
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {"--engine", engine});
        child.waitForFinished(-1);
        if (child.exitCode() != 0)
            return child.exitCode();
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    AfxOleInit();
    static_cast<void>(theApp.m_pszAppName);
    const QStringList arguments = QCoreApplication::arguments();
    try {
        if (arguments.contains("--memory"))
            return runMemory();
        if (arguments.size() == 3 && arguments[1] == "--engine")
            return runEngine(argv[2]);
        return runAll();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench: %s\n", error.what());
        return 1;
    }
}
