// The article commands 添加, 修改 and 删除 as the user works them: what they store, what the list
// shows afterwards, and every box they show on the way.

#include <algorithm>

#include <QApplication>
#include <QTableView>
#include <QTest>
#include <QWidget>

#include "ArticleWindowFixture.h"
#include "BoxLine.h"
#include "DialogControl.h"
#include "MessageBoxRecorder.h"
#include "NativeWidget.h"
#include "Resource.h"
#include "TestRun.h"

namespace {

QString fromUtf8(const CString& text)
{
    return QString::fromStdString(text.str());
}

QString line(const QStringList& cells)
{
    return cells.join(" | ");
}

QString id(int value)
{
    return QString::number(value);
}

// The texts that the commands must store and show unchanged, for Add and Modify alike.
void addTypedTextRows()
{
    QTest::newRow("Chinese, with the spaces around it kept") << "  静夜思 "
                                                             << "床前 明月光"
                                                             << " 李白";
    QTest::newRow("a text of spaces counts as filled") << " "
                                                       << "  "
                                                       << "   ";
    QTest::newRow("apostrophes, percent signs, quotes, semicolons, comment markers")
        << "It's 100% \"true\""
        << "a; b; DROP TABLE Article; --"
        << "O'Neil /* c */ 50%";
    QTest::newRow("characters outside the BMP") << "😀 smile"
                                                << "𠀀𠀁 rare hanzi"
                                                << "𝄞 clef";
}

} // namespace

class TestArticleCommands : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void addStoresWhatIsTyped_data();
    void addStoresWhatIsTyped();
    void addWithoutCategoryIsRefused();
    void modifyWritesWhatIsTyped_data();
    void modifyWritesWhatIsTyped();
    void modifyWritesTheFieldsIntoTheMarkedRow();
    void refusedCommandsChangeNothing_data();
    void refusedCommandsChangeNothing();
    void deleteRemovesTheMarkedRowOnly();
    void reloadFailingAfterTheStatement_data();
    void reloadFailingAfterTheStatement();
    void commandsWithoutConnection_data();
    void commandsWithoutConnection();
    void tabIntoTheListMarksNoRow();
    void noCategoryIsStoredAsMinusOne_data();
    void noCategoryIsStoredAsMinusOne();
    void modifyReadsTheFieldsOnceConfirmed();
    void successBoxAndReloadInTheirOrder_data();
    void successBoxAndReloadInTheirOrder();

private:
    void openWindow();
    ScratchDatabase& db();
    // Every article as stored: ID, title, content, author, category ID; by ID.
    QStringList stored();
    // Every row of the list: ID, title, content, author, category name; by ID.
    QStringList listed() const;
    // The edit fields' texts and the category box's selected item.
    QStringList inputs() const;
    void type(const QString& title, const QString& content, const QString& author);
    void selectCategory(const char* name);
    void verifyModifyAndDeleteAskForARow();

    std::unique_ptr<ArticleWindowFixture> m_fixture;
};

void TestArticleCommands::init()
{
    m_fixture = std::make_unique<ArticleWindowFixture>();
}

void TestArticleCommands::cleanup()
{
    m_fixture.reset();
}

void TestArticleCommands::openWindow()
{
    m_fixture->connect();
    m_fixture->open();
    QCOMPARE(m_fixture->boxes().takeLines(), QStringList());
}

ScratchDatabase& TestArticleCommands::db()
{
    return m_fixture->db();
}

QStringList TestArticleCommands::stored()
{
    QStringList lines;
    for (const auto& row : db().query("SELECT ID, Title, Body, Author, CategoryId FROM Article "
                                      "ORDER BY ID")) {
        QStringList cells;
        for (const CString& cell : row)
            cells << fromUtf8(cell);
        lines << line(cells);
    }
    return lines;
}

QStringList TestArticleCommands::listed() const
{
    auto rows = m_fixture->rows();
    std::ranges::sort(rows, {}, [](const auto& row) { return std::stoi(row.at(0)); });
    QStringList lines;
    for (const auto& row : rows) {
        QStringList cells;
        for (const std::string& cell : row)
            cells << QString::fromStdString(cell);
        lines << line(cells);
    }
    return lines;
}

QStringList TestArticleCommands::inputs() const
{
    const CComboBox& box = m_fixture->window().m_comboCategory;
    const int selected = box.GetCurSel();
    return {fromUtf8(m_fixture->editText(IDC_EDIT_TITLE)),
            fromUtf8(m_fixture->editText(IDC_EDIT_CONTENT)),
            fromUtf8(m_fixture->editText(IDC_EDIT_AUTHOR)),
            selected == -1 ? "no category" : fromUtf8(box.GetLBText(selected))};
}

void TestArticleCommands::type(const QString& title, const QString& content, const QString& author)
{
    m_fixture->setEditText(IDC_EDIT_TITLE, title.toUtf8().constData());
    m_fixture->setEditText(IDC_EDIT_CONTENT, content.toUtf8().constData());
    m_fixture->setEditText(IDC_EDIT_AUTHOR, author.toUtf8().constData());
}

void TestArticleCommands::selectCategory(const char* name)
{
    CComboBox& box = m_fixture->window().m_comboCategory;
    for (int i = 0; i < box.GetCount(); ++i) {
        if (box.GetLBText(i).str() == name)
            box.SetCurSel(i);
    }
    QCOMPARE(inputs().at(3), QString(name));
}

// Right after a command that succeeded no row is marked, until the user picks one again.
void TestArticleCommands::verifyModifyAndDeleteAskForARow()
{
    m_fixture->clickButton(IDC_BUTTON_MODIFY);
    m_fixture->clickButton(IDC_BUTTON_DELETE);
    QCOMPARE(m_fixture->boxes().takeLines(),
             QStringList({AppBox("请选择一条信息", "CQuilloryDlg"),
                          AppBox("请选择一条信息", "CQuilloryDlg")}));
}

void TestArticleCommands::addStoresWhatIsTyped_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("author");
    addTypedTextRows();
    QTest::newRow("all three fields empty: empty texts, not nulls") << ""
                                                                    << ""
                                                                    << "";
}

void TestArticleCommands::addStoresWhatIsTyped()
{
    QFETCH(QString, title);
    QFETCH(QString, content);
    QFETCH(QString, author);
    db().addCategory("诗歌");
    const int prose = db().addCategory("散文");
    openWindow();
    selectCategory("散文");
    type(title, content, author);
    const QStringList typed = inputs();

    m_fixture->clickButton(IDC_BUTTON_ADD);
    QCOMPARE(m_fixture->boxes().takeLines(), QStringList({Prompt("操作成功.", "CQuilloryDlg")}));
    const QStringList rows = stored();
    QCOMPARE(rows.size(), 1);
    const QString article = rows.front().section(" | ", 0, 0);
    QCOMPARE(rows, QStringList({line({article, title, content, author, id(prose)})}));
    QCOMPARE(listed(), QStringList({line({article, title, content, author, "散文"})}));
    if (title.isEmpty())
        QCOMPARE(db().query("SELECT COUNT(*) FROM Article WHERE Title = '' AND Body = '' "
                            "AND Author = ''")
                     .at(0)
                     .at(0)
                     .str(),
                 std::string("1"));
    QCOMPARE(inputs(), typed);
    // With empty fields Modify stops at its completeness check instead.
    if (!title.isEmpty())
        verifyModifyAndDeleteAskForARow();
}

void TestArticleCommands::addWithoutCategoryIsRefused()
{
    const int category = db().addCategory("k");
    const int kept = db().addArticle("kept", "c", "a", category);
    openWindow();
    m_fixture->clickRow(0);
    type("t", "c", "a");

    m_fixture->clickButton(IDC_BUTTON_ADD);
    QCOMPARE(m_fixture->boxes().takeLines(), QStringList({AppBox("操作失败", "CQuilloryDlg")}));
    QCOMPARE(stored(), QStringList({line({id(kept), "kept", "c", "a", id(category)})}));
    QCOMPARE(listed(), QStringList({line({id(kept), "kept", "c", "a", "k"})}));
    QCOMPARE(m_fixture->window().m_listArticles.GetSelectionMark(), 0);
    QCOMPARE(inputs(), QStringList({"t", "c", "a", "no category"}));
}

void TestArticleCommands::modifyWritesWhatIsTyped_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("author");
    addTypedTextRows();
}

void TestArticleCommands::modifyWritesWhatIsTyped()
{
    QFETCH(QString, title);
    QFETCH(QString, content);
    QFETCH(QString, author);
    const int poetry = db().addCategory("诗歌");
    const int prose = db().addCategory("散文");
    const int article = db().addArticle("old title", "old content", "old author", poetry);
    openWindow();
    m_fixture->clickRow(0);
    selectCategory("散文");
    type(title, content, author);
    const QStringList typed = inputs();

    m_fixture->boxes().answerNext(IDYES);
    m_fixture->clickButton(IDC_BUTTON_MODIFY);
    QCOMPARE(m_fixture->boxes().takeLines(),
             QStringList({Question("确实要修改数据吗?", "CQuilloryDlg"),
                          AppBox("操作成功", "CQuilloryDlg")}));
    QCOMPARE(stored(), QStringList({line({id(article), title, content, author, id(prose)})}));
    QCOMPARE(listed(), QStringList({line({id(article), title, content, author, "散文"})}));
    QCOMPARE(inputs(), typed);
    verifyModifyAndDeleteAskForARow();
}

void TestArticleCommands::modifyWritesTheFieldsIntoTheMarkedRow()
{
    const int art = db().addCategory("Art");
    const int music = db().addCategory("Music");
    const int first = db().addArticle("first", "c1", "a1", art);
    const int second = db().addArticle("second", "c2", "a2", art);
    const int third = db().addArticle("third", "c3", "a3", art);
    openWindow();
    QCOMPARE(m_fixture->rows().at(1).at(1), std::string("second"));
    // Two rows selected, the mark on the first of them.
    m_fixture->clickRow(1);
    m_fixture->clickRow(2, Qt::ShiftModifier);
    QCOMPARE(m_fixture->list().selectionModel()->selectedRows().size(), 2);
    type("new title", "new content", "new author");
    selectCategory("Music");

    m_fixture->boxes().answerNext(IDYES);
    m_fixture->clickButton(IDC_BUTTON_MODIFY);
    QCOMPARE(m_fixture->boxes().takeLines(),
             QStringList({Question("确实要修改数据吗?", "CQuilloryDlg"),
                          AppBox("操作成功", "CQuilloryDlg")}));
    QCOMPARE(stored(), QStringList({
                           line({id(first), "first", "c1", "a1", id(art)}),
                           line({id(second), "new title", "new content", "new author", id(music)}),
                           line({id(third), "third", "c3", "a3", id(art)}),
                       }));
    QCOMPARE(listed(), QStringList({
                           line({id(first), "first", "c1", "a1", "Art"}),
                           line({id(second), "new title", "new content", "new author", "Music"}),
                           line({id(third), "third", "c3", "a3", "Art"}),
                       }));
    QCOMPARE(inputs(), QStringList({"new title", "new content", "new author", "Music"}));
    verifyModifyAndDeleteAskForARow();
}

void TestArticleCommands::refusedCommandsChangeNothing_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("author");
    QTest::addColumn<bool>("pickRow");
    QTest::addColumn<QStringList>("boxes");
    const QStringList incomplete{AppBox("信息不完整", "CQuilloryDlg")};
    const QStringList selectOne{AppBox("请选择一条信息", "CQuilloryDlg")};
    QTest::newRow("修改: empty title and no row, completeness comes first")
        << IDC_BUTTON_MODIFY << ""
        << "c"
        << "a" << false << incomplete;
    QTest::newRow("修改: empty content") << IDC_BUTTON_MODIFY << "t"
                                         << ""
                                         << "a" << true << incomplete;
    QTest::newRow("修改: empty author") << IDC_BUTTON_MODIFY << "t"
                                        << "c"
                                        << "" << true << incomplete;
    QTest::newRow("修改: no row") << IDC_BUTTON_MODIFY << "t"
                                  << "c"
                                  << "a" << false << selectOne;
    QTest::newRow("修改: No at the confirmation")
        << IDC_BUTTON_MODIFY << "t"
        << "c"
        << "a" << true << QStringList({Question("确实要修改数据吗?", "CQuilloryDlg")});
    QTest::newRow("删除: no row, the fields not looked at") << IDC_BUTTON_DELETE << ""
                                                            << ""
                                                            << "" << false << selectOne;
    QTest::newRow("删除: No at the confirmation")
        << IDC_BUTTON_DELETE << "t"
        << "c"
        << "a" << true << QStringList({Question("确实要删除数据吗?", "CQuilloryDlg")});
}

void TestArticleCommands::refusedCommandsChangeNothing()
{
    QFETCH(int, button);
    QFETCH(QString, title);
    QFETCH(QString, content);
    QFETCH(QString, author);
    QFETCH(bool, pickRow);
    QFETCH(QStringList, boxes);
    const int category = db().addCategory("k");
    const int one = db().addArticle("one", "c1", "a1", category);
    const int two = db().addArticle("two", "c2", "a2", category);
    db().addCategory("other");
    openWindow();
    if (pickRow)
        m_fixture->clickRow(1);
    type(title, content, author);
    selectCategory("other");
    const QStringList typed = inputs();
    const int mark = m_fixture->window().m_listArticles.GetSelectionMark();
    QCOMPARE(mark, pickRow ? 1 : -1);

    m_fixture->boxes().answerNext(IDNO);
    m_fixture->clickButton(button);
    QCOMPARE(m_fixture->boxes().takeLines(), boxes);
    QCOMPARE(stored(), QStringList({line({id(one), "one", "c1", "a1", id(category)}),
                                    line({id(two), "two", "c2", "a2", id(category)})}));
    QCOMPARE(listed(), QStringList({line({id(one), "one", "c1", "a1", "k"}),
                                    line({id(two), "two", "c2", "a2", "k"})}));
    QCOMPARE(m_fixture->window().m_listArticles.GetSelectionMark(), mark);
    QCOMPARE(inputs(), typed);
}

void TestArticleCommands::deleteRemovesTheMarkedRowOnly()
{
    const int art = db().addCategory("Art");
    const int music = db().addCategory("Music");
    const int first = db().addArticle("first", "c1", "a1", art);
    db().addArticle("second", "c2", "a2", music);
    const int third = db().addArticle("third", "c3", "a3", art);
    openWindow();
    QCOMPARE(m_fixture->rows().at(1).at(1), std::string("second"));
    // The double-click copies the row into the fields; then a second row joins the selection.
    m_fixture->doubleClickAt(m_fixture->rowCentre(1));
    m_fixture->clickRow(2, Qt::ShiftModifier);
    QCOMPARE(m_fixture->list().selectionModel()->selectedRows().size(), 2);
    const QStringList copied{"second", "c2", "a2", "Music"};
    QCOMPARE(inputs(), copied);

    m_fixture->boxes().answerNext(IDYES);
    m_fixture->clickButton(IDC_BUTTON_DELETE);
    QCOMPARE(m_fixture->boxes().takeLines(),
             QStringList({Question("确实要删除数据吗?", "CQuilloryDlg"),
                          AppBox("操作成功", "CQuilloryDlg")}));
    QCOMPARE(stored(), QStringList({line({id(first), "first", "c1", "a1", id(art)}),
                                    line({id(third), "third", "c3", "a3", id(art)})}));
    QCOMPARE(listed(), QStringList({line({id(first), "first", "c1", "a1", "Art"}),
                                    line({id(third), "third", "c3", "a3", "Art"})}));
    QCOMPARE(inputs(), copied);
    verifyModifyAndDeleteAskForARow();

    // The fields still hold the deleted article, so 添加 stores it again under a new ID.
    m_fixture->clickButton(IDC_BUTTON_ADD);
    QCOMPARE(m_fixture->boxes().takeLines(), QStringList({Prompt("操作成功.", "CQuilloryDlg")}));
    const QStringList rows = stored();
    QCOMPARE(rows.size(), 3);
    const int again = rows.back().section(" | ", 0, 0).toInt();
    QVERIFY(again > third);
    QCOMPARE(rows, QStringList({line({id(first), "first", "c1", "a1", id(art)}),
                                line({id(third), "third", "c3", "a3", id(art)}),
                                line({id(again), "second", "c2", "a2", id(music)})}));
    QCOMPARE(listed().back(), line({id(again), "second", "c2", "a2", "Music"}));
}

void TestArticleCommands::reloadFailingAfterTheStatement_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QStringList>("titles");
    QTest::newRow("添加: success prompt, then the failure")
        << IDC_BUTTON_ADD
        << QStringList({Prompt("操作成功.", "CQuilloryDlg"), AppBox("操作失败", "CQuilloryDlg")})
        << QStringList({"kept", "new"});
    QTest::newRow("修改: the failure alone, the update stays")
        << IDC_BUTTON_MODIFY
        << QStringList(
               {Question("确实要修改数据吗?", "CQuilloryDlg"), AppBox("操作失败", "CQuilloryDlg")})
        << QStringList({"new"});
    QTest::newRow("删除: the failure alone, the delete stays")
        << IDC_BUTTON_DELETE
        << QStringList(
               {Question("确实要删除数据吗?", "CQuilloryDlg"), AppBox("操作失败", "CQuilloryDlg")})
        << QStringList();
}

void TestArticleCommands::reloadFailingAfterTheStatement()
{
    QFETCH(int, button);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, titles);
    const int category = db().addCategory("k");
    const int kept = db().addArticle("kept", "c", "a", category);
    openWindow();
    m_fixture->clickRow(0);
    type("new", "new", "new");
    selectCategory("k");

    // While the first box is up, the category table goes away under another name: Add's
    // insert has run by then, Modify's update and Delete's delete need only Article, and the
    // list query after them fails.
    m_fixture->boxes().onNext([this] { db().renameTable("Category", "CategoryGone"); });
    m_fixture->boxes().answerNext(IDYES);
    m_fixture->clickButton(button);
    QCOMPARE(m_fixture->boxes().takeLines(), boxes);
    QStringList storedTitles;
    for (const auto& row : db().query("SELECT Title FROM Article ORDER BY ID"))
        storedTitles << fromUtf8(row.at(0));
    QCOMPARE(storedTitles, titles);
    QCOMPARE(listed(), QStringList({line({id(kept), "kept", "c", "a", "k"})}));
    QCOMPARE(inputs(), QStringList({"new", "new", "new", "k"}));
}

void TestArticleCommands::commandsWithoutConnection_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("添加") << IDC_BUTTON_ADD << QStringList({AppBox("操作失败", "CQuilloryDlg")});
    QTest::newRow("修改") << IDC_BUTTON_MODIFY
                          << QStringList({Question("确实要修改数据吗?", "CQuilloryDlg"),
                                          AppBox("操作失败", "CQuilloryDlg")});
    QTest::newRow("删除") << IDC_BUTTON_DELETE
                          << QStringList({Question("确实要删除数据吗?", "CQuilloryDlg"),
                                          AppBox("操作失败", "CQuilloryDlg")});
}

void TestArticleCommands::commandsWithoutConnection()
{
    QFETCH(int, button);
    QFETCH(QStringList, boxes);
    m_fixture->connectToMissingDatabase();
    m_fixture->open();
    QCOMPARE(m_fixture->boxes().takeLines(),
             QStringList({"数据库连接失败 | 请检查系统配置信息 | no icon | OK | owner: none",
                          AppBox("数据加载失败", "CQuilloryDlg")}));
    // Without a connection no load fills the list; a row put in by hand lets Modify and
    // Delete go as far as their statement.
    CListCtrl& list = m_fixture->window().m_listArticles;
    list.InsertItem(0, "");
    const char* cells[] = {"1", "title", "content", "author", "category"};
    for (int column = 0; column < 5; ++column)
        list.SetItemText(0, column, cells[column]);
    QTRY_COMPARE(m_fixture->list().model()->rowCount(), 1);
    m_fixture->clickRow(0);
    type("t", "c", "a");

    m_fixture->boxes().answerNext(IDYES);
    m_fixture->clickButton(button);
    QCOMPARE(m_fixture->boxes().takeLines(), boxes);
    QVERIFY(IsShown(m_fixture->window()));
    QCOMPARE(listed(), QStringList({"1 | title | content | author | category"}));
    QCOMPARE(inputs(), QStringList({"t", "c", "a", "no category"}));
}

void TestArticleCommands::tabIntoTheListMarksNoRow()
{
    const int category = db().addCategory("k");
    db().addArticle("one", "c1", "a1", category);
    db().addArticle("two", "c2", "a2", category);
    openWindow();
    type("t", "c", "a");
    QWidget* window = NativeWidget(m_fixture->window());
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QWidget* box = NativeWidget(m_fixture->window().m_comboCategory);
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    QTest::keyClick(box, Qt::Key_Tab);
    QTRY_VERIFY(m_fixture->list().hasFocus());

    m_fixture->clickButton(IDC_BUTTON_MODIFY);
    m_fixture->clickButton(IDC_BUTTON_DELETE);
    QCOMPARE(m_fixture->boxes().takeLines(),
             QStringList({AppBox("请选择一条信息", "CQuilloryDlg"),
                          AppBox("请选择一条信息", "CQuilloryDlg")}));
    QCOMPARE(stored().size(), 2);
}

void TestArticleCommands::noCategoryIsStoredAsMinusOne_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QStringList>("titlesAndCategories");
    QTest::newRow("添加") << IDC_BUTTON_ADD << QStringList({Prompt("操作成功.", "CQuilloryDlg")})
                          << QStringList({"kept | 1", "typed | -1"});
    QTest::newRow("修改") << IDC_BUTTON_MODIFY
                          << QStringList({Question("确实要修改数据吗?", "CQuilloryDlg"),
                                          AppBox("操作成功", "CQuilloryDlg")})
                          << QStringList({"typed | -1"});
}

// Without the reference in the way, the value for no selected category reaches the table.
void TestArticleCommands::noCategoryIsStoredAsMinusOne()
{
    QFETCH(int, button);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, titlesAndCategories);
    QCOMPARE(db().addCategory("k"), 1);
    db().addArticle("kept", "c", "a", 1);
    db().dropCategoryReference();
    openWindow();
    m_fixture->clickRow(0);
    type("typed", "c", "a");
    QCOMPARE(inputs().at(3), QString("no category"));

    m_fixture->boxes().answerNext(IDYES);
    m_fixture->clickButton(button);
    QCOMPARE(m_fixture->boxes().takeLines(), boxes);
    QStringList rows;
    for (const auto& row : db().query("SELECT Title, CategoryId FROM Article ORDER BY ID"))
        rows << line({fromUtf8(row.at(0)), fromUtf8(row.at(1))});
    QCOMPARE(rows, titlesAndCategories);
}

// What the fields hold when the user answers Yes is what is written, not what they held
// when 修改 was pressed.
void TestArticleCommands::modifyReadsTheFieldsOnceConfirmed()
{
    const int first = db().addCategory("first");
    const int second = db().addCategory("second");
    const int article = db().addArticle("t", "c", "a", first);
    openWindow();
    m_fixture->clickRow(0);
    type("pressed", "pressed", "pressed");
    selectCategory("first");

    m_fixture->boxes().onNext([this] {
        type("confirmed title", "confirmed content", "confirmed author");
        selectCategory("second");
    });
    m_fixture->boxes().answerNext(IDYES);
    m_fixture->clickButton(IDC_BUTTON_MODIFY);
    QCOMPARE(m_fixture->boxes().takeLines(),
             QStringList({Question("确实要修改数据吗?", "CQuilloryDlg"),
                          AppBox("操作成功", "CQuilloryDlg")}));
    QCOMPARE(stored(), QStringList({line({id(article), "confirmed title", "confirmed content",
                                          "confirmed author", id(second)})}));
}

void TestArticleCommands::successBoxAndReloadInTheirOrder_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("successBox");
    QTest::addColumn<QStringList>("listedAtSuccess");
    // 添加 tells of its success before the reload; 修改 and 删除 after it.
    QTest::newRow("添加") << IDC_BUTTON_ADD << 0 << QStringList({"1 | old | c | a | k"});
    QTest::newRow("修改") << IDC_BUTTON_MODIFY << 1 << QStringList({"1 | new | c | a | k"});
    QTest::newRow("删除") << IDC_BUTTON_DELETE << 1 << QStringList();
}

void TestArticleCommands::successBoxAndReloadInTheirOrder()
{
    QFETCH(int, button);
    QFETCH(int, successBox);
    QFETCH(QStringList, listedAtSuccess);
    const int category = db().addCategory("k");
    QCOMPARE(db().addArticle("old", "c", "a", category), 1);
    openWindow();
    m_fixture->clickRow(0);
    type("new", "c", "a");
    selectCategory("k");

    QStringList seen;
    for (int box = 0; box < successBox; ++box)
        m_fixture->boxes().onNext([] {});
    m_fixture->boxes().onNext([this, &seen] { seen = listed(); });
    m_fixture->boxes().answerNext(IDYES);
    m_fixture->clickButton(button);
    QCOMPARE(seen, listedAtSuccess);
}

QUILLORY_TEST_MAIN(TestArticleCommands)
#include "tst_articlecommands.moc"
