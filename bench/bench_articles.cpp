// Measures the article list and one article command at 1,000 to 1,000,000 articles, on SQLite
// and on PostgreSQL through their ODBC drivers and on the TDS test server through FreeTDS,
// beside bare ODBC loops over the same query and a Qt model/view, and prints one table. Run by
// scripts/bench.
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
#include <QSqlError>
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
#include "TdsTestServer.h"

namespace {

const int kSizes[] = {1000, 10000, 100000, 1000000};
// From this size on, fewer rounds, and no Qt model/view: it alone would take most of the run.
constexpr int kLargeSize = 1000000;
// SQL Server runs on the TDS test server, a program of the tests' own, which answers the
// repeated query from memory: its figures say how the program reads through FreeTDS, at every
// size, though not how fast a real server is.
constexpr int kLargestOnSqlServer = kLargeSize;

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
// in a QTableView, every row fetched and every value read; the connection has the driver
// settings that the component adds, which some drivers need to connect.
class QtModelView
{
public:
    explicit QtModelView(const CString& connectionString)
        : m_database(QSqlDatabase::addDatabase("QODBC", "bench"))
    {
        m_database.setDatabaseName(QString::fromStdString(connectionString.str()));
        if (!m_database.open())
            throw std::runtime_error("QODBC could not connect: " +
                                     m_database.lastError().text().toStdString());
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

    // From exec until its list has painted its rows, or has painted at all when the catalogue
    // is empty.
    double runMs(bool empty) const
    {
        // In its own folder, so that nothing it makes lands beside the benchmark.
        const QString plugin = empty ? "quillorypaintedexit:empty" : "quillorypaintedexit";
        return RunTimed(m_program, {},
                        {"QT_QPA_GENERIC_PLUGINS=" + plugin,
                         QString("QT_PLUGIN_PATH=") + QUILLORY_PLUGIN_DIR},
                        m_folder.path())
            .ms;
    }

private:
    QTemporaryDir m_folder;
    QString m_program;
};

// The ways a floor reads, as the bare process names them.
enum class FloorReading
{
    WideBound,
    Utf8Bound,
    Utf8Blocks
};

const char* processArgument(FloorReading reading)
{
    switch (reading) {
    case FloorReading::WideBound:
        return "wide";
    case FloorReading::Utf8Bound:
        return "utf8";
    case FloorReading::Utf8Blocks:
        return "blocks";
    }
    return "";
}

std::size_t runFloor(BareOdbcLoop& loop, FloorReading reading)
{
    return loop.runBound(articleQuery(),
                         reading == FloorReading::WideBound ? FloorTexts::Wide : FloorTexts::Utf8,
                         reading == FloorReading::Utf8Blocks);
}

// The floor run as a whole process; its time and its peak resident memory in kB.
struct BareProcess
{
    TimedRun run;

    long peak() const
    {
        return run.output.trimmed().split(' ').value(1).toLong();
    }
};

// The floors' connection string: on SQL Server FreeTDS is told to hand texts over as UTF-8, for
// the UTF-8 floors; its wide texts stay as they are.
std::string floorConnectionString(const ScratchDatabase& db)
{
    std::string text = db.connectionString().str();
    if (CurrentEngine() == Engine::SqlServer)
        text += text.ends_with(';') ? "ClientCharset=UTF-8" : ";ClientCharset=UTF-8";
    return text;
}

BareProcess runBareProcess(const ScratchDatabase& db, FloorReading reading)
{
    return {RunTimed(QUILLORY_BARE_PROCESS,
                     {QString::fromStdString(floorConnectionString(db)),
                      QString::fromStdString(articleQuery()), processArgument(reading)})};
}

struct ProcessFigures
{
    double firstLoad;
    double program;
    double emptyProgram;
    double bareProcess;
    double emptyBareProcess;
    // kB above the empty bare process.
    double barePeak;
};

// The whole-process figures, the program and the fastest floor alternating, each on the
// database and on the empty one.
ProcessFigures processFigures(const ScratchDatabase& db, const ScratchDatabase& empty, int size,
                              FloorReading fastest)
{
    const ProgramCopy program(db);
    const ProgramCopy emptyProgram(empty);
    std::vector<double> firstLoads, programs, emptyPrograms, bareProcesses, emptyBareProcesses,
        barePeaks;
    for (int i = 0; i < processSamplesFor(size); ++i) {
        firstLoads.push_back(FirstLoadMs(empty.connectionString(), db.connectionString()));
        programs.push_back(program.runMs(false));
        emptyPrograms.push_back(emptyProgram.runMs(true));
        const BareProcess bare = runBareProcess(db, fastest);
        const BareProcess emptyBare = runBareProcess(empty, fastest);
        bareProcesses.push_back(bare.run.ms);
        emptyBareProcesses.push_back(emptyBare.run.ms);
        barePeaks.push_back(static_cast<double>(bare.peak() - emptyBare.peak()));
    }
    return {median(firstLoads),    median(programs),           median(emptyPrograms),
            median(bareProcesses), median(emptyBareProcesses), median(barePeaks)};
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

// The medians of the measurements made in this process, in ms; a floor this driver has not
// is left out.
struct InProcessFigures
{
    double load = 0;
    double component = 0;
    std::optional<double> floors[3];
    double getData = 0;
    std::optional<double> qt;
    double command = 0;
    double modify = 0;
    double remove = 0;
    std::size_t textBytes = 0;
    std::size_t wideCharacters = 0;

    FloorReading fastest() const
    {
        int best = 0;
        for (int i = 1; i < 3; ++i) {
            if (floors[i] && *floors[i] < *floors[best])
                best = i;
        }
        return static_cast<FloorReading>(best);
    }
    double floor() const
    {
        return *floors[static_cast<int>(fastest())];
    }
};

InProcessFigures inProcessFigures(ScratchDatabase& db, int size)
{
    connectSharedObjects(db.connectionString());
    CQuilloryDlg window;
    window.Create();
    QCoreApplication::processEvents();
    BareOdbcLoop loop(floorConnectionString(db));
    // QODBC asks FreeTDS for a scrollable cursor, which it opens on the server, and the TDS
    // test server has no server cursors.
    const bool withQt = size < kLargeSize && CurrentEngine() != Engine::SqlServer;
    std::optional<QtModelView> modelView;
    if (withQt)
        modelView.emplace(CString(loop.connectionString()));
    const int category = std::atoi(db.query("SELECT MIN(ID) FROM Category")[0][0]);
    InProcessFigures figures;
    int inserted = size;
    // Each round deletes one of the first articles and adds one, so the count stays.
    int deleted = 0;
    std::vector<std::function<void()>> tasks = {
        [&] {
            window.LoadArticles();
            QCoreApplication::processEvents();
        },
        [&] { figures.textBytes = componentAlone(); },
        [&] { runFloor(loop, FloorReading::WideBound); },
        [&] { figures.wideCharacters = loop.runGetData(articleQuery()); },
        [&] {
            ++inserted;
            RunStatement(ArticleInsert(SampleTitle(inserted), SampleBody(inserted),
                                       SampleAuthor(inserted), category));
            window.LoadArticles();
            QCoreApplication::processEvents();
        },
        [&] {
            RunStatement(ArticleUpdate(SampleTitle(inserted), SampleBody(inserted),
                                       SampleAuthor(inserted), category, size));
        },
        [&] { RunStatement(ArticleDelete(++deleted)); },
    };
    if (withQt)
        tasks.push_back([&] { modelView->run(); });
    if (loop.readsUtf8()) {
        tasks.push_back([&] { runFloor(loop, FloorReading::Utf8Bound); });
        tasks.push_back([&] { runFloor(loop, FloorReading::Utf8Blocks); });
    }
    // On SQL Server the writes drop the answer that the server keeps: the query runs once
    // more, unmeasured, so that the next round's loads and the processes after the last round
    // are answered from memory.
    if (CurrentEngine() == Engine::SqlServer)
        tasks.push_back([&] { componentAlone(); });
    const std::vector<double> ms = interleavedMediansMs(tasks, roundsFor(size));
    figures.load = ms[0];
    figures.component = ms[1];
    figures.floors[0] = ms[2];
    figures.getData = ms[3];
    figures.command = ms[4];
    figures.modify = ms[5];
    figures.remove = ms[6];
    std::size_t next = 7;
    if (withQt)
        figures.qt = ms[next++];
    if (loop.readsUtf8()) {
        figures.floors[1] = ms[next++];
        figures.floors[2] = ms[next++];
    }
    modelView.reset();
    releaseSharedObjects();
    return figures;
}

std::string figure(const std::optional<double>& value, const char* format)
{
    char text[32] = "-";
    if (value)
        std::snprintf(text, sizeof text, format, *value);
    return text;
}

void printRow(const char* engine, int size, const InProcessFigures& in,
              const ProcessFigures& process, double peak, double afterStartUp)
{
    const double floor = in.floor();
    const double text = static_cast<double>(in.textBytes) / 1e6;
    const double wideText = static_cast<double>(in.wideCharacters) * 2 / 1e6;
    const double barePeak = process.barePeak / 1e3;
    const auto ratio = [&](const std::optional<double>& value) {
        return figure(value ? std::optional<double>(*value / floor) : std::nullopt, "%.2f");
    };
    std::printf("| %-10s | %7d | %8.1f | %8.1f | %8.1f | %8.1f | %8.1f | %8s | %8.1f | %8.1f | "
                "%8.1f | %8s | %8s | %6.2f | %6.2f | %8.1f | %8.1f | %8.1f | %4.2f | %4.2f | "
                "%4.2f | %4s | %4s | %4s | %4.2f | %4.2f | %4.2f | %4s | %7.1f | %7.1f | %7.1f | "
                "%7.1f | %7.1f | %4.2f | %4.2f | %4.2f |\n",
                engine, size, in.load, process.firstLoad, in.component, *in.floors[0], in.getData,
                figure(in.qt, "%.1f").c_str(), in.command, process.program, process.bareProcess,
                figure(in.floors[1], "%.1f").c_str(), figure(in.floors[2], "%.1f").c_str(),
                in.modify, in.remove, process.emptyProgram, process.emptyBareProcess, floor,
                in.load / floor, process.firstLoad / floor, in.component / floor,
                ratio(in.floors[0]).c_str(), ratio(in.floors[1]).c_str(),
                ratio(in.floors[2]).c_str(), in.getData / floor, in.command / floor,
                (process.program - process.emptyProgram) /
                    (process.bareProcess - process.emptyBareProcess),
                ratio(in.qt).c_str(), peak, afterStartUp, barePeak, text, wideText, peak / text,
                afterStartUp / text, (peak - barePeak) / text);
    std::fflush(stdout);
}

int runEngine(const char* engine, int largest)
{
    // The TDS test server's own encoding of a result, in Python, is left out of what is
    // measured: it answers a query that comes again from memory.
    if (CurrentEngine() == Engine::SqlServer) {
        TdsTestServer::Options options;
        options.cacheResults = true;
        EngineTdsServer(options);
    }
    ScratchDatabase empty;
    const ResidentMemory emptyMemory = MemoryAfterOpening(empty.connectionString());
    for (const int size : kSizes) {
        if (size > largest)
            break;
        ScratchDatabase db;
        FillSampleArticles(db, size);
        const ResidentMemory memory = MemoryAfterOpening(db.connectionString());
        const InProcessFigures in = inProcessFigures(db, size);
        const ProcessFigures process = processFigures(db, empty, size, in.fastest());
        printRow(CurrentEngine() == Engine::SqlServer ? "sqlserver*" : engine, size, in, process,
                 static_cast<double>(memory.peak - emptyMemory.peak) / 1e3,
                 static_cast<double>(memory.afterStartUp - emptyMemory.afterStartUp) / 1e3);
    }
    return 0;
}

int runAll(const QString& largest)
{
    std::printf(
        "Article list at scale; times in ms (medians), memory in MB. SQL Server (sqlserver*) is\n"
        "the TDS test server through FreeTDS, measured with the server's cost removed: it\n"
        "answers the repeated query from memory, as first encoded (a command's reload follows\n"
        "a write, and so is encoded again).\n"
        "1 LoadArticles into the list, steady: median of 7 rounds after 2 to warm up (3 after 1\n"
        "  at 1,000,000 rows), each round running every measurement of this process in turn;\n"
        "2 the first LoadArticles in a fresh process, median of 9 processes (5 at 1,000,000);\n"
        "3 the component alone, every value turned into text;\n"
        "4 a floor: a bare ODBC loop, the columns bound, texts as wide text, a row per fetch\n"
        "  (on SQL Server every value read as wide text with SQLGetData, as FreeTDS allows);\n"
        "5 a bare ODBC loop reading every value as wide text with SQLGetData;\n"
        "6 Qt's QSqlQueryModel with a QTableView, every value read (not at 1,000,000, nor on\n"
        "  the TDS test server, which has no server cursors);\n"
        "7 one insert and reload;\n"
        "8 the program's executable from exec until its list has painted its rows, and\n"
        "9 a process running the fastest floor, from exec to exit: alternating with 8, 14 and\n"
        "  15, medians of 9 of each (5 at 1,000,000);\n"
        "10 a floor as 4, texts as UTF-8 (where the component reads UTF-8, and on SQL Server\n"
        "  bound, where FreeTDS reads each text whole and hands it over as UTF-8);\n"
        "11 a floor as 10, a block of 256 rows per fetch;\n"
        "12 one article update alone, 13 one article delete alone;\n"
        "14 8 and 15 9 on an empty catalogue;\n"
        "F the fastest floor of 4, 10 and 11 (its ratio 1.00); S (8-14)/(9-15), what start-up\n"
        "  adds for the rows;\n"
        "peak, after: resident memory of the program after start-up above its own with no\n"
        "  rows, at its highest and at the end; bare: the peak of 9 above that of 15;\n"
        "  UTF-8, UTF-16: the bytes of the rows' texts.\n\n");
    std::printf(
        "| engine     |    rows |        1 |        2 |        3 |        4 |        5 |        "
        "6 |        7 |        8 |        9 |       10 |       11 |     12 |     13 |       14 "
        "|       15 |        F |  1/F |  2/F |  3/F |  4/F | 10/F | 11/F |  5/F |  7/F |    S | "
        " 6/F |    peak |   after |    bare |   UTF-8 |  UTF-16 | peak/UTF-8 | after/UTF-8 | "
        "(peak-bare)/UTF-8 |\n");
    std::printf("|------------|--------:|---------:|---------:|---------:|---------:|---------:|"
                "---------:|---------:|---------:|---------:|---------:|---------:|-------:|------"
                "-:|---------:|---------:|---------:|-----:|-----:|-----:|-----:|-----:|-----:|---"
                "--:|-----:|-----:|-----:|--------:|--------:|--------:|--------:|--------:|-----:"
                "|-----:|-----:|\n");
    std::fflush(stdout);
    return RunEachEngine(largest, kLargestOnSqlServer);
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
