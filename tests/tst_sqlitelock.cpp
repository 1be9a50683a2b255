// Another program holds the SQLite database's write lock while the user adds an article: the
// command waits for the lock no longer than the command time-out of 30 s, then fails with its
// own box, and the window goes on. A program of its own, since the wait is half a minute.

#include <cstring>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include "ArticleWindowFixture.h"
#include "BoxLines.h"
#include "DialogControl.h"
#include "Quillory.h"
#include "Resource.h"
#include "SettingsFile.h"

namespace {

const char* const kHoldLock = "--hold-lock";
const QByteArray kLocked = "locked\n";

// The other program's side: takes the write lock and keeps it until its input ends.
int holdLock(const char* database)
{
    _ConnectionPtr holder = OpenConnection(FormatConnectionString("", "", "", database));
    OpenRecordset(holder, "BEGIN IMMEDIATE");
    OpenRecordset(holder, "INSERT INTO Category (CategoryName) VALUES ('held')");
    std::fwrite(kLocked.constData(), 1, std::size_t(kLocked.size()), stdout);
    std::fflush(stdout);
    char ignored[64];
    while (std::fread(ignored, 1, sizeof ignored, stdin) > 0) {
    }
    return 0;
}

QString appBox(const char* text)
{
    return QString("tst_sqlitelock | %1 | exclamation | OK").arg(text);
}

} // namespace

class TestSqliteLock : public QObject
{
    Q_OBJECT

private slots:
    void commandWaitingForTheLockFailsAtTheTimeout();
};

void TestSqliteLock::commandWaitingForTheLockFailsAtTheTimeout()
{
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

    QProcess other;
    other.start(QApplication::applicationFilePath(),
                {kHoldLock, QString::fromStdString(db.database.str())});
    QVERIFY(other.waitForReadyRead(20000));
    QCOMPARE(other.readLine(), kLocked);

    QElapsedTimer clock;
    clock.start();
    fixture.clickButton(IDC_BUTTON_ADD);
    const qint64 waited = clock.elapsed();
    other.closeWriteChannel();
    QVERIFY(other.waitForFinished(20000));
    theApp.m_pMainWnd = nullptr;

    QCOMPARE(BoxLines(fixture.boxes().calls), QStringList({appBox("操作失败")}));
    QVERIFY2(waited >= 29000 && waited < 45000, qPrintable(QString::number(waited)));
    QCOMPARE(DialogEditTexts(window, {IDC_EDIT_TITLE, IDC_EDIT_CONTENT, IDC_EDIT_AUTHOR}),
             QStringList({"静夜思", "床前明月光", "李白"}));
    QCOMPARE(db.query("SELECT COUNT(*) FROM Article").at(0).at(0).str(), std::string("0"));
}

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], kHoldLock) == 0)
        return holdLock(argv[2]);
    QApplication application(argc, argv);
    TestSqliteLock test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sqlitelock.moc"
