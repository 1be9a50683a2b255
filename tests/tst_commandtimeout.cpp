// The database keeps a command waiting while the user adds an article: on SQLite another program
// holds the write lock, on SQL Server the server stalls. The command waits no longer than the
// command time-out of 30 s, then fails with its own box, and the window goes on: once the wait
// is over, the next command is stored. A program of its own, since the wait is half a minute.

#include <cstring>
#include <string>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include "ArticleWindowFixture.h"
#include "CategoryDlg.h"
#include "CategoryEditorFixture.h"
#include "DialogControl.h"
#include "EngineFacts.h"
#include "Quillory.h"
#include "Resource.h"
#include "SettingsFile.h"
#include "TdsTestServer.h"
#include "TestRun.h"

namespace {

const char* const kHoldLock = "--hold-lock";
const QByteArray kLocked = "locked\n";

// The other program's side: takes the write lock, or with "EXCLUSIVE" the lock that keeps out
// readers too, and keeps it until its input ends.
int holdLock(const char* database, const char* kind)
{
    _ConnectionPtr holder = OpenConnection(FormatConnectionString("", "", "", database));
    OpenRecordset(holder, (std::string("BEGIN ") + kind).c_str());
    OpenRecordset(holder, "INSERT INTO Category (CategoryName) VALUES ('held')");
    std::fwrite(kLocked.constData(), 1, std::size_t(kLocked.size()), stdout);
    std::fflush(stdout);
    char ignored[64];
    while (std::fread(ignored, 1, sizeof ignored, stdin) > 0) {
    }
    return 0;
}

// What keeps the database's commands waiting, while it lives.
class Wait
{
public:
    explicit Wait(const ScratchDatabase& db, const char* lock = "IMMEDIATE")
    {
        if (ThisEngine().tdsTestServer) {
            EngineTdsServer().setFaults({"stall"});
            return;
        }
        m_other.start(QApplication::applicationFilePath(),
                      {kHoldLock, QString::fromStdString(db.database.str()), lock});
        if (!m_other.waitForReadyRead(20000) || m_other.readLine() != kLocked)
            qFatal("the other program took no lock");
    }

    ~Wait()
    {
        if (ThisEngine().tdsTestServer) {
            EngineTdsServer().setFaults({});
            return;
        }
        m_other.closeWriteChannel();
        m_other.waitForFinished(20000);
    }

private:
    QProcess m_other;
};

} // namespace

class TestCommandTimeout : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void waitingCommandFailsAtTheTimeout();
    void listWaitingForSqlitesExclusiveLockFailsAtHalfTheTimeout();
};

// A failed check leaves the function early: the window it made the main one is gone.
void TestCommandTimeout::cleanup()
{
    theApp.m_pMainWnd = nullptr;
}

void TestCommandTimeout::waitingCommandFailsAtTheTimeout()
{
    if (!ThisEngine().cancelsAtTheTimeout)
        QSKIP("the PostgreSQL driver's time-out needs the server to act on the cancel; "
              "docs/limits.md says so");
    ArticleWindowFixture fixture;
    ScratchDatabase& db = fixture.db();
    db.addCategory("诗歌");
    fixture.connect();
    fixture.open();
    CQuilloryDlg& window = fixture.window();
    theApp.m_pMainWnd = &window;
    fixture.setEditText(IDC_EDIT_TITLE, "静夜思");
    fixture.setEditText(IDC_EDIT_CONTENT, "床前明月光");
    fixture.setEditText(IDC_EDIT_AUTHOR, "李白");
    window.m_comboCategory.SetCurSel(0);

    QElapsedTimer clock;
    qint64 waited = 0;
    {
        const Wait wait(db);
        clock.start();
        fixture.clickButton(IDC_BUTTON_ADD);
        waited = clock.elapsed();
    }

    QCOMPARE(
        fixture.boxes().takeLines(),
        QStringList({"tst_commandtimeout | 操作失败 | exclamation | OK | owner: CQuilloryDlg"}));
    QVERIFY2(waited >= 29000 && waited < 45000, qPrintable(QString::number(waited)));
    QCOMPARE(DialogEditTexts(window, {IDC_EDIT_TITLE, IDC_EDIT_CONTENT, IDC_EDIT_AUTHOR}),
             QStringList({"静夜思", "床前明月光", "李白"}));
    QCOMPARE(db.query("SELECT COUNT(*) FROM Article").at(0).at(0).str(), std::string("0"));
    fixture.clickButton(IDC_BUTTON_ADD);
    theApp.m_pMainWnd = nullptr;
    QCOMPARE(fixture.boxes().takeLines(),
             QStringList({"提示 | 操作成功. | information | OK | owner: CQuilloryDlg"}));
    QCOMPARE(db.query("SELECT Title FROM Article").at(0).at(0).str(), std::string("静夜思"));
}

// The SQLite driver waits its busy time-out once for a statement without values, and twice
// for one with values, which it prepares again after the first wait; given half the command
// time-out, every change and the name lookup fail at the time-out, and the two list queries
// at half of it. docs/limits.md says so.
void TestCommandTimeout::listWaitingForSqlitesExclusiveLockFailsAtHalfTheTimeout()
{
    if (!ThisEngine().file)
        QSKIP("a statement without values waits as one with values does on the other engines");
    CategoryEditorFixture fixture;
    fixture.openOn({"诗歌"});

    QElapsedTimer clock;
    qint64 waited = 0;
    {
        const Wait wait(fixture.db(), "EXCLUSIVE");
        clock.start();
        CCategoryDlg editor;
        editor.Create();
        waited = clock.elapsed();
        editor.EndDialog(IDCANCEL);
    }

    QCOMPARE(fixture.boxes().takeLines(),
             QStringList(
                 {"tst_commandtimeout | 数据加载失败 | exclamation | OK | owner: CCategoryDlg"}));
    QVERIFY2(waited >= 14000 && waited < 45000, qPrintable(QString::number(waited)));
}

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], kHoldLock) == 0)
        return holdLock(argv[2], argv[3]);
    QApplication application(argc, argv);
    TestCommandTimeout test;
    return RunTests(test, argc, argv);
}

#include "tst_commandtimeout.moc"
