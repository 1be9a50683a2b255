// Every way the component reads a result gives the same rows: bound columns, where a driver
// allows reading a long text again, and SQLGetData for every value elsewhere; texts as wide
// text, as from most drivers, and as this driver hands them over, in blocks of rows where it
// fetches so. Each driver is read only the ways it allows.

#include <algorithm>

#include <QTest>

#include "AdoConnectionImpl.h"
#include "EngineFacts.h"
#include "ResultReader.h"
#include "ScratchDatabase.h"
#include "StatementRunner.h"
#include "TestRun.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

struct Way
{
    FetchMode mode;
    DriverTransfer transfer;
};

// The ways this connection's driver is read: SQLGetData for every value and, where the driver
// allows it, bound columns; each with wide texts a row at a time and with the driver's own
// transfer.
std::vector<Way> waysOf(const _ConnectionPtr& connection)
{
    const DriverTransfer own = connection->impl().transfer;
    std::vector<Way> ways = {{FetchMode::GetDataOnly, {}}, {FetchMode::GetDataOnly, own}};
    if (connection->impl().fetchMode == FetchMode::BoundColumns)
        ways.insert(ways.end(), {{FetchMode::BoundColumns, {}}, {FetchMode::BoundColumns, own}});
    return ways;
}

Rows readRows(_ConnectionPtr& connection, Way way, const char* sql)
{
    Odbc::Handle statement = ExecuteBoundStatement(connection->impl().connection.get(),
                                                   {_bstr_t(sql), {}}, 30, way.transfer);
    if (!ResultReader::HasRows(statement))
        return {};
    ResultReader reader(std::move(statement), way.mode, way.transfer);
    RowStore store;
    store.reset(reader.columnCount());
    while (!reader.read(2, store)) {
    }
    Rows rows;
    for (std::size_t row = 0; row < store.rowCount(); ++row) {
        std::vector<std::string> cells;
        for (int column = 0; column < store.columnCount(); ++column) {
            const _variant_t value = store.value(row, column);
            cells.push_back(value.vt() == VT_NULL ? "<null>" : CString(_bstr_t(value)).str());
        }
        rows.push_back(std::move(cells));
    }
    return rows;
}

} // namespace

class TestFetchModes : public QObject
{
    Q_OBJECT

private slots:
    void everyWayReadsTheSameRows();
    void longTextsAnywhereInABlockComeWhole();
};

void TestFetchModes::everyWayReadsTheSameRows()
{
    ScratchDatabase db;
    const int category = db.addCategory("类别");
    const std::string longBody(300000, 'x');
    const std::string longChinese = QString(5000, QChar(0x6587)).toStdString();
    db.addArticle("short", "", "作者", category);
    db.addArticle("long", CString(longBody), "a", category);
    db.addArticle("中文", CString(longChinese), QString::fromUtf8("😀").toStdString(), category);
    _ConnectionPtr connection = OpenConnection(db.connectionString());
    const char* sql = "SELECT Article.ID, Title, Body, Author, CategoryName, NULL FROM Article "
                      "INNER JOIN Category ON Article.CategoryId = Category.ID ORDER BY Article.ID";

    const Rows expected = {
        {"1", "short", "", "作者", "类别", "<null>"},
        {"2", "long", longBody, "a", "类别", "<null>"},
        {"3", "中文", longChinese, QString::fromUtf8("😀").toStdString(), "类别", "<null>"}};
    for (const Way& way : waysOf(connection))
        QCOMPARE(readRows(connection, way, sql), expected);
    // FreeTDS allows SQLGetData on no bound column; on one, it would go on after what the
    // column's buffer took rather than start the value again.
    QCOMPARE(connection->impl().fetchMode,
             ThisEngine().getsDataOnlyUnbound ? FetchMode::GetDataOnly : FetchMode::BoundColumns);
    QVERIFY(readRows(connection, {FetchMode::GetDataOnly, {}},
                     "UPDATE Category SET CategoryName = CategoryName")
                .empty());
}

// A text longer than its bound buffer at the first and last row of a block and of the
// result, in a result of more than two blocks.
void TestFetchModes::longTextsAnywhereInABlockComeWhole()
{
    ScratchDatabase db;
    const int category = db.addCategory("c");
    const std::string longBody = QString(3000, QChar(0x6587)).toStdString();
    const std::vector<int> longAt = {0, 255, 256, 511, 599};
    for (int i = 0; i < 600; ++i) {
        const bool isLong = std::find(longAt.begin(), longAt.end(), i) != longAt.end();
        db.addArticle(CString(std::to_string(i)), isLong ? CString(longBody) : "short", "a",
                      category);
    }
    _ConnectionPtr connection = OpenConnection(db.connectionString());
    const char* sql = "SELECT Title, Body FROM Article ORDER BY ID";
    for (const Way& way : waysOf(connection)) {
        const Rows rows = readRows(connection, way, sql);
        QCOMPARE(rows.size(), std::size_t(600));
        for (int i = 0; i < 600; ++i) {
            const bool isLong = std::find(longAt.begin(), longAt.end(), i) != longAt.end();
            QCOMPARE(rows[i],
                     std::vector<std::string>({std::to_string(i), isLong ? longBody : "short"}));
        }
    }
}

QUILLORY_TEST_GUILESS_MAIN(TestFetchModes)
#include "tst_fetchmodes.moc"
