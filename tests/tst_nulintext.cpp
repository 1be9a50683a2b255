// A NUL inside a text, which only another program can write, on each engine as its driver hands
// it over: the SQLite driver ends the text at the NUL, so the window shows it cut and a modify
// writes the cut text back; FreeTDS hands over the whole text, and the load fails with its box
// rather than show it cut; PostgreSQL keeps no NUL in a text at all.

#include <QTest>

#include "ArticleWindowFixture.h"
#include "BoxLine.h"
#include "EngineFacts.h"
#include "LogRecorder.h"
#include "Resource.h"
#include "TestRun.h"

namespace {

// The title of article 1 made "a", NUL, "b" past the program, in the SQLite file that holds the
// database (on SQL Server the TDS test server's, which sends it as the UTF-16 it stands for).
void writeTitleWithNul(ScratchDatabase& db)
{
    db.fill("UPDATE Article SET Title = CAST(X'610062' AS TEXT) WHERE ID = 1");
}

} // namespace

class TestNulInText : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void textCutAtItsNulIsShownAndWrittenBackCut();
    void wholeTextWithANulFailsTheLoad();
    void noTextHoldsANulOnPostgreSql();

private:
    std::unique_ptr<ArticleWindowFixture> m_fixture;
};

void TestNulInText::init()
{
    m_fixture = std::make_unique<ArticleWindowFixture>();
    ScratchDatabase& db = m_fixture->db();
    const int category = db.addCategory("k");
    db.addArticle("placeholder", "content", "author", category);
    db.addArticle("second", "c2", "a2", category);
}

void TestNulInText::cleanup()
{
    m_fixture.reset();
}

void TestNulInText::textCutAtItsNulIsShownAndWrittenBackCut()
{
    if (!ThisEngine().endsTextsAtNul)
        QSKIP("only the SQLite driver ends a text at its NUL");
    ScratchDatabase& db = m_fixture->db();
    writeTitleWithNul(db);
    QCOMPARE(db.query("SELECT hex(Title) FROM Article WHERE ID = 1").at(0).at(0).str(),
             std::string("610062"));
    m_fixture->connect();
    m_fixture->open();
    QCOMPARE(m_fixture->boxes().takeLines(), QStringList());
    QCOMPARE(m_fixture->rows().at(0),
             std::vector<std::string>({"1", "a", "content", "author", "k"}));

    m_fixture->clickRow(0);
    m_fixture->doubleClickAt(m_fixture->rowCentre(0));
    QCOMPARE(m_fixture->editText(IDC_EDIT_TITLE).str(), std::string("a"));
    m_fixture->setEditText(IDC_EDIT_AUTHOR, "new author");
    m_fixture->boxes().answerNext(IDYES);
    m_fixture->clickButton(IDC_BUTTON_MODIFY);
    QCOMPARE(m_fixture->boxes().takeLines(),
             QStringList({Question("确实要修改数据吗?", "CQuilloryDlg"),
                          AppBox("操作成功", "CQuilloryDlg")}));
    QCOMPARE(db.query("SELECT hex(Title), Author FROM Article WHERE ID = 1").at(0),
             std::vector<CString>({"61", "new author"}));
}

void TestNulInText::wholeTextWithANulFailsTheLoad()
{
    if (ThisEngine().endsTextsAtNul || ThisEngine().refusesNulInTexts)
        QSKIP("only FreeTDS hands over a text's length past its NUL");
    writeTitleWithNul(m_fixture->db());
    m_fixture->connect();
    const LogRecorder log;
    m_fixture->open();

    QCOMPARE(m_fixture->boxes().takeLines(), QStringList({AppBox("数据加载失败", "CQuilloryDlg")}));
    QCOMPARE(m_fixture->rows(), std::vector<std::vector<std::string>>());
    QCOMPARE(log.lines("quillory.articles"),
             QStringList({"quillory.articles: CQuilloryDlg::LoadArticles failed: _com_error: "
                          "0x80040E07: the text in column 2 (Title) of row 1 holds a NUL "
                          "character, at which the program's texts end"}));
}

void TestNulInText::noTextHoldsANulOnPostgreSql()
{
    if (!ThisEngine().refusesNulInTexts)
        QSKIP("only PostgreSQL refuses a NUL in a text");
    ScratchDatabase& db = m_fixture->db();
    QVERIFY_THROWS_EXCEPTION(
        _com_error, db.execute("UPDATE Article SET Title = 'a' || chr(0) || 'b' WHERE ID = 1"));
    QCOMPARE(db.query("SELECT Title FROM Article WHERE ID = 1").at(0).at(0).str(),
             std::string("placeholder"));
}

QUILLORY_TEST_MAIN(TestNulInText)
#include "tst_nulintext.moc"
