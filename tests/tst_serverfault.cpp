// The database server stops while the article window is open: every command of every window,
// and the settings window's test, ends in its own failure box; the program goes on with what
// was typed still in its fields; and once the server and the program have started again,
// everything stored before the fault is there and nothing of the failed commands is. On
// PostgreSQL the server is one of the test's own; on SQL Server, the TDS test server of the
// engine, turned by its fault switches.

#include <algorithm>
#include <memory>
#include <vector>

#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "ArticleWindowFixture.h"
#include "BoxLine.h"
#include "CategoryDlg.h"
#include "CategoryEditorFixture.h"
#include "DatabaseConfigDlg.h"
#include "DialogControl.h"
#include "EngineFacts.h"
#include "NativeWidget.h"
#include "PrivateServer.h"
#include "Quillory.h"
#include "Resource.h"
#include "SharedObjectsReset.h"
#include "TdsTestServer.h"
#include "TestRun.h"

namespace {

// The server under the program's connection: it stops as an administrator stops it, or
// crashes, and is started again on the data it kept.
class ServerUnderTest
{
public:
    ServerUnderTest()
    {
        if (ThisEngine().privateServer)
            m_postgreSql = std::make_unique<PrivateServer>();
    }

    void stop()
    {
        if (m_postgreSql)
            m_postgreSql->stop();
        else
            EngineTdsServer().stop();
    }

    void crash()
    {
        if (m_postgreSql)
            m_postgreSql->crash();
        else
            EngineTdsServer().crash();
    }

    void restart()
    {
        if (m_postgreSql)
            m_postgreSql->restart();
        else
            EngineTdsServer().restart();
    }

private:
    std::unique_ptr<PrivateServer> m_postgreSql;
};

void clickListRow(const CListCtrl& list, int row)
{
    auto* view = qobject_cast<QTableView*>(NativeWidget(list));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->visualRect(view->model()->index(row, 1)).center());
}

QStringList joined(const std::vector<std::vector<std::string>>& rows)
{
    QStringList lines;
    for (const auto& row : rows) {
        QStringList cells;
        for (const std::string& cell : row)
            cells << QString::fromStdString(cell);
        lines << cells.join(" | ");
    }
    std::ranges::sort(lines);
    return lines;
}

QStringList joined(const std::vector<std::vector<CString>>& rows)
{
    std::vector<std::vector<std::string>> cells;
    for (const auto& row : rows) {
        std::vector<std::string> line;
        for (const CString& cell : row)
            line.push_back(cell.str());
        cells.push_back(std::move(line));
    }
    return joined(cells);
}

const QStringList kListedBefore = {"1 | 静夜思 | 床前明月光 | 李白 | 诗歌",
                                   "2 | 背影 | 我与父亲不相见 | 朱自清 | 散文"};
const QStringList kStoredBefore = {"1 | 静夜思 | 床前明月光 | 李白 | 1",
                                   "2 | 背影 | 我与父亲不相见 | 朱自清 | 2"};
const QStringList kCategoriesBefore = {"1 | 诗歌", "2 | 散文"};
// What the user has typed into the article window when the server stops.
const QStringList kTyped = {"未存的标题", "未存的内容", "未存的作者"};
const std::vector<int> kArticleEdits = {IDC_EDIT_TITLE, IDC_EDIT_CONTENT, IDC_EDIT_AUTHOR};

} // namespace

class TestServerFault : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void articleCommandsReportTheFault_data();
    void articleCommandsReportTheFault();
    void categoryCommandsReportTheFault_data();
    void categoryCommandsReportTheFault();
    void editorOpenedAfterTheFaultReportsIt();
    void settingsTestReportsTheFault();
    void serverBackIsMetAtTheNextStart();

private:
    CQuilloryDlg& window();
    // The server goes away under the open window.
    void stopServer();
    void crashServer();
    void restartServer();
    // Leaves nothing of a case to the next one, whether or not it failed.
    void endCase();
    // The server and the program start again: a new window on a new connection, which finds
    // what was stored before the fault, and nothing more.
    void verifyAfterRestart();
    void verifyAfterProgramRestart();

    std::unique_ptr<ServerUnderTest> m_server;
    bool m_serverDown = false;
    std::unique_ptr<ArticleWindowFixture> m_fixture;
};

void TestServerFault::initTestCase()
{
    m_server = std::make_unique<ServerUnderTest>();
}

void TestServerFault::cleanupTestCase()
{
    endCase();
    m_server.reset();
}

// Two categories and two articles, the window open on them with a row marked, a category
// chosen and new texts typed in, as a user is about to press a button. A failed init() is
// followed by no cleanup(), so it ends what the last case left first; and a database error
// here fails the case, where an exception would end the whole run with the server behind.
void TestServerFault::init()
{
    endCase();
    try {
        m_fixture = std::make_unique<ArticleWindowFixture>();
        ScratchDatabase& db = m_fixture->db();
        db.addArticle("静夜思", "床前明月光", "李白", db.addCategory("诗歌"));
        db.addArticle("背影", "我与父亲不相见", "朱自清", db.addCategory("散文"));
    } catch (const std::exception& error) {
        QFAIL(error.what());
    }
    m_fixture->connect();
    m_fixture->open();
    theApp.m_pMainWnd = &window();
    QCOMPARE(joined(m_fixture->rows()), kListedBefore);
    for (int i = 0; i < 3; ++i)
        TypeInto(DialogEdit(window(), kArticleEdits[i]), kTyped[i]);
    window().m_comboCategory.SetCurSel(0);
    m_fixture->clickRow(0);
    QVERIFY(window().m_listArticles.GetSelectionMark() == 0);
    QCOMPARE(m_fixture->boxes().takeLines(), QStringList());
}

void TestServerFault::cleanup()
{
    endCase();
}

// A case that failed with its server down leaves it for the next case to start on, and for
// the drop of its scratch database.
void TestServerFault::endCase()
{
    theApp.m_pMainWnd = nullptr;
    if (m_serverDown)
        restartServer();
    m_fixture.reset();
}

CQuilloryDlg& TestServerFault::window()
{
    return m_fixture->window();
}

void TestServerFault::stopServer()
{
    m_server->stop();
    m_serverDown = true;
}

void TestServerFault::crashServer()
{
    m_server->crash();
    m_serverDown = true;
}

void TestServerFault::restartServer()
{
    m_server->restart();
    m_serverDown = false;
}

void TestServerFault::verifyAfterRestart()
{
    restartServer();
    verifyAfterProgramRestart();
}

void TestServerFault::verifyAfterProgramRestart()
{
    m_fixture->db().reconnect();
    ResetSharedObjects();
    // The old window goes as the new one is made: the program's main window is none between.
    theApp.m_pMainWnd = nullptr;
    m_fixture->connect();
    m_fixture->open();
    theApp.m_pMainWnd = &window();
    QCOMPARE(m_fixture->boxes().takeLines(), QStringList());
    QCOMPARE(joined(m_fixture->rows()), kListedBefore);
    ScratchDatabase& db = m_fixture->db();
    QCOMPARE(joined(db.query("SELECT ID, Title, Body, Author, CategoryId FROM Article")),
             kStoredBefore);
    QCOMPARE(joined(db.query("SELECT ID, CategoryName FROM Category")), kCategoriesBefore);
}

void TestServerFault::articleCommandsReportTheFault_data()
{
    QTest::addColumn<bool>("crash");
    QTest::addColumn<int>("button");
    QTest::addColumn<QStringList>("expected");
    for (const bool crash : {false, true}) {
        const QString how = crash ? "crashed" : "stopped";
        QTest::newRow(qPrintable("添加, server " + how))
            << crash << int(IDC_BUTTON_ADD) << QStringList({AppBox("操作失败", "CQuilloryDlg")});
        QTest::newRow(qPrintable("修改, confirmed, server " + how))
            << crash << int(IDC_BUTTON_MODIFY)
            << QStringList({Question("确实要修改数据吗?", "CQuilloryDlg"),
                            AppBox("操作失败", "CQuilloryDlg")});
        QTest::newRow(qPrintable("删除, confirmed, server " + how))
            << crash << int(IDC_BUTTON_DELETE)
            << QStringList({Question("确实要删除数据吗?", "CQuilloryDlg"),
                            AppBox("操作失败", "CQuilloryDlg")});
    }
}

void TestServerFault::articleCommandsReportTheFault()
{
    QFETCH(bool, crash);
    QFETCH(int, button);
    QFETCH(QStringList, expected);
    if (crash)
        crashServer();
    else
        stopServer();

    m_fixture->boxes().answerNext(IDYES);
    m_fixture->clickButton(button);

    QCOMPARE(m_fixture->boxes().takeLines(), expected);
    QCOMPARE(DialogEditTexts(window(), kArticleEdits), kTyped);
    QCOMPARE(window().m_comboCategory.GetCurSel(), 0);
    QCOMPARE(joined(m_fixture->rows()), kListedBefore);
    QCOMPARE(window().m_listArticles.GetSelectionMark(), 0);
    // The program goes on: the next command meets the same fault and says so again.
    m_fixture->clickButton(IDC_BUTTON_ADD);
    QCOMPARE(m_fixture->boxes().takeLines(), QStringList({AppBox("操作失败", "CQuilloryDlg")}));
    verifyAfterRestart();
}

void TestServerFault::categoryCommandsReportTheFault_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("添加") << int(IDC_BUTTON_CATEGORY_ADD)
                          << QStringList({AppBox("出错", "CCategoryDlg"),
                                          AppBox("添加失败,已存在相同项", "CCategoryDlg")});
    QTest::newRow("编辑, confirmed")
        << int(IDC_BUTTON_CATEGORY_EDIT)
        << QStringList({Question("确实要修改数据吗?", "CCategoryDlg"),
                        AppBox("出错", "CCategoryDlg"),
                        AppBox("更新失败,已存在相同项", "CCategoryDlg")});
    QTest::newRow("删除, confirmed") << int(IDC_BUTTON_CATEGORY_DELETE)
                                     << QStringList({Question("确实要删除数据吗?", "CCategoryDlg"),
                                                     AppBox("操作失败", "CCategoryDlg")});
}

// The editor was opened while the server ran, so its list holds the rows to act on.
void TestServerFault::categoryCommandsReportTheFault()
{
    QFETCH(int, button);
    QFETCH(QStringList, expected);
    CCategoryDlg editor;
    editor.Create();
    const CListCtrl& list = editor.m_listCategories;
    QTRY_COMPARE(qobject_cast<QTableView*>(NativeWidget(list))->model()->rowCount(), 2);
    clickListRow(list, 1);
    QLineEdit& name = DialogEdit(editor, IDC_EDIT_CATEGORY_NAME);
    TypeInto(name, "未存的类别");
    stopServer();

    m_fixture->boxes().answerNext(IDYES);
    ClickDialogControl(editor, button);

    QCOMPARE(m_fixture->boxes().takeLines(), expected);
    QCOMPARE(name.text(), QString("未存的类别"));
    QCOMPARE(joined(ListCells(list, 2)), QStringList({"1 | 诗歌", "2 | 散文"}));
    QCOMPARE(list.GetSelectionMark(), 1);
    QVERIFY(IsShown(editor));
    editor.EndDialog(IDCANCEL);
    verifyAfterRestart();
}

void TestServerFault::editorOpenedAfterTheFaultReportsIt()
{
    stopServer();
    QStringList seen;
    QStringList listed = {"not seen"};
    QString name;
    QTimer::singleShot(0, [&] {
        auto* editor = dynamic_cast<CCategoryDlg*>(GetActiveDialog());
        if (!editor)
            return;
        listed = joined(ListCells(editor->m_listCategories, 2));
        TypeInto(DialogEdit(*editor, IDC_EDIT_CATEGORY_NAME), "未存的类别");
        ClickDialogControl(*editor, IDC_BUTTON_CATEGORY_ADD);
        ClickDialogControl(*editor, IDC_BUTTON_CATEGORY_DELETE);
        name = DialogEdit(*editor, IDC_EDIT_CATEGORY_NAME).text();
        seen = m_fixture->boxes().takeLines();
        editor->EndDialog(IDCANCEL);
    });
    m_fixture->clickButton(IDC_BUTTON_CATEGORY_EDIT);

    QCOMPARE(seen,
             QStringList({AppBox("数据加载失败", "CCategoryDlg"), AppBox("出错", "CCategoryDlg"),
                          AppBox("添加失败,已存在相同项", "CCategoryDlg"),
                          AppBox("请选择一条信息", "CCategoryDlg")}));
    QCOMPARE(listed, QStringList());
    QCOMPARE(name, QString("未存的类别"));
    QCOMPARE(GetActiveDialog(), &window());
    QCOMPARE(DialogEditTexts(window(), kArticleEdits), kTyped);
    QCOMPARE(joined(m_fixture->rows()), kListedBefore);
    verifyAfterRestart();
}

void TestServerFault::settingsTestReportsTheFault()
{
    const ScratchDatabase& db = m_fixture->db();
    const QStringList settings = {
        QString::fromStdString(db.server.str()), QString::fromStdString(db.database.str()),
        QString::fromStdString(db.user.str()), QString::fromStdString(db.password.str())};
    stopServer();
    QStringList seen;
    QStringList shown = {"not seen"};
    QTimer::singleShot(0, [&] {
        auto* settingsWindow = dynamic_cast<CDatabaseConfigDlg*>(GetActiveDialog());
        if (!settingsWindow)
            return;
        ClickDialogControl(*settingsWindow, IDC_BUTTON_TEST_CONNECTION);
        seen = m_fixture->boxes().takeLines();
        shown = DialogEditTexts(*settingsWindow, {IDC_EDIT_SERVER, IDC_EDIT_DATABASE, IDC_EDIT_USER,
                                                  IDC_EDIT_PASSWORD});
        settingsWindow->EndDialog(IDCANCEL);
    });
    m_fixture->clickButton(IDC_BUTTON_DATABASE_CONFIG);

    QCOMPARE(seen,
             QStringList({AppBox("请检查系统配置信息,数据库连接失败!", "CDatabaseConfigDlg")}));
    QCOMPARE(shown, settings);
    QCOMPARE(GetActiveDialog(), &window());
    QCOMPARE(DialogEditTexts(window(), kArticleEdits), kTyped);
    verifyAfterRestart();
}

// The connection opened at start is not opened again: once the server is back, the commands
// still fail until the program starts again.
void TestServerFault::serverBackIsMetAtTheNextStart()
{
    stopServer();
    restartServer();

    m_fixture->clickButton(IDC_BUTTON_ADD);
    m_fixture->boxes().answerNext(IDYES);
    m_fixture->clickButton(IDC_BUTTON_DELETE);

    QCOMPARE(m_fixture->boxes().takeLines(),
             QStringList({AppBox("操作失败", "CQuilloryDlg"),
                          Question("确实要删除数据吗?", "CQuilloryDlg"),
                          AppBox("操作失败", "CQuilloryDlg")}));
    QCOMPARE(DialogEditTexts(window(), kArticleEdits), kTyped);
    QCOMPARE(joined(m_fixture->rows()), kListedBefore);
    verifyAfterProgramRestart();
}

QUILLORY_TEST_MAIN(TestServerFault)
#include "tst_serverfault.moc"
