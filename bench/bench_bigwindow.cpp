// The article window at a million articles, on SQLite and on PostgreSQL: how long it takes to
// open with every row, how long the End key (scrolling to the end and marking the last row),
// a drag of the scroll bar to its end and a click on the last row take until the list has
// painted again, and the memory the window holds per row. Run by "scripts/bench window".
//
//   bench_bigwindow [ROWS]                 every engine, each in a process of its own
//   bench_bigwindow --engine NAME ROWS     one engine's row of the table
//   bench_bigwindow --memory               (internal) resident memory once the window has opened

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include "EngineRuns.h"
#include "FreshProcess.h"
#include "NativeWidget.h"
#include "Quillory.h"
#include "QuilloryDlg.h"
#include "SampleArticles.h"
#include "ScratchDatabase.h"
#include "SharedObjects.h"

namespace {

constexpr int kDefaultRows = 1000000;
constexpr int kRuns = 9;
// A frame at 60 Hz, in ms.
constexpr double kFrameMs = 1000.0 / 60;

void connectSharedObjects(const CString& connectionString)
{
    g_pConnection = OpenConnection(connectionString);
    g_pRecordset.CreateInstance(CLSID_Recordset);
}

QTableView& listView(CQuilloryDlg& window)
{
    return *qobject_cast<QTableView*>(NativeWidget(window.m_listArticles));
}

// Runs the queued work, then paints the list at once, as the next frame would.
void settleAndPaint(QTableView& view)
{
    QCoreApplication::processEvents();
    view.viewport()->repaint();
}

double msSince(const QElapsedTimer& clock)
{
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// The median time of the action, each run after the reset that undoes it.
double medianMs(const std::function<void()>& reset, const std::function<void()>& action)
{
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        reset();
        QElapsedTimer clock;
        clock.start();
        action();
        times.push_back(msSince(clock));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

int runMemory()
{
    connectSharedObjects(CString(qgetenv("QUILLORY_BENCH_CONNECTION").toStdString()));
    CQuilloryDlg window;
    window.Create();
    settleAndPaint(listView(window));
    PrintResidentMemory();
    return 0;
}

std::size_t textBytes(const CListCtrl& list)
{
    std::size_t bytes = 0;
    for (int row = 0; row < list.GetItemCount(); ++row) {
        for (int column = 0; column < 5; ++column)
            bytes += static_cast<std::size_t>(list.GetItemText(row, column).GetLength());
    }
    return bytes;
}

int runEngine(const char* engine, int rows)
{
    const long emptyPeak = [] {
        ScratchDatabase empty;
        return MemoryAfterOpening(empty.connectionString()).peak;
    }();
    ScratchDatabase db;
    QElapsedTimer fill;
    fill.start();
    FillSampleArticles(db, rows);
    const double fillS = msSince(fill) / 1e3;
    const double peak =
        static_cast<double>(MemoryAfterOpening(db.connectionString()).peak - emptyPeak) * 1024;

    connectSharedObjects(db.connectionString());
    CQuilloryDlg window;
    QElapsedTimer opening;
    opening.start();
    window.Create();
    QTableView& view = listView(window);
    while (view.model()->rowCount() < rows)
        QCoreApplication::processEvents();
    settleAndPaint(view);
    const double openMs = msSince(opening);
    if (window.m_listArticles.GetItemCount() != rows)
        throw std::runtime_error("the window did not list every row");
    const std::size_t bytes = textBytes(window.m_listArticles);

    const auto top = [&] {
        QTest::keyClick(&view, Qt::Key_Home);
        settleAndPaint(view);
    };
    const double endMs = medianMs(top, [&] {
        QTest::keyClick(&view, Qt::Key_End);
        settleAndPaint(view);
    });
    if (window.m_listArticles.GetSelectionMark() != rows - 1)
        throw std::runtime_error("End did not mark the last row");
    QScrollBar& bar = *view.verticalScrollBar();
    const double dragMs = medianMs(top, [&] {
        bar.setSliderDown(true);
        bar.setSliderPosition(bar.maximum());
        bar.setSliderDown(false);
        settleAndPaint(view);
    });
    const QPoint last = view.visualRect(view.model()->index(rows - 1, 1)).center();
    const QPoint before = view.visualRect(view.model()->index(rows - 2, 1)).center();
    const double clickMs = medianMs(
        [&] {
            QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, before);
            settleAndPaint(view);
        },
        [&] {
            QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, last);
            settleAndPaint(view);
        });
    if (window.m_listArticles.GetSelectionMark() != rows - 1)
        throw std::runtime_error("the click did not mark the last row");

    std::printf("| %-10s | %7d | %6.1f | %8.0f | %6.2f | %6.2f | %6.2f | %5.2f | %7.1f | %6.1f "
                "| %5.0f | %4.2f |\n",
                engine, rows, fillS, openMs, endMs, dragMs, clickMs,
                std::max({endMs, dragMs, clickMs}) / kFrameMs, peak / 1e6,
                static_cast<double>(bytes) / 1e6, peak / rows, peak / static_cast<double>(bytes));
    std::fflush(stdout);
    g_pRecordset.Release();
    g_pConnection.Release();
    return 0;
}

int runAll(int rows)
{
    std::printf(
        "The article window at %d articles, on Qt's offscreen platform; medians of %d runs.\n"
        "open: from Create until every row is listed and painted; End: the End key until the\n"
        "list has painted the last row marked; drag: the scroll bar dragged to its end until\n"
        "painted; click: a click on the last row until painted; frames: the slowest of the three\n"
        "in frames of 60 Hz. peak: resident memory after opening above the program's with no\n"
        "rows; UTF-8: the bytes of the rows' texts. Times in ms (fill in s), memory in MB.\n\n",
        rows, kRuns);
    std::printf("| engine     |    rows | fill s |  open ms | End ms | drag ms | click ms | "
                "frames | peak MB | UTF-8 MB | B/row | peak/UTF-8 |\n");
    std::printf("|------------|--------:|-------:|---------:|-------:|-------:|-------:|------:|"
                "--------:|-------:|------:|-----:|\n");
    std::fflush(stdout);
    return RunEachEngine(QString::number(rows));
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
        if (arguments.size() == 4 && arguments[1] == "--engine")
            return runEngine(argv[2], arguments[3].toInt());
        return runAll(arguments.size() == 2 ? arguments[1].toInt() : kDefaultRows);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench: %s\n", error.what());
        return 1;
    }
}
