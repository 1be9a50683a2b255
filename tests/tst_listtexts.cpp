// The article list shows every text as the database holds it, byte for byte, however the rows
// come to stand in the list: many rows whose texts fill several of the recordset's blocks, a
// text longer than a block, a reload after the texts have changed, and a cell the program sets
// again afterwards. Double-clicking a row hands its texts to the edit fields unchanged.

#include <string>
#include <vector>

#include <QTest>

#include "ArticleWindowFixture.h"
#include "Resource.h"
#include "TestRun.h"

namespace {

constexpr int kArticles = 3000;

std::string repeated(const std::string& text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

// 1,500 characters, 4,500 bytes of UTF-8: three thousand of them fill several blocks, and each
// is longer than a bound column holds, so it is read again whole.
const std::string kLongBody = repeated("静夜思", 500);

// Article i (from 1) has the title "Title i", the content "Body i " and kLongBody, the author
// "作者 i", in the one category "Only".
void fillArticles(ScratchDatabase& db)
{
    db.addCategory("Only");
    db.fill(("INSERT INTO Article (Title, Body, Author, CategoryId) "
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
             "SELECT 'Title ' || i, 'Body ' || i || ' " +
             kLongBody + "', '作者 ' || i, 1 FROM n")
                .c_str());
}

std::vector<std::string> filledRow(int article, const std::string& titlePrefix)
{
    const std::string number = std::to_string(article);
    return {number, titlePrefix + number, "Body " + number + " " + kLongBody, "作者 " + number,
            "Only"};
}

} // namespace

class TestListTexts : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void rowsOverSeveralBlocksShowTheirTexts();
    void reloadShowsTheChangedTexts();
    void textsOfEveryKindComeBackUnchanged_data();
    void textsOfEveryKindComeBackUnchanged();
    void cellSetAgainLeavesTheOtherCells();

private:
    void openWindow();
    void verifyFilledRows(const std::string& titlePrefix);

    std::unique_ptr<ArticleWindowFixture> m_fixture;
};

void TestListTexts::init()
{
    m_fixture = std::make_unique<ArticleWindowFixture>();
}

void TestListTexts::cleanup()
{
    m_fixture.reset();
}

void TestListTexts::openWindow()
{
    m_fixture->connect();
    m_fixture->open();
}

void TestListTexts::verifyFilledRows(const std::string& titlePrefix)
{
    const std::vector<std::vector<std::string>> rows = m_fixture->rows();
    QCOMPARE(rows.size(), std::size_t{kArticles});
    for (int row = 0; row < kArticles; ++row) {
        if (rows[static_cast<std::size_t>(row)] != filledRow(row + 1, titlePrefix))
            QFAIL(qPrintable(QString("row %1 differs").arg(row)));
    }
}

void TestListTexts::rowsOverSeveralBlocksShowTheirTexts()
{
    fillArticles(m_fixture->db());
    openWindow();
    verifyFilledRows("Title ");
    m_fixture->doubleClickAt(m_fixture->rowCentre(0));
    QCOMPARE(m_fixture->editText(IDC_EDIT_CONTENT).str(), "Body 1 " + kLongBody);
}

void TestListTexts::reloadShowsTheChangedTexts()
{
    fillArticles(m_fixture->db());
    openWindow();
    m_fixture->db().fill("UPDATE Article SET Title = 'New ' || ID");

    m_fixture->reload();
    verifyFilledRows("New ");
}

void TestListTexts::textsOfEveryKindComeBackUnchanged_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("author");
    QTest::newRow("Chinese") << "静夜思"
                             << "床前明月光，疑是地上霜。"
                             << "李白";
    QTest::newRow("characters outside the BMP") << "😀 smile"
                                                << "𠀀𠀁 rare hanzi"
                                                << "𝄞";
    QTest::newRow("empty texts between filled ones") << ""
                                                     << "only the content"
                                                     << "";
    QTest::newRow("a content longer than a block of the recordset's")
        << "long" << QString::fromStdString(repeated("长", 800000)) << "作者";
}

void TestListTexts::textsOfEveryKindComeBackUnchanged()
{
    QFETCH(QString, title);
    QFETCH(QString, content);
    QFETCH(QString, author);
    ScratchDatabase& db = m_fixture->db();
    const int category = db.addCategory("类别");
    const int before = db.addArticle("before", "前", "a", category);
    const int article = db.addArticle(CString(title.toStdString()), CString(content.toStdString()),
                                      CString(author.toStdString()), category);
    const int after = db.addArticle("after", "后", "b", category);
    openWindow();

    const std::vector<std::vector<std::string>> expected = {
        {std::to_string(before), "before", "前", "a", "类别"},
        {std::to_string(article), title.toStdString(), content.toStdString(), author.toStdString(),
         "类别"},
        {std::to_string(after), "after", "后", "b", "类别"}};
    QCOMPARE(m_fixture->rows(), expected);
    m_fixture->doubleClickAt(m_fixture->rowCentre(1));
    QCOMPARE(m_fixture->editText(IDC_EDIT_TITLE).str(), title.toStdString());
    QCOMPARE(m_fixture->editText(IDC_EDIT_CONTENT).str(), content.toStdString());
    QCOMPARE(m_fixture->editText(IDC_EDIT_AUTHOR).str(), author.toStdString());
}

void TestListTexts::cellSetAgainLeavesTheOtherCells()
{
    ScratchDatabase& db = m_fixture->db();
    const int category = db.addCategory("诗");
    const int first = db.addArticle("一", "first content", "甲", category);
    const int second = db.addArticle("二", "second content", "乙", category);
    db.addArticle("三", "third content", "丙", category);
    openWindow();
    CListCtrl& list = m_fixture->window().m_listArticles;

    QCOMPARE(list.SetItemText(1, 2, "新的内容 😀"), TRUE);
    QCOMPARE(list.SetItemText(2, 0, "x"), TRUE);
    QCOMPARE(list.SetItemText(0, 4, ""), TRUE);
    const std::vector<std::vector<std::string>> expected = {
        {std::to_string(first), "一", "first content", "甲", ""},
        {std::to_string(second), "二", "新的内容 😀", "乙", "诗"},
        {"x", "三", "third content", "丙", "诗"}};
    QCOMPARE(m_fixture->rows(), expected);
}

QUILLORY_TEST_MAIN(TestListTexts)
#include "tst_listtexts.moc"
