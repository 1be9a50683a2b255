// What only the path to SQL Server has, through FreeTDS and the TDS test server: a server that
// would cut a long text short, the lengths SQL Server counts a title in, the connection as the
// server receives it, and SQL Server's errors for what its schema refuses, each ending in the
// command's box with nothing lost.

#include <QAbstractItemModel>
#include <QJsonArray>
#include <QTableView>
#include <QTest>

#include "ArticleWindowFixture.h"
#include "BoxLine.h"
#include "Resource.h"
#include "SharedRecordset.h"
#include "Statements.h"
#include "TdsTestServer.h"
#include "TestRun.h"

namespace {

// Adds an article of the title to one there before, which leaves the list with that many rows,
// marks the first and gives it the title by 修改, confirmed.
void addAndModifyTitle(ArticleWindowFixture& fixture, const QString& title, int rows)
{
    ScratchDatabase& db = fixture.db();
    db.addArticle("old title", "old content", "old author", db.addCategory("k"));
    fixture.connect();
    fixture.open();
    fixture.window().m_comboCategory.SetCurSel(0);
    fixture.setEditText(IDC_EDIT_TITLE, title.toStdString().c_str());
    fixture.setEditText(IDC_EDIT_CONTENT, "content");
    fixture.setEditText(IDC_EDIT_AUTHOR, "author");

    fixture.clickButton(IDC_BUTTON_ADD);
    fixture.waitForList();
    QCOMPARE(fixture.list().model()->rowCount(), rows);
    fixture.clickRow(0);
    fixture.boxes().answerNext(IDYES);
    fixture.clickButton(IDC_BUTTON_MODIFY);
}

// Opens the article window on one article, with a new title typed; returns the rows listed.
std::vector<std::vector<std::string>> openOnOneArticle(ArticleWindowFixture& fixture)
{
    ScratchDatabase& db = fixture.db();
    db.addArticle("title", "content", "author", db.addCategory("k"));
    fixture.connect();
    fixture.open();
    fixture.setEditText(IDC_EDIT_TITLE, "new title");
    return fixture.rows();
}

// The numbers of the errors the server sent, in order.
QList<int> errorsSent(const TdsTestServer& server)
{
    QList<int> numbers;
    for (const QJsonObject& event : server.events("error"))
        numbers << event.value("number").toInt();
    return numbers;
}

// How the last statement the server received declared its parameters.
QString lastDeclaration(const TdsTestServer& server)
{
    const std::vector<QJsonObject> calls = server.events("rpc");
    if (calls.empty())
        return {};
    return calls.back().value("parameters").toArray().at(1).toObject().value("value").toString();
}

// The last login the server received: the program's, made after the test's own.
QJsonObject lastLogin(const TdsTestServer& server)
{
    const std::vector<QJsonObject> logins = server.events("login");
    return logins.empty() ? QJsonObject() : logins.back();
}

} // namespace

class TestSqlServer : public QObject
{
    Q_OBJECT

private slots:
    void longContentComesWholeFromAServerThatWouldCutIt();
    void connectionReachesTheServerAsGiven();
    void titleIsStoredWholeUpToItsLength_data();
    void titleIsStoredWholeUpToItsLength();
    void titleLongerThanItsLengthIsRefused_data();
    void titleLongerThanItsLengthIsRefused();
    void addIntoACategoryNoRowHasIsRefused();
    void addIntoATableRenamedAwayIsRefused();
    void reloadOfAColumnRenamedAwayIsRefused();
    void textsPastFourThousandUnitsAreStoredWhole_data();
    void textsPastFourThousandUnitsAreStoredWhole();
    void statementKeepsOneDeclarationWhateverItsValues_data();
    void statementKeepsOneDeclarationWhateverItsValues();

private:
    // The add was refused with the server's error: its failure box, and no article more.
    static void verifyAddRefused(ArticleWindowFixture& fixture, int error);
};

// A server that starts the session's TEXTSIZE at SQL Server's 4 KB, as one that does not lift
// it for an ODBC login would: the list shows the content whole, and a modify stores it whole.
void TestSqlServer::longContentComesWholeFromAServerThatWouldCutIt()
{
    TdsTestServer::Options cutting;
    cutting.ignoreOdbcTextSize = true;
    TdsTestServer server(cutting);
    ArticleWindowFixture fixture(std::make_unique<ScratchDatabase>(server));
    ScratchDatabase& db = fixture.db();
    const std::string content = QString(1 << 20, QChar(0x6587)).toStdString() + "end";
    db.addArticle("long", CString(content), "author", db.addCategory("k"));
    fixture.connect();
    fixture.open();

    QVERIFY(fixture.rows().at(0).at(2) == content);
    fixture.clickRow(0);
    fixture.doubleClickAt(fixture.rowCentre(0));
    QVERIFY(fixture.editText(IDC_EDIT_CONTENT).str() == content);
    fixture.boxes().answerNext(IDYES);
    fixture.clickButton(IDC_BUTTON_MODIFY);
    QCOMPARE(fixture.boxes().lines, QStringList({Question("确实要修改数据吗?", "CQuilloryDlg"),
                                                 AppBox("操作成功", "CQuilloryDlg")}));
    QVERIFY(db.query("SELECT Body FROM Article").at(0).at(0).str() == content);
}

// The TDS version, the encryption and the session's TEXTSIZE that the program gives FreeTDS,
// and the login as the settings give it, as the server received them.
void TestSqlServer::connectionReachesTheServerAsGiven()
{
    ArticleWindowFixture fixture;
    const TdsTestServer& server = EngineTdsServer();
    const std::size_t settingsBefore = server.events("set").size();
    fixture.connect();

    const QJsonObject login = lastLogin(server);
    QCOMPARE(login.value("tds_version").toString(), QString("0x730B0003"));
    QVERIFY(login.value("encrypted").toBool());
    QVERIFY(login.value("odbc").toBool());
    QCOMPARE(login.value("user").toString(), QString::fromStdString(fixture.db().user.str()));
    QCOMPARE(login.value("password").toString(),
             QString::fromStdString(fixture.db().password.str()));
    QCOMPARE(login.value("database").toString(),
             QString::fromStdString(fixture.db().database.str()));
    const std::vector<QJsonObject> tls = server.events("tls");
    QCOMPARE(tls.back().value("negotiated").toString(), QString("full"));
    QCOMPARE(tls.back().value("version").toString(), QString("TLSv1.2"));
    const std::vector<QJsonObject> settings = server.events("set");
    QCOMPARE(settings.size(), settingsBefore + 1);
    QCOMPARE(settings.back().value("option").toString(), QString("textsize"));
    QCOMPARE(settings.back().value("value").toInteger(), 2147483647);
}

// NVARCHAR(200) counts UTF-16 units: 200 Chinese characters fit, as do 100 outside the BMP,
// which take two units each; one more is refused with the command's box, and nothing is stored.
void TestSqlServer::titleIsStoredWholeUpToItsLength_data()
{
    QTest::addColumn<QString>("title");
    QTest::newRow("200 Chinese characters") << QString(200, QChar(0x6587));
    QTest::newRow("100 characters outside the BMP") << QString::fromUtf8("𠀀").repeated(100);
}

void TestSqlServer::titleIsStoredWholeUpToItsLength()
{
    QFETCH(QString, title);
    ArticleWindowFixture fixture;
    addAndModifyTitle(fixture, title, 2);

    const auto titles = fixture.db().query("SELECT Title FROM Article ORDER BY ID");
    QCOMPARE(fixture.boxes().lines, QStringList({Prompt("操作成功.", "CQuilloryDlg"),
                                                 Question("确实要修改数据吗?", "CQuilloryDlg"),
                                                 AppBox("操作成功", "CQuilloryDlg")}));
    QCOMPARE(titles.size(), std::size_t(2));
    QCOMPARE(QString::fromStdString(titles[0][0].str()), title);
    QCOMPARE(QString::fromStdString(titles[1][0].str()), title);
}

void TestSqlServer::titleLongerThanItsLengthIsRefused_data()
{
    QTest::addColumn<QString>("title");
    QTest::newRow("201 Chinese characters") << QString(201, QChar(0x6587));
    QTest::newRow("101 characters outside the BMP") << QString::fromUtf8("𠀀").repeated(101);
}

void TestSqlServer::titleLongerThanItsLengthIsRefused()
{
    QFETCH(QString, title);
    ArticleWindowFixture fixture;
    addAndModifyTitle(fixture, title, 1);

    const auto titles = fixture.db().query("SELECT Title FROM Article ORDER BY ID");
    QCOMPARE(fixture.boxes().lines, QStringList({AppBox("操作失败", "CQuilloryDlg"),
                                                 Question("确实要修改数据吗?", "CQuilloryDlg"),
                                                 AppBox("操作失败", "CQuilloryDlg")}));
    QCOMPARE(titles.size(), std::size_t(1));
    QCOMPARE(titles[0][0].str(), std::string("old title"));
    QCOMPARE(fixture.editText(IDC_EDIT_TITLE).str(), title.toStdString());
    QCOMPARE(errorsSent(EngineTdsServer()).mid(errorsSent(EngineTdsServer()).size() - 2),
             QList<int>({2628, 2628}));
}

// Each refusal the server sends, by its number: the command's failure box, the list and the
// table as they were.
void TestSqlServer::verifyAddRefused(ArticleWindowFixture& fixture, int error)
{
    QCOMPARE(errorsSent(EngineTdsServer()).back(), error);
    QCOMPARE(fixture.boxes().lines, QStringList({AppBox("操作失败", "CQuilloryDlg")}));
    QCOMPARE(fixture.db().query("SELECT COUNT(*) FROM Article").at(0).at(0).str(),
             std::string("1"));
}

void TestSqlServer::addIntoACategoryNoRowHasIsRefused()
{
    ArticleWindowFixture fixture;
    const auto listed = openOnOneArticle(fixture);
    fixture.clickButton(IDC_BUTTON_ADD);

    verifyAddRefused(fixture, 547);
    QVERIFY(fixture.rows() == listed);
}

void TestSqlServer::addIntoATableRenamedAwayIsRefused()
{
    ArticleWindowFixture fixture;
    const auto listed = openOnOneArticle(fixture);
    fixture.db().renameTable("Article", "Gone");
    fixture.clickButton(IDC_BUTTON_ADD);
    fixture.db().renameTable("Gone", "Article");

    verifyAddRefused(fixture, 208);
    QVERIFY(fixture.rows() == listed);
}

// The category's name is under another column's name: the list's join cannot be made. The
// article is added; the reload that follows is refused.
void TestSqlServer::reloadOfAColumnRenamedAwayIsRefused()
{
    ArticleWindowFixture fixture;
    const auto listed = openOnOneArticle(fixture);
    ScratchDatabase& db = fixture.db();
    db.dropCategoryReference();
    db.execute("CREATE TABLE Kind (ID INT IDENTITY(1, 1) PRIMARY KEY, Name NVARCHAR(100))");
    db.execute("INSERT INTO Kind (Name) SELECT CategoryName FROM Category");
    db.execute("DROP TABLE Category");
    db.renameTable("Kind", "Category");
    fixture.clickButton(IDC_BUTTON_ADD);

    QCOMPARE(errorsSent(EngineTdsServer()).back(), 207);
    QCOMPARE(fixture.boxes().lines, QStringList({Prompt("操作成功.", "CQuilloryDlg"),
                                                 AppBox("操作失败", "CQuilloryDlg")}));
    QVERIFY(fixture.rows() == listed);
    QCOMPARE(db.query("SELECT COUNT(*) FROM Article").at(0).at(0).str(), std::string("2"));
}

// SQL Server takes a text of more than 4000 UTF-16 units only as a long (max) value; FreeTDS,
// given such a text as one of its own length, sends its first 4000 units and drops the rest
// without a word. Counted in units, not characters, each of these is stored whole.
void TestSqlServer::textsPastFourThousandUnitsAreStoredWhole_data()
{
    QTest::addColumn<QString>("content");
    const QString rare = QString::fromUtf8("𠀀");
    QTest::newRow("4000 units") << QString(4000, QChar(0x6587));
    QTest::newRow("4001 units") << QString(4001, QChar(0x6587));
    QTest::newRow("2000 characters outside the BMP, 4000 units") << rare.repeated(2000);
    QTest::newRow("2001 characters outside the BMP, 4002 units") << rare.repeated(2001);
}

void TestSqlServer::textsPastFourThousandUnitsAreStoredWhole()
{
    QFETCH(QString, content);
    ArticleWindowFixture fixture;
    fixture.db().addCategory("k");
    fixture.connect();
    fixture.open();
    fixture.window().m_comboCategory.SetCurSel(0);
    fixture.setEditText(IDC_EDIT_CONTENT, content.toStdString().c_str());
    fixture.clickButton(IDC_BUTTON_ADD);

    QCOMPARE(fixture.boxes().lines, QStringList({Prompt("操作成功.", "CQuilloryDlg")}));
    const QString stored =
        QString::fromStdString(fixture.db().query("SELECT Body FROM Article").at(0).at(0).str());
    QCOMPARE(stored.size(), content.size());
    QVERIFY(stored == content);
}

void TestSqlServer::statementKeepsOneDeclarationWhateverItsValues_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("content");
    QTest::addColumn<double>("rowId");
    QTest::addColumn<QString>("declaration");
    const QString texts = "@P1 NVARCHAR(4000),@P2 NVARCHAR(4000),@P3 NVARCHAR(4000),@P4 INT";
    QTest::newRow("insert, empty texts") << "insert"
                                         << "" << 0.0 << texts;
    QTest::newRow("insert, short texts") << "insert"
                                         << "short" << 0.0 << texts;
    QTest::newRow("insert, texts of 4000 units")
        << "insert" << QString(4000, QChar(0x6587)) << 0.0 << texts;
    QTest::newRow("insert, texts of 4001 units")
        << "insert" << QString(4001, QChar(0x6587)) << 0.0
        << "@P1 NVARCHAR(4000),@P2 NVARCHAR(MAX),@P3 NVARCHAR(4000),@P4 INT";
    QTest::newRow("update of a whole row ID") << "update"
                                              << "t" << 1.0 << texts + ",@P5 INT";
    QTest::newRow("update of another row ID") << "update"
                                              << "a longer text" << 2.0 << texts + ",@P5 INT";
    QTest::newRow("delete of a whole row ID") << "delete"
                                              << "" << 1.0 << "@P1 INT";
    QTest::newRow("delete of a row ID no key equals") << "delete"
                                                      << "" << 2.5 << "@P1 FLOAT";
}

// SQL Server keeps a plan for each form of a statement it is sent, its parameters' declared
// types included: texts go at one size whatever their length (up to the long type), and a
// row ID that a key can equal goes as the key's integer, which the key's index serves.
void TestSqlServer::statementKeepsOneDeclarationWhateverItsValues()
{
    QFETCH(QString, statement);
    QFETCH(QString, content);
    QFETCH(double, rowId);
    QFETCH(QString, declaration);
    ArticleWindowFixture fixture;
    const int category = fixture.db().addCategory("k");
    fixture.db().addArticle("first", "c", "a", category);
    fixture.connect();
    const CString body(content.toStdString());
    if (statement == "insert")
        RunStatement(ArticleInsert("title", body, "author", category));
    else if (statement == "update")
        RunStatement(ArticleUpdate("title", body, "author", category, rowId));
    else
        RunStatement(ArticleDelete(rowId));
    QCOMPARE(lastDeclaration(EngineTdsServer()), declaration);
}

QUILLORY_TEST_MAIN(TestSqlServer)
#include "tst_sqlserver.moc"
