// Both ways the component reads a result give the same rows: bound columns, where a driver
// allows reading a long text again, and SQLGetData for every value elsewhere; each driver is
// read the way it allows.

#include <QTest>

#include "AdoConnectionImpl.h"
#include "ResultReader.h"
#include "ScratchDatabase.h"
#include "StatementRunner.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

Rows readRows(_ConnectionPtr& connection, FetchMode mode, const char* sql)
{
    Odbc::Handle statement =
        ExecuteBoundStatement(connection->impl().connection.get(), {_bstr_t(sql), {}}, 30);
    if (!ResultReader::HasRows(statement))
        return {};
    ResultReader reader(std::move(statement), mode);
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
    void bothModesReadTheSameRows();
};

void TestFetchModes::bothModesReadTheSameRows()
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

    const Rows getData = readRows(connection, FetchMode::GetDataOnly, sql);
    QCOMPARE(getData.size(), std::size_t(3));
    QCOMPARE(getData[0][2], std::string());
    QCOMPARE(getData[1][2], longBody);
    QCOMPARE(getData[2][2], longChinese);
    QCOMPARE(getData[2][3], QString::fromUtf8("😀").toStdString());
    QCOMPARE(getData[0][5], std::string("<null>"));
    // FreeTDS allows SQLGetData on no bound column; on one, it would go on after what the
    // column's buffer took rather than start the value again.
    const FetchMode chosen = connection->impl().fetchMode;
    QCOMPARE(chosen, CurrentEngine() == Engine::SqlServer ? FetchMode::GetDataOnly
                                                          : FetchMode::BoundColumns);
    if (chosen == FetchMode::BoundColumns)
        QCOMPARE(readRows(connection, FetchMode::BoundColumns, sql), getData);
    QVERIFY(readRows(connection, FetchMode::GetDataOnly,
                     "UPDATE Category SET CategoryName = CategoryName")
                .empty());
}

QTEST_GUILESS_MAIN(TestFetchModes)
#include "tst_fetchmodes.moc"
