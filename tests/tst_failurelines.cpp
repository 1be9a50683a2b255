// The line each kind of failure leaves on the standard error stream: what the program was
// doing and the cause as the driver or the system gave it, in the area's log category, never
// with the password; and the logging rules switch an area's lines off.

#include <cstring>
#include <optional>

#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "ArticleWindowFixture.h"
#include "CategoryDlg.h"
#include "CategoryEditorFixture.h"
#include "DatabaseConfigDlg.h"
#include "DataProtection.h"
#include "Dialog.h"
#include "DialogControl.h"
#include "EngineFacts.h"
#include "FileContents.h"
#include "FileSizeLimit.h"
#include "LogRecorder.h"
#include "MessageBoxRecorder.h"
#include "ProgramFolder.h"
#include "Quillory.h"
#include "RefusedConnection.h"
#include "Resource.h"
#include "SharedObjects.h"
#include "SharedObjectsReset.h"
#include "SharedRecordset.h"
#include "TestRun.h"
#include "UserKeyFile.h"

namespace {

// In every settings file and window of these tests, and in no line.
constexpr const char* kPassword = "Pw-never-logged-4711";
const char* const kConnectInChild = "--connect";

QString settingsFile()
{
    return QString::fromStdString(ProgramFolder().str()) + "Login.ini";
}

// Removes the settings file, or a folder in its place, as the test ends.
[[nodiscard]] auto removingSettingsFile()
{
    return qScopeGuard([] {
        QFile::remove(settingsFile());
        QDir().rmdir(settingsFile());
    });
}

// The user's key exists already, as after any earlier save.
bool makeUsersKey()
{
    std::string sealed;
    return ProtectUserData("make the key", sealed);
}

// The child's side: start-up's connection step alone, its box answered.
int connectInChild(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    MessageBoxRecorder boxes;
    theApp.ConnectDatabase();
    const QStringList shown{"数据库连接失败 | 请检查系统配置信息 | no icon | OK | owner: none"};
    return boxes.lines == shown ? 0 : 1;
}

// The category editor's template with one handler, which runs a statement on a table that is
// not there, unguarded: the failure leaves the handler.
class UnguardedDialog : public CDialog
{
public:
    UnguardedDialog() : CDialog(IDD_CATEGORY_DIALOG) {}

protected:
    const MessageMap& GetMessageMap() const override
    {
        static const MessageMap map{
            MessageEntry::Clicked(IDC_BUTTON_CATEGORY_ADD, &UnguardedDialog::OnAdd),
        };
        return map;
    }

    void OnAdd()
    {
        RunStatement({_bstr_t("SELECT Name FROM NoSuchTable"), {}});
    }
};

// What the component says of a statement that the database refused, as the driver wrote it.
// SQL Server follows a refused change with word that the statement has ended.
QString refusedStatement(const char* sqlite, const char* postgresql, const QString& sqlServer)
{
    const QString start = "_com_error: 0x80040E14; SQLSTATE ";
    return PerEngine(start + "HY000, " + sqlite,
                     start + postgresql + "; Error while executing the query", start + sqlServer);
}

// The refusal of a change by a constraint of SQL Server's, in the scratch database.
QString sqlServerConflict(const ScratchDatabase& db, const char* statement, const char* kind,
                          const char* constraint, const char* table, const char* column)
{
    return QString("23000, native error 547: [FreeTDS][SQL Server]The %1 statement conflicted "
                   "with the %2 constraint \"%3\". The conflict occurred in database \"%4\", "
                   "table \"dbo.%5\", column '%6'.; SQLSTATE 01000, native error 3621: "
                   "[FreeTDS][SQL Server]The statement has been terminated.")
        .arg(statement, kind, constraint, QString::fromStdString(db.database.str()), table, column);
}

} // namespace

class TestFailureLines : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startupFailure();
    void settingsFileTooLongToRead();
    void articleCommandFailure_data();
    void articleCommandFailure();
    void categoryCommandFailure_data();
    void categoryCommandFailure();
    void duplicateTestFailure();
    void loadFailuresAtOpening();
    void categoryEditFailure();
    void articleDeleteFailure();
    void modifyWithoutSharedRecordsetFailure();
    void saveWithoutUsableKeyFailure();
    void saveAtFileSizeLimitFailure();
    void saveToReadOnlyFileFailure();
    void saveToFolderInTheFilesPlaceFailure();
    void saveToFileLongerThanWhatIsReadFailure();
    void connectionTestFailure();
    void handlerFailure();
    void loggingRulesSwitchAnAreaOff_data();
    void loggingRulesSwitchAnAreaOff();

private:
    // The password of the database the test runs on, which its settings file holds.
    void keepSecret(const CString& password);
    // Saves the settings window with the password typed, under a file-size limit of that many
    // bytes (none at 0): the save fails with its box and one line, which ends with why.
    void verifySaveFailsWithLine(const QString& why, int sizeLimit = 0);

    std::unique_ptr<QTemporaryDir> m_config;
    std::unique_ptr<LogRecorder> m_log;
    QStringList m_secrets;
};

void TestFailureLines::init()
{
    m_config = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", m_config->path().toUtf8());
    QFile::remove(settingsFile());
    m_secrets = {kPassword};
    m_log = std::make_unique<LogRecorder>();
}

void TestFailureLines::cleanup()
{
    const QStringList lines = m_log->lines();
    m_log.reset();
    for (const QString& line : lines) {
        QVERIFY2(!line.contains('\n') && !line.contains('\r'), qPrintable(line));
        for (const QString& secret : m_secrets)
            QVERIFY2(!line.contains(secret), qPrintable(line));
    }
    m_config.reset();
}

void TestFailureLines::keepSecret(const CString& password)
{
    if (!password.IsEmpty())
        m_secrets << QString::fromStdString(password.str());
}

void TestFailureLines::startupFailure()
{
    ArticleWindowFixture fixture;
    keepSecret(fixture.db().password);
    WriteRefusedSettings(fixture.db(), kPassword);
    theApp.ConnectDatabase();

    QCOMPARE(m_log->lines("quillory.startup"),
             QStringList({"quillory.startup: CQuilloryApp::ConnectDatabase failed: " +
                          RefusedConnectionLine(fixture.db())}));
}

// Start-up goes on with every default, and says why.
void TestFailureLines::settingsFileTooLongToRead()
{
    const QString file = settingsFile();
    WriteFileBytes(file, "[DatabaseConfig]\nServer=" + QByteArray(9 << 20, 'x') +
                             "\nPWD=" + kPassword + "\n");
    MessageBoxRecorder boxes;
    theApp.ConnectDatabase();
    const QStringList settings = {QString::fromStdString(g_strServer.str()),
                                  QString::fromStdString(g_strDatabase.str()),
                                  QString::fromStdString(g_strUser.str())};
    ResetSharedObjects();
    QFile::remove(file);

    QCOMPARE(settings, QStringList({"127.0.0.1", "", "sa"}));
    // Whether the defaults reach a database depends on the machine (SQLite's driver may open
    // one by an empty name); when they do not, start-up says so as ever.
    const QStringList failed = {"数据库连接失败 | 请检查系统配置信息 | no icon | OK | owner: none"};
    QVERIFY2(boxes.lines.isEmpty() || boxes.lines == failed, qPrintable(boxes.lines.join('\n')));
    const QStringList lines = m_log->lines("quillory.startup");
    QVERIFY(!lines.isEmpty());
    QCOMPARE(lines.front(), "quillory.startup: CQuilloryApp::ConnectDatabase failed: cannot read " +
                                file +
                                ": it is longer than a settings file may be, so every setting "
                                "takes its default");
}

void TestFailureLines::articleCommandFailure_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("command");
    QTest::newRow("添加") << IDC_BUTTON_ADD << "CQuilloryDlg::OnAdd";
    QTest::newRow("修改") << IDC_BUTTON_MODIFY << "CQuilloryDlg::OnModify";
}

// No category is chosen: the article's category -1 is refused by the reference to Category.
void TestFailureLines::articleCommandFailure()
{
    QFETCH(int, button);
    QFETCH(QString, command);
    ArticleWindowFixture fixture;
    keepSecret(fixture.db().password);
    fixture.db().addArticle("title", "content", "author", fixture.db().addCategory("c"));
    fixture.connect();
    fixture.open();
    fixture.clickRow(0);
    fixture.setEditText(IDC_EDIT_TITLE, "t");
    fixture.setEditText(IDC_EDIT_CONTENT, "c");
    fixture.setEditText(IDC_EDIT_AUTHOR, "a");
    fixture.boxes().answerNext(IDYES);
    fixture.clickButton(button);

    const QString cause = refusedStatement(
        "native error 19: [SQLite]FOREIGN KEY constraint failed (19)",
        "23503, native error 1: ERROR: insert or update on table \"article\" violates foreign key "
        "constraint \"article_categoryid_fkey\" DETAIL: Key (categoryid)=(-1) is not present in "
        "table \"category\".",
        sqlServerConflict(fixture.db(), button == IDC_BUTTON_ADD ? "INSERT" : "UPDATE",
                          "FOREIGN KEY", "FK_Article_Category", "Category", "ID"));
    QCOMPARE(m_log->lines("quillory.articles"),
             QStringList({"quillory.articles: " + command + " failed: " + cause}));
}

void TestFailureLines::categoryCommandFailure_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("command");
    QTest::newRow("添加") << IDC_BUTTON_CATEGORY_ADD << "CCategoryDlg::OnAdd";
    QTest::newRow("删除") << IDC_BUTTON_CATEGORY_DELETE << "CCategoryDlg::OnDelete";
}

// The database refuses the new name "refused", and the delete of a category that an article
// still names.
void TestFailureLines::categoryCommandFailure()
{
    QFETCH(int, button);
    QFETCH(QString, command);
    CategoryEditorFixture fixture;
    ScratchDatabase& db = fixture.db();
    keepSecret(db.password);
    db.addArticle("title", "content", "author", db.addCategory("in use"));
    if (!ThisEngine().addsConstraints)
        db.execute("CREATE TRIGGER NameRefused BEFORE INSERT ON Category "
                   "WHEN NEW.CategoryName = 'refused' BEGIN SELECT RAISE(ABORT, 'name refused'); "
                   "END");
    else
        db.execute("ALTER TABLE Category ADD CONSTRAINT NameRefused "
                   "CHECK (CategoryName <> 'refused')");
    fixture.connect();
    fixture.open();
    fixture.typeName("refused");
    fixture.clickRow(0);
    fixture.boxes().answerNext(IDYES);
    fixture.clickButton(button);

    const QString cause =
        button == IDC_BUTTON_CATEGORY_ADD
            ? refusedStatement("native error 19: [SQLite]name refused (19)",
                               "23514, native error 1: ERROR: new row for relation \"category\" "
                               "violates check constraint \"namerefused\" DETAIL: Failing row "
                               "contains (2, refused).",
                               sqlServerConflict(db, "INSERT", "CHECK", "NameRefused", "Category",
                                                 "CategoryName"))
            : refusedStatement("native error 19: [SQLite]FOREIGN KEY constraint failed (19)",
                               "23503, native error 1: ERROR: update or delete on table "
                               "\"category\" violates foreign key constraint "
                               "\"article_categoryid_fkey\" on table \"article\" DETAIL: Key "
                               "(id)=(1) is still referenced from table \"article\".",
                               sqlServerConflict(db, "DELETE", "REFERENCE", "FK_Article_Category",
                                                 "Article", "CategoryId"));
    QCOMPARE(m_log->lines("quillory.categories"),
             QStringList({"quillory.categories: " + command + " failed: " + cause}));
}

void TestFailureLines::duplicateTestFailure()
{
    CategoryEditorFixture fixture;
    ScratchDatabase& db = fixture.db();
    keepSecret(db.password);
    fixture.connect();
    fixture.open();
    db.renameTable("Category", "CategoryAway");
    fixture.typeName("new");
    fixture.clickButton(IDC_BUTTON_CATEGORY_ADD);

    QCOMPARE(m_log->lines("quillory.categories"),
             QStringList({"quillory.categories: CCategoryDlg::CategoryExists failed: " +
                          refusedStatement("native error 1: [SQLite]no such table: Category (1)",
                                           "42P01, native error 1: ERROR: relation \"category\" "
                                           "does not exist",
                                           "42S02, native error 208: [FreeTDS][SQL Server]Invalid "
                                           "object name 'Category'.")}));
}

// The category table is gone: both loads of the article window and the category editor's list
// fail as the windows open.
void TestFailureLines::loadFailuresAtOpening()
{
    ArticleWindowFixture articles;
    ScratchDatabase& db = articles.db();
    keepSecret(db.password);
    db.addArticle("title", "content", "author", db.addCategory("k"));
    articles.connect();
    db.renameTable("Category", "CategoryAway");
    articles.open();
    CCategoryDlg editor;
    editor.Create();
    editor.EndDialog(IDCANCEL);

    const QString gone = refusedStatement("native error 1: [SQLite]no such table: Category (1)",
                                          "42P01, native error 1: ERROR: relation \"category\" "
                                          "does not exist",
                                          "42S02, native error 208: [FreeTDS][SQL Server]Invalid "
                                          "object name 'Category'.");
    // The SQLite driver, told to step as rows are read, finds that the table is gone only when
    // the first row of the query it prepared before is read: a failure of reading (E_FAIL).
    QString listGone = gone;
    if (ThisEngine().findsMissingTableOnReading)
        listGone.replace("0x80040E14", "0x80004005");
    QCOMPARE(m_log->lines("quillory.articles"),
             QStringList({"quillory.articles: CQuilloryDlg::LoadArticles failed: " + listGone,
                          "quillory.articles: CQuilloryDlg::LoadCategories failed: " + gone}));
    QCOMPARE(m_log->lines("quillory.categories"),
             QStringList({"quillory.categories: CCategoryDlg::LoadCategoryList failed: " + gone}));
}

// The database refuses the category's new name under 编辑.
void TestFailureLines::categoryEditFailure()
{
    CategoryEditorFixture fixture;
    ScratchDatabase& db = fixture.db();
    keepSecret(db.password);
    if (!ThisEngine().addsConstraints)
        db.execute("CREATE TRIGGER NameRefused BEFORE UPDATE OF CategoryName ON Category "
                   "WHEN NEW.CategoryName = 'refused' BEGIN SELECT RAISE(ABORT, 'name "
                   "refused'); END");
    else
        db.execute("ALTER TABLE Category ADD CONSTRAINT NameRefused "
                   "CHECK (CategoryName <> 'refused')");
    fixture.openOn({"k"});
    fixture.clickRow(0);
    fixture.typeName("refused");
    fixture.boxes().answerNext(IDYES);
    fixture.clickButton(IDC_BUTTON_CATEGORY_EDIT);
    QCOMPARE(m_log->lines("quillory.categories"),
             QStringList({"quillory.categories: CCategoryDlg::OnEdit failed: " +
                          refusedStatement("native error 19: [SQLite]name refused (19)",
                                           "23514, native error 1: ERROR: new row for "
                                           "relation \"category\" violates check constraint "
                                           "\"namerefused\" DETAIL: Failing row contains (1, "
                                           "refused).",
                                           sqlServerConflict(db, "UPDATE", "CHECK", "NameRefused",
                                                             "Category", "CategoryName"))}));
}

// The article table is gone under 删除.
void TestFailureLines::articleDeleteFailure()
{
    ArticleWindowFixture fixture;
    ScratchDatabase& db = fixture.db();
    keepSecret(db.password);
    db.addArticle("title", "content", "author", db.addCategory("k"));
    fixture.connect();
    fixture.open();
    db.renameTable("Article", "Away");
    fixture.setEditText(IDC_EDIT_TITLE, "t");
    fixture.setEditText(IDC_EDIT_CONTENT, "c");
    fixture.setEditText(IDC_EDIT_AUTHOR, "a");
    fixture.clickRow(0);
    fixture.boxes().answerNext(IDYES);
    fixture.clickButton(IDC_BUTTON_DELETE);

    db.renameTable("Away", "Article");
    QCOMPARE(m_log->lines("quillory.articles"),
             QStringList({"quillory.articles: CQuilloryDlg::OnDelete failed: " +
                          refusedStatement("native error 1: [SQLite]no such table: Article (1)",
                                           "42P01, native error 1: ERROR: relation \"article\" "
                                           "does not exist",
                                           "42S02, native error 208: [FreeTDS][SQL Server]Invalid "
                                           "object name 'Article'.")}));
}

// Start-up made no shared recordset, under a list that shows a row all the same: 修改 says so.
void TestFailureLines::modifyWithoutSharedRecordsetFailure()
{
    ArticleWindowFixture fixture;
    ScratchDatabase& db = fixture.db();
    keepSecret(db.password);
    db.addArticle("title", "content", "author", db.addCategory("k"));
    fixture.connectToMissingDatabase();
    fixture.open();
    fixture.window().m_listArticles.InsertItem(0, "1");
    QTRY_COMPARE(fixture.list().model()->rowCount(), 1);
    fixture.setEditText(IDC_EDIT_TITLE, "t");
    fixture.setEditText(IDC_EDIT_CONTENT, "c");
    fixture.setEditText(IDC_EDIT_AUTHOR, "a");
    fixture.clickRow(0);
    fixture.boxes().answerNext(IDYES);
    fixture.clickButton(IDC_BUTTON_MODIFY);

    // Start-up's cause, repeated.
    const QStringList startup = m_log->lines("quillory.startup");
    QCOMPARE(startup.size(), 1);
    const QString none = "there is no connection: the connection at start failed: " +
                         startup[0].section(" failed: ", 1);
    QCOMPARE(m_log->lines("quillory.articles"),
             QStringList({"quillory.articles: CQuilloryDlg::LoadArticles failed: "
                          "_com_error: 0x80004003: " +
                              none,
                          "quillory.articles: CQuilloryDlg::LoadCategories failed: "
                          "_com_error: 0x80004003: " +
                              none,
                          "quillory.articles: CQuilloryDlg::OnModify failed: " + none}));
}

void TestFailureLines::verifySaveFailsWithLine(const QString& why, int sizeLimit)
{
    MessageBoxRecorder boxes;
    CDatabaseConfigDlg window;
    window.Create();
    QLineEdit& password = DialogEdit(window, IDC_EDIT_PASSWORD);
    password.selectAll();
    QTest::keyClicks(&password, kPassword);
    {
        std::optional<FileSizeLimit> fullDisk;
        if (sizeLimit > 0)
            fullDisk.emplace(sizeLimit);
        ClickDialogControl(window, IDOK);
    }

    QCOMPARE(boxes.lines, QStringList({"tst_failurelines | 配置保存失败 | exclamation | OK | "
                                       "owner: CDatabaseConfigDlg"}));
    QCOMPARE(m_log->lines("quillory.settings"),
             QStringList({"quillory.settings: CDatabaseConfigDlg::OnOK failed: " + why}));
}

// A key that others may read is no key.
void TestFailureLines::saveWithoutUsableKeyFailure()
{
    const auto removeFile = removingSettingsFile();
    QVERIFY(makeUsersKey());
    QCOMPARE(chmod(UserKeyPath().c_str(), 0644), 0);
    verifySaveFailsWithLine("no usable key in " + m_config->path() +
                            "/Quillory/user.key to protect the password: "
                            "others may read or write it");
}

// After "cannot write <file>": the system's word for why.
void TestFailureLines::saveAtFileSizeLimitFailure()
{
    const auto removeFile = removingSettingsFile();
    QVERIFY(makeUsersKey());
    verifySaveFailsWithLine("cannot write " + settingsFile() + " (File too large)", 16);
}

void TestFailureLines::saveToReadOnlyFileFailure()
{
    const auto removeFile = removingSettingsFile();
    QVERIFY(makeUsersKey());
    WriteFileBytes(settingsFile(), "[DatabaseConfig]\n");
    QCOMPARE(chmod(QFile::encodeName(settingsFile()).constData(), 0444), 0);
    verifySaveFailsWithLine("cannot write " + settingsFile() + " (Permission denied)");
}

void TestFailureLines::saveToFolderInTheFilesPlaceFailure()
{
    const auto removeFile = removingSettingsFile();
    QVERIFY(makeUsersKey());
    QVERIFY(QDir().mkdir(settingsFile()));
    verifySaveFailsWithLine("cannot write " + settingsFile() + " (Is a directory)");
}

void TestFailureLines::saveToFileLongerThanWhatIsReadFailure()
{
    const auto removeFile = removingSettingsFile();
    QVERIFY(makeUsersKey());
    WriteFileBytes(settingsFile(), "[DatabaseConfig]\nServer=" + QByteArray(9 << 20, 'x') + "\n");
    verifySaveFailsWithLine("cannot write " + settingsFile() + " (File too large)");
}

void TestFailureLines::connectionTestFailure()
{
    ArticleWindowFixture fixture;
    keepSecret(fixture.db().password);
    WriteRefusedSettings(fixture.db(), kPassword);
    MessageBoxRecorder boxes;
    CDatabaseConfigDlg window;
    window.Create();
    ClickDialogControl(window, IDC_BUTTON_TEST_CONNECTION);

    QCOMPARE(boxes.lines, QStringList({"tst_failurelines | 请检查系统配置信息,数据库连接失败! | "
                                       "exclamation | OK | owner: CDatabaseConfigDlg"}));
    QCOMPARE(m_log->lines("quillory.settings"),
             QStringList({"quillory.settings: CDatabaseConfigDlg::OnTestConnection failed: " +
                          RefusedConnectionLine(fixture.db())}));
}

void TestFailureLines::handlerFailure()
{
    ArticleWindowFixture fixture;
    keepSecret(fixture.db().password);
    fixture.connect();
    MessageBoxRecorder boxes;
    UnguardedDialog dialog;
    dialog.Create();
    ClickDialogControl(dialog, IDC_BUTTON_CATEGORY_ADD);

    QCOMPARE(boxes.lines, QStringList({"tst_failurelines | SYS Error | exclamation | OK | "
                                       "owner: UnguardedDialog"}));
    QCOMPARE(m_log->lines("quillory.handlers"),
             QStringList({"quillory.handlers: dialog 130, WM_COMMAND from control 1018 failed: " +
                          refusedStatement("native error 1: [SQLite]no such table: NoSuchTable (1)",
                                           "42P01, native error 1: ERROR: relation "
                                           "\"nosuchtable\" does not exist",
                                           "42S02, native error 208: [FreeTDS][SQL Server]Invalid "
                                           "object name 'NoSuchTable'.")}));
}

void TestFailureLines::loggingRulesSwitchAnAreaOff_data()
{
    QTest::addColumn<QString>("rules");
    // How many lines start-up's failure writes.
    QTest::addColumn<int>("written");
    QTest::newRow("no rules") << "" << 1;
    QTest::newRow("start-up's lines off") << "quillory.startup=false" << 0;
    QTest::newRow("every area's lines off") << "quillory.*=false" << 0;
    QTest::newRow("another area's lines off") << "quillory.articles=false" << 1;
}

// The rules are read once, as a process starts: the program's connection step runs in a child.
void TestFailureLines::loggingRulesSwitchAnAreaOff()
{
    QFETCH(QString, rules);
    QFETCH(int, written);
    ScratchDatabase db;
    keepSecret(db.password);
    WriteRefusedSettings(db, kPassword);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("QT_LOGGING_RULES");
    if (!rules.isEmpty())
        environment.insert("QT_LOGGING_RULES", rules);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {kConnectInChild});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitCode(), 0);

    const QString output = QString::fromUtf8(child.readAllStandardError());
    const QStringList lines = output.split('\n').filter(QRegularExpression("^quillory\\."));
    QCOMPARE(lines.size(), written);
    for (const QString& line : lines)
        QVERIFY2(line.startsWith("quillory.startup: CQuilloryApp::ConnectDatabase failed: "),
                 qPrintable(line));
    for (const QString& secret : m_secrets)
        QVERIFY(!output.contains(secret));
}

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], kConnectInChild) == 0)
        return connectInChild(argc, argv);
    QApplication application(argc, argv);
    TestFailureLines test;
    return RunTests(test, argc, argv);
}

#include "tst_failurelines.moc"
