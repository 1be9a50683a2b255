// The nine statements, run on the shared recordset as the program runs them; what they store is
// read back over the scratch database's own connection.

#include <algorithm>

#include <QRegularExpression>
#include <QTest>

#include "AdoErrors.h"
#include "EngineFacts.h"
#include "ScratchDatabase.h"
#include "SharedObjects.h"
#include "SharedObjectsReset.h"
#include "SharedRecordset.h"
#include "Statements.h"
#include "TestRun.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

Rows stored(ScratchDatabase& db, const char* query)
{
    Rows rows;
    for (const auto& row : db.query(query)) {
        std::vector<std::string> cells;
        for (const CString& cell : row)
            cells.push_back(cell.str());
        rows.push_back(std::move(cells));
    }
    return rows;
}

Rows articles(ScratchDatabase& db)
{
    return stored(db, "SELECT ID, Title, Body, Author, CategoryId FROM Article ORDER BY ID");
}

Rows categories(ScratchDatabase& db)
{
    return stored(db, "SELECT ID, CategoryName FROM Category ORDER BY ID");
}

// The shared recordset's rows, read as the windows read them: by position, as text.
Rows sharedRows(long columns)
{
    Rows rows;
    for (; !SharedRecordsetAtEnd(); MoveToNextRow()) {
        std::vector<std::string> cells;
        for (long column = 0; column < columns; ++column)
            cells.push_back(FieldText(column).str());
        rows.push_back(std::move(cells));
    }
    return rows;
}

bool sharedRecordsetClosed()
{
    return g_pRecordset->GetState() == adStateClosed;
}

} // namespace

// A statement as a row gives it, ready to run.
Q_DECLARE_METATYPE(BoundStatement)

class TestStatements : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void articleListQueryJoinsEachArticleToItsCategory();
    void articleInsertStoresEachValueInItsColumn_data();
    void articleInsertStoresEachValueInItsColumn();
    void textsAreStoredAndReadWhole_data();
    void textsAreStoredAndReadWhole();
    void articleUpdateChangesItsRowOnly();
    void articleDeleteRemovesItsRowOnly();
    void categoryListQueryGivesIdAndName();
    void categoryNameLookupFindsEqualNames_data();
    void categoryNameLookupFindsEqualNames();
    void categoryInsertStoresTheName();
    void categoryUpdateRenamesItsRowOnly();
    void categoryDeleteRemovesItsRowOnly();
    void categoryInUseIsNotDeleted();
    void failedStatementGivesItsOwnError_data();
    void failedStatementGivesItsOwnError();
    void changeOfNoRowSucceeds_data();
    void changeOfNoRowSucceeds();
    void rowIdIsBoundAsTheKeyItIsComparedWith_data();
    void rowIdIsBoundAsTheKeyItIsComparedWith();
    void textsComeBackByteForByteThroughEveryStatement_data();
    void textsComeBackByteForByteThroughEveryStatement();

private:
    // Categories 1 "Poetry" and 2 "Prose"; articles 1 and 3 in Prose, 2 in Poetry, so that no
    // article's ID is its category's.
    void addArticlesInTwoCategories();

    std::unique_ptr<ScratchDatabase> m_db;
};

void TestStatements::init()
{
    ResetSharedObjects();
    m_db = std::make_unique<ScratchDatabase>();
    g_pConnection = OpenConnection(m_db->connectionString());
    g_pRecordset.CreateInstance(CLSID_Recordset);
}

void TestStatements::cleanup()
{
    ResetSharedObjects();
    m_db.reset();
}

void TestStatements::addArticlesInTwoCategories()
{
    QCOMPARE(m_db->addCategory("Poetry"), 1);
    QCOMPARE(m_db->addCategory("Prose"), 2);
    QCOMPARE(m_db->addArticle("title 1", "content 1", "author 1", 2), 1);
    QCOMPARE(m_db->addArticle("title 2", "content 2", "author 2", 1), 2);
    QCOMPARE(m_db->addArticle("title 3", "content 3", "author 3", 2), 3);
}

void TestStatements::articleListQueryJoinsEachArticleToItsCategory()
{
    addArticlesInTwoCategories();
    m_db->dropCategoryReference();
    m_db->addArticle("orphan", "of no category", "nobody", 9999);

    RunStatement(ArticleListQuery());
    Rows rows = sharedRows(5);
    // The query leaves the order to the database.
    std::sort(rows.begin(), rows.end());
    QCOMPARE(rows, Rows({{"1", "title 1", "content 1", "author 1", "Prose"},
                         {"2", "title 2", "content 2", "author 2", "Poetry"},
                         {"3", "title 3", "content 3", "author 3", "Prose"}}));
}

void TestStatements::articleInsertStoresEachValueInItsColumn_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("author");
    QTest::newRow("a distinct text each") << "the title"
                                          << "the content"
                                          << "the author";
    QTest::newRow("chinese") << "静夜思"
                             << "床前明月光"
                             << "李白";
    QTest::newRow("punctuation") << "It's 100% \"true\""
                                 << "a; b = c"
                                 << "O'Neil, ?";
    QTest::newRow("empty texts, not nulls") << ""
                                            << ""
                                            << "";
}

void TestStatements::articleInsertStoresEachValueInItsColumn()
{
    QFETCH(QString, title);
    QFETCH(QString, content);
    QFETCH(QString, author);
    m_db->addCategory("first");
    m_db->addCategory("second");

    RunStatement(ArticleInsert(CString(title.toStdString()), CString(content.toStdString()),
                               CString(author.toStdString()), 2));
    QVERIFY(sharedRecordsetClosed());
    QCOMPARE(articles(*m_db),
             Rows({{"1", title.toStdString(), content.toStdString(), author.toStdString(), "2"}}));
}

void TestStatements::textsAreStoredAndReadWhole_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("author");
    const QString beyondBmp = QString::fromUtf8("\U00020000\U0001F600\U0001D11E");
    QTest::newRow("chinese") << "静夜思"
                             << "床前明月光，疑是地上霜。"
                             << "李白";
    QTest::newRow("outside the BMP")
        << beyondBmp << "emoji " + beyondBmp + " and more" << QString::fromUtf8("\U0001F600");
    QTest::newRow("right to left") << "שלום עולם"
                                   << "مرحبا بالعالم، and some Latin"
                                   << "دانا";
    // The longest title of the tables, each character three bytes of UTF-8.
    QTest::newRow("a title of 200 chinese characters") << QString("中文字").repeated(66) + "中文"
                                                       << "c"
                                                       << "a";
    // As long as a title of the tables is in UTF-16 units: four bytes of UTF-8 each.
    QTest::newRow("a title of 100 characters outside the BMP")
        << QString::fromUtf8("\U00020000\U0001F600").repeated(50) << "c"
        << "a";
    QTest::newRow("a content of 1 MB")
        << "t" << QString("中文 and Latin, ").repeated((1 << 20) / 18) << "a";
    QTest::newRow("empty texts") << ""
                                 << ""
                                 << "";
}

// What the program stores is the bytes it was given, as the database itself reads them where
// it keeps them, and the article list query gives the same texts back.
void TestStatements::textsAreStoredAndReadWhole()
{
    QFETCH(QString, title);
    QFETCH(QString, content);
    QFETCH(QString, author);
    const int category = m_db->addCategory("类别");
    RunStatement(ArticleInsert(CString(title.toStdString()), CString(content.toStdString()),
                               CString(author.toStdString()), category));

    const QString hex = ThisEngine().keptBytesInHex;
    const std::vector<std::vector<CString>> kept =
        m_db->queryKept(QString("SELECT %1, %2, %3 FROM Article")
                            .arg(hex.arg("Title"), hex.arg("Body"), hex.arg("Author"))
                            .toStdString()
                            .c_str());
    std::vector<std::string> bytes;
    for (const CString& cell : kept.at(0))
        bytes.push_back(cell.str());
    QCOMPARE(bytes, std::vector<std::string>({title.toUtf8().toHex().toStdString(),
                                              content.toUtf8().toHex().toStdString(),
                                              author.toUtf8().toHex().toStdString()}));
    RunStatement(ArticleListQuery());
    QCOMPARE(sharedRows(5), Rows({{"1", title.toStdString(), content.toStdString(),
                                   author.toStdString(), "类别"}}));
}

void TestStatements::articleUpdateChangesItsRowOnly()
{
    addArticlesInTwoCategories();
    RunStatement(ArticleUpdate("new title", "new content", "new author", 1, 3.0));
    QVERIFY(sharedRecordsetClosed());
    QCOMPARE(articles(*m_db), Rows({{"1", "title 1", "content 1", "author 1", "2"},
                                    {"2", "title 2", "content 2", "author 2", "1"},
                                    {"3", "new title", "new content", "new author", "1"}}));
}

void TestStatements::articleDeleteRemovesItsRowOnly()
{
    addArticlesInTwoCategories();
    RunStatement(ArticleDelete(2.0));
    QVERIFY(sharedRecordsetClosed());
    QCOMPARE(articles(*m_db), Rows({{"1", "title 1", "content 1", "author 1", "2"},
                                    {"3", "title 3", "content 3", "author 3", "2"}}));
}

void TestStatements::categoryListQueryGivesIdAndName()
{
    for (const char* name : {"诗歌", "Prose", ""})
        m_db->addCategory(name);
    RunStatement(CategoryListQuery());
    Rows rows = sharedRows(2);
    std::sort(rows.begin(), rows.end());
    QCOMPARE(rows, Rows({{"1", "诗歌"}, {"2", "Prose"}, {"3", ""}}));
}

// The lookup finds what the database's own comparison of texts calls equal. SQL Server's
// compares without regard to letter case, and as if the shorter text were padded with blanks.
void TestStatements::categoryNameLookupFindsEqualNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<QStringList>("foundOnSqlServer");
    const QStringList poetry = {"Poetry", "Poetry"};
    QTest::newRow("a name held twice") << "Poetry" << poetry << poetry;
    QTest::newRow("a name held once") << "Prose" << QStringList{"Prose"} << QStringList{"Prose"};
    QTest::newRow("a name's beginning is no match") << "Poet" << QStringList() << QStringList();
    QTest::newRow("the name with a trailing blank")
        << "Prose " << QStringList() << QStringList{"Prose"};
    QTest::newRow("the name with a leading blank is another")
        << " Prose" << QStringList() << QStringList();
    QTest::newRow("the name in other letter case") << "POETRY" << QStringList() << poetry;
    QTest::newRow("an unknown name") << "Novel" << QStringList() << QStringList();
}

void TestStatements::categoryNameLookupFindsEqualNames()
{
    QFETCH(QString, name);
    QFETCH(QStringList, found);
    QFETCH(QStringList, foundOnSqlServer);
    for (const char* each : {"Poetry", "Prose", "Poetry", "Poetry and prose"})
        m_db->addCategory(each);

    RunStatement(CategoryNameLookup(CString(name.toStdString())));
    const QStringList expected =
        ThisEngine().comparesIgnoringCaseAndTrailingBlanks ? foundOnSqlServer : found;
    QCOMPARE(SharedRecordCount(), long(expected.size()));
    Rows rows;
    for (const QString& each : expected)
        rows.push_back({each.toStdString()});
    QCOMPARE(sharedRows(1), rows);
}

void TestStatements::categoryInsertStoresTheName()
{
    m_db->addCategory("existing");
    RunStatement(CategoryInsert("新类别"));
    QVERIFY(sharedRecordsetClosed());
    RunStatement(CategoryInsert(""));
    QCOMPARE(categories(*m_db), Rows({{"1", "existing"}, {"2", "新类别"}, {"3", ""}}));
}

void TestStatements::categoryUpdateRenamesItsRowOnly()
{
    addArticlesInTwoCategories();
    RunStatement(CategoryUpdate("Essays", 2.0));
    QVERIFY(sharedRecordsetClosed());
    QCOMPARE(categories(*m_db), Rows({{"1", "Poetry"}, {"2", "Essays"}}));
}

void TestStatements::categoryDeleteRemovesItsRowOnly()
{
    for (const char* name : {"first", "second", "third"})
        m_db->addCategory(name);
    RunStatement(CategoryDelete(2.0));
    QVERIFY(sharedRecordsetClosed());
    QCOMPARE(categories(*m_db), Rows({{"1", "first"}, {"3", "third"}}));
}

void TestStatements::categoryInUseIsNotDeleted()
{
    addArticlesInTwoCategories();
    QVERIFY_THROWS_EXCEPTION(_com_error, RunStatement(CategoryDelete(1.0)));
    QCOMPARE(categories(*m_db), Rows({{"1", "Poetry"}, {"2", "Prose"}}));
    QCOMPARE(articles(*m_db).size(), std::size_t(3));
}

void TestStatements::failedStatementGivesItsOwnError_data()
{
    // The schemas keep every article's category, each engine with its own state for a refusal.
    const QString refused = ThisEngine().referenceRefusedState;
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("sqlState");
    QTest::newRow("article insert into a category no row has") << "article insert" << refused;
    QTest::newRow("article update into a category no row has") << "article update" << refused;
    QTest::newRow("category delete of a category in use") << "category delete" << refused;
}

// Caught where the driver refuses it, the statement reports the database's own error, not the
// error of a later call on a statement that never ran.
void TestStatements::failedStatementGivesItsOwnError()
{
    QFETCH(QString, statement);
    QFETCH(QString, sqlState);
    addArticlesInTwoCategories();
    const Rows articlesBefore = articles(*m_db);
    const Rows categoriesBefore = categories(*m_db);

    std::vector<ErrorRecord> records;
    HRESULT hr = S_OK;
    try {
        if (statement == "article insert")
            RunStatement(ArticleInsert("t", "c", "a", 99));
        else if (statement == "article update")
            RunStatement(ArticleUpdate("t", "c", "a", 99, 1.0));
        else
            RunStatement(CategoryDelete(2.0));
    } catch (const _com_error& error) {
        hr = error.Error();
        records = error.Records();
    }

    QCOMPARE(hr, DB_E_ERRORSINCOMMAND);
    QVERIFY(!records.empty());
    QCOMPARE(QString::fromStdString(records[0].sqlState), sqlState);
    // SQL Server calls the foreign key, seen from the table it refers to, a reference.
    const QRegularExpression refusal("foreign key|reference constraint",
                                     QRegularExpression::CaseInsensitiveOption);
    QVERIFY2(QString::fromStdString(records[0].message).contains(refusal),
             records[0].message.c_str());
    QVERIFY(sharedRecordsetClosed());
    QCOMPARE(articles(*m_db), articlesBefore);
    QCOMPARE(categories(*m_db), categoriesBefore);
}

void TestStatements::changeOfNoRowSucceeds_data()
{
    QTest::addColumn<BoundStatement>("statement");
    const auto rows = [](const char* statement, BoundStatement (*of)(double rowId)) {
        QTest::addRow("%s of an ID no row has", statement) << of(99.0);
        QTest::addRow("%s of ID 0, as a text of letters gives", statement) << of(0.0);
    };
    rows("article update", [](double rowId) { return ArticleUpdate("t", "c", "a", 1, rowId); });
    rows("article delete", [](double rowId) { return ArticleDelete(rowId); });
    rows("category update", [](double rowId) { return CategoryUpdate("n", rowId); });
    rows("category delete", [](double rowId) { return CategoryDelete(rowId); });
}

void TestStatements::changeOfNoRowSucceeds()
{
    QFETCH(BoundStatement, statement);
    addArticlesInTwoCategories();
    m_db->addCategory("unused");
    const Rows articlesBefore = articles(*m_db);
    const Rows categoriesBefore = categories(*m_db);

    RunStatement(statement);
    QVERIFY(sharedRecordsetClosed());
    QCOMPARE(articles(*m_db), articlesBefore);
    QCOMPARE(categories(*m_db), categoriesBefore);
}

void TestStatements::rowIdIsBoundAsTheKeyItIsComparedWith_data()
{
    QTest::addColumn<double>("rowId");
    QTest::addColumn<int>("type");
    QTest::addColumn<qint64>("integer");
    QTest::newRow("a whole number") << 12.0 << int(VT_I4) << qint64(12);
    QTest::newRow("zero") << 0.0 << int(VT_I4) << qint64(0);
    QTest::newRow("the highest key") << 2147483647.0 << int(VT_I4) << qint64(2147483647);
    QTest::newRow("the lowest key") << -2147483648.0 << int(VT_I4) << qint64(-2147483648LL);
    QTest::newRow("beyond the highest key") << 2147483648.0 << int(VT_R8) << qint64(0);
    QTest::newRow("a fraction") << 2.5 << int(VT_R8) << qint64(0);
}

// A row ID that a key can equal is bound as the integer the key is, so that the database
// finds the row by its index; any other as the number it is.
void TestStatements::rowIdIsBoundAsTheKeyItIsComparedWith()
{
    QFETCH(double, rowId);
    QFETCH(int, type);
    QFETCH(qint64, integer);
    for (const BoundStatement& statement :
         {ArticleUpdate("t", "c", "a", 1, rowId), ArticleDelete(rowId), CategoryUpdate("n", rowId),
          CategoryDelete(rowId)}) {
        const _variant_t& bound = statement.parameters.back();
        QCOMPARE(int(bound.vt()), type);
        if (type == VT_I4)
            QCOMPARE(qint64(bound.integer()), integer);
        else
            QCOMPARE(bound.real(), rowId);
    }
}

void TestStatements::textsComeBackByteForByteThroughEveryStatement_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("content");
    QTest::newRow("Chinese") << "汉字的标题"
                             << "正文，含标点。";
    QTest::newRow("outside the BMP") << QString::fromUtf8("😀 𠀀𠀁 𝄞") << QString::fromUtf8("🎉 𩸽");
    QTest::newRow("right to left") << QString::fromUtf8("שלום עולם")
                                   << QString::fromUtf8("مرحبا بالعالم ‏123‎");
    QTest::newRow("100 KB content") << "t" << QString(100 * 1024 - 3, QChar(0x6587)) + "end";
    QTest::newRow("1 MB content") << "t" << QString(1024 * 1024 - 3, 'x') + "end";
    QTest::newRow("empty") << ""
                           << "";
}

// Each text is bound into the insert and the update, found by the lookup and read by both list
// queries, and compared with what was given as UTF-8 bytes.
void TestStatements::textsComeBackByteForByteThroughEveryStatement()
{
    QFETCH(QString, text);
    QFETCH(QString, content);
    const CString given(text.toStdString());
    const CString body(content.toStdString());
    RunStatement(CategoryInsert("placeholder"));
    RunStatement(CategoryUpdate(given, 1));
    RunStatement(ArticleInsert("placeholder", "placeholder", "placeholder", 1));
    RunStatement(ArticleUpdate(given, body, given, 1, 1));

    QCOMPARE(categories(*m_db), Rows({{"1", given.str()}}));
    QVERIFY(articles(*m_db) == Rows({{"1", given.str(), body.str(), given.str(), "1"}}));
    RunStatement(ArticleListQuery());
    QVERIFY(sharedRows(5) == Rows({{"1", given.str(), body.str(), given.str(), given.str()}}));
    RunStatement(CategoryListQuery());
    QCOMPARE(sharedRows(2), Rows({{"1", given.str()}}));
    RunStatement(CategoryNameLookup(given));
    QCOMPARE(sharedRows(1), Rows({{given.str()}}));
    RunStatement(ArticleInsert(given, body, given, 1));
    const std::vector<std::string> inserted = {"2", given.str(), body.str(), given.str(), "1"};
    QVERIFY(articles(*m_db).at(1) == inserted);
}

QUILLORY_TEST_GUILESS_MAIN(TestStatements)
#include "tst_statements.moc"
