// The causes that failure lines give in words, where a code alone once stood: a command after
// a failed start, a Login.ini value that is not UTF-8, a value that the driver cannot take, a
// row that holds a text the program cannot hold, a Login.ini that cannot be read, a key that
// cannot be used. The boxes stay as ever, and no line holds the password.

#include <memory>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "ArticleWindowFixture.h"
#include "BoxLine.h"
#include "CategoryDlg.h"
#include "DatabaseConfigDlg.h"
#include "DataProtection.h"
#include "DialogControl.h"
#include "EngineFacts.h"
#include "FileContents.h"
#include "FullFileSystem.h"
#include "LogRecorder.h"
#include "MessageBoxRecorder.h"
#include "PasswordSetting.h"
#include "ProgramFolder.h"
#include "Quillory.h"
#include "RefusedConnection.h"
#include "Resource.h"
#include "SettingsFile.h"
#include "SharedObjects.h"
#include "SharedObjectsReset.h"
#include "TestRun.h"

namespace {

// In every settings file of these tests, and in no line.
constexpr const char* kPassword = "Pw-never-logged-0815";

const QString kConnectionFailedBox =
    "数据库连接失败 | 请检查系统配置信息 | no icon | OK | owner: none";

QString settingsPath()
{
    return QString::fromStdString(ProgramFolder().str()) + "Login.ini";
}

QString keyPath()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME") + "/Quillory/user.key";
}

// Makes the settings file into what cannot be read as a file; false when it could not.
bool makeUnreadable(const QString& path, const QString& kind)
{
    const QByteArray name = QFile::encodeName(path);
    if (kind == "folder")
        return mkdir(name.constData(), 0755) == 0;
    if (kind == "fifo")
        return mkfifo(name.constData(), 0644) == 0;
    WriteFileBytes(path, QByteArray("[DatabaseConfig]\nPWD=") + kPassword + "\n");
    return chmod(name.constData(), 0) == 0;
}

// The key file as the row leaves it: of the mode given, and cut to the bytes given, if any.
bool spoilKey(int mode, int bytes)
{
    const QByteArray path = QFile::encodeName(keyPath());
    return (bytes < 0 || truncate(path.constData(), bytes) == 0) &&
           chmod(path.constData(), mode_t(mode)) == 0;
}

// Saves the settings window with the password typed, and gives the boxes it showed.
QStringList boxesOfSaveWithPassword()
{
    MessageBoxRecorder boxes;
    CDatabaseConfigDlg window;
    window.Create();
    QLineEdit& password = DialogEdit(window, IDC_EDIT_PASSWORD);
    password.selectAll();
    QTest::keyClicks(&password, kPassword);
    ClickDialogControl(window, IDOK);
    return boxes.lines;
}

// Start-up with the scratch database's settings but for a login it refuses.
void connectRefused(ScratchDatabase& db)
{
    WriteRefusedSettings(db, kPassword);
    theApp.ConnectDatabase();
}

// A value of the connection string that a driver sends whole only up to a length: the field
// that gives it, a value one longer, and what the line says of it.
struct TooLongValue
{
    int field;
    int length;
    const char* cause;
};

} // namespace

class TestFailureCauses : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void commandWithoutConnection_data();
    void commandWithoutConnection();
    void categoryEditorWithoutConnection();
    void settingNotUtf8_data();
    void settingNotUtf8();
    void settingTheDriverCannotTake();
    void valueTheDriverCannotTake();
    void rowTheProgramCannotHold();
    void settingsFileThatCannotBeRead_data();
    void settingsFileThatCannotBeRead();
    void saveWithoutUsableKey_data();
    void saveWithoutUsableKey();
    void startWithPasswordTheKeyCannotOpen_data();
    void startWithPasswordTheKeyCannotOpen();
    void saveOnAFullDisk();

private:
    std::unique_ptr<QTemporaryDir> m_config;
    QByteArray m_previousConfig;
    std::unique_ptr<LogRecorder> m_log;
    QStringList m_secrets;
};

// Each function gets a configuration folder of its own, and with it a key of its own.
void TestFailureCauses::init()
{
    m_previousConfig = qgetenv("XDG_CONFIG_HOME");
    m_config = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", m_config->path().toUtf8());
    QFile::remove(settingsPath());
    m_secrets = {kPassword};
    m_log = std::make_unique<LogRecorder>();
}

void TestFailureCauses::cleanup()
{
    const QStringList lines = m_log->lines();
    m_log.reset();
    ResetSharedObjects();
    QFile::remove(settingsPath());
    QDir().rmdir(settingsPath());
    qputenv("XDG_CONFIG_HOME", m_previousConfig);
    m_config.reset();
    for (const QString& line : lines) {
        for (const QString& secret : m_secrets)
            QVERIFY2(secret.isEmpty() || !line.contains(secret), qPrintable(line));
    }
}

void TestFailureCauses::commandWithoutConnection_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("添加") << IDC_BUTTON_ADD << "CQuilloryDlg::OnAdd"
                          << QStringList({AppBox("操作失败", "CQuilloryDlg")});
    QTest::newRow("修改") << IDC_BUTTON_MODIFY << "CQuilloryDlg::OnModify"
                          << QStringList({Question("确实要修改数据吗?", "CQuilloryDlg"),
                                          AppBox("操作失败", "CQuilloryDlg")});
    QTest::newRow("删除") << IDC_BUTTON_DELETE << "CQuilloryDlg::OnDelete"
                          << QStringList({Question("确实要删除数据吗?", "CQuilloryDlg"),
                                          AppBox("操作失败", "CQuilloryDlg")});
}

// Start-up could not connect: the window's loads and the command each say that there is no
// connection, with start-up's cause. The list shows a row all the same, for 修改 and 删除.
void TestFailureCauses::commandWithoutConnection()
{
    QFETCH(int, button);
    QFETCH(QString, command);
    QFETCH(QStringList, boxes);
    ArticleWindowFixture fixture;
    m_secrets << QString::fromStdString(fixture.db().password.str());
    connectRefused(fixture.db());
    QCOMPARE(fixture.boxes().takeLines(), QStringList({kConnectionFailedBox}));
    fixture.open();
    QCOMPARE(fixture.boxes().takeLines(), QStringList({AppBox("数据加载失败", "CQuilloryDlg")}));
    fixture.window().m_listArticles.InsertItem(0, "1");
    QTRY_COMPARE(fixture.list().model()->rowCount(), 1);
    fixture.setEditText(IDC_EDIT_TITLE, "t");
    fixture.setEditText(IDC_EDIT_CONTENT, "c");
    fixture.setEditText(IDC_EDIT_AUTHOR, "a");
    fixture.clickRow(0);
    fixture.boxes().answerNext(IDYES);
    fixture.clickButton(button);

    QCOMPARE(fixture.boxes().takeLines(), boxes);
    const QString cause = RefusedConnectionLine(fixture.db());
    QCOMPARE(m_log->lines("quillory.startup"),
             QStringList({"quillory.startup: CQuilloryApp::ConnectDatabase failed: " + cause}));
    const QString none = "there is no connection: the connection at start failed: " + cause;
    QCOMPARE(m_log->lines("quillory.articles"),
             QStringList({"quillory.articles: CQuilloryDlg::LoadArticles failed: _com_error: "
                          "0x80004003: " +
                              none,
                          "quillory.articles: CQuilloryDlg::LoadCategories failed: _com_error: "
                          "0x80004003: " +
                              none,
                          "quillory.articles: " + command + " failed: " + none}));
}

// The editor's list and its check for a name that exists say the same of the connection.
void TestFailureCauses::categoryEditorWithoutConnection()
{
    ScratchDatabase db;
    m_secrets << QString::fromStdString(db.password.str());
    MessageBoxRecorder boxes;
    connectRefused(db);
    CCategoryDlg editor;
    editor.Create();
    QLineEdit& name = DialogEdit(editor, IDC_EDIT_CATEGORY_NAME);
    QTest::keyClicks(&name, "new");
    ClickDialogControl(editor, IDC_BUTTON_CATEGORY_ADD);
    editor.EndDialog(IDCANCEL);

    QCOMPARE(boxes.lines, QStringList({kConnectionFailedBox, AppBox("数据加载失败", "CCategoryDlg"),
                                       AppBox("出错", "CCategoryDlg"),
                                       AppBox("添加失败,已存在相同项", "CCategoryDlg")}));
    const QString none = "_com_error: 0x80004003: there is no connection: the connection at "
                         "start failed: " +
                         RefusedConnectionLine(db);
    QCOMPARE(m_log->lines("quillory.categories"),
             QStringList({"quillory.categories: CCategoryDlg::LoadCategoryList failed: " + none,
                          "quillory.categories: CCategoryDlg::CategoryExists failed: " + none}));
}

void TestFailureCauses::settingNotUtf8_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::newRow("Server") << QByteArray("Server");
    QTest::newRow("Database") << QByteArray("Database");
    QTest::newRow("User") << QByteArray("User");
    QTest::newRow("PWD") << QByteArray("PWD");
}

// The value is read as the file holds it and cannot reach the driver: the line names the key
// and the file, never the value, and the connection's failure follows.
void TestFailureCauses::settingNotUtf8()
{
    QFETCH(QByteArray, key);
    // 服务器 in code page 936, as a file written on a Chinese system holds it.
    const QByteArray value = "\xB7\xFE\xCE\xF1\xC6\xF7";
    m_secrets << QString::fromLatin1(value);
    WriteFileBytes(settingsPath(), "[DatabaseConfig]\n" + key + "=" + value + "\n");
    MessageBoxRecorder boxes;
    theApp.ConnectDatabase();

    QCOMPARE(boxes.lines, QStringList({kConnectionFailedBox}));
    const QString start = "quillory.startup: CQuilloryApp::ConnectDatabase failed: ";
    QCOMPARE(m_log->lines("quillory.startup"),
             QStringList({start + QString::fromLatin1(key) + " in " + settingsPath() +
                              " is not UTF-8, the system code page, so it cannot reach the "
                              "driver",
                          start + "_com_error: 0x80070057: a text that is not well-formed "
                                  "UTF-8, the system code page, cannot become wide text"}));
}

// A value longer than the driver reads whole would reach it cut: another login, another
// database. The line names the value by its key. Login.ini keeps shorter values, so it is
// typed for the connection test.
void TestFailureCauses::settingTheDriverCannotTake()
{
    const std::optional<TooLongValue> value = PerEngine<std::optional<TooLongValue>>(
        TooLongValue{IDC_EDIT_DATABASE, 512,
                     "DATABASE is longer than the 511 bytes that the SQLite driver reads whole"},
        std::nullopt,
        TooLongValue{IDC_EDIT_USER, 129,
                     "UID is longer than the 128 characters that FreeTDS sends whole"});
    if (!value)
        QSKIP("the PostgreSQL driver takes every value whole");
    MessageBoxRecorder boxes;
    CDatabaseConfigDlg window;
    window.Create();
    QLineEdit& field = DialogEdit(window, value->field);
    field.selectAll();
    QTest::keyClicks(&field, QString(value->length, 'v'));
    ClickDialogControl(window, IDC_BUTTON_TEST_CONNECTION);

    QCOMPARE(boxes.lines,
             QStringList({AppBox("请检查系统配置信息,数据库连接失败!", "CDatabaseConfigDlg")}));
    QCOMPARE(m_log->lines("quillory.settings"),
             QStringList({QString("quillory.settings: CDatabaseConfigDlg::OnTestConnection "
                                  "failed: _com_error: 0x80070057: the connection string's ") +
                          value->cause}));
}

// A NUL typed into a field would end the text there for the driver, and the rest be lost.
void TestFailureCauses::valueTheDriverCannotTake()
{
    ArticleWindowFixture fixture;
    m_secrets << QString::fromStdString(fixture.db().password.str());
    fixture.db().addCategory("k");
    fixture.connect();
    fixture.open();
    fixture.setEditText(IDC_EDIT_TITLE, "t");
    // Typed as an input method commits it: no key gives a NUL.
    QLineEdit& content = DialogEdit(fixture.window(), IDC_EDIT_CONTENT);
    QInputMethodEvent commit;
    commit.setCommitString(QString("before") + QChar(0) + "after");
    QApplication::sendEvent(&content, &commit);
    QCOMPARE(content.text().size(), 12);
    fixture.clickButton(IDC_BUTTON_ADD);

    QCOMPARE(fixture.boxes().takeLines(), QStringList({AppBox("操作失败", "CQuilloryDlg")}));
    QCOMPARE(m_log->lines("quillory.articles"),
             QStringList({"quillory.articles: CQuilloryDlg::OnAdd failed: _com_error: "
                          "0x80070057: value 2 of \"INSERT INTO Article (Title, Body, Author, "
                          "CategoryId) VALUES (?, ?, ?, ?)\" holds a NUL character, at which "
                          "the driver would end it"}));
}

// The second row's title was written past the program by another one: the load names its
// column and its row.
void TestFailureCauses::rowTheProgramCannotHold()
{
    // On PostgreSQL a database that keeps the bytes given, as the other engines do.
    ArticleWindowFixture fixture(std::make_unique<ScratchDatabase>(ServerEncoding::Bytes));
    ScratchDatabase& db = fixture.db();
    m_secrets << QString::fromStdString(db.password.str());
    const int id = db.addCategory("k");
    db.addArticle("first", "c1", "a1", id);
    db.addArticle("placeholder", "c2", "a2", id);
    // A byte that no UTF-8 holds; on SQL Server, which keeps UTF-16, U+D800 alone, as UTF-8
    // would write it, into the TDS test server's store.
    const QString title = PerEngine<QString>("6279746520FF", "6279746520FF", "6C6F6E65EDA080");
    db.fill(("UPDATE Article SET Title = " + QString(ThisEngine().textOfBytes).arg(title) +
             " WHERE ID = 2")
                .toUtf8()
                .constData());
    fixture.connect();
    fixture.open();

    QCOMPARE(fixture.boxes().takeLines(), QStringList({AppBox("数据加载失败", "CQuilloryDlg")}));
    const QString cause = PerEngine<QString>(
        "_com_error: 0x80040E07: the text in column 2 (Title) of row 2 is not well-formed UTF-8",
        // The server, asked for UTF-8, refuses to send it at all.
        "_com_error: 0x80040E14; SQLSTATE 22021, native error 1: ERROR: invalid byte sequence "
        "for encoding \"UTF8\": 0xff; Error while executing the query",
        "_com_error: 0x80040E07: the text in column 2 (Title) of row 2 holds half of a UTF-16 "
        "pair without the other half");
    QCOMPARE(m_log->lines("quillory.articles"),
             QStringList({"quillory.articles: CQuilloryDlg::LoadArticles failed: " + cause}));
}

void TestFailureCauses::settingsFileThatCannotBeRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("why");
    QTest::newRow("a folder in its place") << "folder"
                                           << "Is a directory";
    QTest::newRow("a FIFO in its place") << "fifo"
                                         << "it is not a regular file";
    QTest::newRow("mode 000") << "mode 000"
                              << "Permission denied";
}

// A settings file that is there but cannot be read is not taken for a missing one: start-up
// goes on with every default, as for a missing file, and says which file and why.
void TestFailureCauses::settingsFileThatCannotBeRead()
{
    QFETCH(QString, kind);
    QFETCH(QString, why);
    QVERIFY(makeUnreadable(settingsPath(), kind));
    if (geteuid() == 0 && kind == "mode 000")
        QSKIP("root reads a file of mode 000");
    MessageBoxRecorder boxes;
    theApp.ConnectDatabase();

    QCOMPARE(QStringList({QString::fromStdString(g_strServer.str()),
                          QString::fromStdString(g_strDatabase.str()),
                          QString::fromStdString(g_strUser.str()),
                          QString::fromStdString(g_strPassword.str())}),
             QStringList({"127.0.0.1", "", "sa", QUILLORY_BUILT_IN_PASSWORD}));
    // Whether the defaults reach a database depends on the machine; when they do not, start-up
    // says so as ever, in a line and a box of its own.
    QVERIFY2(boxes.lines.isEmpty() || boxes.lines == QStringList({kConnectionFailedBox}),
             qPrintable(boxes.lines.join('\n')));
    const QStringList lines = m_log->lines("quillory.startup");
    QCOMPARE(lines.size(), boxes.lines.size() + 1);
    QCOMPARE(lines.front(), "quillory.startup: CQuilloryApp::ConnectDatabase failed: cannot read " +
                                settingsPath() + ": " + why +
                                ", so every setting takes its default");
}

void TestFailureCauses::saveWithoutUsableKey_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<QString>("why");
    QTest::newRow("0644, everyone reads") << 0644 << -1 << "others may read or write it";
    QTest::newRow("0620, the group writes") << 0620 << -1 << "others may read or write it";
    QTest::newRow("one byte short") << 0600 << 31 << "it is not 32 bytes long";
    QTest::newRow("empty") << 0600 << 0 << "it is not 32 bytes long";
}

// The password is never stored in the clear: without a usable key the save fails, and its line
// says what is wrong with the key, never what the key or the password holds.
void TestFailureCauses::saveWithoutUsableKey()
{
    QFETCH(int, mode);
    QFETCH(int, bytes);
    QFETCH(QString, why);
    std::string sealed;
    QVERIFY(ProtectUserData("make the key", sealed));
    m_secrets << QString::fromLatin1(ReadFileBytes(keyPath()).toHex());
    QVERIFY(spoilKey(mode, bytes));
    QCOMPARE(boxesOfSaveWithPassword(),
             QStringList({AppBox("配置保存失败", "CDatabaseConfigDlg")}));
    QVERIFY(!QFile::exists(settingsPath()));
    QCOMPARE(m_log->lines("quillory.settings"),
             QStringList({"quillory.settings: CDatabaseConfigDlg::OnOK failed: no usable key in " +
                          keyPath() + " to protect the password: " + why}));
}

void TestFailureCauses::startWithPasswordTheKeyCannotOpen_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("why");
    QTest::newRow("0644, everyone reads")
        << 0644 << -1 << QByteArray() << "others may read or write it";
    QTest::newRow("one byte short") << 0600 << 31 << QByteArray() << "it is not 32 bytes long";
    QTest::newRow("another key") << 0600 << -1 << QByteArray(32, 'k')
                                 << "it was not protected under this key, or it was changed since";
}

// The password stored in protected form cannot be opened: start-up says why before the
// connection fails with the password taken as it is stored (SQLite asks for none), and no line
// holds the password, its protected form or the key.
void TestFailureCauses::startWithPasswordTheKeyCannotOpen()
{
    QFETCH(int, mode);
    QFETCH(int, bytes);
    QFETCH(QByteArray, key);
    QFETCH(QString, why);
    ScratchDatabase db;
    m_secrets << QString::fromStdString(db.password.str());
    db.writeSettingsFile(ProgramFolder());
    QVERIFY(WritePassword(SettingsFilePath(ProgramFolder()), db.password));
    const QByteArray stored = ReadFileBytes(settingsPath());
    m_secrets << QString::fromLatin1(stored.mid(stored.indexOf("PWD=") + 4).trimmed());
    m_secrets << QString::fromLatin1(ReadFileBytes(keyPath()).toHex());
    if (!key.isEmpty())
        WriteFileBytes(keyPath(), key);
    QVERIFY(spoilKey(mode, bytes));
    MessageBoxRecorder boxes;
    theApp.ConnectDatabase();

    const QString start = "quillory.startup: CQuilloryApp::ConnectDatabase failed: ";
    QStringList expected = {start + "PWD in " + settingsPath() + " is in protected form, but the " +
                            "key in " + keyPath() + " cannot open it: " + why};
    if (!ThisEngine().file)
        expected << start + RefusedConnectionLine(db);
    QCOMPARE(m_log->lines("quillory.startup"), expected);
    QCOMPARE(boxes.lines, ThisEngine().file ? QStringList() : QStringList({kConnectionFailedBox}));
}

// The file beside the program leads to a full file system: the save fails, and its line says
// so in the system's words.
void TestFailureCauses::saveOnAFullDisk()
{
    FullFileSystem full;
    if (!full.mounted())
        QSKIP(qPrintable(full.why()));
    const QString file = full.path() + "/Login.ini";
    WriteFileBytes(file, "[DatabaseConfig]\nServer=server\n");
    QCOMPARE(symlink(QFile::encodeName(file), QFile::encodeName(settingsPath())), 0);
    QVERIFY(full.fill());
    QCOMPARE(boxesOfSaveWithPassword(),
             QStringList({AppBox("配置保存失败", "CDatabaseConfigDlg")}));
    QCOMPARE(ReadFileBytes(file), QByteArray("[DatabaseConfig]\nServer=server\n"));
    QCOMPARE(m_log->lines("quillory.settings"),
             QStringList({"quillory.settings: CDatabaseConfigDlg::OnOK failed: cannot write " +
                          settingsPath() + " (No space left on device)"}));
}

QUILLORY_TEST_MAIN(TestFailureCauses)

#include "tst_failurecauses.moc"
