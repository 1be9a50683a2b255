// The settings file as the program finds and reads it when something about it is wrong: a long
// program path, a file that is no file, a huge file, odd bytes and line ends.

#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "AppDirectory.h"
#include "FileContents.h"
#include "Quillory.h"
#include "SettingsFile.h"
#include "SettingWrite.h"
#include "TestRun.h"

namespace {

const char* const kReportStart = "--report-start";
const std::string kLevel = "level-" + std::string(60, 'x');

// The child's side: what start-up would read, one item a line.
int reportStart()
{
    const CString folder = CurrentAppDirectory();
    const CString server =
        ReadSetting(SettingsFilePath(folder), Settings::kServerKey, Settings::kDefaultServer);
    std::printf("%s\n%s\n%s\n", theApp.m_pszAppName, folder.str().c_str(), server.str().c_str());
    return 0;
}

QByteArray programName()
{
    return QFile::encodeName(QCoreApplication::applicationFilePath().section('/', -1));
}

// An open folder, closed when it goes.
class Folder
{
public:
    explicit Folder(int fd) : m_fd(fd) {}
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    int fd() const
    {
        return m_fd;
    }

private:
    int m_fd;
};

bool writeAt(int folder, const char* name, const QByteArray& contents, mode_t mode = 0644)
{
    const int fd = openat(folder, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    const bool written = write(fd, contents.constData(),
                               static_cast<std::size_t>(contents.size())) == contents.size();
    return close(fd) == 0 && written;
}

int openFolder(const QString& path)
{
    return open(QFile::encodeName(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// A chain of count folders named name below parent, each with a Login.ini naming it "wrong";
// the innermost is returned open. Steps from folder to folder reach depths that no single path
// can name.
int makeNestedFolders(int parent, const std::string& name, int count)
{
    int current = dup(parent);
    for (int i = 0; i < count && current >= 0; ++i) {
        mkdirat(current, name.c_str(), 0755);
        const int next = openat(current, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        writeAt(current, "Login.ini", "[DatabaseConfig]\nServer=wrong\n");
        close(current);
        current = next;
    }
    return current;
}

// Starts a copy of this test program placed in the folder as the program would start there,
// and returns what the copy read; "<hung>" when it had not ended after a generous while.
QByteArray startCopyIn(int folder, const QString& configFolder)
{
    const QByteArray name = programName();
    if (!writeAt(folder, name.constData(), ReadFileBytes(QCoreApplication::applicationFilePath()),
                 0755))
        return "<not copied>";
    QProcess copy;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", configFolder);
    // Without the bounds, a settings file without end would take all the memory there is.
    const QString sanitizer = environment.value("ASAN_OPTIONS");
    environment.insert("ASAN_OPTIONS",
                       (sanitizer.isEmpty() ? "" : sanitizer + ":") + "hard_rss_limit_mb=1500");
    copy.setProcessEnvironment(environment);
    copy.setChildProcessModifier([folder] {
        if (fchdir(folder) != 0)
            _exit(127);
#ifndef __SANITIZE_ADDRESS__
        const rlimit memory{3ul << 30, 3ul << 30};
        setrlimit(RLIMIT_AS, &memory);
#endif
    });
    copy.start("./" + QFile::decodeName(name), {kReportStart});
    if (!copy.waitForFinished(30000)) {
        copy.kill();
        copy.waitForFinished();
        return "<hung>";
    }
    // The sanitizers may warn that the program cannot name itself; only a failure's own
    // words count.
    const bool failed = copy.exitStatus() != QProcess::NormalExit || copy.exitCode() != 0;
    return copy.readAllStandardOutput() + (failed ? copy.readAllStandardError() : QByteArray());
}

QByteArray startLine(const QByteArray& name, const QByteArray& folder, const QByteArray& server)
{
    return name + "\n" + folder + "\n" + server + "\n";
}

// The bytes of a literal, NUL bytes included.
template <std::size_t N> QByteArray literal(const char (&text)[N])
{
    return QByteArray(text, N - 1);
}

QByteArray bytesOf(const CString& text)
{
    return QByteArray::fromStdString(text.str());
}

// Bytes of every value, line ends and brackets among them, the same on every run.
QByteArray garbage(int size)
{
    QByteArray bytes(size, '\0');
    quint32 state = 2463534242u;
    for (char& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

} // namespace

class TestSettingsFaults : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void programPathLongerThan260Bytes();
    void programPathLongerThanAnyPath();
    void settingsFifoNobodyWritesTo();
    void settingsFifoHeldOpenWithSettingsInIt();
    void settingsLinkToDevZero();
    void settingsFolderInTheFilesPlace();
    void fileIsReadWholeOrNotAtAll_data();
    void fileIsReadWholeOrNotAtAll();
    void startsWithDamagedFile_data();
    void startsWithDamagedFile();
    void oddBytes_data();
    void oddBytes();
    void writeKeepsOddLineEnds_data();
    void writeKeepsOddLineEnds();
    void nulByteNeverReachesConnectionString();

private:
    int deepProgramFolder(int levels) const;
    // Starts the program, which finds something other than a file in the settings file's
    // place: it takes the built-in settings.
    void verifyStartsWithDefaults();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QTemporaryDir> m_config;
    QString m_file;
};

void TestSettingsFaults::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_config = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", m_config->path().toUtf8());
    WriteFileBytes(m_config->filePath("Login.ini"), "[DatabaseConfig]\nServer=config\n");
    m_file = m_dir->filePath("Login.ini");
}

void TestSettingsFaults::cleanup()
{
    // QTemporaryDir cannot remove folders deeper than a path can name.
    QProcess::execute("rm", {"-rf", m_dir->path()});
    m_dir.reset();
    m_config.reset();
}

// Levels of folders below the test's folder, the innermost open and with a Login.ini that
// names it "deep".
int TestSettingsFaults::deepProgramFolder(int levels) const
{
    const Folder top(openFolder(m_dir->path()));
    const int deep = makeNestedFolders(top.fd(), kLevel, levels);
    if (deep >= 0 && !writeAt(deep, "Login.ini", "[DatabaseConfig]\nServer=deep\n")) {
        close(deep);
        return -1;
    }
    return deep;
}

void TestSettingsFaults::programPathLongerThan260Bytes()
{
    // Seven folders of 66 bytes: a path cut at 260 bytes ends inside the fourth.
    const Folder deep(deepProgramFolder(7));
    QVERIFY(deep.fd() >= 0);
    QByteArray folder = QFile::encodeName(m_dir->path());
    for (int i = 0; i < 7; ++i)
        folder += "/" + QByteArray::fromStdString(kLevel);
    QVERIFY(folder.size() > 460);

    QCOMPARE(startCopyIn(deep.fd(), m_config->path()),
             startLine(programName(), folder + "/", "deep"));
}

void TestSettingsFaults::programPathLongerThanAnyPath()
{
    // The system cannot name the program's path at all: no folder, so the configuration
    // folder's Login.ini.
    const Folder deep(deepProgramFolder(70));
    QVERIFY(deep.fd() >= 0);

    QCOMPARE(startCopyIn(deep.fd(), m_config->path()), startLine("", "", "config"));
}

void TestSettingsFaults::verifyStartsWithDefaults()
{
    const Folder folder(openFolder(m_dir->path()));
    QCOMPARE(startCopyIn(folder.fd(), m_config->path()),
             startLine(programName(), QFile::encodeName(m_dir->path()) + "/", "127.0.0.1"));
}

void TestSettingsFaults::settingsFifoNobodyWritesTo()
{
    QCOMPARE(mkfifo(QFile::encodeName(m_file), 0644), 0);
    verifyStartsWithDefaults();
}

void TestSettingsFaults::settingsFifoHeldOpenWithSettingsInIt()
{
    const QByteArray path = QFile::encodeName(m_file);
    QCOMPARE(mkfifo(path, 0644), 0);
    const int writer = open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(writer >= 0);
    const auto closeWriter = qScopeGuard([writer] { close(writer); });
    const char settings[] = "[DatabaseConfig]\nServer=fifo\n";
    QCOMPARE(write(writer, settings, sizeof settings - 1), ssize_t(sizeof settings - 1));
    verifyStartsWithDefaults();
}

void TestSettingsFaults::settingsLinkToDevZero()
{
    QCOMPARE(symlink("/dev/zero", QFile::encodeName(m_file)), 0);
    verifyStartsWithDefaults();
}

void TestSettingsFaults::settingsFolderInTheFilesPlace()
{
    QCOMPARE(mkdir(QFile::encodeName(m_file), 0755), 0);
    verifyStartsWithDefaults();
}

void TestSettingsFaults::fileIsReadWholeOrNotAtAll_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("server");
    QTest::addColumn<QByteArray>("user");
    QTest::newRow("exactly 8 MB: read whole")
        << 8 * 1024 * 1024 << QByteArray("early") << QByteArray("late");
    QTest::newRow("one byte more: refused whole, every key its default")
        << 8 * 1024 * 1024 + 1 << QByteArray("127.0.0.1") << QByteArray("sa");
    QTest::newRow("10 MB: refused whole, every key its default")
        << 10 * 1024 * 1024 << QByteArray("127.0.0.1") << QByteArray("sa");
}

// Read in part, the file would give the keys before the cut and the defaults after it.
void TestSettingsFaults::fileIsReadWholeOrNotAtAll()
{
    QFETCH(int, size);
    QFETCH(QByteArray, server);
    QFETCH(QByteArray, user);
    const QByteArray head = "[DatabaseConfig]\nServer=early\n;";
    const QByteArray tail = "\nUser=late\n";
    WriteFileBytes(m_file, head + QByteArray(size - head.size() - tail.size(), 'f') + tail);
    QCOMPARE(QFileInfo(m_file).size(), qint64(size));
    const CString file(m_file.toStdString());
    QCOMPARE(bytesOf(ReadSetting(file, Settings::kServerKey, Settings::kDefaultServer)), server);
    QCOMPARE(bytesOf(ReadSetting(file, Settings::kUserKey, Settings::kDefaultUser)), user);
}

void TestSettingsFaults::startsWithDamagedFile_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QByteArray>("server");

    const QByteArray tenMegabytes = garbage(10 * 1024 * 1024);
    QTest::newRow("10 MB of garbage") << tenMegabytes << QByteArray("127.0.0.1");
    QTest::newRow("settings, then 10 MB of garbage: refused whole")
        << "[DatabaseConfig]\nServer=before-garbage\n" + tenMegabytes << QByteArray("127.0.0.1");
    QTest::newRow("truncated inside the value")
        << QByteArray("[DatabaseConfig]\nServer=trunc") << QByteArray("trunc");
    QTest::newRow("truncated inside a key")
        << QByteArray("[DatabaseConfig]\nDatabase=d\nServ") << QByteArray("127.0.0.1");
    QTest::newRow("truncated inside the section's header")
        << QByteArray("[Other]\nServer=other\n[DatabaseCon") << QByteArray("127.0.0.1");
    QTest::newRow("NUL bytes inside and after the value")
        << literal("[DatabaseConfig]\nServer=nul\0ignored\0\nUser=u\n") << QByteArray("nul");
    QTest::newRow("UTF-8 byte-order mark")
        << QByteArray("\xEF\xBB\xBF[DatabaseConfig]\r\nServer=bom\r\n") << QByteArray("bom");
    QTest::newRow("duplicate sections: the first is read")
        << QByteArray("[DatabaseConfig]\nServer=first\n[DATABASECONFIG]\nServer=second\n")
        << QByteArray("first");
    QTest::newRow("duplicate sections: a key only in the second is not read")
        << QByteArray("[DatabaseConfig]\nUser=u\n[DatabaseConfig]\nServer=second\n")
        << QByteArray("127.0.0.1");
}

void TestSettingsFaults::startsWithDamagedFile()
{
    QFETCH(QByteArray, contents);
    QFETCH(QByteArray, server);
    WriteFileBytes(m_file, contents);
    const Folder folder(openFolder(m_dir->path()));

    QCOMPARE(startCopyIn(folder.fd(), m_config->path()),
             startLine(programName(), QFile::encodeName(m_dir->path()) + "/", server));
    QCOMPARE(ReadFileBytes(m_file), contents);
}

void TestSettingsFaults::oddBytes_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QByteArray>("server");
    QTest::addColumn<QByteArray>("user");

    QTest::newRow("NUL byte ends the value")
        << literal("[DatabaseConfig]\nServer=db\0junk\nUser=u\n") << QByteArray("db")
        << QByteArray("u");
    QTest::newRow("UTF-8 byte-order mark before the section")
        << QByteArray("\xEF\xBB\xBF[DatabaseConfig]\nServer=bom\nUser=u\n") << QByteArray("bom")
        << QByteArray("u");
    QTest::newRow("lines ended by CR alone") << QByteArray("[DatabaseConfig]\rServer=cr\rUser=u\r")
                                             << QByteArray("cr") << QByteArray("u");
    QTest::newRow("CR alone among other line ends")
        << QByteArray("[Other]\r\nServer=other\n[DatabaseConfig]\rServer=mixed\r\nUser=u")
        << QByteArray("mixed") << QByteArray("u");
}

void TestSettingsFaults::oddBytes()
{
    QFETCH(QByteArray, contents);
    QFETCH(QByteArray, server);
    QFETCH(QByteArray, user);
    WriteFileBytes(m_file, contents);
    const CString file(m_file.toStdString());
    QCOMPARE(bytesOf(ReadSetting(file, Settings::kServerKey, Settings::kDefaultServer)), server);
    QCOMPARE(bytesOf(ReadSetting(file, Settings::kUserKey, Settings::kDefaultUser)), user);
}

void TestSettingsFaults::writeKeepsOddLineEnds_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("byte-order mark kept, key replaced")
        << QByteArray("\xEF\xBB\xBF[DatabaseConfig]\nServer=old\n")
        << QByteArray("\xEF\xBB\xBF[DatabaseConfig]\nServer=new\n");
    QTest::newRow("byte-order mark kept, section added")
        << QByteArray("\xEF\xBB\xBF[Other]\nx=1\n")
        << QByteArray("\xEF\xBB\xBF[Other]\nx=1\n[DatabaseConfig]\nServer=new\n");
    QTest::newRow("CR alone: key replaced") << QByteArray("[DatabaseConfig]\rServer=old\rUser=u\r")
                                            << QByteArray("[DatabaseConfig]\rServer=new\rUser=u\r");
    QTest::newRow("CR alone: key added after the last line")
        << QByteArray("[DatabaseConfig]\rUser=u")
        << QByteArray("[DatabaseConfig]\rUser=u\rServer=new\r");
}

void TestSettingsFaults::writeKeepsOddLineEnds()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    WriteFileBytes(m_file, before);
    QVERIFY(WriteSetting(CString(m_file.toStdString()), Settings::kServerKey, "new"));
    QCOMPARE(ReadFileBytes(m_file), after);
}

void TestSettingsFaults::nulByteNeverReachesConnectionString()
{
    WriteFileBytes(m_file,
                   literal("[DatabaseConfig]\nServer=h\0x\nDatabase=d\0x\nUser=u\0x\nPWD=p\0x\n"));
    const CString file(m_file.toStdString());
    const CString server = ReadSetting(file, Settings::kServerKey, Settings::kDefaultServer);
    const CString database = ReadSetting(file, Settings::kDatabaseKey, Settings::kDefaultDatabase);
    const CString user = ReadSetting(file, Settings::kUserKey, Settings::kDefaultUser);
    const CString password = ReadPassword(file);
    QCOMPARE(bytesOf(FormatConnectionString(server, user, password, database)),
             QByteArray("driver={SQL Server};SERVER=h;UID=u;PWD=p;DATABASE=d"));
}

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], kReportStart) == 0)
        return reportStart();
    QCoreApplication application(argc, argv);
    TestSettingsFaults test;
    return RunTests(test, argc, argv);
}

#include "tst_settingsfaults.moc"
