// The category editor: its list, its three commands and their boxes, and how it closes; and
// the article window's button that opens it.

#include <functional>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "BoxLine.h"
#include "CategoryEditorFixture.h"
#include "DialogControl.h"
#include "EngineFacts.h"
#include "NativeWidget.h"
#include "Quillory.h"
#include "QuilloryDlg.h"
#include "Resource.h"
#include "TestRun.h"

namespace {

// The database refuses to store the name "refused", whether added or given by a rename.
void refuseName(ScratchDatabase& db)
{
    if (ThisEngine().addsConstraints) {
        db.execute("ALTER TABLE Category ADD CONSTRAINT NameRefused "
                   "CHECK (CategoryName <> 'refused')");
        return;
    }
    db.execute("CREATE TRIGGER RefuseOnInsert BEFORE INSERT ON Category "
               "WHEN NEW.CategoryName = 'refused' "
               "BEGIN SELECT RAISE(ABORT, 'name refused'); END;");
    db.execute("CREATE TRIGGER RefuseOnRename BEFORE UPDATE OF CategoryName ON Category "
               "WHEN NEW.CategoryName = 'refused' "
               "BEGIN SELECT RAISE(ABORT, 'name refused'); END;");
}

QWidget* control(const CWnd& window, int id)
{
    return NativeWidget(*window.GetDlgItem(id));
}

// The article window's category box as its items' texts and item data, in box order.
QStringList boxItems(CComboBox& box)
{
    QStringList items;
    for (int i = 0; i < box.GetCount(); ++i)
        items << QString::fromStdString(box.GetLBText(i).str()) + "=" +
                     QString::number(box.GetItemData(i));
    return items;
}

// Makes the window the program's main window, as start-up does, for as long as it lives.
class MainWindow
{
public:
    explicit MainWindow(CWnd& window)
    {
        theApp.m_pMainWnd = &window;
    }
    ~MainWindow()
    {
        theApp.m_pMainWnd = nullptr;
    }
};

} // namespace

Q_DECLARE_METATYPE(Cells)

class TestCategoryEditor : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void opensListingEveryCategory();
    void failedLoadAtOpeningShowsOneBox_data();
    void failedLoadAtOpeningShowsOneBox();
    void doubleClickCopiesTheName_data();
    void doubleClickCopiesTheName();
    void doubleClickWithoutMarkChangesNothing();
    void addThenAddAgain_data();
    void addThenAddAgain();
    void addRefusesEmptyName();
    void rename_data();
    void rename();
    void editTestsNameBeforeMark_data();
    void editTestsNameBeforeMark();
    void declinedConfirmationChangesNothing_data();
    void declinedConfirmationChangesNothing();
    void remove_data();
    void remove();
    void severalSelectedRowsActOnTheMark();
    void noRowMarkedAfterRefill_data();
    void noRowMarkedAfterRefill();
    void addWithTableGoneDuringLookupShowsErrorThenDuplicate();
    void editWithTableGoneDuringLookupShowsErrorThenDuplicate();
    void addWithoutSharedRecordsetShowsErrorThenDuplicate();
    void refusedStoreKeepsListAndName_data();
    void refusedStoreKeepsListAndName();
    void closingByEsc();
    void closingByCloseBox();
    void closingByEnterInTheNameField();
    void closingByEnterInTheList();
    void enterOnFocusedButtonPressesIt();
    void articleWindowKeepsItsBoxWhileEditorWorks();
    void categoryButtonOpensEditorModally();
    void successBoxFollowsTheRefill_data();
    void successBoxFollowsTheRefill();
    void editReadsTheNameOnceConfirmed();

private:
    // The editor, opened on one category with a name typed, closes as close does it, ended with
    // the result, and nothing is stored.
    void verifyClosesWith(int result, const std::function<void()>& close);
    // Opens the editor on two categories, connected as start-up does or not at all; returns
    // the rows it lists.
    Cells openOnArtAndMusic(bool connected);
    // The command showed the boxes and changed neither the table, its list nor the name.
    void verifyErrorThenDuplicate(const QStringList& expected, const Cells& listed);

    std::unique_ptr<CategoryEditorFixture> m_fixture;
};

void TestCategoryEditor::init()
{
    m_fixture = std::make_unique<CategoryEditorFixture>();
}

void TestCategoryEditor::cleanup()
{
    m_fixture.reset();
}

void TestCategoryEditor::opensListingEveryCategory()
{
    m_fixture->openOn({"诗歌", "Prose", "It's 100% \"true\""});

    QCOMPARE(m_fixture->boxes().lines, QStringList());
    QCOMPARE(m_fixture->rows(),
             Cells({{"1", "诗歌"}, {"2", "Prose"}, {"3", "It's 100% \"true\""}}));
    CListCtrl& list = m_fixture->editor().m_listCategories;
    QTableView& view = m_fixture->list();
    QCOMPARE(view.model()->headerData(0, Qt::Horizontal).toString(), QString("ID"));
    QCOMPARE(view.model()->headerData(1, Qt::Horizontal).toString(), QString("类别名称"));
    QCOMPARE(view.model()->columnCount(), 2);
    QCOMPARE(list.GetColumnWidth(0), 100);
    QCOMPARE(list.GetColumnWidth(1), 100);
    QCOMPARE(list.GetExtendedStyle(), DWORD(0x0171));
    QCOMPARE(list.GetStyle() & (LVS_EDITLABELS | LVS_REPORT | LVS_SHOWSELALWAYS),
             LVS_REPORT | LVS_SHOWSELALWAYS);
    QCOMPARE(view.selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(view.editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(list.GetSelectionMark(), -1);
    QCOMPARE(NativeWidget(m_fixture->editor())->focusWidget(),
             control(m_fixture->editor(), IDC_BUTTON_CATEGORY_ADD));
}

void TestCategoryEditor::failedLoadAtOpeningShowsOneBox_data()
{
    QTest::addColumn<bool>("connected");
    QTest::newRow("no shared recordset") << false;
    QTest::newRow("category query refused") << true;
}

void TestCategoryEditor::failedLoadAtOpeningShowsOneBox()
{
    QFETCH(bool, connected);
    ScratchDatabase& db = m_fixture->db();
    db.addCategory("kept");
    if (connected) {
        m_fixture->connect();
        db.renameTable("Category", "CategoryAway");
    }
    m_fixture->open();

    QCOMPARE(m_fixture->boxes().lines, QStringList({AppBox("数据加载失败", "CCategoryDlg")}));
    QVERIFY(IsShown(m_fixture->editor()));
    QCOMPARE(m_fixture->rows(), Cells());
}

void TestCategoryEditor::doubleClickCopiesTheName_data()
{
    QTest::addColumn<bool>("reordered");
    QTest::newRow("columns in template order") << false;
    QTest::newRow("columns dragged into another order") << true;
}

void TestCategoryEditor::doubleClickCopiesTheName()
{
    QFETCH(bool, reordered);
    m_fixture->openOn({"Art", "科学"});
    if (reordered)
        m_fixture->list().horizontalHeader()->moveSection(1, 0);
    m_fixture->typeName("typed");

    m_fixture->doubleClickAt(m_fixture->rowCentre(1));
    QCOMPARE(m_fixture->nameText().str(), std::string("科学"));
    QCOMPARE(m_fixture->boxes().lines, QStringList());
}

void TestCategoryEditor::doubleClickWithoutMarkChangesNothing()
{
    m_fixture->openOn({"Art"});
    m_fixture->typeName("typed");

    const QPoint below = m_fixture->list().viewport()->rect().bottomLeft() + QPoint(5, -5);
    m_fixture->doubleClickAt(below);
    QCOMPARE(m_fixture->editor().m_listCategories.GetSelectionMark(), -1);
    QCOMPARE(m_fixture->nameText().str(), std::string("typed"));
}

void TestCategoryEditor::addThenAddAgain_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("a Chinese name") << "诗歌";
    QTest::newRow("blanks alone, stored as typed") << "   ";
    QTest::newRow("quotes and percent signs") << "It's 100% \"true\"";
}

void TestCategoryEditor::addThenAddAgain()
{
    QFETCH(QString, name);
    const std::string typed = name.toStdString();
    m_fixture->openOn({});
    QCOMPARE(m_fixture->rows(), Cells());

    m_fixture->typeName(name);
    m_fixture->clickButton(IDC_BUTTON_CATEGORY_ADD);
    QCOMPARE(m_fixture->boxes().lines, QStringList({Prompt("操作成功.", "CCategoryDlg")}));
    QCOMPARE(m_fixture->rows(), Cells({{"1", typed}}));
    QCOMPARE(m_fixture->table(), Cells({{"1", typed}}));
    QCOMPARE(m_fixture->nameText().str(), std::string());

    m_fixture->typeName(name);
    m_fixture->clickButton(IDC_BUTTON_CATEGORY_ADD);
    QCOMPARE(m_fixture->boxes().lines,
             QStringList({Prompt("操作成功.", "CCategoryDlg"),
                          AppBox("添加失败,已存在相同项", "CCategoryDlg")}));
    QCOMPARE(m_fixture->table(), Cells({{"1", typed}}));
    QCOMPARE(m_fixture->nameText().str(), typed);
}

void TestCategoryEditor::addRefusesEmptyName()
{
    m_fixture->openOn({"Art"});

    m_fixture->clickButton(IDC_BUTTON_CATEGORY_ADD);
    QCOMPARE(m_fixture->boxes().lines, QStringList({AppBox("类别名称不能为空", "CCategoryDlg")}));
    QCOMPARE(m_fixture->table(), Cells({{"1", "Art"}}));
}

void TestCategoryEditor::rename_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<Cells>("stored");
    QTest::newRow("a free name") << "音乐"
                                 << QStringList({Question("确实要修改数据吗?", "CCategoryDlg"),
                                                 AppBox("操作成功", "CCategoryDlg")})
                                 << Cells({{"1", "Art"}, {"2", "音乐"}});
    const QStringList refused({Question("确实要修改数据吗?", "CCategoryDlg"),
                               AppBox("更新失败,已存在相同项", "CCategoryDlg")});
    QTest::newRow("the category's own name, refused")
        << "Music" << refused << Cells({{"1", "Art"}, {"2", "Music"}});
    QTest::newRow("another category's name, refused")
        << "Art" << refused << Cells({{"1", "Art"}, {"2", "Music"}});
}

void TestCategoryEditor::rename()
{
    QFETCH(QString, name);
    QFETCH(QStringList, expected);
    QFETCH(Cells, stored);
    m_fixture->openOn({"Art", "Music"});

    m_fixture->clickRow(1);
    m_fixture->typeName(name);
    m_fixture->boxes().answerNext(IDYES);
    m_fixture->clickButton(IDC_BUTTON_CATEGORY_EDIT);
    QCOMPARE(m_fixture->boxes().lines, expected);
    QCOMPARE(m_fixture->table(), stored);
    QCOMPARE(m_fixture->rows(), stored);
    QCOMPARE(m_fixture->nameText().str(), name.toStdString());
}

void TestCategoryEditor::editTestsNameBeforeMark_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("marked");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty name, no row marked")
        << "" << false << AppBox("信息不完整", "CCategoryDlg");
    QTest::newRow("empty name, a row marked") << "" << true << AppBox("信息不完整", "CCategoryDlg");
    QTest::newRow("a name, no row marked")
        << "New" << false << AppBox("请选择一条信息", "CCategoryDlg");
}

void TestCategoryEditor::editTestsNameBeforeMark()
{
    QFETCH(QString, name);
    QFETCH(bool, marked);
    QFETCH(QString, expected);
    m_fixture->openOn({"Art"});
    if (marked)
        m_fixture->clickRow(0);
    m_fixture->typeName(name);

    m_fixture->clickButton(IDC_BUTTON_CATEGORY_EDIT);
    QCOMPARE(m_fixture->boxes().lines, QStringList({expected}));
    QCOMPARE(m_fixture->table(), Cells({{"1", "Art"}}));
}

void TestCategoryEditor::declinedConfirmationChangesNothing_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("expected");
    QTest::newRow("编辑") << IDC_BUTTON_CATEGORY_EDIT
                          << Question("确实要修改数据吗?", "CCategoryDlg");
    QTest::newRow("删除") << IDC_BUTTON_CATEGORY_DELETE
                          << Question("确实要删除数据吗?", "CCategoryDlg");
}

void TestCategoryEditor::declinedConfirmationChangesNothing()
{
    QFETCH(int, button);
    QFETCH(QString, expected);
    m_fixture->openOn({"Art"});
    m_fixture->clickRow(0);
    m_fixture->typeName("New");

    m_fixture->boxes().answerNext(IDNO);
    m_fixture->clickButton(button);
    QCOMPARE(m_fixture->boxes().lines, QStringList({expected}));
    QCOMPARE(m_fixture->table(), Cells({{"1", "Art"}}));
    QCOMPARE(m_fixture->editor().m_listCategories.GetSelectionMark(), 0);
}

void TestCategoryEditor::remove_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("used");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<Cells>("stored");
    const QStringList done(
        {Question("确实要删除数据吗?", "CCategoryDlg"), AppBox("操作成功", "CCategoryDlg")});
    QTest::newRow("unused, with an empty name field")
        << "" << false << done << Cells({{"2", "Prose"}});
    QTest::newRow("unused, the typed name stays")
        << "Prose" << false << done << Cells({{"2", "Prose"}});
    QTest::newRow("used by an article, refused by the reference")
        << "" << true
        << QStringList(
               {Question("确实要删除数据吗?", "CCategoryDlg"), AppBox("操作失败", "CCategoryDlg")})
        << Cells({{"1", "诗歌"}, {"2", "Prose"}});
}

void TestCategoryEditor::remove()
{
    QFETCH(QString, name);
    QFETCH(bool, used);
    QFETCH(QStringList, expected);
    QFETCH(Cells, stored);
    ScratchDatabase& db = m_fixture->db();
    const int poetry = db.addCategory("诗歌");
    db.addCategory("Prose");
    if (used)
        db.addArticle("静夜思", "床前明月光", "李白", poetry);
    m_fixture->connect();
    m_fixture->open();
    m_fixture->clickRow(0);
    m_fixture->typeName(name);

    m_fixture->boxes().answerNext(IDYES);
    m_fixture->clickButton(IDC_BUTTON_CATEGORY_DELETE);
    QCOMPARE(m_fixture->boxes().lines, expected);
    QCOMPARE(m_fixture->table(), stored);
    QCOMPARE(m_fixture->rows(), stored);
    QCOMPARE(m_fixture->nameText().str(), name.toStdString());
    QCOMPARE(db.query("SELECT Title FROM Article").size(), std::size_t(used ? 1 : 0));
}

void TestCategoryEditor::severalSelectedRowsActOnTheMark()
{
    m_fixture->openOn({"A", "B", "C"});
    m_fixture->clickRow(1);
    m_fixture->clickRow(2, Qt::ShiftModifier);
    m_fixture->clickRow(0, Qt::ControlModifier);
    QCOMPARE(m_fixture->list().selectionModel()->selectedRows().size(), 3);
    QCOMPARE(m_fixture->editor().m_listCategories.GetSelectionMark(), 0);

    m_fixture->boxes().answerNext(IDYES);
    m_fixture->clickButton(IDC_BUTTON_CATEGORY_DELETE);
    QCOMPARE(m_fixture->table(), Cells({{"2", "B"}, {"3", "C"}}));
}

void TestCategoryEditor::noRowMarkedAfterRefill_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("添加") << IDC_BUTTON_CATEGORY_ADD
                          << QStringList({Prompt("操作成功.", "CCategoryDlg")});
    QTest::newRow("编辑") << IDC_BUTTON_CATEGORY_EDIT
                          << QStringList({Question("确实要修改数据吗?", "CCategoryDlg"),
                                          AppBox("操作成功", "CCategoryDlg")});
    QTest::newRow("删除") << IDC_BUTTON_CATEGORY_DELETE
                          << QStringList({Question("确实要删除数据吗?", "CCategoryDlg"),
                                          AppBox("操作成功", "CCategoryDlg")});
}

void TestCategoryEditor::noRowMarkedAfterRefill()
{
    QFETCH(int, button);
    QFETCH(QStringList, expected);
    m_fixture->openOn({"A", "B", "C"});
    m_fixture->clickRow(2);
    m_fixture->typeName("D");
    if (button != IDC_BUTTON_CATEGORY_ADD)
        m_fixture->boxes().answerNext(IDYES);
    m_fixture->clickButton(button);
    QCOMPARE(m_fixture->boxes().lines, expected);

    QCOMPARE(m_fixture->editor().m_listCategories.GetSelectionMark(), -1);
    m_fixture->boxes().lines.clear();
    m_fixture->typeName("E");
    m_fixture->clickButton(IDC_BUTTON_CATEGORY_EDIT);
    m_fixture->clickButton(IDC_BUTTON_CATEGORY_DELETE);
    QCOMPARE(m_fixture->boxes().lines, QStringList({AppBox("请选择一条信息", "CCategoryDlg"),
                                                    AppBox("请选择一条信息", "CCategoryDlg")}));
}

Cells TestCategoryEditor::openOnArtAndMusic(bool connected)
{
    m_fixture->db().addCategory("Art");
    m_fixture->db().addCategory("Music");
    if (connected)
        m_fixture->connect();
    m_fixture->open();
    return m_fixture->rows();
}

void TestCategoryEditor::verifyErrorThenDuplicate(const QStringList& expected, const Cells& listed)
{
    QCOMPARE(m_fixture->boxes().lines, expected);
    QCOMPARE(m_fixture->table(), Cells({{"1", "Art"}, {"2", "Music"}}));
    QCOMPARE(m_fixture->rows(), listed);
    QCOMPARE(m_fixture->nameText().str(), std::string("New"));
}

// The table is away only while the lookup runs: back before the "出错" box is answered, so
// that a command going on after it would store its change.
void TestCategoryEditor::addWithTableGoneDuringLookupShowsErrorThenDuplicate()
{
    ScratchDatabase& db = m_fixture->db();
    const Cells listed = openOnArtAndMusic(true);
    m_fixture->typeName("New");
    db.renameTable("Category", "CategoryAway");
    m_fixture->boxes().onNext([&db] { db.renameTable("CategoryAway", "Category"); });
    m_fixture->clickButton(IDC_BUTTON_CATEGORY_ADD);

    verifyErrorThenDuplicate(
        {AppBox("出错", "CCategoryDlg"), AppBox("添加失败,已存在相同项", "CCategoryDlg")}, listed);
}

// Away once 编辑 is confirmed, back as above.
void TestCategoryEditor::editWithTableGoneDuringLookupShowsErrorThenDuplicate()
{
    ScratchDatabase& db = m_fixture->db();
    const Cells listed = openOnArtAndMusic(true);
    m_fixture->clickRow(1);
    m_fixture->typeName("New");
    MessageBoxRecorder& boxes = m_fixture->boxes();
    boxes.answerNext(IDYES);
    boxes.onNext([&db] { db.renameTable("Category", "CategoryAway"); });
    boxes.onNext([&db] { db.renameTable("CategoryAway", "Category"); });
    m_fixture->clickButton(IDC_BUTTON_CATEGORY_EDIT);

    verifyErrorThenDuplicate({Question("确实要修改数据吗?", "CCategoryDlg"),
                              AppBox("出错", "CCategoryDlg"),
                              AppBox("更新失败,已存在相同项", "CCategoryDlg")},
                             listed);
}

void TestCategoryEditor::addWithoutSharedRecordsetShowsErrorThenDuplicate()
{
    const Cells listed = openOnArtAndMusic(false);
    m_fixture->typeName("New");
    m_fixture->clickButton(IDC_BUTTON_CATEGORY_ADD);

    verifyErrorThenDuplicate({AppBox("数据加载失败", "CCategoryDlg"),
                              AppBox("出错", "CCategoryDlg"),
                              AppBox("添加失败,已存在相同项", "CCategoryDlg")},
                             listed);
}

void TestCategoryEditor::refusedStoreKeepsListAndName_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("添加 says 出错")
        << IDC_BUTTON_CATEGORY_ADD << QStringList({AppBox("出错", "CCategoryDlg")});
    QTest::newRow("编辑 says 操作失败")
        << IDC_BUTTON_CATEGORY_EDIT
        << QStringList(
               {Question("确实要修改数据吗?", "CCategoryDlg"), AppBox("操作失败", "CCategoryDlg")});
}

void TestCategoryEditor::refusedStoreKeepsListAndName()
{
    QFETCH(int, button);
    QFETCH(QStringList, expected);
    ScratchDatabase& db = m_fixture->db();
    db.addCategory("Art");
    db.addCategory("Music");
    refuseName(db);
    m_fixture->connect();
    m_fixture->open();
    m_fixture->clickRow(1);
    m_fixture->typeName("refused");

    if (button == IDC_BUTTON_CATEGORY_EDIT)
        m_fixture->boxes().answerNext(IDYES);
    m_fixture->clickButton(button);
    QCOMPARE(m_fixture->boxes().lines, expected);
    QCOMPARE(m_fixture->table(), Cells({{"1", "Art"}, {"2", "Music"}}));
    QCOMPARE(m_fixture->rows(), Cells({{"1", "Art"}, {"2", "Music"}}));
    // The list was not refilled: the row is still marked.
    QCOMPARE(m_fixture->editor().m_listCategories.GetSelectionMark(), 1);
    QCOMPARE(m_fixture->nameText().str(), std::string("refused"));
}

void TestCategoryEditor::verifyClosesWith(int result, const std::function<void()>& close)
{
    m_fixture->openOn({"Art"});
    m_fixture->clickRow(0);
    m_fixture->typeName("New");
    auto* dialog = qobject_cast<QDialog*>(NativeWidget(m_fixture->editor()));
    QVERIFY(dialog);

    close();
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), result);
    QCOMPARE(m_fixture->boxes().lines, QStringList());
    QCOMPARE(m_fixture->table(), Cells({{"1", "Art"}}));
}

void TestCategoryEditor::closingByEsc()
{
    verifyClosesWith(IDCANCEL,
                     [this] { QTest::keyClick(&m_fixture->nameField(), Qt::Key_Escape); });
}

void TestCategoryEditor::closingByCloseBox()
{
    verifyClosesWith(IDCANCEL, [this] {
        QCloseEvent event;
        QApplication::sendEvent(NativeWidget(m_fixture->editor()), &event);
    });
}

void TestCategoryEditor::closingByEnterInTheNameField()
{
    verifyClosesWith(IDOK, [this] {
        QLineEdit& field = m_fixture->nameField();
        QTest::mouseClick(&field, Qt::LeftButton);
        QTest::keyClick(&field, Qt::Key_Return);
    });
}

void TestCategoryEditor::closingByEnterInTheList()
{
    verifyClosesWith(IDOK, [this] {
        m_fixture->clickRow(0);
        QTest::keyClick(&m_fixture->list(), Qt::Key_Return);
    });
}

void TestCategoryEditor::enterOnFocusedButtonPressesIt()
{
    m_fixture->openOn({});
    m_fixture->typeName("New");
    QLineEdit& field = m_fixture->nameField();
    QTest::mouseClick(&field, Qt::LeftButton);
    // Back along the tab order, from the name field to 添加.
    QTest::keyClick(&field, Qt::Key_Tab, Qt::ShiftModifier);
    QWidget* add = control(m_fixture->editor(), IDC_BUTTON_CATEGORY_ADD);
    QCOMPARE(NativeWidget(m_fixture->editor())->focusWidget(), add);

    QTest::keyClick(add, Qt::Key_Return);
    QCOMPARE(m_fixture->boxes().lines, QStringList({Prompt("操作成功.", "CCategoryDlg")}));
    QCOMPARE(m_fixture->table(), Cells({{"1", "New"}}));
    QVERIFY(IsShown(m_fixture->editor()));
}

void TestCategoryEditor::articleWindowKeepsItsBoxWhileEditorWorks()
{
    ScratchDatabase& db = m_fixture->db();
    db.addArticle("静夜思", "床前明月光", "李白", db.addCategory("诗歌"));
    db.addCategory("Prose");
    m_fixture->connect();
    CQuilloryDlg articles;
    articles.Create();
    articles.m_comboCategory.SetCurSel(1);
    m_fixture->open();

    m_fixture->clickRow(1);
    m_fixture->boxes().answerNext(IDYES);
    m_fixture->clickButton(IDC_BUTTON_CATEGORY_DELETE);
    m_fixture->typeName("Drama");
    m_fixture->clickButton(IDC_BUTTON_CATEGORY_ADD);
    m_fixture->clickRow(0);
    m_fixture->typeName("古诗");
    m_fixture->boxes().answerNext(IDYES);
    m_fixture->clickButton(IDC_BUTTON_CATEGORY_EDIT);
    QCOMPARE(m_fixture->boxes().lines,
             QStringList({Question("确实要删除数据吗?", "CCategoryDlg"),
                          AppBox("操作成功", "CCategoryDlg"), Prompt("操作成功.", "CCategoryDlg"),
                          Question("确实要修改数据吗?", "CCategoryDlg"),
                          AppBox("操作成功", "CCategoryDlg")}));
    QCOMPARE(m_fixture->table(), Cells({{"1", "古诗"}, {"3", "Drama"}}));

    QCOMPARE(boxItems(articles.m_comboCategory), QStringList({"Prose=2", "诗歌=1"}));
    QCOMPARE(articles.m_comboCategory.GetCurSel(), 1);
    QCOMPARE(ListCells(articles.m_listArticles, 5),
             Cells({{"1", "静夜思", "床前明月光", "李白", "诗歌"}}));
    articles.LoadArticles();
    QCOMPARE(ListCells(articles.m_listArticles, 5),
             Cells({{"1", "静夜思", "床前明月光", "李白", "古诗"}}));
    QCOMPARE(boxItems(articles.m_comboCategory), QStringList({"Prose=2", "诗歌=1"}));
}

void TestCategoryEditor::categoryButtonOpensEditorModally()
{
    ScratchDatabase& db = m_fixture->db();
    db.addArticle("静夜思", "床前明月光", "李白", db.addCategory("诗歌"));
    db.addCategory("Prose");
    m_fixture->connect();
    CQuilloryDlg articles;
    articles.Create();
    const MainWindow main(articles);
    MessageBoxRecorder& boxes = m_fixture->boxes();

    // Seen from inside the editor's modal run; the editor is closed whatever is found.
    bool editorSeen = false;
    QString caption;
    bool modal = false;
    bool ownedByArticles = false;
    Cells listed;
    QStringList boxesInEditor;
    QTimer::singleShot(0, [&] {
        auto* editor = dynamic_cast<CCategoryDlg*>(GetActiveDialog());
        if (!editor)
            return;
        editorSeen = true;
        QWidget* window = NativeWidget(*editor);
        caption = window->windowTitle();
        modal = QApplication::activeModalWidget() == window;
        ownedByArticles = window->parentWidget() == NativeWidget(articles);
        listed = ListCells(editor->m_listCategories, 2);
        auto* field = qobject_cast<QLineEdit*>(control(*editor, IDC_EDIT_CATEGORY_NAME));
        TypeInto(*field, "新类别");
        QTest::mouseClick(control(*editor, IDC_BUTTON_CATEGORY_ADD), Qt::LeftButton);
        boxesInEditor = boxes.lines;
        QTest::keyClick(field, Qt::Key_Escape);
    });
    QTest::mouseClick(control(articles, IDC_BUTTON_CATEGORY_EDIT), Qt::LeftButton);

    QVERIFY(editorSeen);
    QCOMPARE(caption, QString("对话"));
    QVERIFY(modal);
    QVERIFY(ownedByArticles);
    QCOMPARE(listed, Cells({{"1", "诗歌"}, {"2", "Prose"}}));
    QCOMPARE(boxesInEditor, QStringList({Prompt("操作成功.", "CCategoryDlg")}));
    QCOMPARE(GetActiveDialog(), &articles);
    QCOMPARE(m_fixture->table(), Cells({{"1", "诗歌"}, {"2", "Prose"}, {"3", "新类别"}}));
    QCOMPARE(boxItems(articles.m_comboCategory), QStringList({"Prose=2", "诗歌=1"}));
}

void TestCategoryEditor::successBoxFollowsTheRefill_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("successBox");
    QTest::addColumn<Cells>("listedAtSuccess");
    QTest::addColumn<QString>("nameAtSuccess");
    QTest::newRow("添加") << IDC_BUTTON_CATEGORY_ADD << 0
                          << Cells({{"1", "Art"}, {"2", "Music"}, {"3", "Jazz"}}) << "Jazz";
    QTest::newRow("编辑") << IDC_BUTTON_CATEGORY_EDIT << 1 << Cells({{"1", "Art"}, {"2", "Jazz"}})
                          << "Jazz";
    QTest::newRow("删除") << IDC_BUTTON_CATEGORY_DELETE << 1 << Cells({{"1", "Art"}}) << "Jazz";
}

// Each command refills the list before it tells of its success; Add empties the name field
// only after its box.
void TestCategoryEditor::successBoxFollowsTheRefill()
{
    QFETCH(int, button);
    QFETCH(int, successBox);
    QFETCH(Cells, listedAtSuccess);
    QFETCH(QString, nameAtSuccess);
    m_fixture->openOn({"Art", "Music"});
    m_fixture->clickRow(1);
    m_fixture->typeName("Jazz");

    Cells listed;
    CString name;
    for (int box = 0; box < successBox; ++box)
        m_fixture->boxes().onNext([] {});
    m_fixture->boxes().onNext([&] {
        listed = m_fixture->rows();
        name = m_fixture->nameText();
    });
    m_fixture->boxes().answerNext(IDYES);
    m_fixture->clickButton(button);
    QCOMPARE(listed, listedAtSuccess);
    QCOMPARE(name.str(), nameAtSuccess.toStdString());
}

// The name is read when the user has answered Yes, not when 编辑 was pressed.
void TestCategoryEditor::editReadsTheNameOnceConfirmed()
{
    m_fixture->openOn({"Art", "Music"});
    m_fixture->clickRow(1);
    m_fixture->typeName("Pressed");

    m_fixture->boxes().onNext([this] { m_fixture->typeName("Confirmed"); });
    m_fixture->boxes().answerNext(IDYES);
    m_fixture->clickButton(IDC_BUTTON_CATEGORY_EDIT);
    QCOMPARE(m_fixture->boxes().lines, QStringList({Question("确实要修改数据吗?", "CCategoryDlg"),
                                                    AppBox("操作成功", "CCategoryDlg")}));
    QCOMPARE(m_fixture->table(), Cells({{"1", "Art"}, {"2", "Confirmed"}}));
}

QUILLORY_TEST_MAIN(TestCategoryEditor)
#include "tst_categoryeditor.moc"
