// The connection settings window: what it shows, what it saves, how it tests a connection with
// the values as typed, and how the article window opens it.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "ArticleWindowFixture.h"
#include "BoxLine.h"
#include "ClosedFolder.h"
#include "DatabaseConfigDlg.h"
#include "DataProtection.h"
#include "DialogControl.h"
#include "EngineFacts.h"
#include "FileContents.h"
#include "FileSizeLimit.h"
#include "FullFileSystem.h"
#include "MessageBoxRecorder.h"
#include "NativeWidget.h"
#include "OverrideCursor.h"
#include "ProgramFolder.h"
#include "Quillory.h"
#include "Resource.h"
#include "SettingsFile.h"
#include "SharedObjects.h"
#include "SharedObjectsReset.h"
#include "TestRun.h"
#include "TypedLoginServer.h"
#include "UserKeyFile.h"

namespace {

// Drives the settings window through its Qt widgets: a test puts a settings file in place, types
// and clicks as a user would, then checks the message boxes, the bytes of the file and the state
// of the window. MessageBoxRecorder turns each box into a line of text and can run a function
// while the box shows, which lets a test look inside a running handler. The settings file stands
// in the folder of the test program, which the tests share, so init clears it. The user's key and
// copy lie under XDG_CONFIG_HOME, which changes with each test. Several tests end by showing that
// the shared connection still works.
constexpr const char* kConnected = "连接成功!";
constexpr const char* kConnectionFailed = "请检查系统配置信息,数据库连接失败!";
constexpr const char* kSaveFailed = "配置保存失败";

// This names the file beside the program even when that folder is closed to writing. Tests that
// expect the user's own copy build its path themselves.
QString settingsPath()
{
    return QString::fromStdString(SettingsFilePath(ProgramFolder()).str());
}

// Server, database, user and password, as a hand-written file holds them.
void writeSettings(const QStringList& values)
{
    // The list must have four entries, as settingsOf returns them. The password goes in as plain
    // text, so after a save any protected form in the file comes from the window.
    WriteFileBytes(settingsPath(), "[DatabaseConfig]\nServer=" + values[0].toUtf8() +
                                       "\nDatabase=" + values[1].toUtf8() + "\nUser=" +
                                       values[2].toUtf8() + "\nPWD=" + values[3].toUtf8() + "\n");
}

// The value of the first line for the key, byte for byte as the file holds it.
QByteArray storedValue(const QByteArray& key)
{
    for (const QByteArray& line : ReadFileBytes(settingsPath()).split('\n')) {
        // The equals sign belongs to the match, so a longer key that starts with the same letters
        // is not taken. Sections are not looked at: a key that occurs twice gives the one further
        // up.
        if (line.startsWith(key + "="))
            return line.mid(key.size() + 1);
    }
    // Tells a missing key from one with an empty value, which returns an empty text.
    return "<absent>";
}

// The order is the same as in texts and typeAll, so a test can change one value by its index: 0
// server, 1 database, 2 user, 3 password.
QStringList settingsOf(const ScratchDatabase& db)
{
    return {QString::fromStdString(db.server.str()), QString::fromStdString(db.database.str()),
            QString::fromStdString(db.user.str()), QString::fromStdString(db.password.str())};
}

// The settings of an earlier save, among the lines and sections of others, which a failed
// save keeps as they are.
QByteArray earlierSettings()
{
    return "; kept as written\n[DatabaseConfig]\nServer=old server\nDatabase=old database\n"
           "User=old user\nPWD=old password\n[Other]\nKey=kept\n";
}

// The user's key exists already, as after any earlier save.
bool makeUsersKey(const QString& configFolder)
{
    qputenv("XDG_CONFIG_HOME", configFolder.toUtf8());
    std::string sealed;
    return ProtectUserData("make the key", sealed);
}

QString programFolder()
{
    return QString::fromStdString(ProgramFolder().str());
}

// What the window shows without a file it can read.
const QStringList kDefaults({"127.0.0.1", "", "sa", QUILLORY_BUILT_IN_PASSWORD});
const QStringList kNewSettings({"新服务器", "新数据库", "新用户", "新密码"});

// The settings files beside the program, and what a save left beside them.
QStringList programFolderSettings()
{
    return QDir(programFolder())
        .entryList({"Login.ini*", ".Login.ini*"}, QDir::AllEntries | QDir::Hidden);
}

// The settings files in the folder, and what a save left beside them.
QStringList settingsFilesIn(const QString& folder)
{
    return QDir(folder).entryList({"*Login.ini*"}, QDir::AllEntries | QDir::Hidden);
}

QString unknownDatabase()
{
    return ThisEngine().missingDatabase;
}

// A settings window opened without a modal run. Once it has ended its dialog lets go of the
// window, which keeps the way it ended until the toolkit deletes it.
struct OpenedWindow
{
    std::unique_ptr<CDatabaseConfigDlg> dialog;
    // Becomes null by itself when the widget is deleted, so endedWith can ask it at any time.
    QPointer<QDialog> widget;

    CDatabaseConfigDlg& operator*() const
    {
        return *dialog;
    }
    CDatabaseConfigDlg* operator->() const
    {
        return dialog.get();
    }
    CDatabaseConfigDlg* get() const
    {
        return dialog.get();
    }
};

OpenedWindow openSettingsWindow()
{
    OpenedWindow window{std::make_unique<CDatabaseConfigDlg>(), nullptr};
    window->Create();
    // Taken while the dialog still has its window. After the end it is the one way left to the
    // widget and its result.
    window.widget = qobject_cast<QDialog*>(NativeWidget(*window));
    return window;
}

// The four edits in the window's order: server, database, user, password.
QStringList texts(const CWnd& window)
{
    return DialogEditTexts(window,
                           {IDC_EDIT_SERVER, IDC_EDIT_DATABASE, IDC_EDIT_USER, IDC_EDIT_PASSWORD});
}

// As a user who selects the whole text and types over it; Chinese comes from an input method,
// which hands the composed text over at once.
void type(const CWnd& window, int id, const QString& text)
{
    QLineEdit& field = DialogEdit(window, id);
    // Selecting all and deleting comes first even for an empty text, which then leaves the field
    // empty.
    QTest::keyClick(&field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&field, Qt::Key_Delete);
    // True when each character is below 0x80. It is also true for an empty text, for which
    // keyClicks then types nothing.
    const bool latin1 =
        std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (latin1) {
        QTest::keyClicks(&field, text);
        return;
    }
    QInputMethodEvent composed;
    composed.setCommitString(text);
    QApplication::sendEvent(&field, &composed);
}

void typeAll(const CWnd& window, const QStringList& values)
{
    type(window, IDC_EDIT_SERVER, values[0]);
    type(window, IDC_EDIT_DATABASE, values[1]);
    type(window, IDC_EDIT_USER, values[2]);
    type(window, IDC_EDIT_PASSWORD, values[3]);
}

// A dialog that has ended no longer has a widget, and that counts as closed.
bool isOpen(const CWnd& window)
{
    const QWidget* widget = NativeWidget(window);
    return widget && widget->isVisible();
}

// Gives -1 once the widget is gone, which is neither IDOK nor IDCANCEL. It has to be asked soon
// after the click, before the toolkit has deleted the widget.
int endedWith(const OpenedWindow& window)
{
    return window.widget ? window.widget->result() : -1;
}

// Sessions of the scratch database on the PostgreSQL server, the test's own among them.
int sessions(ScratchDatabase& db)
{
    return std::atoi(
        db.query("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database()")
            .at(0)
            .at(0));
}

// A socket folder in which the PostgreSQL driver's socket (of its default port, 5432) exists
// but takes no connection: a closed port.
class ClosedPort
{
public:
    // The socket is bound but never told to listen, so its file exists and a connection to it is
    // refused at once.
    ClosedPort() : m_socket(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(m_folder.filePath(".s.PGSQL.5432"));
        // sun_path is an array of fixed size. The copy stops one byte short of its end, and since
        // the address was zeroed the name is always terminated.
        std::memcpy(address.sun_path, path.constData(),
                    std::min(sizeof address.sun_path - 1, std::size_t(path.size())));
        // A constructor cannot return a failure, so the result is kept for the test to check
        // before it relies on the port being closed.
        m_bound = bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    // This closes the descriptor; the socket's file goes with m_folder, which is destroyed after
    // this body.
    ~ClosedPort()
    {
        close(m_socket);
    }
    // A copy would hold the same descriptor and close it a second time.
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;

    bool bound() const
    {
        return m_bound;
    }
    QString folder() const
    {
        return m_folder.path();
    }

private:
    QTemporaryDir m_folder;
    int m_socket;
    bool m_bound = false;
};

} // namespace

class TestSettingsWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void showsDefaultsWithoutFile();
    void opensFromArticleWindow_data();
    void opensFromArticleWindow();
    void savedValuesComeBackAtReopening_data();
    void savedValuesComeBackAtReopening();
    void plainPasswordIsStoredProtectedAfterOneSave();
    void saveThatCannotBeWrittenKeepsWindowAndFile();
    void saveWithoutUsableKeyIsReported();
    void saveToReadOnlyFileIsReported();
    void saveToFolderInTheFilesPlaceIsReported();
    void saveToFileOnAFullFileSystemIsReported();
    void saveToFileLongerThanWhatIsReadIsReported();
    void saveFailingAtTheLastKeyChangesNothing_data();
    void saveFailingAtTheLastKeyChangesNothing();
    void saveFailingAtTheLastKeyMakesNoFirstCopy_data();
    void saveFailingAtTheLastKeyMakesNoFirstCopy();
    void saveFailingAtTheLastKeyKeepsTheUsersCopy_data();
    void saveFailingAtTheLastKeyKeepsTheUsersCopy();
    void fullDiskAtTheLastKeyChangesNothing();
    void fullDiskAtTheLastKeyMakesNoFirstCopy();
    void fullDiskAtTheLastKeyKeepsTheUsersCopy();
    void successfulTestThenCancelWritesNothing();
    void successfulTestThenEscWritesNothing();
    void successfulTestThenCloseBoxWritesNothing();
    void failedTestKeepsWindowAndValues_data();
    void failedTestKeepsWindowAndValues();
    void testedLoginReachesTheServerAsTyped_data();
    void testedLoginReachesTheServerAsTyped();
    void otherErrorInTestGivesSysError();
    void longServerIsUsedAndSavedWholeAndReadBackCut();
    void closedProgramFolderSavesToTheUsersCopy();

private:
    // The shared connection works as before: same object, same state, statements still run.
    void verifySharedConnectionUnchanged(const Connection* before);
    // Tests settings that connect, with the test's box, the wait cursor and on a server its
    // own session while the box shows; then close closes the window, which writes nothing.
    void verifyTestedThenClosedWritesNothing(const std::function<void(const CWnd&)>& close);
    // Opens the window, which shows the values, and saves the ones typed, which fails with its
    // box, under a file-size limit of that many bytes (none at 0): the window stays open, as
    // typed.
    void verifySaveFails(const QStringList& shown, const QStringList& typed, int sizeLimit = 0);
    static void addLastKeyRows();
    // The same for the earlier settings and new ones, with a long password last.
    void verifyLastKeyFails(int sizeLimit);

    std::unique_ptr<QTemporaryDir> m_config;
    std::unique_ptr<ArticleWindowFixture> m_article;
};

void TestSettingsWindow::init()
{
    // A user of its own for each test: a fresh key for the protected password.
    m_config = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", m_config->path().toUtf8());
    // Between them the two calls clear whatever stands at the path: remove takes a file or a link,
    // rmdir an empty folder. The one that finds nothing of its kind fails, and that is ignored.
    QFile::remove(settingsPath());
    QDir().rmdir(settingsPath()); // left in the file's place by a test of saving faults
    m_article = std::make_unique<ArticleWindowFixture>();
}

void TestSettingsWindow::cleanup()
{
    // One test makes the article window the application's main window. The pointer is cleared
    // before the fixture that owns that window is destroyed.
    theApp.m_pMainWnd = nullptr;
    m_article.reset();
    m_config.reset();
    // Runs after each test, also after one that failed half-way, so a wait cursor left behind is
    // reported for the test that left it.
    QCOMPARE(OverrideCursorName(), QString("none"));
}

void TestSettingsWindow::verifySharedConnectionUnchanged(const Connection* before)
{
    // The noted pointer is only compared, not followed, so it may even belong to an object that is
    // gone. A failed check returns from this method and not from the test, which is why the tests
    // call it last.
    QCOMPARE(g_pConnection.GetInterfacePtr(), before);
    QCOMPARE(g_pConnection->GetState(), long(adStateOpen));
    ScratchDatabase& db = m_article->db();
    // The right object in the right state could still fail to run statements. So an article is
    // added through the scratch database and has to appear in the article window after a reload.
    db.addArticle("连接照旧", "body", "author", db.addCategory("after the test"));
    m_article->reload();
    const auto rows = m_article->rows();
    QVERIFY(std::any_of(rows.begin(), rows.end(),
                        [](const auto& row) { return row.at(1) == "连接照旧"; }));
}

void TestSettingsWindow::showsDefaultsWithoutFile()
{
    MessageBoxRecorder boxes;
    const auto window = openSettingsWindow();

    const QString builtIn = QUILLORY_BUILT_IN_PASSWORD;
    QCOMPARE(texts(*window), QStringList({"127.0.0.1", "", "sa", builtIn}));
    const QLineEdit& password = DialogEdit(*window, IDC_EDIT_PASSWORD);
    QCOMPARE(password.echoMode(), QLineEdit::Password);
    // displayText is what the screen shows. It must be as long as the password, consist of one
    // repeated character, and use a character that the password does not contain.
    const QString masked = password.displayText();
    QCOMPARE(masked.size(), builtIn.size());
    QCOMPARE(masked, QString(builtIn.size(), masked.front()));
    QVERIFY(!builtIn.contains(masked.front()));
    // With the focus on the OK button, Enter right after opening saves the values shown.
    QCOMPARE(NativeWidget(*window)->focusWidget(), NativeWidget(*window->GetDlgItem(IDOK)));
    QCOMPARE(window->m_strAppDir.str(), ProgramFolder().str());
    QCOMPARE(boxes.lines, QStringList());
    // Showing defaults must not write them: the file comes into being with a save.
    QVERIFY(!QFile::exists(settingsPath()));
}

void TestSettingsWindow::opensFromArticleWindow_data()
{
    QTest::addColumn<bool>("connectedAtStart");
    // Without a connection, start-up's box and the article window's failed load.
    QTest::addColumn<QStringList>("boxesAtStart");
    QTest::newRow("connected at start") << true << QStringList();
    QTest::newRow("connection failed at start")
        << false
        << QStringList(
               {"数据库连接失败 | 请检查系统配置信息 | no icon | OK | owner: none",
                "tst_settingswindow | 数据加载失败 | exclamation | OK | owner: CQuilloryDlg"});
}

void TestSettingsWindow::opensFromArticleWindow()
{
    QFETCH(bool, connectedAtStart);
    QFETCH(QStringList, boxesAtStart);
    ScratchDatabase& db = m_article->db();
    const QStringList good = settingsOf(db);
    QStringList atStart = good;
    atStart[1] = connectedAtStart ? good[1] : unknownDatabase();
    writeSettings(atStart);
    MessageBoxRecorder boxes;
    theApp.ConnectDatabase();
    m_article->open();
    CQuilloryDlg& article = m_article->window();
    theApp.m_pMainWnd = &article;
    QCOMPARE(boxes.lines, boxesAtStart);
    const Connection* shared = g_pConnection.GetInterfacePtr();
    const long sharedState = g_pConnection->GetState();
    const int listed = article.m_listArticles.GetItemCount();

    const CWnd* settings = nullptr;
    QWidget* owner = nullptr;
    bool modal = false;
    QStringList shown;
    QTimer::singleShot(0, [&] {
        CWnd* active = GetActiveDialog();
        settings = dynamic_cast<CDatabaseConfigDlg*>(active);
        if (settings) {
            owner = NativeWidget(*settings)->parentWidget();
            modal = QApplication::activeModalWidget() == NativeWidget(*settings);
            shown = texts(*settings);
            db.addArticle("added while the settings are open", "b", "a", db.addCategory("c"));
            type(*settings, IDC_EDIT_DATABASE, good[1]);
            ClickDialogControl(*settings, IDC_BUTTON_TEST_CONNECTION);
            ClickDialogControl(*settings, IDOK);
        }
        if (active && isOpen(*active))
            static_cast<CDialog*>(active)->EndDialog(IDCANCEL);
    });
    ClickDialogControl(article, IDC_BUTTON_DATABASE_CONFIG);

    QVERIFY(settings != nullptr);
    QCOMPARE(owner, NativeWidget(article));
    QVERIFY(modal);
    QCOMPARE(shown, atStart);
    QCOMPARE(GetActiveDialog(), &article);
    QCOMPARE(boxes.lines, boxesAtStart + QStringList({AppBox(kConnected, "CDatabaseConfigDlg")}));
    QCOMPARE(storedValue("Database"), good[1].toUtf8());
    // Nothing is reopened or reloaded: the new settings wait for the next start.
    QCOMPARE(g_pConnection.GetInterfacePtr(), shared);
    QCOMPARE(g_pConnection->GetState(), sharedState);
    QCOMPARE(article.m_listArticles.GetItemCount(), listed);

    ResetSharedObjects();
    theApp.ConnectDatabase();
    QCOMPARE(boxes.lines, boxesAtStart + QStringList({AppBox(kConnected, "CDatabaseConfigDlg")}));
    QCOMPARE(g_pConnection->GetState(), long(adStateOpen));
}

void TestSettingsWindow::savedValuesComeBackAtReopening_data()
{
    QTest::addColumn<QStringList>("typed");
    // The semicolon, the equals sign and the brace have a meaning in connection strings, and the
    // first two also in the settings file. They have to come back as plain characters of the
    // password.
    QTest::newRow("changed values")
        << QStringList({"新服务器,1433", "文章库", "编辑", "新密码;=}"});
    QTest::newRow("empty values, the server too") << QStringList({"", "", "", ""});
}

void TestSettingsWindow::savedValuesComeBackAtReopening()
{
    QFETCH(QStringList, typed);
    const QStringList old = settingsOf(m_article->db());
    // The four keys are surrounded by things that a save must leave alone: a comment, an unknown
    // key between two of its own, other sections, and a second Server key in a later section.
    WriteFileBytes(
        settingsPath(),
        "; kept as written\n[Other]\nKey=kept\n\n[DatabaseConfig]\nServer=" + old[0].toUtf8() +
            "\nTimeout=30\nDatabase=" + old[1].toUtf8() + "\nUser=" + old[2].toUtf8() +
            "\nPWD=" + old[3].toUtf8() + "\n[Later]\nServer=not ours\n");
    MessageBoxRecorder boxes;
    theApp.ConnectDatabase();
    m_article->open();
    const Connection* shared = g_pConnection.GetInterfacePtr();

    {
        const auto window = openSettingsWindow();
        typeAll(*window, typed);
        ClickDialogControl(*window, IDOK);
        QVERIFY(!isOpen(*window));
        QCOMPARE(endedWith(window), int(IDOK));
    }

    // The protected form cannot be known beforehand, so it is taken from the file to complete the
    // expected text. That comparison then says nothing about it, and the three checks below do.
    const QByteArray password = storedValue("PWD");
    QCOMPARE(
        ReadFileBytes(settingsPath()),
        "; kept as written\n[Other]\nKey=kept\n\n[DatabaseConfig]\nServer=" + typed[0].toUtf8() +
            "\nTimeout=30\nDatabase=" + typed[1].toUtf8() + "\nUser=" + typed[2].toUtf8() +
            "\nPWD=" + password + "\n[Later]\nServer=not ours\n");
    QVERIFY(!password.isEmpty());
    // Any text contains the empty one, so the check is left out when the typed password is empty.
    QVERIFY(typed[3].isEmpty() || !password.contains(typed[3].toUtf8()));
    QCOMPARE(QString::fromStdString(ReadPassword(CString(settingsPath().toStdString())).str()),
             typed[3]);

    const auto reopened = openSettingsWindow();
    QCOMPARE(texts(*reopened), typed);
    QCOMPARE(boxes.lines, QStringList());
    verifySharedConnectionUnchanged(shared);
}

void TestSettingsWindow::plainPasswordIsStoredProtectedAfterOneSave()
{
    writeSettings({"server", "database", "user", "手写的密码"});
    MessageBoxRecorder boxes;
    const auto window = openSettingsWindow();
    QCOMPARE(texts(*window), QStringList({"server", "database", "user", "手写的密码"}));
    // text() gives the real password to the program; displayText() is what a person at the screen
    // can read.
    QVERIFY(!DialogEdit(*window, IDC_EDIT_PASSWORD).displayText().contains("手写的密码"));

    // Enter right after opening presses 确定, which saves the values shown.
    QWidget* focus = NativeWidget(*window)->focusWidget();
    QVERIFY(focus != nullptr);
    QTest::keyClick(focus, Qt::Key_Return);

    QVERIFY(!isOpen(*window));
    QCOMPARE(endedWith(window), int(IDOK));
    QCOMPARE(boxes.lines, QStringList());
    // The user typed nothing, so the other three values must return to the file as they were.
    QCOMPARE(storedValue("Server"), QByteArray("server"));
    QCOMPARE(storedValue("Database"), QByteArray("database"));
    QCOMPARE(storedValue("User"), QByteArray("user"));
    QVERIFY(!ReadFileBytes(settingsPath()).contains("手写的密码"));
    QCOMPARE(ReadPassword(CString(settingsPath().toStdString())).str(), std::string("手写的密码"));
}

void TestSettingsWindow::saveThatCannotBeWrittenKeepsWindowAndFile()
{
    m_article->connect();
    const QByteArray old = ReadFileBytes(settingsPath());
    QStringList typed = settingsOf(m_article->db());
    typed[0] = "新服务器";
    MessageBoxRecorder boxes;
    const auto window = openSettingsWindow();
    type(*window, IDC_EDIT_SERVER, typed[0]);
    {
        const FileSizeLimit fullDisk(16);
        ClickDialogControl(*window, IDOK);
    }

    QCOMPARE(boxes.lines, QStringList({AppBox(kSaveFailed, "CDatabaseConfigDlg")}));
    QVERIFY(isOpen(*window));
    QCOMPARE(texts(*window), typed);
    QCOMPARE(ReadFileBytes(settingsPath()), old);
    QCOMPARE(QDir(QString::fromStdString(ProgramFolder().str()))
                 .entryList({"Login.ini*"}, QDir::Files | QDir::Hidden),
             QStringList({"Login.ini"}));

    // Once the file can be written again, the values as typed are saved.
    ClickDialogControl(*window, IDOK);
    QVERIFY(!isOpen(*window));
    QCOMPARE(endedWith(window), int(IDOK));
    QCOMPARE(storedValue("Server"), typed[0].toUtf8());
}

void TestSettingsWindow::saveWithoutUsableKeyIsReported()
{
    writeSettings({"server", "database", "user", "old password"});
    // A key that others may read is no key: the password cannot be protected.
    std::string sealed;
    QVERIFY(ProtectUserData("make the key", sealed));
    QCOMPARE(chmod(UserKeyPath().c_str(), 0644), 0);
    MessageBoxRecorder boxes;
    const QByteArray before = ReadFileBytes(settingsPath());
    const auto window = openSettingsWindow();
    type(*window, IDC_EDIT_SERVER, "new server");
    type(*window, IDC_EDIT_PASSWORD, "新密码");
    ClickDialogControl(*window, IDOK);

    QCOMPARE(boxes.lines, QStringList({AppBox(kSaveFailed, "CDatabaseConfigDlg")}));
    QVERIFY(isOpen(*window));
    QCOMPARE(texts(*window), QStringList({"new server", "database", "user", "新密码"}));
    // Nothing at all is written, not even the values before the password.
    QCOMPARE(ReadFileBytes(settingsPath()), before);
}

void TestSettingsWindow::verifySaveFails(const QStringList& shown, const QStringList& typed,
                                         int sizeLimit)
{
    MessageBoxRecorder boxes;
    const auto window = openSettingsWindow();
    QCOMPARE(texts(*window), shown);
    typeAll(*window, typed);
    {
        std::optional<FileSizeLimit> limit;
        if (sizeLimit > 0)
            limit.emplace(sizeLimit);
        ClickDialogControl(*window, IDOK);
    }

    QCOMPARE(boxes.lines, QStringList({AppBox(kSaveFailed, "CDatabaseConfigDlg")}));
    QVERIFY(isOpen(*window));
    QCOMPARE(texts(*window), typed);
}

// As root, permission checks pass: the file's mode bits, a folder and a full file system are
// what stop the save.
void TestSettingsWindow::saveToReadOnlyFileIsReported()
{
    const QStringList shown({"server", "database", "user", "password"});
    writeSettings(shown);
    const QByteArray old = ReadFileBytes(settingsPath());
    QCOMPARE(chmod(QFile::encodeName(settingsPath()), 0444), 0);

    verifySaveFails(shown, kNewSettings);

    QCOMPARE(ReadFileBytes(settingsPath()), old);
    QVERIFY(!QFileInfo(settingsPath()).isSymLink());
    QCOMPARE(programFolderSettings(), QStringList({"Login.ini"}));
}

void TestSettingsWindow::saveToFolderInTheFilesPlaceIsReported()
{
    QCOMPARE(mkdir(QFile::encodeName(settingsPath()), 0755), 0);

    verifySaveFails(kDefaults, kNewSettings);

    QVERIFY(QFileInfo(settingsPath()).isDir());
    QCOMPARE(QDir(settingsPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
    QCOMPARE(programFolderSettings(), QStringList({"Login.ini"}));
}

void TestSettingsWindow::saveToFileOnAFullFileSystemIsReported()
{
    FullFileSystem full;
    if (!full.mounted())
        QSKIP(qPrintable(full.why()));
    const QString file = full.path() + "/Login.ini";
    QCOMPARE(symlink(QFile::encodeName(file), QFile::encodeName(settingsPath())), 0);
    const QStringList shown({"server", "database", "user", "password"});
    writeSettings(shown);
    const QByteArray old = ReadFileBytes(file);
    QVERIFY(full.fill());

    verifySaveFails(shown, kNewSettings);

    QCOMPARE(ReadFileBytes(file), old);
    QVERIFY(QFileInfo(settingsPath()).isSymLink());
    QCOMPARE(QDir(full.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({"filler", "Login.ini"}));
    QVERIFY(QFile::remove(settingsPath()));
    QCOMPARE(programFolderSettings(), QStringList());
}

// Refused whole, as a file that cannot be read: it shows the defaults, and it is kept.
void TestSettingsWindow::saveToFileLongerThanWhatIsReadIsReported()
{
    WriteFileBytes(settingsPath(),
                   "[DatabaseConfig]\nServer=server\n;" + QByteArray(8 * 1024 * 1024, 'x') + "\n");
    const QByteArray old = ReadFileBytes(settingsPath());

    verifySaveFails(kDefaults, kNewSettings);

    QCOMPARE(ReadFileBytes(settingsPath()), old);
    QVERIFY(!QFileInfo(settingsPath()).isSymLink());
    QCOMPARE(programFolderSettings(), QStringList({"Login.ini"}));
}

// Server, database and user fit where the file is kept; the password's protected form, which
// is written last, takes the file past what is left: past the file-size limit or the 8 MB that
// are read, or, in the tests of a full disk, past the room on it.
void TestSettingsWindow::addLastKeyRows()
{
    QTest::addColumn<int>("sizeLimit");
    QTest::addColumn<QByteArray>("padding");
    QTest::newRow("file-size limit") << 4096 << QByteArray();
    // Up to 6,000 bytes short of the 8 MB that are read.
    QTest::newRow("8 MB read")
        << 0 << ";" + QByteArray(8 * 1024 * 1024 - 6000 - earlierSettings().size(), 'x') + "\n";
}

void TestSettingsWindow::verifyLastKeyFails(int sizeLimit)
{
    // 1,500 Chinese characters: a password of 4,500 bytes, protected in some 9,100.
    verifySaveFails({"old server", "old database", "old user", "old password"},
                    {"new server", "new database", "new user", QString(1500, QChar(0x5BC6))},
                    sizeLimit);
}

void TestSettingsWindow::saveFailingAtTheLastKeyChangesNothing_data()
{
    addLastKeyRows();
}

void TestSettingsWindow::saveFailingAtTheLastKeyChangesNothing()
{
    QFETCH(int, sizeLimit);
    QFETCH(QByteArray, padding);
    QVERIFY(makeUsersKey(m_config->path()));
    const QByteArray old = earlierSettings() + padding;
    WriteFileBytes(settingsPath(), old);

    verifyLastKeyFails(sizeLimit);

    QCOMPARE(ReadFileBytes(settingsPath()), old);
    QCOMPARE(settingsFilesIn(programFolder()), QStringList({"Login.ini"}));
}

void TestSettingsWindow::saveFailingAtTheLastKeyMakesNoFirstCopy_data()
{
    addLastKeyRows();
}

// An installed program: the administrator's file beside it is copied at the first save.
void TestSettingsWindow::saveFailingAtTheLastKeyMakesNoFirstCopy()
{
    QFETCH(int, sizeLimit);
    QFETCH(QByteArray, padding);
    QVERIFY(makeUsersKey(m_config->path()));
    const QByteArray old = earlierSettings() + padding;
    WriteFileBytes(settingsPath(), old);
    const ClosedFolder closed(programFolder());
    QVERIFY(closed.isClosed());

    verifyLastKeyFails(sizeLimit);

    QVERIFY(!QFileInfo::exists(m_config->path() + "/Quillory/Login.ini"));
    QCOMPARE(settingsFilesIn(m_config->path() + "/Quillory"), QStringList());
    QCOMPARE(ReadFileBytes(settingsPath()), old);
}

void TestSettingsWindow::saveFailingAtTheLastKeyKeepsTheUsersCopy_data()
{
    addLastKeyRows();
}

void TestSettingsWindow::saveFailingAtTheLastKeyKeepsTheUsersCopy()
{
    QFETCH(int, sizeLimit);
    QFETCH(QByteArray, padding);
    QVERIFY(makeUsersKey(m_config->path()));
    const QByteArray old = earlierSettings() + padding;
    const QString ownCopy = m_config->path() + "/Quillory/Login.ini";
    WriteFileBytes(ownCopy, old);
    WriteFileBytes(settingsPath(), old);
    const ClosedFolder closed(programFolder());
    QVERIFY(closed.isClosed());

    verifyLastKeyFails(sizeLimit);

    QCOMPARE(ReadFileBytes(ownCopy), old);
    QCOMPARE(settingsFilesIn(m_config->path() + "/Quillory"), QStringList({"Login.ini"}));
    QCOMPARE(ReadFileBytes(settingsPath()), old);
}

// The file beside the program is a link into a full disk, with two pages of 4 KB left: enough
// for each of the first three keys.
void TestSettingsWindow::fullDiskAtTheLastKeyChangesNothing()
{
    FullFileSystem full;
    if (!full.mounted())
        QSKIP(qPrintable(full.why()));
    QVERIFY(makeUsersKey(m_config->path()));
    const QString file = full.path() + "/Login.ini";
    QCOMPARE(symlink(QFile::encodeName(file), QFile::encodeName(settingsPath())), 0);
    WriteFileBytes(file, earlierSettings());
    QVERIFY(full.fill(8192));

    verifyLastKeyFails(0);

    QCOMPARE(ReadFileBytes(file), earlierSettings());
    QCOMPARE(settingsFilesIn(full.path()), QStringList({"Login.ini"}));
    QVERIFY(QFile::remove(settingsPath()));
}

// The user's folder is on a full disk, with two pages of 4 KB left: enough for the copy and
// for each of the first three keys.
void TestSettingsWindow::fullDiskAtTheLastKeyMakesNoFirstCopy()
{
    FullFileSystem full;
    if (!full.mounted())
        QSKIP(qPrintable(full.why()));
    QVERIFY(makeUsersKey(full.path()));
    WriteFileBytes(settingsPath(), earlierSettings());
    const ClosedFolder closed(programFolder());
    QVERIFY(closed.isClosed());
    QVERIFY(full.fill(8192));

    verifyLastKeyFails(0);

    QVERIFY(!QFileInfo::exists(full.path() + "/Quillory/Login.ini"));
    QCOMPARE(settingsFilesIn(full.path() + "/Quillory"), QStringList());
    QCOMPARE(ReadFileBytes(settingsPath()), earlierSettings());
}

void TestSettingsWindow::fullDiskAtTheLastKeyKeepsTheUsersCopy()
{
    FullFileSystem full;
    if (!full.mounted())
        QSKIP(qPrintable(full.why()));
    QVERIFY(makeUsersKey(full.path()));
    const QString ownCopy = full.path() + "/Quillory/Login.ini";
    WriteFileBytes(ownCopy, earlierSettings());
    WriteFileBytes(settingsPath(), earlierSettings());
    const ClosedFolder closed(programFolder());
    QVERIFY(closed.isClosed());
    QVERIFY(full.fill(8192));

    verifyLastKeyFails(0);

    QCOMPARE(ReadFileBytes(ownCopy), earlierSettings());
    QCOMPARE(settingsFilesIn(full.path() + "/Quillory"), QStringList({"Login.ini"}));
    QCOMPARE(ReadFileBytes(settingsPath()), earlierSettings());
}

void TestSettingsWindow::verifyTestedThenClosedWritesNothing(
    const std::function<void(const CWnd&)>& close)
{
    ScratchDatabase& db = m_article->db();
    m_article->connect();
    m_article->open();
    const Connection* shared = g_pConnection.GetInterfacePtr();
    // Settings that reach no database, so that a test of the file's values would fail.
    writeSettings({"old server", unknownDatabase(), "old user", "old password"});
    const QByteArray old = ReadFileBytes(settingsPath());
    const bool server = ThisEngine().privateServer;
    const int sessionsBefore = server ? sessions(db) : 0;

    MessageBoxRecorder boxes;
    const auto window = openSettingsWindow();
    typeAll(*window, settingsOf(db));
    QString cursorDuringTest;
    int sessionsDuringTest = 0;
    boxes.onNext([&] {
        cursorDuringTest = OverrideCursorName();
        sessionsDuringTest = server ? sessions(db) : 0;
    });
    ClickDialogControl(*window, IDC_BUTTON_TEST_CONNECTION);

    QCOMPARE(boxes.lines, QStringList({AppBox(kConnected, "CDatabaseConfigDlg")}));
    QCOMPARE(cursorDuringTest, QString("WaitCursor"));
    QCOMPARE(OverrideCursorName(), QString("none"));
    if (server) {
        // The test's own connection, open while the box shows and ended with the handler.
        QCOMPARE(sessionsDuringTest, sessionsBefore + 1);
        QTRY_COMPARE(sessions(db), sessionsBefore);
    }
    QVERIFY(isOpen(*window));
    QCOMPARE(texts(*window), settingsOf(db));

    close(*window);
    QVERIFY(!isOpen(*window));
    QCOMPARE(endedWith(window), int(IDCANCEL));
    QCOMPARE(ReadFileBytes(settingsPath()), old);
    QCOMPARE(boxes.lines, QStringList({AppBox(kConnected, "CDatabaseConfigDlg")}));
    verifySharedConnectionUnchanged(shared);
}

void TestSettingsWindow::successfulTestThenCancelWritesNothing()
{
    verifyTestedThenClosedWritesNothing(
        [](const CWnd& window) { ClickDialogControl(window, IDCANCEL); });
}

void TestSettingsWindow::successfulTestThenEscWritesNothing()
{
    verifyTestedThenClosedWritesNothing([](const CWnd& window) {
        QTest::keyClick(&DialogEdit(window, IDC_EDIT_USER), Qt::Key_Escape);
    });
}

void TestSettingsWindow::successfulTestThenCloseBoxWritesNothing()
{
    verifyTestedThenClosedWritesNothing([](const CWnd& window) {
        QCloseEvent event;
        QApplication::sendEvent(NativeWidget(window), &event);
    });
}

void TestSettingsWindow::failedTestKeepsWindowAndValues_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("value");
    QTest::newRow("unknown database") << 1 << unknownDatabase();
    if (ThisEngine().privateServer) {
        QTest::newRow("wrong password") << 3 << "wrong password";
        QTest::newRow("closed port") << 0 << "closed port";
    }
}

void TestSettingsWindow::failedTestKeepsWindowAndValues()
{
    QFETCH(int, field);
    QFETCH(QString, value);
    ClosedPort closedPort;
    QVERIFY(closedPort.bound());
    if (value == "closed port")
        value = closedPort.folder();
    m_article->connect();
    m_article->open();
    const Connection* shared = g_pConnection.GetInterfacePtr();
    const QByteArray old = ReadFileBytes(settingsPath());
    QStringList typed = settingsOf(m_article->db());
    typed[field] = value;

    MessageBoxRecorder boxes;
    const auto window = openSettingsWindow();
    typeAll(*window, typed);
    QString cursorDuringTest;
    boxes.onNext([&] { cursorDuringTest = OverrideCursorName(); });
    ClickDialogControl(*window, IDC_BUTTON_TEST_CONNECTION);

    QCOMPARE(boxes.lines, QStringList({AppBox(kConnectionFailed, "CDatabaseConfigDlg")}));
    QCOMPARE(cursorDuringTest, QString("WaitCursor"));
    QCOMPARE(OverrideCursorName(), QString("none"));
    QVERIFY(isOpen(*window));
    QCOMPARE(texts(*window), typed);
    QCOMPARE(ReadFileBytes(settingsPath()), old);
    verifySharedConnectionUnchanged(shared);
}

void TestSettingsWindow::testedLoginReachesTheServerAsTyped_data()
{
    if (!ThisEngine().tdsTestServer)
        QSKIP("only the TDS test server shows what reached it of a login");
    AddTypedLoginRows();
}

// The login as typed is what the server receives, whether it lets it in or not; one that
// FreeTDS would read otherwise is refused before anything reaches the server.
void TestSettingsWindow::testedLoginReachesTheServerAsTyped()
{
    QFETCH(QStringList, typed);
    QFETCH(QString, serverPassword);
    QFETCH(bool, reaches);
    QFETCH(bool, connects);
    const TypedLoginServer server(typed, serverPassword);
    MessageBoxRecorder boxes;
    const auto window = openSettingsWindow();
    typeAll(*window, QStringList(server.server()) + typed);
    ClickDialogControl(*window, IDC_BUTTON_TEST_CONNECTION);

    QCOMPARE(boxes.lines, QStringList({AppBox(connects ? kConnected : kConnectionFailed,
                                              "CDatabaseConfigDlg")}));
    QCOMPARE(server.receivedLogins(), reaches ? typed : QStringList());
    QCOMPARE(server.connected(), reaches);
}

void TestSettingsWindow::otherErrorInTestGivesSysError()
{
    m_article->connect();
    MessageBoxRecorder boxes;
    const auto window = openSettingsWindow();
    boxes.onNext([] { throw std::runtime_error("the box could not be shown"); });
    ClickDialogControl(*window, IDC_BUTTON_TEST_CONNECTION);

    QCOMPARE(boxes.lines, QStringList({AppBox(kConnected, "CDatabaseConfigDlg"),
                                       AppBox("SYS Error", "CDatabaseConfigDlg")}));
    QCOMPARE(OverrideCursorName(), QString("none"));
    QVERIFY(isOpen(*window));
}

void TestSettingsWindow::longServerIsUsedAndSavedWholeAndReadBackCut()
{
    ScratchDatabase& db = m_article->db();
    m_article->connect();
    // The server names two places, tried in turn by the PostgreSQL driver: a missing folder,
    // then the server's socket folder reached through a link named "服务器". The first "服"
    // takes bytes 98 to 100, so the 99-byte limit cuts before it, into the second place.
    QTemporaryDir links;
    const QString named = links.filePath("服务器");
    if (ThisEngine().privateServer)
        QVERIFY(QFile::link(QString::fromStdString(db.server.str()), named));
    else
        QVERIFY(QDir().mkdir(named));
    const QByteArray second = ("," + named).toUtf8();
    const QByteArray first = "/nonexistent/" + QByteArray(97 - (second.size() - 9) - 13, 'x');
    QByteArray whole = first + second;
    // FreeTDS reaches the TDS test server by the whole name only where its configuration
    // describes a server of that name; the cut one names no host.
    QTemporaryDir described;
    if (ThisEngine().tdsTestServer) {
        whole = QByteArray(97, 'x') + "服务器";
        const std::string server = db.server.str();
        WriteFileBytes(described.filePath("freetds.conf"),
                       "[" + whole + "]\n\thost = 127.0.0.1\n\tport = " +
                           QByteArray::fromStdString(server.substr(server.find(',') + 1)) + "\n");
        qputenv("FREETDSCONF", QFile::encodeName(described.filePath("freetds.conf")));
    }
    const auto forgetDescription = qScopeGuard([] { qunsetenv("FREETDSCONF"); });
    QCOMPARE(whole.indexOf("服"), 97);
    QCOMPARE(whole.size(), 106);
    const QByteArray cut = whole.left(97);

    MessageBoxRecorder boxes;
    {
        const auto window = openSettingsWindow();
        type(*window, IDC_EDIT_SERVER, QString::fromUtf8(whole));
        ClickDialogControl(*window, IDC_BUTTON_TEST_CONNECTION);
        QCOMPARE(boxes.lines, QStringList({AppBox(kConnected, "CDatabaseConfigDlg")}));
        if (!ThisEngine().file) {
            // The cut name alone reaches no server, so the test above used the whole name.
            type(*window, IDC_EDIT_SERVER, QString::fromUtf8(cut));
            ClickDialogControl(*window, IDC_BUTTON_TEST_CONNECTION);
            QCOMPARE(boxes.lines, QStringList({AppBox(kConnected, "CDatabaseConfigDlg"),
                                               AppBox(kConnectionFailed, "CDatabaseConfigDlg")}));
            type(*window, IDC_EDIT_SERVER, QString::fromUtf8(whole));
        }
        ClickDialogControl(*window, IDOK);
        QVERIFY(!isOpen(*window));
    }
    QCOMPARE(storedValue("Server"), whole);

    const auto reopened = openSettingsWindow();
    QCOMPARE(DialogEdit(*reopened, IDC_EDIT_SERVER).text().toUtf8(), cut);
}

// An installed program's folder: the window shows the administrator's file beside the program
// and saves to the user's own copy, which it then reads back.
void TestSettingsWindow::closedProgramFolderSavesToTheUsersCopy()
{
    writeSettings({"shared-server", "Articles", "everyone", "shared password"});
    const QByteArray administrators = ReadFileBytes(settingsPath());
    // The administrator's file is written before the folder is closed. The folder stays closed to
    // the end of the test, so the second window also has to find its values in the user's copy.
    const ClosedFolder closed(QString::fromStdString(ProgramFolder().str()));
    QVERIFY(closed.isClosed());
    const QString ownCopy = m_config->path() + "/Quillory/Login.ini";
    MessageBoxRecorder boxes;

    {
        const auto window = openSettingsWindow();
        QCOMPARE(texts(*window),
                 QStringList({"shared-server", "Articles", "everyone", "shared password"}));
        type(*window, IDC_EDIT_SERVER, "my-server");
        ClickDialogControl(*window, IDOK);
        QVERIFY(!isOpen(*window));
    }

    QCOMPARE(boxes.lines, QStringList());
    QCOMPARE(ReadFileBytes(settingsPath()), administrators);
    const QByteArray own = ReadFileBytes(ownCopy);
    // Three of the values were taken over from the administrator's file without being typed. The
    // password's line is compared at its start only, as the rest of the protected form is not
    // known beforehand.
    QVERIFY(own.startsWith("[DatabaseConfig]\nServer=my-server\nDatabase=Articles\n"
                           "User=everyone\nPWD=Q1"));
    QVERIFY(!own.contains("shared password"));
    const auto reopened = openSettingsWindow();
    QCOMPARE(texts(*reopened),
             QStringList({"my-server", "Articles", "everyone", "shared password"}));
}

QUILLORY_TEST_MAIN(TestSettingsWindow)
#include "tst_settingswindow.moc"
