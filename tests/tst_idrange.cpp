// IDs at the two ends of SQL Server's INT, which every engine's schema keeps them to: the
// article window changes exactly the row it shows and stores exactly the category it shows,
// and an ID beyond the range is neither stored nor taken for another.

#include <QTest>

#include "ArticleWindowFixture.h"
#include "BoxLine.h"
#include "CategoryEditorFixture.h"
#include "EngineFacts.h"
#include "LogRecorder.h"
#include "Resource.h"
#include "RowId.h"
#include "SharedRecordset.h"
#include "Statements.h"
#include "TestRun.h"

class TestIdRange : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void modifyChangesTheArticleAtTheEnd_data();
    void modifyChangesTheArticleAtTheEnd();
    void deleteRemovesTheArticleAtTheEnd_data();
    void deleteRemovesTheArticleAtTheEnd();
    void addStoresTheCategoryAtTheEnd_data();
    void addStoresTheCategoryAtTheEnd();
    void addPastTheHighestIdIsRefused();
    void categoryPastTheHighestIdIsRefused();
    void idBeyondTheRangeIsRefused_data();
    void idBeyondTheRangeIsRefused();
    void categoryIdBeyondTheRangeIsRefused_data();
    void categoryIdBeyondTheRangeIsRefused();
    void rowIdBeyondTheRangeChangesNoRow_data();
    void rowIdBeyondTheRangeChangesNoRow();
    void categoryIdTheBoxCannotKeepFailsTheLoad_data();
    void categoryIdTheBoxCannotKeepFailsTheLoad();

private:
    ScratchDatabase& db();
    // Categories 1 "Art" and 2 "Music", and articles at the ID given and at its neighbour
    // inside the range, both in Art.
    void addArticlesAt(const char* id, const char* neighbour);
    // A row written with its ID, as a statement of the engine's own SQL: on SQL Server, which
    // takes an explicit ID only under IDENTITY_INSERT, into the file that holds the TDS test
    // server's database.
    void insertWithId(const char* table, const char* id);
    // The engine's identity of the table, moved on to the ID given as if inserts had taken it.
    static void advanceIdentity(ScratchDatabase& db, const char* table, const char* id);
    void openWindow();
    // The row of the list whose cell 0 is the ID.
    int rowOf(const char* id) const;
    QStringList stored();
    void idsAtTheEnds();

    std::unique_ptr<ArticleWindowFixture> m_fixture;
};

void TestIdRange::init()
{
    m_fixture = std::make_unique<ArticleWindowFixture>();
}

void TestIdRange::cleanup()
{
    m_fixture.reset();
}

ScratchDatabase& TestIdRange::db()
{
    return m_fixture->db();
}

void TestIdRange::insertWithId(const char* table, const char* id)
{
    const std::string statement =
        std::string(table) == "Category"
            ? std::string("INSERT INTO Category (ID, CategoryName) VALUES (") + id + ", 'c" + id +
                  "')"
            : std::string("INSERT INTO Article (ID, Title, Body, Author, CategoryId) VALUES (") +
                  id + ", 't" + id + "', 'b', 'a', 1)";
    db().fill(statement.c_str());
}

void TestIdRange::addArticlesAt(const char* id, const char* neighbour)
{
    QCOMPARE(db().addCategory("Art"), 1);
    QCOMPARE(db().addCategory("Music"), 2);
    insertWithId("Article", id);
    insertWithId("Article", neighbour);
}

void TestIdRange::advanceIdentity(ScratchDatabase& db, const char* table, const char* id)
{
    if (const char* advance = ThisEngine().advanceNumbering)
        db.query(QString(advance).arg(table, id).toUtf8().constData());
}

void TestIdRange::openWindow()
{
    m_fixture->connect();
    m_fixture->open();
    QCOMPARE(m_fixture->boxes().takeLines(), QStringList());
}

int TestIdRange::rowOf(const char* id) const
{
    const auto rows = m_fixture->rows();
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (rows[row].at(0) == id)
            return int(row);
    }
    return -1;
}

QStringList TestIdRange::stored()
{
    QStringList lines;
    for (const auto& row :
         db().query("SELECT ID, Title, Body, Author, CategoryId FROM Article ORDER BY ID")) {
        QStringList cells;
        for (const CString& cell : row)
            cells << QString::fromStdString(cell.str());
        lines << cells.join(" | ");
    }
    return lines;
}

void TestIdRange::idsAtTheEnds()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("neighbour");
    QTest::newRow("the highest, 2^31 - 1") << "2147483647"
                                           << "2147483646";
    QTest::newRow("the lowest, -2^31") << "-2147483648"
                                       << "-2147483647";
}

void TestIdRange::modifyChangesTheArticleAtTheEnd_data()
{
    idsAtTheEnds();
}

void TestIdRange::modifyChangesTheArticleAtTheEnd()
{
    QFETCH(QString, id);
    QFETCH(QString, neighbour);
    addArticlesAt(id.toUtf8().constData(), neighbour.toUtf8().constData());
    openWindow();
    const int row = rowOf(id.toUtf8().constData());
    QVERIFY(row != -1);
    m_fixture->clickRow(row);
    m_fixture->setEditText(IDC_EDIT_TITLE, "new title");
    m_fixture->setEditText(IDC_EDIT_CONTENT, "new content");
    m_fixture->setEditText(IDC_EDIT_AUTHOR, "new author");
    CComboBox& box = m_fixture->window().m_comboCategory;
    box.SetCurSel(box.FindString(-1, "Music"));

    m_fixture->boxes().answerNext(IDYES);
    m_fixture->clickButton(IDC_BUTTON_MODIFY);
    QCOMPARE(m_fixture->boxes().takeLines(),
             QStringList({Question("确实要修改数据吗?", "CQuilloryDlg"),
                          AppBox("操作成功", "CQuilloryDlg")}));
    const QStringList changed{id + " | new title | new content | new author | 2"};
    const QStringList kept{neighbour + " | t" + neighbour + " | b | a | 1"};
    QCOMPARE(stored(), id.startsWith('-') ? changed + kept : kept + changed);
}

void TestIdRange::deleteRemovesTheArticleAtTheEnd_data()
{
    idsAtTheEnds();
}

void TestIdRange::deleteRemovesTheArticleAtTheEnd()
{
    QFETCH(QString, id);
    QFETCH(QString, neighbour);
    addArticlesAt(id.toUtf8().constData(), neighbour.toUtf8().constData());
    openWindow();
    const int row = rowOf(id.toUtf8().constData());
    QVERIFY(row != -1);
    m_fixture->clickRow(row);

    m_fixture->boxes().answerNext(IDYES);
    m_fixture->clickButton(IDC_BUTTON_DELETE);
    QCOMPARE(m_fixture->boxes().takeLines(),
             QStringList({Question("确实要删除数据吗?", "CQuilloryDlg"),
                          AppBox("操作成功", "CQuilloryDlg")}));
    QCOMPARE(stored(), QStringList({neighbour + " | t" + neighbour + " | b | a | 1"}));
}

void TestIdRange::addStoresTheCategoryAtTheEnd_data()
{
    idsAtTheEnds();
}

// The category box keeps each category's ID as a 32-bit integer: at either end it is stored
// as it is, not as its neighbour or the other end.
void TestIdRange::addStoresTheCategoryAtTheEnd()
{
    QFETCH(QString, id);
    QFETCH(QString, neighbour);
    insertWithId("Category", id.toUtf8().constData());
    insertWithId("Category", neighbour.toUtf8().constData());
    openWindow();
    CComboBox& box = m_fixture->window().m_comboCategory;
    box.SetCurSel(box.FindString(-1, ("c" + id).toUtf8().constData()));
    m_fixture->setEditText(IDC_EDIT_TITLE, "t");
    m_fixture->setEditText(IDC_EDIT_CONTENT, "b");
    m_fixture->setEditText(IDC_EDIT_AUTHOR, "a");

    m_fixture->clickButton(IDC_BUTTON_ADD);
    QCOMPARE(m_fixture->boxes().takeLines(), QStringList({Prompt("操作成功.", "CQuilloryDlg")}));
    const auto rows = db().query("SELECT CategoryId FROM Article");
    QCOMPARE(rows.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(rows.at(0).at(0).str()), id);
    QCOMPARE(QString::fromStdString(m_fixture->rows().at(0).at(4)), "c" + id);
}

// The article after 2^31 - 1 would need an ID that no engine's INT holds.
void TestIdRange::addPastTheHighestIdIsRefused()
{
    QCOMPARE(db().addCategory("Art"), 1);
    insertWithId("Article", "2147483647");
    advanceIdentity(db(), "article", "2147483647");
    openWindow();
    CComboBox& box = m_fixture->window().m_comboCategory;
    box.SetCurSel(box.FindString(-1, "Art"));
    m_fixture->setEditText(IDC_EDIT_TITLE, "t");
    m_fixture->setEditText(IDC_EDIT_CONTENT, "b");
    m_fixture->setEditText(IDC_EDIT_AUTHOR, "a");

    m_fixture->clickButton(IDC_BUTTON_ADD);
    QCOMPARE(m_fixture->boxes().takeLines(), QStringList({AppBox("操作失败", "CQuilloryDlg")}));
    QCOMPARE(stored(), QStringList({"2147483647 | t2147483647 | b | a | 1"}));
}

// So is the category after 2^31 - 1, in the category editor.
void TestIdRange::categoryPastTheHighestIdIsRefused()
{
    CategoryEditorFixture editor;
    editor.db().fill("INSERT INTO Category (ID, CategoryName) VALUES (2147483647, 'top')");
    advanceIdentity(editor.db(), "category", "2147483647");
    editor.connect();
    editor.open();
    editor.typeName("next");

    editor.clickButton(IDC_BUTTON_CATEGORY_ADD);
    QCOMPARE(editor.boxes().lines, QStringList({AppBox("出错", "CCategoryDlg")}));
    QCOMPARE(editor.table(), Cells({{"2147483647", "top"}}));
}

void TestIdRange::idBeyondTheRangeIsRefused_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("id");
    for (const char* table : {"Article", "Category"}) {
        QTest::addRow("%s, 2^31", table) << table << "2147483648";
        QTest::addRow("%s, -2^31 - 1", table) << table << "-2147483649";
        QTest::addRow("%s, 2^53 + 1", table) << table << "9007199254740993";
        QTest::addRow("%s, 2^63 - 1", table) << table << "9223372036854775807";
    }
}

void TestIdRange::idBeyondTheRangeIsRefused()
{
    QFETCH(QString, table);
    QFETCH(QString, id);
    QCOMPARE(db().addCategory("Art"), 1);
    const QByteArray name = table.toUtf8();
    QVERIFY_THROWS_EXCEPTION(_com_error, insertWithId(name.constData(), id.toUtf8().constData()));
    const auto count = db().query(("SELECT COUNT(*) FROM " + name).constData());
    QCOMPARE(count.at(0).at(0).str(), std::string(table == "Category" ? "1" : "0"));
}

void TestIdRange::categoryIdBeyondTheRangeIsRefused_data()
{
    QTest::addColumn<qint64>("categoryId");
    QTest::newRow("2^31") << qint64(2147483648LL);
    QTest::newRow("-2^31 - 1") << qint64(-2147483649LL);
    QTest::newRow("2^53 + 1") << qint64(9007199254740993LL);
    QTest::newRow("2^63 - 1") << qint64(9223372036854775807LL);
}

// Bound as a 64-bit integer, through the engine itself on every engine: the reference aside,
// the column holds no value beyond INT.
void TestIdRange::categoryIdBeyondTheRangeIsRefused()
{
    QFETCH(qint64, categoryId);
    db().dropCategoryReference();
    QVERIFY_THROWS_EXCEPTION(
        _com_error,
        db().execute("INSERT INTO Article (Title, Body, Author, CategoryId) VALUES (?, ?, ?, ?)",
                     {"t", "b", "a", _variant_t::Int64(categoryId)}));
    QCOMPARE(db().query("SELECT COUNT(*) FROM Article").at(0).at(0).str(), std::string("0"));
}

void TestIdRange::rowIdBeyondTheRangeChangesNoRow_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("2^31, which wraps to -2^31") << "2147483648";
    QTest::newRow("2^32 + 2^31 - 1, which wraps to 2^31 - 1") << "6442450943";
    QTest::newRow("-2^31 - 1, which wraps to 2^31 - 1") << "-2147483649";
    QTest::newRow("2^53 + 1, which a double reads as 2^53") << "9007199254740993";
}

// A row ID that no engine's key can equal, bound as the number it is, is never taken for
// another: the rows at both ends of the range stay as they were. SQLite and SQL Server compare
// it with each key and find no row; PostgreSQL types the value as the key's integer and refuses
// the statement.
void TestIdRange::rowIdBeyondTheRangeChangesNoRow()
{
    QFETCH(QString, text);
    addArticlesAt("2147483647", "-2147483648");
    m_fixture->connect();
    const QStringList before = stored();
    const double rowId = RowIdFromText(CString(text.toStdString()));
    const BoundStatement update = ArticleUpdate("new title", "new content", "new author", 2, rowId);

    if (ThisEngine().typesParametersAsTheColumn) {
        QVERIFY_THROWS_EXCEPTION(_com_error, RunStatement(update));
        QVERIFY_THROWS_EXCEPTION(_com_error, RunStatement(ArticleDelete(rowId)));
    } else {
        RunStatement(update);
        RunStatement(ArticleDelete(rowId));
    }
    QCOMPARE(stored(), before);
}

void TestIdRange::categoryIdTheBoxCannotKeepFailsTheLoad_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("2^31, which would be -2^31") << "2147483648";
    QTest::newRow("-2^31 - 1, which would be -2^31") << "-2147483649";
    QTest::newRow("2^53 + 1") << "9007199254740993";
}

// In a category table made otherwise than db/'s, with 64-bit IDs, a category whose ID the box
// cannot keep as a 32-bit integer fails the load rather than stand in the box for another
// category (-2^31, as the processor's conversion would make it), under which 添加 would store
// its articles.
void TestIdRange::categoryIdTheBoxCannotKeepFailsTheLoad()
{
    QFETCH(QString, id);
    ScratchDatabase& database = db();
    database.dropCategoryReference();
    database.execute("DROP TABLE Category");
    database.execute("CREATE TABLE Category (ID BIGINT NOT NULL PRIMARY KEY, "
                     "CategoryName VARCHAR(100) NOT NULL)");
    database.execute(
        ("INSERT INTO Category (ID, CategoryName) VALUES (" + id.toStdString() + ", 'wide')")
            .c_str());
    database.execute("INSERT INTO Category (ID, CategoryName) VALUES (-2147483648, 'lowest')");
    m_fixture->connect();
    const LogRecorder log;
    m_fixture->open();

    QCOMPARE(m_fixture->boxes().takeLines(), QStringList({AppBox("数据加载失败", "CQuilloryDlg")}));
    const CComboBox& box = m_fixture->window().m_comboCategory;
    for (int item = 0; item < box.GetCount(); ++item) {
        QCOMPARE(box.GetLBText(item).str(), std::string("lowest"));
        QCOMPARE(box.GetItemData(item), std::intptr_t(-2147483648LL));
    }
    QCOMPARE(log.lines("quillory.articles"),
             QStringList({"quillory.articles: CQuilloryDlg::LoadCategories failed: "
                          "std::out_of_range: the category ID " +
                          id + " is beyond a 32-bit integer"}));
}

QUILLORY_TEST_MAIN(TestIdRange)
#include "tst_idrange.moc"
