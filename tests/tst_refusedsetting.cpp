// A save that holds a value the settings file cannot keep (a line break or a NUL) fails whole:
// the values before and after it are not written either, so that the file is never left
// half changed behind the report of a failed save.

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "FileContents.h"
#include "SettingsFile.h"
#include "SettingsSave.h"
#include "TestRun.h"

namespace {

// Neither this user nor this user's group.
constexpr uid_t kOtherUser = 4242;
constexpr gid_t kOtherGroup = 4242;

const QByteArray kBefore = "; kept as it is\r\n"
                           "[DatabaseConfig]\r\n"
                           "Server=old-server\r\n"
                           "Database=old-database\r\n"
                           "User=old-user\r\n"
                           "PWD=old-password\r\n"
                           "[Other]\r\n"
                           "Kept=yes\r\n";

CString text(const QByteArray& bytes)
{
    return CString(bytes.toStdString());
}

// The four values as the settings window writes them, one of them refused.
bool saveWithRefusedValue(const CString& appDirectory, const QByteArray& key,
                          const QByteArray& refused)
{
    SettingsSave save(appDirectory);
    for (const char* written :
         {Settings::kServerKey, Settings::kDatabaseKey, Settings::kUserKey, Settings::kPasswordKey})
        save.Write(written, key == written ? text(refused) : text("new-" + QByteArray(written)));
    return save.Commit();
}

} // namespace

class TestRefusedSetting : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void refusedValueLeavesTheFileAsItWas_data();
    void refusedValueLeavesTheFileAsItWas();
    void refusedFirstSaveMakesNoOwnCopy();

private:
    CString makeProgramFolder();

    std::unique_ptr<QTemporaryDir> m_config;
    std::unique_ptr<QTemporaryDir> m_base;
};

void TestRefusedSetting::init()
{
    m_config = std::make_unique<QTemporaryDir>();
    m_base = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", m_config->path().toUtf8());
}

void TestRefusedSetting::cleanup()
{
    m_base.reset();
    m_config.reset();
}

CString TestRefusedSetting::makeProgramFolder()
{
    const QString folder = m_base->filePath("program");
    QDir().mkpath(folder);
    WriteFileBytes(folder + "/Login.ini", kBefore);
    return CString((folder + "/").toStdString());
}

void TestRefusedSetting::refusedValueLeavesTheFileAsItWas_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("refused");
    QTest::newRow("server, the first, with a line feed")
        << QByteArray("Server") << QByteArray("new\nserver");
    QTest::newRow("database, in the middle, with a carriage return")
        << QByteArray("Database") << QByteArray("new\rdatabase");
    QTest::newRow("user, in the middle, with a NUL")
        << QByteArray("User") << QByteArray("new\0user", 8);
    QTest::newRow("password, the last, ending in a line feed")
        << QByteArray("PWD") << QByteArray("password\n");
}

// The program folder is this user's: the file beside the program is the one written.
void TestRefusedSetting::refusedValueLeavesTheFileAsItWas()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, refused);
    const CString folder = makeProgramFolder();

    QVERIFY(!saveWithRefusedValue(folder, key, refused));
    QCOMPARE(ReadFileBytes(m_base->filePath("program/Login.ini")), kBefore);
    QCOMPARE(QDir(m_base->filePath("program"))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({"Login.ini"}));
}

// The program folder is another user's: the first save would make the user's own copy from
// the file beside the program, and a refused one makes none.
void TestRefusedSetting::refusedFirstSaveMakesNoOwnCopy()
{
    const CString folder = makeProgramFolder();
    const QByteArray path = QFile::encodeName(m_base->filePath("program"));
    if (chown(path, kOtherUser, kOtherGroup) != 0 || chmod(path, 0755) != 0)
        QSKIP("this user may not give a folder to another user");

    QVERIFY(!saveWithRefusedValue(folder, "User", "new\nuser"));
    QCOMPARE(ReadFileBytes(m_base->filePath("program/Login.ini")), kBefore);
    QCOMPARE(QDir(m_config->filePath("Quillory"))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

QUILLORY_TEST_MAIN(TestRefusedSetting)
#include "tst_refusedsetting.moc"
