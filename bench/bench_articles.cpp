// Measures the article list and one article command at 1,000 to 1,000,000 articles, on SQLite
// and on PostgreSQL through their ODBC drivers, beside bare ODBC loops over the same query and
// a Qt model/view, and prints one table. Run by scripts/bench.
//
//   bench_articles [--largest N]   runs every engine, each in a process of its own, up to N
//                                  articles (all sizes without it)
//   bench_articles --engine NAME N one engine's rows of the table, up to N articles
//   bench_articles --first-load    (internal) the first LoadArticles of a fresh process
//   bench_articles --memory        (internal) resident memory once the window has opened

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTemporaryDir>

#include "BareOdbcLoop.h"
#include "EngineRuns.h"
#include "FreshProcess.h"
#include "Quillory.h"
#include "QuilloryDlg.h"
#include "SampleArticles.h"
#include "ScratchDatabase.h"
#include "SharedObjects.h"
#include "SharedRecordset.h"
#include "Statements.h"

namespace {

const int kSizes[] = {1000, 10000, 100000, 1000000};
// From this size on, fewer rounds, and no Qt model/view: it alone would take most of the run.
constexpr int kLargeSize = 1000000;

struct Rounds
{
    int warmUps;
    int measured;
};

Rounds roundsFor(int size)
{
    return size >= kLargeSize ? Rounds{1, 3} : Rounds{2, 7};
}

// Samples of the whole-process figures, each in a process of its own.
int processSamplesFor(int size)
{
    return size >= kLargeSize ? 5 : 9;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The median timing of each task in milliseconds; each round runs every task in turn, so that
// the machine's ups and downs fall on all of them.
std::vector<double> interleavedMediansMs(const std::vector<std::function<void()>>& tasks,
                                         Rounds rounds)
{
    for (int i = 0; i < rounds.warmUps; ++i) {
        for (const auto& task : tasks)
            task();
    }
    std::vector<std::vector<double>> times(tasks.size());
    for (int i = 0; i < rounds.measured; ++i) {
        for (std::size_t k = 0; k < tasks.size(); ++k) {
            QElapsedTimer clock;
            clock.start();
            tasks[k]();
            times[k].push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        }
    }
    std::vector<double> medians;
    for (std::vector<double>& each : times)
        medians.push_back(median(std::move(each)));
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

void releaseSharedObjects()
{
    g_pRecordset.Release();
    g_pConnection.Release();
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

// The program's own executable in a folder of its own, its Login.ini naming the database.
class ProgramCopy
{
public:
    explicit ProgramCopy(const ScratchDatabase& db)
        : m_program(m_folder.filePath(QFileInfo(QUILLORY_PROGRAM).fileName()))
    {
        if (!QFile::copy(QUILLORY_PROGRAM, m_program))
            throw std::runtime_error("could not copy the program");
        db.writeSettingsFile(CString(m_folder.path().toStdString() + "/"));
    }

    // From exec until its list has painted its rows.
    double runMs() const
    {
        // In its own folder, so that nothing it makes lands beside the benchmark.
        return ProcessMs(m_program, {},
                         {"QT_QPA_GENERIC_PLUGINS=quillorypaintedexit",
                          QString("QT_PLUGIN_PATH=") + QUILLORY_PLUGIN_DIR},
                         m_folder.path());
    }

private:
    QTemporaryDir m_folder;
    QString m_program;
};

struct ProcessFigures
{
    double firstLoad;
    double program;
    double bareProcess;
};

// The whole-process figures, the program and the bare loop alternating.
ProcessFigures processFigures(const ScratchDatabase& db, const CString& emptyConnection, int size)
{
    const ProgramCopy program(db);
    const QStringList bareArguments = {QString::fromStdString(db.connectionString().str()),
                                       QString::fromStdString(articleQuery())};
    std::vector<double> firstLoads, programs, bareProcesses;
    for (int i = 0; i < processSamplesFor(size); ++i) {
        firstLoads.push_back(FirstLoadMs(emptyConnection, db.connectionString()));
        programs.push_back(program.runMs());
        bareProcesses.push_back(ProcessMs(QUILLORY_BARE_PROCESS, bareArguments));
    }
    return {median(firstLoads), median(programs), median(bareProcesses)};
}

int runFirstLoad()
{
    connectSharedObjects(CString(qgetenv("QUILLORY_BENCH_EMPTY").toStdString()));
    CQuilloryDlg window;
    window.Create();
    QCoreApplication::processEvents();
    releaseSharedObjects();
    connectSharedObjects(CString(qgetenv("QUILLORY_BENCH_CONNECTION").toStdString()));
    QElapsedTimer clock;
    clock.start();
    window.LoadArticles();
    QCoreApplication::processEvents();
    std::printf("%.3f\n", static_cast<double>(clock.nsecsElapsed()) / 1e6);
    return 0;
}

int runMemory()
{
    connectSharedObjects(CString(qgetenv("QUILLORY_BENCH_CONNECTION").toStdString()));
    CQuilloryDlg window;
    window.Create();
    QCoreApplication::processEvents();
    PrintResidentMemory();
    return 0;
}

void printRow(const char* engine, int size, const std::vector<double>& ms, bool withQt,
              const ProcessFigures& process, double peak, double afterStartUp, double text,
              double wideText)
{
    const double load = ms[0], component = ms[1], floor = ms[2], getData = ms[3], command = ms[4];
    char qt[16] = "        -", loadQt[8] = "   -";
    if (withQt) {
        std::snprintf(qt, sizeof qt, "%9.1f", ms[5]);
        std::snprintf(loadQt, sizeof loadQt, "%4.2f", load / ms[5]);
    }
    std::printf("| %-10s | %7d | %8.1f | %8.1f | %8.1f | %8.1f | %8.1f | %s | %8.1f | %8.1f | "
                "%8.1f | %4.2f | %4.2f | %4.2f | %4.2f | %s | %4.2f | %4.2f | %7.1f | %7.1f | "
                "%7.1f | %7.1f | %4.2f | %4.2f |\n",
                engine, size, load, process.firstLoad, component, floor, getData, qt, command,
                process.program, process.bareProcess, load / floor, process.firstLoad / floor,
                component / floor, floor / getData, loadQt, command / floor,
                process.program / process.bareProcess, peak, afterStartUp, text, wideText,
                peak / text, afterStartUp / text);
    std::fflush(stdout);
}

int runEngine(const char* engine, int largest)
{
    ScratchDatabase empty;
    const ResidentMemory emptyMemory = MemoryAfterOpening(empty.connectionString());
    for (const int size : kSizes) {
        if (size > largest)
            break;
        ScratchDatabase db;
        FillSampleArticles(db, size);
        const ProcessFigures process = processFigures(db, empty.connectionString(), size);
        const ResidentMemory memory = MemoryAfterOpening(db.connectionString());

        connectSharedObjects(db.connectionString());
        CQuilloryDlg window;
        window.Create();
        QCoreApplication::processEvents();
        BareOdbcLoop loop(db.connectionString().str());
        const bool withQt = size < kLargeSize;
        std::optional<QtModelView> modelView;
        if (withQt)
            modelView.emplace(db.connectionString());
        const int category = std::atoi(db.query("SELECT MIN(ID) FROM Category")[0][0]);
        std::size_t textBytes = 0;
        std::size_t wideCharacters = 0;
        int next = size;
        std::vector<std::function<void()>> tasks = {
            [&] {
                window.LoadArticles();
                QCoreApplication::processEvents();
            },
            [&] { textBytes = componentAlone(); },
            [&] { loop.runBound(articleQuery()); },
            [&] { wideCharacters = loop.runGetData(articleQuery()); },
            [&] {
                ++next;
                RunStatement(ArticleInsert(SampleTitle(next), SampleBody(next), SampleAuthor(next),
                                           category));
                window.LoadArticles();
                QCoreApplication::processEvents();
            },
        };
        if (withQt)
            tasks.push_back([&] { modelView->run(); });
        const std::vector<double> ms = interleavedMediansMs(tasks, roundsFor(size));
        printRow(engine, size, ms, withQt, process,
                 static_cast<double>(memory.peak - emptyMemory.peak) / 1e3,
                 static_cast<double>(memory.afterStartUp - emptyMemory.afterStartUp) / 1e3,
                 static_cast<double>(textBytes) / 1e6,
                 static_cast<double>(wideCharacters) * 2 / 1e6);
        modelView.reset();
        releaseSharedObjects();
    }
    return 0;
}

int runAll(const QString& largest)
{
    std::printf(
        "Article list at scale; times in ms (medians), memory in MB.\n"
        "1 LoadArticles into the list, steady: median of 7 rounds after 2 to warm up (3 after 1\n"
        "  at 1,000,000 rows), each round running every measurement in turn;\n"
        "2 the first LoadArticles in a fresh process, median of 9 processes (5 at 1,000,000);\n"
        "3 the component alone, every value turned into text;\n"
        "4 the floor: a bare ODBC loop binding the columns as the component does;\n"
        "5 a bare ODBC loop reading every value with SQLGetData;\n"
        "6 Qt's QSqlQueryModel with a QTableView, every value read (not at 1,000,000);\n"
        "7 one insert and reload;\n"
        "8 the program's executable from exec until its list has painted its rows, and\n"
        "9 a process running the floor, from exec to exit: alternating with 8, medians of 9\n"
        "  of each (5 at 1,000,000);\n"
        "peak, after: resident memory of the program after start-up above its own with no\n"
        "  rows, at its highest and at the end; UTF-8, UTF-16: the bytes of the rows' texts.\n\n");
    std::printf(
        "| engine     |    rows |        1 |        2 |        3 |        4 |        5 |   "
        "      6 |        7 |        8 |        9 |  1/4 |  2/4 |  3/4 |  4/5 |  1/6 |  "
        "7/4 |  8/9 |    peak |   after |   UTF-8 |  UTF-16 | peak/UTF-8 | after/UTF-8 |\n");
    std::printf("|------------|--------:|---------:|---------:|---------:|---------:|---------:|-"
                "--------:|---------:|---------:|---------:|-----:|-----:|-----:|-----:|-----:|-"
                "----:|-----:|--------:|--------:|--------:|--------:|-----:|-----:|\n");
    std::fflush(stdout);
    return RunEachEngine(largest);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    AfxOleInit();
    static_cast<void>(theApp.m_pszAppName);
    const QStringList arguments = QCoreApplication::arguments();
    try {
        if (arguments.contains("--first-load"))
            return runFirstLoad();
        if (arguments.contains("--memory"))
            return runMemory();
        if (arguments.size() == 4 && arguments[1] == "--engine")
            return runEngine(argv[2], arguments[3].toInt());
        if (arguments.size() == 3 && arguments[1] == "--largest")
            return runAll(arguments[2]);
        return runAll(QString::number(kSizes[std::size(kSizes) - 1]));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench: %s\n", error.what());
        return 1;
    }
}
