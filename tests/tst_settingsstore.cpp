// Where the settings file is read and written: beside the program when this user may write the
// program folder, else in the user's own copy, with the program folder's file read until that
// copy exists.

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "ClosedFolder.h"
#include "FileContents.h"
#include "MessageBoxRecorder.h"
#include "PasswordSetting.h"
#include "ProgramFolder.h"
#include "Quillory.h"
#include "ScratchDatabase.h"
#include "SettingsFile.h"
#include "SettingsSave.h"
#include "SettingsStore.h"
#include "SettingWrite.h"
#include "SharedObjects.h"
#include "SharedObjectsReset.h"
#include "TestRun.h"

namespace {

// Neither this user nor this user's group.
constexpr uid_t kOtherUser = 4242;
// chown takes plain numbers, so no account or group with this number has to exist on the machine.
constexpr gid_t kOtherGroup = 4242;

// The comment line, the foreign section and the \r\n line ends are there to be lost: a copy that
// drops or rewrites one of them no longer matches the expected bytes.
const QByteArray kAdministratorsFile = "; written for everyone\r\n"
                                       "[DatabaseConfig]\r\n"
                                       "Server=shared-server\r\n"
                                       "Database=Articles\r\n"
                                       "[Other]\r\n"
                                       "Kept=yes\r\n";

QString pathOf(const CString& file)
{
    return QString::fromStdString(file.str());
}

CString readServer(const CString& file)
{
    return ReadSetting(file, Settings::kServerKey, Settings::kDefaultServer);
}

// Gives the folder its owner and mode; false when this user may not give it away.
bool setOwnerAndMode(const QString& folder, uid_t owner, gid_t group, mode_t mode)
{
    const QByteArray path = QFile::encodeName(folder);
    // chown is left out when owner and group stay the same, so an ordinary user can still run the
    // rows that keep the folder. Giving it to someone else takes root.
    if ((owner != getuid() || group != getgid()) && chown(path, owner, group) != 0)
        return false;
    return chmod(path, mode) == 0;
}

// One value saved as the settings window saves its four.
bool save(const CString& appDirectory, const char* key, const CString& value)
{
    // It is given the program folder and not a file: the choice between the file beside the
    // program and the user's copy, and the making of that copy, are left to the save. Tests that
    // call WriteSetting pass the file themselves.
    SettingsSave save(appDirectory);
    save.Write(key, value);
    return save.Commit();
}

// Ends a read that blocked on the FIFO at path by opening it for writing once.
void releaseReader(const QString& path)
{
    // Without O_NONBLOCK this open would itself wait for a reader; with it, it fails at once when
    // there is none. Closing the only writing end gives the blocked reader the end of the file.
    const int writer = open(QFile::encodeName(path), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0)
        close(writer);
}

} // namespace

class TestSettingsStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void writableProgramFolderKeepsTheFile_data();
    void writableProgramFolderKeepsTheFile();
    void closedProgramFolderGetsTheUsersCopy_data();
    void closedProgramFolderGetsTheUsersCopy();
    void administratorsFileServesUntilTheUserSaves();
    void ownCopyIsMadeOnce();
    void administratorsFileIsCopiedWholeOrNotAtAll_data();
    void administratorsFileIsCopiedWholeOrNotAtAll();
    void firstSaveWithoutAnyFile();
    void programFolderFileThatIsNoFileIsNotCopied_data();
    void programFolderFileThatIsNoFileIsNotCopied();
    void writableFolderIgnoresOwnCopy();
    void linkedFileIsJudgedByItsOwnFolder_data();
    void linkedFileIsJudgedByItsOwnFolder();
    void startUpReadsOwnCopy();

private:
    // The program folder, with the file beside the program when there is one.
    CString makeProgramFolder(const QByteArray& file = {});
    QString besideProgram() const;
    QString ownCopy() const;
    // The program folder of the row's owner, group and mode, with a file beside the program;
    // none where this process may not give it to another user.
    static void addFolderColumns();
    std::optional<CString> rowsProgramFolder();
    // A save into the file chosen for writing is what start-up reads back.
    void verifySavedAndReadBack(const CString& folder, const CString& written);

    std::unique_ptr<QTemporaryDir> m_config;
    std::unique_ptr<QTemporaryDir> m_base;
};

void TestSettingsStore::init()
{
    m_config = std::make_unique<QTemporaryDir>();
    m_base = std::make_unique<QTemporaryDir>();
    // The user's copy is looked for under this folder, so a test neither touches the real user's
    // settings nor finds the copy of an earlier test.
    qputenv("XDG_CONFIG_HOME", m_config->path().toUtf8());
}

void TestSettingsStore::cleanup()
{
    chmod(QFile::encodeName(m_base->filePath("program")), 0755);
    chmod(QFile::encodeName(m_base->filePath("shared")), 0755);
    m_base.reset();
    m_config.reset();
}

// An empty text leaves the folder without a file. The returned path ends in a slash. The folder is
// still open to writing here, so a test closes it with setOwnerAndMode after putting its files
// there.
CString TestSettingsStore::makeProgramFolder(const QByteArray& file)
{
    const QString folder = m_base->filePath("program");
    QDir().mkpath(folder);
    if (!file.isEmpty())
        WriteFileBytes(folder + "/Login.ini", file);
    return CString((folder + "/").toStdString());
}

QString TestSettingsStore::besideProgram() const
{
    return m_base->filePath("program") + "/Login.ini";
}

QString TestSettingsStore::ownCopy() const
{
    return m_config->path() + "/Quillory/Login.ini";
}

void TestSettingsStore::writableProgramFolderKeepsTheFile_data()
{
    addFolderColumns();
    QTest::newRow("mine, 0755") << uint(getuid()) << uint(getgid()) << 0755;
    QTest::newRow("another user's, 0777") << uint(kOtherUser) << uint(kOtherGroup) << 0777;
    QTest::newRow("another user's in my group, 0775") << uint(kOtherUser) << uint(getgid()) << 0775;
}

// The file beside the program is read and written; no copy of the user's is made.
void TestSettingsStore::writableProgramFolderKeepsTheFile()
{
    const std::optional<CString> folder = rowsProgramFolder();
    if (!folder)
        QSKIP("only root may give a folder to another user");

    const CString written = SettingsFileForWriting(*folder);
    QCOMPARE(pathOf(written), besideProgram());
    verifySavedAndReadBack(*folder, written);
    QVERIFY(!QFileInfo::exists(ownCopy()));
}

void TestSettingsStore::closedProgramFolderGetsTheUsersCopy_data()
{
    addFolderColumns();
    QTest::newRow("mine, 0555") << uint(getuid()) << uint(getgid()) << 0555;
    QTest::newRow("another user's, 0755") << uint(kOtherUser) << uint(kOtherGroup) << 0755;
    QTest::newRow("another user's and group's, 0775")
        << uint(kOtherUser) << uint(kOtherGroup) << 0775;
}

// The user's own copy is read and written; the file beside the program stays as it was.
void TestSettingsStore::closedProgramFolderGetsTheUsersCopy()
{
    const std::optional<CString> folder = rowsProgramFolder();
    if (!folder)
        QSKIP("only root may give a folder to another user");

    const CString written = SettingsFileForWriting(*folder);
    QCOMPARE(pathOf(written), ownCopy());
    verifySavedAndReadBack(*folder, written);
    QCOMPARE(ReadFileBytes(besideProgram()), QByteArray("[DatabaseConfig]\nServer=beside\n"));
}

void TestSettingsStore::addFolderColumns()
{
    QTest::addColumn<uint>("owner");
    QTest::addColumn<uint>("group");
    QTest::addColumn<int>("mode");
}

std::optional<CString> TestSettingsStore::rowsProgramFolder()
{
    QFETCH(uint, owner);
    QFETCH(uint, group);
    QFETCH(int, mode);
    const CString folder = makeProgramFolder("[DatabaseConfig]\nServer=beside\n");
    if (!setOwnerAndMode(pathOf(folder), owner, group, mode))
        return std::nullopt;
    return folder;
}

void TestSettingsStore::verifySavedAndReadBack(const CString& folder, const CString& written)
{
    QVERIFY(WriteSetting(written, Settings::kServerKey, "saved"));
    const CString read = SettingsFileForReading(folder);
    QCOMPARE(pathOf(read), pathOf(written));
    QCOMPARE(readServer(read).str(), std::string("saved"));
}

void TestSettingsStore::administratorsFileServesUntilTheUserSaves()
{
    const CString folder = makeProgramFolder(kAdministratorsFile);
    QVERIFY(setOwnerAndMode(pathOf(folder), getuid(), getgid(), 0555));
    const QString beside = besideProgram();
    // With the folder closed and no copy yet, reading and writing name different files: this one
    // is beside the program, while the one for writing below is the user's.
    QCOMPARE(pathOf(SettingsFileForReading(folder)), beside);
    QCOMPARE(readServer(SettingsFileForReading(folder)).str(), std::string("shared-server"));

    // The copy is made by the save itself, never before it.
    QCOMPARE(pathOf(SettingsFileForWriting(folder)), ownCopy());
    QVERIFY(!QFileInfo::exists(ownCopy()));
    QVERIFY(save(folder, Settings::kServerKey, "my-server"));

    const CString read = SettingsFileForReading(folder);
    QCOMPARE(pathOf(read), ownCopy());
    // The Server line is the only difference from the administrator's text, and it keeps its place
    // and its \r\n.
    QCOMPARE(ReadFileBytes(ownCopy()), QByteArray("; written for everyone\r\n"
                                                  "[DatabaseConfig]\r\n"
                                                  "Server=my-server\r\n"
                                                  "Database=Articles\r\n"
                                                  "[Other]\r\n"
                                                  "Kept=yes\r\n"));
    QCOMPARE(ReadFileBytes(beside), kAdministratorsFile);
}

// Once the user has a copy of their own, a later save writes it and copies nothing over it,
// whatever the administrator has done to the file beside the program since.
void TestSettingsStore::ownCopyIsMadeOnce()
{
    const CString folder = makeProgramFolder(kAdministratorsFile);
    QVERIFY(setOwnerAndMode(pathOf(folder), getuid(), getgid(), 0555));
    QVERIFY(save(folder, Settings::kServerKey, "my-server"));
    // The folder is opened for the administrator's change and closed again below, so that the
    // second save meets the same conditions as the first.
    chmod(QFile::encodeName(pathOf(folder)), 0755);
    WriteFileBytes(besideProgram(), "[DatabaseConfig]\nServer=changed\nDatabase=Other\n");
    QVERIFY(setOwnerAndMode(pathOf(folder), getuid(), getgid(), 0555));

    QVERIFY(save(folder, Settings::kUserKey, "li"));
    // Server and Database still have the values of the first save, not "changed" and "Other". The
    // new key joins the end of its section, ahead of [Other], and takes the file's \r\n.
    QCOMPARE(ReadFileBytes(ownCopy()), QByteArray("; written for everyone\r\n"
                                                  "[DatabaseConfig]\r\n"
                                                  "Server=my-server\r\n"
                                                  "Database=Articles\r\n"
                                                  "User=li\r\n"
                                                  "[Other]\r\n"
                                                  "Kept=yes\r\n"));
}

void TestSettingsStore::administratorsFileIsCopiedWholeOrNotAtAll_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("copied");
    QTest::newRow("exactly 8 MB: copied whole") << 8 * 1024 * 1024 << true;
    QTest::newRow("one byte more: not copied, as a file that cannot be read")
        << 8 * 1024 * 1024 + 1 << false;
}

// Copied in part, the user's copy would lose the rest of the administrator's file for good.
void TestSettingsStore::administratorsFileIsCopiedWholeOrNotAtAll()
{
    QFETCH(int, size);
    QFETCH(bool, copied);
    const QByteArray head = "[DatabaseConfig]\nServer=abc\n;";
    // The head has 29 bytes, so the first row gets 8,388,578 letters and a newline, 8,388,608
    // bytes in all; the second row gets one letter more.
    const QByteArray administrators = head + QByteArray(size - head.size() - 1, 'x') + "\n";
    const CString folder = makeProgramFolder(administrators);
    QVERIFY(setOwnerAndMode(pathOf(folder), getuid(), getgid(), 0555));

    QVERIFY(save(folder, Settings::kServerKey, "xyz"));
    // Without a copy the user's file starts empty and holds just the saved key. With one, "xyz" is
    // as long as "abc", so the file stays at exactly 8 MB and the save is not refused for its
    // size.
    QByteArray expected = "[DatabaseConfig]\nServer=xyz\n";
    if (copied)
        expected = QByteArray(administrators).replace(0, head.size(), expected + ";");
    QCOMPARE(ReadFileBytes(ownCopy()), expected);
    QCOMPARE(ReadFileBytes(besideProgram()), administrators);
}

void TestSettingsStore::firstSaveWithoutAnyFile()
{
    const CString folder = makeProgramFolder();
    QVERIFY(setOwnerAndMode(pathOf(folder), getuid(), getgid(), 0555));
    // Reading names the path beside the program although no file is there, and the default follows
    // from the missing file.
    QCOMPARE(pathOf(SettingsFileForReading(folder)), besideProgram());
    QCOMPARE(readServer(SettingsFileForReading(folder)).str(), std::string("127.0.0.1"));

    // As the settings window saves: the four values, the password protected under a new key.
    const CString written = SettingsFileForWriting(folder);
    QCOMPARE(pathOf(written), ownCopy());
    // The first of these saves has to create the user's folder and file; the later ones add to
    // what they find.
    QVERIFY(WriteSetting(written, Settings::kServerKey, "db,1433"));
    QVERIFY(WriteSetting(written, Settings::kDatabaseKey, "文章"));
    QVERIFY(WriteSetting(written, Settings::kUserKey, "li"));
    QVERIFY(WritePassword(written, "secret"));

    const CString read = SettingsFileForReading(folder);
    QCOMPARE(pathOf(read), ownCopy());
    QCOMPARE(readServer(read).str(), std::string("db,1433"));
    QCOMPARE(ReadSetting(read, Settings::kDatabaseKey, "").str(), std::string("文章"));
    QCOMPARE(ReadSetting(read, Settings::kUserKey, "").str(), std::string("li"));
    QCOMPARE(ReadPassword(read).str(), std::string("secret"));
    QVERIFY(!ReadFileBytes(ownCopy()).contains("secret"));
    // The user's key is only kept in a folder nobody else may enter.
    struct stat ownFolder
    {
    };
    QCOMPARE(stat(QFile::encodeName(m_config->path() + "/Quillory"), &ownFolder), 0);
    // The mask keeps the permission bits and drops the file type, which st_mode also holds.
    QCOMPARE(ownFolder.st_mode & 07777, mode_t(0700));
}

void TestSettingsStore::programFolderFileThatIsNoFileIsNotCopied_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO nobody writes to") << "fifo";
    QTest::newRow("link to /dev/zero") << "zero";
}

void TestSettingsStore::programFolderFileThatIsNoFileIsNotCopied()
{
    QFETCH(QString, kind);
    const CString folder = makeProgramFolder();
    const QByteArray beside = QFile::encodeName(besideProgram());
    // The FIFO or the link has to be made while the folder still takes new entries, so the folder
    // is closed afterwards.
    QCOMPARE(kind == "fifo" ? mkfifo(beside, 0644) : symlink("/dev/zero", beside), 0);
    QVERIFY(setOwnerAndMode(pathOf(folder), getuid(), getgid(), 0555));

    // The first save starts the user's copy from that file: read without bounds, it would block
    // on the FIFO, or fill the memory from the device. It starts a file of its own instead.
    std::atomic<bool> done = false;
    // A plain bool is enough here: the thread sets it before it ends, and this thread reads it
    // after join, which puts the two in order.
    bool saved = false;
    // The save runs on a thread of its own, so a read that blocks costs the test 20 seconds and a
    // failure instead of hanging the whole run.
    std::thread saver([&] {
        saved = save(folder, Settings::kServerKey, "mine");
        done = true;
    });
    const bool finished = QTest::qWaitFor([&] { return done.load(); }, 20000);
    // A saver still waiting on the FIFO is released before join, which would otherwise wait with
    // it. The check of "finished" comes after join because a failed check returns from the test,
    // and destroying a thread not yet joined ends the program.
    if (!finished)
        releaseReader(besideProgram());
    saver.join();
    QVERIFY2(finished, "copying the program folder's file blocked");

    QVERIFY(saved);
    QCOMPARE(ReadFileBytes(ownCopy()), QByteArray("[DatabaseConfig]\nServer=mine\n"));
}

// The folder's mode is asked before the existence of a copy: a copy left from a time when the
// folder was closed is neither read nor written once the folder is open.
void TestSettingsStore::writableFolderIgnoresOwnCopy()
{
    const CString folder = makeProgramFolder("[DatabaseConfig]\nServer=beside\n");
    QVERIFY(QDir().mkpath(m_config->path() + "/Quillory"));
    WriteFileBytes(ownCopy(), "[DatabaseConfig]\nServer=own\n");

    const QString beside = besideProgram();
    QCOMPARE(pathOf(SettingsFileForReading(folder)), beside);
    QCOMPARE(pathOf(SettingsFileForWriting(folder)), beside);
    QCOMPARE(readServer(SettingsFileForReading(folder)).str(), std::string("beside"));
}

void TestSettingsStore::linkedFileIsJudgedByItsOwnFolder_data()
{
    QTest::addColumn<int>("programMode");
    QTest::addColumn<int>("sharedMode");
    QTest::addColumn<bool>("keptBeside");
    QTest::newRow("both folders writable") << 0755 << 0755 << true;
    QTest::newRow("closed program folder, link into a writable one") << 0555 << 0755 << false;
    QTest::newRow("writable program folder, link into a closed one") << 0755 << 0555 << false;
}

// As the package installs it: Login.ini beside the program a link to the administrator's file
// in another folder. A save replaces the file it leads to and keeps the link where both folders
// may be written (root's, for the package); elsewhere the user's own copy is written.
void TestSettingsStore::linkedFileIsJudgedByItsOwnFolder()
{
    QFETCH(int, programMode);
    QFETCH(int, sharedMode);
    QFETCH(bool, keptBeside);
    const CString folder = makeProgramFolder();
    const QString shared = m_base->filePath("shared");
    QVERIFY(QDir().mkpath(shared));
    WriteFileBytes(shared + "/Login.ini", kAdministratorsFile);
    QCOMPARE(symlink("../shared/Login.ini", QFile::encodeName(besideProgram())), 0);
    QVERIFY(setOwnerAndMode(pathOf(folder), getuid(), getgid(), programMode));
    QVERIFY(setOwnerAndMode(shared, getuid(), getgid(), sharedMode));

    QCOMPARE(readServer(SettingsFileForReading(folder)).str(), std::string("shared-server"));
    QCOMPARE(pathOf(SettingsFileForWriting(folder)), keptBeside ? besideProgram() : ownCopy());
    QVERIFY(save(folder, Settings::kServerKey, "my-server"));

    const QByteArray saved = "; written for everyone\r\n"
                             "[DatabaseConfig]\r\n"
                             "Server=my-server\r\n"
                             "Database=Articles\r\n"
                             "[Other]\r\n"
                             "Kept=yes\r\n";
    QCOMPARE(QFileInfo(besideProgram()).symLinkTarget(), shared + "/Login.ini");
    QCOMPARE(ReadFileBytes(shared + "/Login.ini"), keptBeside ? saved : kAdministratorsFile);
    QCOMPARE(QFileInfo::exists(ownCopy()), !keptBeside);
    if (!keptBeside)
        QCOMPARE(ReadFileBytes(ownCopy()), saved);
    QCOMPARE(readServer(SettingsFileForReading(folder)).str(), std::string("my-server"));
}

void TestSettingsStore::startUpReadsOwnCopy()
{
    // The connection is global to the process. It is dropped before the test, so that
    // ConnectDatabase has to open one from the settings file, and again at the end, so that the
    // test leaves none behind.
    ResetSharedObjects();
    ScratchDatabase db;
    db.writeSettingsFile(CString((m_config->path() + "/Quillory/").toStdString()));
    // This program's own folder, closed to writing for the test.
    const ClosedFolder closed(pathOf(ProgramFolder()));
    QVERIFY(closed.isClosed());

    AfxOleInit();
    // Set up before the connection is tried, so that a box about a failure would be recorded and
    // appear in the comparison below.
    MessageBoxRecorder boxes;
    theApp.ConnectDatabase();

    QCOMPARE(boxes.lines, QStringList());
    QVERIFY(g_pConnection && g_pConnection->GetState() == adStateOpen);
    // The name of the scratch database stands in the user's copy, so finding it here shows that
    // start-up read that file.
    QCOMPARE(g_strDatabase.str(), db.database.str());
    ResetSharedObjects();
}

QUILLORY_TEST_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
