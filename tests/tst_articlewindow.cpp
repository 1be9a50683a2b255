// The article window: its loads, its double-click and the ways it closes.

#include <functional>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "ArticleWindowFixture.h"
#include "Dialog.h"
#include "DialogControl.h"
#include "EngineFacts.h"
#include "MessageBoxRecorder.h"
#include "NativeWidget.h"
#include "Resource.h"
#include "ServerConnectionEnder.h"
#include "SharedObjectsReset.h"
#include "TdsTestServer.h"
#include "TestRun.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The one box of a failed load, owned by the window, which opens all the same.
const QStringList kLoadFailed = {
    "tst_articlewindow | 数据加载失败 | exclamation | OK | owner: CQuilloryDlg"};

// Gives the first article a title of exactly these bytes, written as the engine reads escaped
// bytes, so that they reach it as they are.
std::string titleOfBytes(const QByteArray& title)
{
    return "UPDATE Article SET Title = " +
           QString(ThisEngine().textOfBytes).arg(QString::fromLatin1(title.toHex())).toStdString() +
           " WHERE ID = 1";
}

} // namespace

class TestArticleWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void listsEveryArticleInQueryOrder();
    void emptyTablesGiveEmptyListAndBox();
    void boxItemsCarryTheirIds();
    void openingSetsUpTheList();
    void doubleClickCopiesMarkedRow_data();
    void doubleClickCopiesMarkedRow();
    void doubleClickCopiesLongTextsWhole();
    void editShowsTheBeginningOfProgramText();
    void doubleClickWithoutMarkChangesNothing();
    void doubleClickOnRenamedCategoryLeavesNoSelection();
    void severalSelectedRowsActOnTheMark();
    void reorderedColumnsChangeNothing();
    void keyMovesSetTheMarkUnlessShifted();
    void focusLeavesTheMark();
    void minimisedWindowShowsItsIcon();
    void closingByExitButton();
    void closingByKey_data();
    void closingByKey();
    void closingByCloseBox();
    void failedLoadWithoutSharedRecordsetShowsOneBox();
    void refusedArticleQueryShowsOneBox();
    void failedCategoryLoadShowsOneBox();
    void failedReloadKeepsTheRows();
    void textTheDriverCannotHandOverFailsTheLoad_data();
    void textTheDriverCannotHandOverFailsTheLoad();
    void serverEndedDuringTheLoadShowsTheLoadFailure();
    void connectionEndedMidResultKeepsTheRowsRead();

private:
    static void addCategoryWithoutName(ScratchDatabase& db);
    // Runs the article window modally; once it shows, close closes it as a user would, and
    // the run ends with the result.
    void verifyClosesWith(int result, const std::function<void(CQuilloryDlg&)>& close);
    // Opens the article window on a load that fails: one box, and the window shows.
    void verifyOneLoadBoxAtOpening();

    std::unique_ptr<ArticleWindowFixture> m_fixture;
};

// A category whose name is null, which no article has: the article list, which joins each
// article to its category, never meets it; the category box's fill does, and cannot take it
// as text.
void TestArticleWindow::addCategoryWithoutName(ScratchDatabase& db)
{
    if (ThisEngine().dropsNotNull) {
        db.execute("ALTER TABLE Category ALTER COLUMN CategoryName DROP NOT NULL");
    } else {
        // The table is made anew without the NOT NULL, and what names it goes first: SQLite's
        // triggers, SQL Server's reference.
        db.dropCategoryReference();
        db.execute(QString("CREATE TABLE Loose (%1, CategoryName %2)")
                       .arg(ThisEngine().numberedIdColumn, ThisEngine().nullableTextType)
                       .toStdString()
                       .c_str());
        db.execute(
            "INSERT INTO Loose (CategoryName) SELECT CategoryName FROM Category ORDER BY ID");
        db.execute("DROP TABLE Category");
        db.renameTable("Loose", "Category");
    }
    db.execute("INSERT INTO Category (CategoryName) VALUES (NULL)");
}

void TestArticleWindow::init()
{
    m_fixture = std::make_unique<ArticleWindowFixture>();
}

void TestArticleWindow::cleanup()
{
    m_fixture.reset();
}

void TestArticleWindow::listsEveryArticleInQueryOrder()
{
    ScratchDatabase& db = m_fixture->db();
    const int prose = db.addCategory("Prose");
    const int poetry = db.addCategory("诗歌");
    db.addArticle("静夜思", "床前明月光", "李白", poetry);
    db.addArticle("It's 100% \"true\"", "body; with = signs", "O'Neil", prose);
    db.addArticle("", "", "", prose);
    db.dropCategoryReference();
    db.addArticle("orphan", "no category", "nobody", 9999);

    m_fixture->connect();
    MessageBoxRecorder boxes;
    m_fixture->open();

    QCOMPARE(boxes.lines, QStringList());
    // The orphan is left out by the join; the others come in the order the database keeps.
    QCOMPARE(m_fixture->rows(),
             Rows({{"1", "静夜思", "床前明月光", "李白", "诗歌"},
                   {"2", "It's 100% \"true\"", "body; with = signs", "O'Neil", "Prose"},
                   {"3", "", "", "", "Prose"}}));
    QCOMPARE(m_fixture->list().model()->rowCount(), 3);
    QCOMPARE(m_fixture->list().model()->index(0, 0).data().toString(), QString("1"));
    QCOMPARE(m_fixture->list().model()->index(0, 4).data().toString(), QString("诗歌"));
}

void TestArticleWindow::emptyTablesGiveEmptyListAndBox()
{
    m_fixture->connect();
    MessageBoxRecorder boxes;
    m_fixture->open();
    QCOMPARE(boxes.lines, QStringList());
    QCOMPARE(m_fixture->window().m_listArticles.GetItemCount(), 0);
    QCOMPARE(m_fixture->window().m_comboCategory.GetCount(), 0);
    QCOMPARE(m_fixture->window().m_comboCategory.GetCurSel(), -1);
    QCOMPARE(m_fixture->window().m_listArticles.GetSelectionMark(), -1);
}

void TestArticleWindow::boxItemsCarryTheirIds()
{
    ScratchDatabase& db = m_fixture->db();
    std::map<std::string, int> ids;
    for (const char* name : {"Zeta", "alpha", "Beta", "gamma"})
        ids[name] = db.addCategory(name);
    m_fixture->connect();
    m_fixture->open();

    CComboBox& box = m_fixture->window().m_comboCategory;
    QCOMPARE(box.GetCount(), 4);
    QStringList order;
    for (int i = 0; i < box.GetCount(); ++i) {
        const std::string name = box.GetLBText(i).str();
        order << QString::fromStdString(name);
        QCOMPARE(box.GetItemData(i), std::intptr_t(ids[name]));
    }
    QCOMPARE(order, QStringList({"alpha", "Beta", "gamma", "Zeta"}));
    QCOMPARE(box.GetCurSel(), -1);
    QCOMPARE(box.GetItemData(-1), std::intptr_t(CB_ERR));
}

void TestArticleWindow::openingSetsUpTheList()
{
    m_fixture->connect();
    m_fixture->open();
    CQuilloryDlg& window = m_fixture->window();
    QTableView& list = m_fixture->list();
    QStringList headings;
    QList<int> widths;
    for (int column = 0; column < list.model()->columnCount(); ++column) {
        headings << list.model()->headerData(column, Qt::Horizontal).toString();
        widths << window.m_listArticles.GetColumnWidth(column);
    }
    QCOMPARE(headings, QStringList({"ID", "文章标题", "内容", "作者", "类别"}));
    QCOMPARE(widths, QList<int>({50, 100, 100, 100, 100}));
    QCOMPARE(window.m_listArticles.GetExtendedStyle(), DWORD(0x0171));
    QCOMPARE(window.m_listArticles.GetStyle() & (LVS_EDITLABELS | LVS_REPORT | LVS_SHOWSELALWAYS),
             LVS_REPORT | LVS_SHOWSELALWAYS);
    QVERIFY(list.showGrid());
    QVERIFY(list.horizontalHeader()->sectionsMovable());
    QCOMPARE(list.selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(list.selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(list.editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(window.GetIcon(TRUE) != nullptr);
    QCOMPARE(window.GetIcon(TRUE), window.GetIcon(FALSE));
    QCOMPARE(window.GetIcon(TRUE), window.m_hIcon);
    QVERIFY(!NativeWidget(window)->windowIcon().isNull());
}

void TestArticleWindow::doubleClickCopiesMarkedRow_data()
{
    QTest::addColumn<QStringList>("categories");
    QTest::addColumn<QString>("articleCategory");
    QTest::addColumn<QString>("selected");
    QTest::newRow("its own category") << QStringList({"Art", "Science"}) << "Science"
                                      << "Science";
    QTest::newRow("a later item beginning with the name wins over item 0")
        << QStringList({"Art", "Art history", "Music"}) << "Art"
        << "Art history";
    QTest::newRow("the search ignores case") << QStringList({"zoo keepers", "Zoo"}) << "Zoo"
                                             << "zoo keepers";
}

void TestArticleWindow::doubleClickCopiesMarkedRow()
{
    QFETCH(QStringList, categories);
    QFETCH(QString, articleCategory);
    QFETCH(QString, selected);
    ScratchDatabase& db = m_fixture->db();
    int articleCategoryId = 0;
    for (const QString& name : categories) {
        const int id = db.addCategory(CString(name.toStdString()));
        if (name == articleCategory)
            articleCategoryId = id;
    }
    db.addArticle("标题", "内容文字", "作者名", articleCategoryId);
    m_fixture->connect();
    m_fixture->open();

    m_fixture->doubleClickAt(m_fixture->rowCentre(0));
    QCOMPARE(m_fixture->editText(IDC_EDIT_TITLE).str(), std::string("标题"));
    QCOMPARE(m_fixture->editText(IDC_EDIT_CONTENT).str(), std::string("内容文字"));
    QCOMPARE(m_fixture->editText(IDC_EDIT_AUTHOR).str(), std::string("作者名"));
    CComboBox& box = m_fixture->window().m_comboCategory;
    QVERIFY(box.GetCurSel() >= 0);
    QCOMPARE(QString::fromStdString(box.GetLBText(box.GetCurSel()).str()), selected);
}

void TestArticleWindow::doubleClickCopiesLongTextsWhole()
{
    ScratchDatabase& db = m_fixture->db();
    std::string content;
    for (int i = 0; i < 4000; ++i)
        content += "0123456789";
    content.replace(content.size() - 3, 3, "end");
    db.addArticle("t", CString(content), "a", db.addCategory("k"));
    m_fixture->connect();
    m_fixture->open();

    m_fixture->doubleClickAt(m_fixture->rowCentre(0));
    const CString copied = m_fixture->editText(IDC_EDIT_CONTENT);
    QCOMPARE(copied.GetLength(), 40000);
    QVERIFY(copied.str() == content);
    // Nor is typing limited.
    auto* edit = qobject_cast<QLineEdit*>(DialogControl(m_fixture->window(), IDC_EDIT_CONTENT));
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, "+1");
    QCOMPARE(m_fixture->editText(IDC_EDIT_CONTENT).GetLength(), 40002);
}

void TestArticleWindow::editShowsTheBeginningOfProgramText()
{
    ScratchDatabase& db = m_fixture->db();
    db.addArticle("A title far longer than the title field is wide, so that it scrolls",
                  "Content that is also longer than its field can show at once", "Author",
                  db.addCategory("k"));
    m_fixture->connect();
    m_fixture->open();

    const auto cursorOf = [this](int id) {
        return qobject_cast<QLineEdit*>(DialogControl(m_fixture->window(), id))->cursorPosition();
    };
    m_fixture->doubleClickAt(m_fixture->rowCentre(0));
    for (const int id : {IDC_EDIT_TITLE, IDC_EDIT_CONTENT, IDC_EDIT_AUTHOR})
        QCOMPARE(cursorOf(id), 0);
    m_fixture->window().SetDlgItemText(IDC_EDIT_AUTHOR, "Another author's rather long name");
    QCOMPARE(cursorOf(IDC_EDIT_AUTHOR), 0);
}

void TestArticleWindow::doubleClickWithoutMarkChangesNothing()
{
    ScratchDatabase& db = m_fixture->db();
    db.addArticle("t", "c", "a", db.addCategory("k"));
    m_fixture->connect();
    m_fixture->open();
    m_fixture->setEditText(IDC_EDIT_TITLE, "typed");
    m_fixture->window().m_comboCategory.SetCurSel(0);

    QCOMPARE(m_fixture->window().m_listArticles.GetSelectionMark(), -1);
    const QPoint below = m_fixture->list().viewport()->rect().bottomLeft() + QPoint(5, -5);
    m_fixture->doubleClickAt(below);
    QCOMPARE(m_fixture->editText(IDC_EDIT_TITLE).str(), std::string("typed"));
    QCOMPARE(m_fixture->editText(IDC_EDIT_CONTENT).str(), std::string(""));
    QCOMPARE(m_fixture->window().m_comboCategory.GetCurSel(), 0);
}

void TestArticleWindow::doubleClickOnRenamedCategoryLeavesNoSelection()
{
    ScratchDatabase& db = m_fixture->db();
    const int id = db.addCategory("Before");
    db.addArticle("t", "c", "a", id);
    m_fixture->connect();
    m_fixture->open();
    m_fixture->window().m_comboCategory.SetCurSel(0);
    db.execute("UPDATE Category SET CategoryName = ? WHERE ID = ?", {"After", id});
    m_fixture->reload();

    m_fixture->doubleClickAt(m_fixture->rowCentre(0));
    QCOMPARE(m_fixture->editText(IDC_EDIT_TITLE).str(), std::string("t"));
    QCOMPARE(m_fixture->window().m_comboCategory.GetCurSel(), -1);
}

void TestArticleWindow::severalSelectedRowsActOnTheMark()
{
    ScratchDatabase& db = m_fixture->db();
    const int id = db.addCategory("k");
    for (const char* title : {"first", "second", "third"})
        db.addArticle(title, "c", "a", id);
    m_fixture->connect();
    m_fixture->open();

    m_fixture->clickRow(1);
    m_fixture->clickRow(2, Qt::ShiftModifier);
    QCOMPARE(m_fixture->list().selectionModel()->selectedRows().size(), 2);
    QCOMPARE(m_fixture->window().m_listArticles.GetSelectionMark(), 1);
    m_fixture->doubleClickAt(m_fixture->rowCentre(2), Qt::ShiftModifier);
    QCOMPARE(m_fixture->editText(IDC_EDIT_TITLE),
             m_fixture->window().m_listArticles.GetItemText(1, 1));

    m_fixture->reload();
    QCOMPARE(m_fixture->window().m_listArticles.GetSelectionMark(), -1);
}

void TestArticleWindow::reorderedColumnsChangeNothing()
{
    ScratchDatabase& db = m_fixture->db();
    db.addArticle("title", "content", "author", db.addCategory("k"));
    m_fixture->connect();
    m_fixture->open();
    m_fixture->list().horizontalHeader()->moveSection(1, 4);
    m_fixture->list().horizontalHeader()->moveSection(0, 2);

    QCOMPARE(m_fixture->window().m_listArticles.GetItemText(0, 1).str(), std::string("title"));
    m_fixture->doubleClickAt(m_fixture->rowCentre(0));
    QCOMPARE(m_fixture->editText(IDC_EDIT_TITLE).str(), std::string("title"));
    QCOMPARE(m_fixture->editText(IDC_EDIT_CONTENT).str(), std::string("content"));
    QCOMPARE(m_fixture->editText(IDC_EDIT_AUTHOR).str(), std::string("author"));
    QCOMPARE(m_fixture->window().m_comboCategory.GetCurSel(), 0);
}

void TestArticleWindow::keyMovesSetTheMarkUnlessShifted()
{
    ScratchDatabase& db = m_fixture->db();
    const int id = db.addCategory("k");
    for (const char* title : {"a", "b", "c", "d"})
        db.addArticle(title, "c", "a", id);
    m_fixture->connect();
    m_fixture->open();
    CListCtrl& list = m_fixture->window().m_listArticles;

    m_fixture->clickRow(0);
    QTest::keyClick(&m_fixture->list(), Qt::Key_Down);
    QCOMPARE(list.GetSelectionMark(), 1);
    QTest::keyClick(&m_fixture->list(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&m_fixture->list(), Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(list.GetSelectionMark(), 1);
    QCOMPARE(m_fixture->list().selectionModel()->selectedRows().size(), 3);
    QTest::keyClick(&m_fixture->list(), Qt::Key_Up);
    QCOMPARE(list.GetSelectionMark(), 2);
}

void TestArticleWindow::focusLeavesTheMark()
{
    ScratchDatabase& db = m_fixture->db();
    const int id = db.addCategory("k");
    for (const char* title : {"first", "second"})
        db.addArticle(title, "c", "a", id);
    m_fixture->connect();
    m_fixture->open();
    CQuilloryDlg& window = m_fixture->window();
    QWidget* dialog = NativeWidget(window);
    QApplication::setActiveWindow(dialog);
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    QTRY_COMPARE(QApplication::focusWidget(), DialogControl(window, IDC_EDIT_TITLE));

    // Title, content, author, category box, list.
    for (int press = 0; press < 4; ++press)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), &m_fixture->list());
    // The view has made a row current of its own accord; that marks no row.
    QVERIFY(m_fixture->list().currentIndex().isValid());
    QCOMPARE(window.m_listArticles.GetSelectionMark(), -1);

    // The window activated again with the list focused, after a reload emptied the current row.
    m_fixture->reload();
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QApplication::setActiveWindow(dialog);
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    QTRY_COMPARE(QApplication::focusWidget(), &m_fixture->list());
    QVERIFY(m_fixture->list().currentIndex().isValid());
    QCOMPARE(window.m_listArticles.GetSelectionMark(), -1);

    const QPoint below = m_fixture->list().viewport()->rect().bottomLeft() + QPoint(5, -5);
    m_fixture->doubleClickAt(below);
    for (const int edit : {IDC_EDIT_TITLE, IDC_EDIT_CONTENT, IDC_EDIT_AUTHOR})
        QCOMPARE(m_fixture->editText(edit).str(), std::string());
    QCOMPARE(window.m_comboCategory.GetCurSel(), -1);
    QCOMPARE(window.m_listArticles.GetSelectionMark(), -1);

    m_fixture->clickRow(0);
    QCOMPARE(window.m_listArticles.GetSelectionMark(), 0);
}

void TestArticleWindow::minimisedWindowShowsItsIcon()
{
    m_fixture->connect();
    m_fixture->open();
    CQuilloryDlg& window = m_fixture->window();
    QCOMPARE(window.SendMessage(WM_QUERYDRAGICON), reinterpret_cast<LRESULT>(window.m_hIcon));

    QWidget* widget = NativeWidget(window);
    // The window's own painting, without the controls over it.
    const auto ownPainting = [widget] {
        QImage image(widget->size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        widget->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        return image;
    };
    const QImage normal = ownPainting();
    widget->showMinimized();
    QTRY_VERIFY(window.IsIconic());
    const QImage minimised = ownPainting();
    const QImage icon =
        widget->windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    const int x = (widget->width() - 32 + 1) / 2;
    const int y = (widget->height() - 32 + 1) / 2;
    // The icon's opaque pixels stand at the middle of the client area.
    int matching = 0;
    int opaque = 0;
    for (int row = 0; row < 32; ++row) {
        for (int column = 0; column < 32; ++column) {
            const QRgb pixel = icon.pixel(column, row);
            if (qAlpha(pixel) != 255)
                continue;
            ++opaque;
            matching += minimised.pixel(x + column, y + row) == pixel;
        }
    }
    QVERIFY(opaque > 100);
    QCOMPARE(matching, opaque);
    QVERIFY(normal != minimised);
}

void TestArticleWindow::verifyClosesWith(int result,
                                         const std::function<void(CQuilloryDlg&)>& close)
{
    m_fixture->connect();
    CQuilloryDlg window;
    QTimer::singleShot(0, [&] { close(window); });
    QCOMPARE(window.DoModal(), std::intptr_t(result));
    QCOMPARE(GetActiveDialog(), nullptr);
}

void TestArticleWindow::closingByExitButton()
{
    verifyClosesWith(IDCANCEL, [](CQuilloryDlg& window) {
        QTest::mouseClick(DialogControl(window, IDC_BUTTON_EXIT), Qt::LeftButton);
    });
}

void TestArticleWindow::closingByKey_data()
{
    QTest::addColumn<int>("control");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    QTest::newRow("Esc") << IDC_EDIT_AUTHOR << int(Qt::Key_Escape) << IDCANCEL;
    QTest::newRow("Enter in an edit field") << IDC_EDIT_CONTENT << int(Qt::Key_Return) << IDOK;
}

void TestArticleWindow::closingByKey()
{
    QFETCH(int, control);
    QFETCH(int, key);
    QFETCH(int, result);
    verifyClosesWith(result, [&](CQuilloryDlg& window) {
        QTest::keyClick(DialogControl(window, control), Qt::Key(key));
    });
}

void TestArticleWindow::closingByCloseBox()
{
    verifyClosesWith(IDCANCEL, [](CQuilloryDlg& window) {
        QCloseEvent event;
        QApplication::sendEvent(NativeWidget(window), &event);
    });
}

void TestArticleWindow::verifyOneLoadBoxAtOpening()
{
    MessageBoxRecorder boxes;
    m_fixture->open();

    QCOMPARE(boxes.lines, kLoadFailed);
    QVERIFY(IsShown(m_fixture->window()));
}

void TestArticleWindow::failedLoadWithoutSharedRecordsetShowsOneBox()
{
    ScratchDatabase& db = m_fixture->db();
    db.addArticle("listed", "c", "a", db.addCategory("kept"));
    verifyOneLoadBoxAtOpening();
    QCOMPARE(m_fixture->window().m_comboCategory.GetCount(), 0);
    QCOMPARE(m_fixture->rows(), Rows());
}

void TestArticleWindow::refusedArticleQueryShowsOneBox()
{
    ScratchDatabase& db = m_fixture->db();
    db.addArticle("listed", "c", "a", db.addCategory("kept"));
    db.execute("DROP TABLE Article");
    m_fixture->connect();
    verifyOneLoadBoxAtOpening();
    QCOMPARE(m_fixture->window().m_comboCategory.GetCount(), 1);
    QCOMPARE(m_fixture->rows(), Rows());
}

// The category load fails alone; the articles are loaded.
void TestArticleWindow::failedCategoryLoadShowsOneBox()
{
    ScratchDatabase& db = m_fixture->db();
    db.addArticle("listed", "c", "a", db.addCategory("kept"));
    addCategoryWithoutName(db);
    m_fixture->connect();
    verifyOneLoadBoxAtOpening();
    QCOMPARE(m_fixture->window().m_comboCategory.GetCount(), 1);
    QCOMPARE(m_fixture->rows(), Rows({{"1", "listed", "c", "a", "kept"}}));
}

void TestArticleWindow::failedReloadKeepsTheRows()
{
    ScratchDatabase& db = m_fixture->db();
    const int id = db.addCategory("k");
    db.addArticle("first", "c1", "a1", id);
    db.addArticle("second", "c2", "a2", id);
    m_fixture->connect();
    m_fixture->open();
    const Rows loaded = {{"1", "first", "c1", "a1", "k"}, {"2", "second", "c2", "a2", "k"}};
    QCOMPARE(m_fixture->rows(), loaded);

    db.renameTable("Article", "Renamed");
    QVERIFY_THROWS_EXCEPTION(_com_error, m_fixture->window().LoadArticles());
    QCOMPARE(m_fixture->rows(), loaded);
    QCOMPARE(m_fixture->list().model()->rowCount(), 2);
    QCOMPARE(m_fixture->list().model()->index(1, 1).data().toString(), QString("second"));
}

void TestArticleWindow::textTheDriverCannotHandOverFailsTheLoad_data()
{
    QTest::addColumn<QByteArray>("title");
    // U+D800 as UTF-8 would write it: a lone surrogate, which no UTF-8 may hold, and which an
    // NVARCHAR of SQL Server's may.
    QTest::newRow("a lone surrogate") << QByteArray("lone \xED\xA0\x80");
    QTest::newRow("a byte that is no UTF-8") << QByteArray("byte \xFF");
    QTest::newRow("a character cut at the end") << QByteArray("cut \xE4\xB8");
}

// A title that the program's texts cannot hold as it is, written past the program by another
// one: bytes that are not well-formed UTF-8, or on SQL Server a lone surrogate of its UTF-16.
// The load fails with its box, and the text is shown neither changed nor at all.
void TestArticleWindow::textTheDriverCannotHandOverFailsTheLoad()
{
    QFETCH(QByteArray, title);
    if (ThisEngine().tdsTestServer) {
        if (!title.startsWith("lone"))
            QSKIP("SQL Server holds texts as UTF-16, which has no bytes of UTF-8 to be wrong");
        ScratchDatabase& db = m_fixture->db();
        const int id = db.addCategory("k");
        db.addArticle("placeholder", "c1", "a1", id);
        db.addArticle("second", "c2", "a2", id);
        // Into the TDS test server's store, which sends it as the UTF-16 it stands for.
        db.fill(titleOfBytes(title).c_str());
        m_fixture->connect();
        MessageBoxRecorder boxes;
        m_fixture->open();
        QCOMPARE(boxes.lines, kLoadFailed);
        QCOMPARE(m_fixture->rows(), Rows());
        return;
    }
    m_fixture.reset();
    m_fixture = std::make_unique<ArticleWindowFixture>(
        std::make_unique<ScratchDatabase>(ServerEncoding::Bytes));
    ScratchDatabase& db = m_fixture->db();
    const int id = db.addCategory("k");
    db.addArticle("placeholder", "c1", "a1", id);
    db.addArticle("second", "c2", "a2", id);
    db.execute(titleOfBytes(title).c_str());
    m_fixture->connect();
    MessageBoxRecorder boxes;
    m_fixture->open();

    QCOMPARE(boxes.lines, kLoadFailed);
    QVERIFY(IsShown(m_fixture->window()));
    QCOMPARE(m_fixture->rows(), Rows());
    QCOMPARE(m_fixture->window().m_comboCategory.GetCount(), 1);
}

void TestArticleWindow::serverEndedDuringTheLoadShowsTheLoadFailure()
{
    if (!ThisEngine().privateServer)
        QSKIP("only a server's process can be ended under a connection");
    ScratchDatabase& db = m_fixture->db();
    const int id = db.addCategory("k");
    // Far more than a socket holds, so that the server waits on the list's reading.
    db.execute("INSERT INTO Article (Title, Body, Author, CategoryId) SELECT 'title ' || n, "
               "repeat('body ', 40), 'author', ? FROM generate_series(1, 100000) AS n",
               {id});
    // Whether the driver survives depends on where in its reading the end meets it.
    for (int run = 1; run <= 5; ++run) {
        ResetSharedObjects();
        m_fixture->connect();
        MessageBoxRecorder boxes;
        {
            const ServerConnectionEnder ender(db.connectionString());
            m_fixture->open();
            QTRY_VERIFY2(ender.ended(), qPrintable(QString("run %1").arg(run)));
        }
        QCOMPARE(boxes.lines, kLoadFailed);
        QVERIFY(IsShown(m_fixture->window()));
        QCOMPARE(m_fixture->list().model()->rowCount(), 0);
    }
}

// The connection ends while the rows come: the window opens with the box of a failed load and
// the rows the component had read before, its first block of 256, and the program goes on.
void TestArticleWindow::connectionEndedMidResultKeepsTheRowsRead()
{
    if (!ThisEngine().tdsTestServer)
        QSKIP("the TDS test server alone ends a connection in the middle of a result");
    ScratchDatabase& db = m_fixture->db();
    db.addCategory("k");
    db.fill("INSERT INTO Article (Title, Body, Author, CategoryId) WITH RECURSIVE n(i) AS "
            "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
            "SELECT 'title ' || i, 'body', 'author', 1 FROM n");
    m_fixture->connect();
    // The server sends 450 rows, in whole packets, and ends the connection: the component's
    // reading of its second block of 256 rows meets the end.
    EngineTdsServer().setFaults({"drop-after-rows 450"});
    MessageBoxRecorder boxes;
    m_fixture->open();

    QCOMPARE(boxes.lines, kLoadFailed);
    QVERIFY(IsShown(m_fixture->window()));
    QCOMPARE(m_fixture->list().model()->rowCount(), 256);
    QCOMPARE(m_fixture->list().model()->index(255, 1).data().toString(), QString("title 256"));
    boxes.lines.clear();
    m_fixture->clickButton(IDC_BUTTON_ADD);
    QCOMPARE(
        boxes.lines,
        QStringList({"tst_articlewindow | 操作失败 | exclamation | OK | owner: CQuilloryDlg"}));
    QVERIFY(IsShown(m_fixture->window()));
}

QUILLORY_TEST_MAIN(TestArticleWindow)
#include "tst_articlewindow.moc"
