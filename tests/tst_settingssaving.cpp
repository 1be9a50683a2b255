// Saving the settings file when something about it is wrong, or when another program saves at
// the same moment: a failed save is reported and keeps the old file, a successful one loses
// nothing and leaves nothing behind.

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "FileContents.h"
#include "FileSizeLimit.h"
#include "SettingsFile.h"
#include "SettingWrite.h"
#include "TestRun.h"

namespace {

const char* const kWriteKeys = "--write-keys";
const char* const kWriteForever = "--write-forever";

// The child's side: count keys named prefix0, prefix1, ..., each saved on its own.
int writeKeys(const char* file, const char* prefix, int count)
{
    for (int i = 0; i < count; ++i) {
        const std::string key = prefix + std::to_string(i);
        if (!WriteSetting(file, key.c_str(), CString("value" + std::to_string(i))))
            return 1;
    }
    return 0;
}

// The child's side: saves large values one after another until it is killed.
int writeForever(const char* file)
{
    for (char fill = 'a';; fill = fill == 'z' ? 'a' : fill + 1)
        WriteSetting(file, Settings::kServerKey, CString(std::string(512 * 1024, fill)));
}

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

QByteArray bytesOf(const CString& text)
{
    return QByteArray::fromStdString(text.str());
}

char processState(qint64 pid)
{
    const QByteArray stat = ReadFileBytes(QString("/proc/%1/stat").arg(pid));
    const int close = stat.lastIndexOf(')');
    return close >= 0 && close + 2 < stat.size() ? stat[close + 2] : '?';
}

// Stops the writer and, when it was stopped with a temporary of its own in the folder, kills
// it there; otherwise lets it go on.
bool killedInTheMiddle(QProcess& writer, const QString& folder)
{
    const qint64 pid = writer.processId();
    kill(static_cast<pid_t>(pid), SIGSTOP);
    if (!QTest::qWaitFor([pid] { return processState(pid) == 'T'; }, 5000))
        return false;
    if (entriesOf(folder).size() < 2) {
        kill(static_cast<pid_t>(pid), SIGCONT);
        return false;
    }
    writer.kill();
    writer.waitForFinished();
    return true;
}

// A link at path to a null device of the test's own: a save that wrongly replaced the device
// would replace that one, never the system's.
bool linkToOwnDevice(const QString& folder, const QByteArray& path)
{
    const QByteArray device = QFile::encodeName(folder + "/device");
    return mknod(device, S_IFCHR | 0666, makedev(1, 3)) == 0 && symlink(device, path) == 0;
}

} // namespace

class TestSettingsSaving : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void valueReadsBackAsSaved_data();
    void valueReadsBackAsSaved();
    void readOnlyFileIsKept_data();
    void readOnlyFileIsKept();
    void fifoInTheFilesPlaceIsKept();
    void folderInTheFilesPlaceIsKept();
    void linkToADeviceInTheFilesPlaceIsKept();
    void fileLongerThanWhatIsReadIsKept();
    void saveUpToWhatIsReadIsKept();
    void saveThatWouldOutgrowWhatIsReadIsRefused();
    void linkedFileIsReplacedWhereItIs_data();
    void linkedFileIsReplacedWhereItIs();
    void fileSizeLimitFailsTheSave();
    void temporaryOfAKilledWriterIsRemoved();
    void onlyTemporariesOfTheSaveAreRemoved();
    void twoProgramsSavingAtOnceLoseNothing();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_file;
    CString m_settings;
};

void TestSettingsSaving::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_file = m_dir->filePath("Login.ini");
    m_settings = CString(m_file.toStdString());
}

void TestSettingsSaving::valueReadsBackAsSaved_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("blank inside") << QByteArray("li ming") << QByteArray("User=li ming");
    QTest::newRow("leading blank") << QByteArray(" sa") << QByteArray("User=\" sa\"");
    QTest::newRow("trailing tab") << QByteArray("sa\t") << QByteArray("User=\"sa\t\"");
    QTest::newRow("in quotes itself") << QByteArray("\"sa\"") << QByteArray("User=\"\"sa\"\"");
    QTest::newRow("one quote") << QByteArray("\"") << QByteArray("User=\"");
    QTest::newRow("quote at one end") << QByteArray("\"sa") << QByteArray("User=\"sa");
}

void TestSettingsSaving::valueReadsBackAsSaved()
{
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, line);
    QVERIFY(WriteSetting(m_settings, Settings::kUserKey, CString(value.toStdString())));
    QCOMPARE(ReadFileBytes(m_file), "[DatabaseConfig]\n" + line + "\n");
    QCOMPARE(bytesOf(ReadSetting(m_settings, Settings::kUserKey, "")), value);
}

void TestSettingsSaving::readOnlyFileIsKept_data()
{
    // The test runs as root in CI, which passes any permission check: the bits decide.
    QTest::addColumn<int>("mode");
    QTest::newRow("read-only for everyone") << 0444;
    QTest::newRow("readable by its owner only") << 0400;
}

void TestSettingsSaving::readOnlyFileIsKept()
{
    QFETCH(int, mode);
    const QByteArray old = "[DatabaseConfig]\nServer=old\n";
    WriteFileBytes(m_file, old);
    QCOMPARE(chmod(QFile::encodeName(m_file), static_cast<mode_t>(mode)), 0);

    QVERIFY(!WriteSetting(m_settings, Settings::kServerKey, "new"));
    QCOMPARE(ReadFileBytes(m_file), old);
    QCOMPARE(entriesOf(m_dir->path()), QStringList{"Login.ini"});
}

void TestSettingsSaving::fifoInTheFilesPlaceIsKept()
{
    QCOMPARE(mkfifo(QFile::encodeName(m_file), 0644), 0);

    QVERIFY(!WriteSetting(m_settings, Settings::kServerKey, "new"));
    const QFileInfo info(m_file);
    QVERIFY(!info.isSymLink());
    QVERIFY(!info.isDir());
    QCOMPARE(entriesOf(m_dir->path()), QStringList{"Login.ini"});
}

void TestSettingsSaving::folderInTheFilesPlaceIsKept()
{
    QCOMPARE(mkdir(QFile::encodeName(m_file), 0755), 0);

    QVERIFY(!WriteSetting(m_settings, Settings::kServerKey, "new"));
    const QFileInfo info(m_file);
    QVERIFY(!info.isSymLink());
    QVERIFY(info.isDir());
    QCOMPARE(entriesOf(m_dir->path()), QStringList{"Login.ini"});
}

void TestSettingsSaving::linkToADeviceInTheFilesPlaceIsKept()
{
    if (!linkToOwnDevice(m_dir->path(), QFile::encodeName(m_file)))
        QSKIP("this machine does not let the test make a device node");

    QVERIFY(!WriteSetting(m_settings, Settings::kServerKey, "new"));
    QVERIFY(QFileInfo(m_file).isSymLink());
    QCOMPARE(entriesOf(m_dir->path()), QStringList({"device", "Login.ini"}));
    struct stat device
    {
    };
    QCOMPARE(lstat(QFile::encodeName(m_dir->filePath("device")), &device), 0);
    QVERIFY(S_ISCHR(device.st_mode));
}

void TestSettingsSaving::fileLongerThanWhatIsReadIsKept()
{
    // Rewritten from its first 8 MB, the file would lose the rest; read, it counts as missing.
    QByteArray old = "[DatabaseConfig]\nServer=old\n[Notes]\n";
    while (old.size() <= 8 * 1024 * 1024)
        old += "note=" + QByteArray(70, 'n') + "\n";
    WriteFileBytes(m_file, old);

    QVERIFY(!WriteSetting(m_settings, Settings::kServerKey, "new"));
    QCOMPARE(ReadFileBytes(m_file), old);
    QCOMPARE(bytesOf(ReadSetting(m_settings, Settings::kServerKey, "<default>")),
             QByteArray("<default>"));
}

void TestSettingsSaving::saveUpToWhatIsReadIsKept()
{
    // Exactly 8 MB before the save and after it: the file is read and rewritten whole.
    const QByteArray head = "[DatabaseConfig]\nServer=old\n;";
    const QByteArray padded = head + QByteArray(8 * 1024 * 1024 - head.size() - 1, 'n') + "\n";
    WriteFileBytes(m_file, padded);
    QCOMPARE(bytesOf(ReadSetting(m_settings, Settings::kServerKey, "")), QByteArray("old"));

    QVERIFY(WriteSetting(m_settings, Settings::kServerKey, "new"));
    QByteArray saved = padded;
    saved.replace(0, head.size(), "[DatabaseConfig]\nServer=new\n;");
    QCOMPARE(ReadFileBytes(m_file), saved);
    // A value one byte longer would take the file past what is read.
    QVERIFY(!WriteSetting(m_settings, Settings::kServerKey, "new1"));
    QCOMPARE(ReadFileBytes(m_file), saved);
    QCOMPARE(entriesOf(m_dir->path()), QStringList{"Login.ini"});
}

void TestSettingsSaving::saveThatWouldOutgrowWhatIsReadIsRefused()
{
    // Within 8 MB before the save, beyond them after it: the file could no longer be read whole.
    QByteArray old = "[DatabaseConfig]\nServer=old\n[Notes]\n";
    while (old.size() < 7 * 1024 * 1024)
        old += "note=" + QByteArray(70, 'n') + "\n";
    WriteFileBytes(m_file, old);

    QVERIFY(!WriteSetting(m_settings, Settings::kServerKey, CString(std::string(2 << 20, 's'))));
    QCOMPARE(ReadFileBytes(m_file), old);
    QCOMPARE(entriesOf(m_dir->path()), QStringList{"Login.ini"});
    QVERIFY(WriteSetting(m_settings, Settings::kServerKey, "new"));
    QCOMPARE(bytesOf(ReadSetting(m_settings, Settings::kServerKey, "")), QByteArray("new"));
}

void TestSettingsSaving::linkedFileIsReplacedWhereItIs_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("relative link into another folder")
        << "../shared/Login.ini"
        << "shared/Login.ini" << QByteArray("[DatabaseConfig]\nUser=u\n")
        << QByteArray("[DatabaseConfig]\nUser=u\nServer=new\n");
    QTest::newRow("link to a link") << "chain.ini"
                                    << "shared/real.ini" << QByteArray("[DatabaseConfig]\n")
                                    << QByteArray("[DatabaseConfig]\nServer=new\n");
    QTest::newRow("link to a missing file")
        << "../shared/new.ini"
        << "shared/new.ini" << QByteArray() << QByteArray("[DatabaseConfig]\nServer=new\n");
}

void TestSettingsSaving::linkedFileIsReplacedWhereItIs()
{
    QFETCH(QString, link);
    QFETCH(QString, target);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QVERIFY(QDir(m_dir->path()).mkpath("program"));
    QVERIFY(QDir(m_dir->path()).mkpath("shared"));
    const QString file = m_dir->filePath("program/Login.ini");
    QCOMPARE(symlink(QFile::encodeName(link), QFile::encodeName(file)), 0);
    if (link == "chain.ini")
        QCOMPARE(
            symlink("../shared/real.ini", QFile::encodeName(m_dir->filePath("program/chain.ini"))),
            0);
    if (!before.isNull())
        WriteFileBytes(m_dir->filePath(target), before);

    QVERIFY(WriteSetting(CString(file.toStdString()), Settings::kServerKey, "new"));
    std::error_code error;
    QCOMPARE(std::filesystem::read_symlink(file.toStdString(), error).string(), link.toStdString());
    QCOMPARE(ReadFileBytes(m_dir->filePath(target)), after);
    QCOMPARE(entriesOf(m_dir->filePath("shared")), QStringList{target.section('/', -1)});
}

void TestSettingsSaving::fileSizeLimitFailsTheSave()
{
    // A full disk as root meets it: the size limit stops the new text half-way, and the signal
    // it raises would end the program.
    const QByteArray old = "[DatabaseConfig]\nServer=old\n";
    WriteFileBytes(m_file, old);
    bool written = false;
    {
        const FileSizeLimit limit(64);
        written = WriteSetting(m_settings, Settings::kServerKey, CString(std::string(200, 'z')));
    }

    QVERIFY(!written);
    QCOMPARE(ReadFileBytes(m_file), old);
    QCOMPARE(entriesOf(m_dir->path()), QStringList{"Login.ini"});
}

void TestSettingsSaving::temporaryOfAKilledWriterIsRemoved()
{
    WriteFileBytes(m_file, "[DatabaseConfig]\nServer=old\n");
    QProcess writer;
    writer.start(QCoreApplication::applicationFilePath(), {kWriteForever, m_file});
    QVERIFY(writer.waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return killedInTheMiddle(writer, m_dir->path()); }, 60000));
    QCOMPARE(entriesOf(m_dir->path()).size(), 2);

    QVERIFY(WriteSetting(m_settings, Settings::kUserKey, "after"));
    QCOMPARE(entriesOf(m_dir->path()), QStringList{"Login.ini"});
    QCOMPARE(bytesOf(ReadSetting(m_settings, Settings::kUserKey, "")), QByteArray("after"));
}

// A dead writer's temporary is ".Login.ini.new-" and six characters; a file of another name is
// someone else's, however like one it looks.
void TestSettingsSaving::onlyTemporariesOfTheSaveAreRemoved()
{
    WriteFileBytes(m_file, "[DatabaseConfig]\nServer=old\n");
    const QStringList others = {".Login.ini.new-",        ".Login.ini.new-abc",
                                ".Login.ini.new-abcdefg", ".Login.ini.old-abcdef",
                                ".Other.ini.new-abcdef",  "Login.ini.new-abcdef",
                                "x.Login.ini.new-abcdef"};
    for (const QString& name : others + QStringList{".Login.ini.new-a1B2c3"})
        WriteFileBytes(m_dir->filePath(name), "kept");

    QVERIFY(WriteSetting(m_settings, Settings::kServerKey, "new"));
    QStringList expected = others + QStringList{"Login.ini"};
    expected.sort();
    QStringList entries = entriesOf(m_dir->path());
    entries.sort();
    QCOMPARE(entries, expected);
    for (const QString& name : others)
        QCOMPARE(ReadFileBytes(m_dir->filePath(name)), QByteArray("kept"));
}

void TestSettingsSaving::twoProgramsSavingAtOnceLoseNothing()
{
    constexpr int kKeysEach = 150;
    QProcess first;
    QProcess second;
    first.start(QCoreApplication::applicationFilePath(),
                {kWriteKeys, m_file, "First", QString::number(kKeysEach)});
    second.start(QCoreApplication::applicationFilePath(),
                 {kWriteKeys, m_file, "Second", QString::number(kKeysEach)});
    QVERIFY(first.waitForFinished(120000));
    QVERIFY(second.waitForFinished(120000));
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(second.exitCode(), 0);

    for (int i = 0; i < kKeysEach; ++i) {
        for (const char* prefix : {"First", "Second"}) {
            const std::string key = prefix + std::to_string(i);
            QCOMPARE(bytesOf(ReadSetting(m_settings, key.c_str(), "<lost>")),
                     "value" + QByteArray::number(i));
        }
    }
    QCOMPARE(entriesOf(m_dir->path()), QStringList{"Login.ini"});
}

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], kWriteKeys) == 0)
        return writeKeys(argv[2], argv[3], std::atoi(argv[4]));
    if (argc == 3 && std::strcmp(argv[1], kWriteForever) == 0)
        return writeForever(argv[2]);
    QCoreApplication application(argc, argv);
    TestSettingsSaving test;
    return RunTests(test, argc, argv);
}

#include "tst_settingssaving.moc"
